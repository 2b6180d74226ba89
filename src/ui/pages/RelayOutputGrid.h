// Page 2's cells: the server's relay outputs with their switch icons; a tap asks the server to
// switch the output over, and the cell follows when the server reports the new state.
#pragma once

#include "platform/Messages.h"
#include "ui/pages/ModelGrid.h"

class CRelayOutputGrid : public CModelGrid {
public:
    static constexpr int kIconOn = 26;
    static constexpr int kIconOff = 25;
    // The number the output table's notices (CRelayOutputTable::Notice) arrive under.
    enum Message : UINT {
        kOutputChanged = WM_USER + 0x65,
    };

    explicit CRelayOutputGrid(QWidget* parent);
    ~CRelayOutputGrid() override;
    CRelayOutputGrid(const CRelayOutputGrid&) = delete;
    CRelayOutputGrid& operator=(const CRelayOutputGrid&) = delete;

protected:
    void GetItem(int index, CString* text, int* icon, unsigned* flags) override;
    void OnItemClicked(int index) override;
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnOutputChanged(WPARAM wParam, LPARAM lParam);

    static const CMessageEntry<CRelayOutputGrid> kMessageMap[];
};
