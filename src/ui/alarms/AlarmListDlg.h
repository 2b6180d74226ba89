// The last ten alarms of one alarm input, as the server lists them: asked for when the dialog
// opens, shown when the answer arrives, in the server's order.
#pragma once

#include "platform/Messages.h"
#include "widgets/Dialog.h"

class CListCtrl;

class CAlarmListDlg : public CDialog {
public:
    // The number the alarm input table's alarm list notices (CAlarmInputTable::AlarmTimesNotice)
    // arrive under.
    enum Message : UINT {
        kAlarmTimesChanged = WM_USER + 0x65,
    };

    explicit CAlarmListDlg(int input, CWnd* parent = nullptr);

    CListCtrl* GetList() const { return m_list; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(int width, int height) override;
    void OnDestroy() override;

private:
    LRESULT OnAlarmTimesChanged(WPARAM wParam, LPARAM lParam);

    static const CMessageEntry<CAlarmListDlg> kMessageMap[];

    CListCtrl* m_list = nullptr;
    int m_input;
};
