// Page 3's cells: the server's alarm inputs, red while an alarm is on, orange until the user has
// looked at it; a tap opens the input's alarm list and, once it is closed, acknowledges the input.
#pragma once

#include "platform/Messages.h"
#include "ui/pages/ModelGrid.h"

class CAlarmInputGrid : public CModelGrid {
public:
    static constexpr int kIconAlarm = 20;           // red
    static constexpr int kIconUnacknowledged = 21;  // orange
    static constexpr int kIconQuiet = 19;           // grey
    // The number the input table's notices (CAlarmInputTable::Notice) arrive under.
    enum Message : UINT {
        kInputChanged = WM_USER + 0x65,
    };

    explicit CAlarmInputGrid(QWidget* parent);
    ~CAlarmInputGrid() override;
    CAlarmInputGrid(const CAlarmInputGrid&) = delete;
    CAlarmInputGrid& operator=(const CAlarmInputGrid&) = delete;

protected:
    void GetItem(int index, CString* text, int* icon, unsigned* flags) override;
    void OnItemClicked(int index) override;
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnInputChanged(WPARAM wParam, LPARAM lParam);

    static const CMessageEntry<CAlarmInputGrid> kMessageMap[];
};
