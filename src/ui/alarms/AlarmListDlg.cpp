/*
 * Requests one input's recent alarms from the server and lists them once they arrive. The app's
 * alarm input table sits in between: the dialog registers its window there, and a posted notice
 * tells it to read the times from the table. Closing withdraws the registration and clears the
 * times.
 */
#include "ui/alarms/AlarmListDlg.h"

#include "app/ClientApp.h"
#include "archive/TimeFormat.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "widgets/ListCtrl.h"

constexpr CMessageEntry<CAlarmListDlg> CAlarmListDlg::kMessageMap[] = {
    {kAlarmTimesChanged, &CAlarmListDlg::OnAlarmTimesChanged},
};

CAlarmListDlg::CAlarmListDlg(int input, CWnd* parent)
    : CDialog(IDD_ALARM_LIST, parent), m_input(input) {}

void CAlarmListDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Control(exchange, IDC_ALARM_LIST, m_list);
}

bool CAlarmListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CAlarmInputTable& inputs = theApp.m_alarmInputs;
    // Registered before the request goes out, so that an answer cannot arrive while the table has
    // no window to notify.
    inputs.SetAlarmListTarget(GetSafeHwnd(), kAlarmTimesChanged);
    // Times left from an earlier opening must not pass for the answer to this one.
    inputs.ClearAlarmTimes(m_input);
    const CString name = inputs.GetName(m_input);
    m_list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list->InsertColumn(0, name + Translate(": Last 10 alarms "), LVCFMT_LEFT);
    m_list->SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    theApp.m_commandSender.RequestAlarmList(m_input);
    return true;
}

void CAlarmListDlg::OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(HasDistinctMessages(kMessageMap));
    DispatchMessage<CAlarmListDlg>(kMessageMap, *this, message, wParam, lParam);
}

LRESULT CAlarmListDlg::OnAlarmTimesChanged(WPARAM wParam, LPARAM lParam) {
    if (CAlarmInputTable::AlarmTimesNotice::Unpack(wParam, lParam).input != m_input) {
        return 0;  // the answer for another input
    }
    m_list->DeleteAllItems();
    int row = 0;
    for (int k = 0; k < CAlarmInputTable::kAlarmTimes; ++k) {
        const FILETIME t = theApp.m_alarmInputs.GetAlarmTime(m_input, k);
        // Zero marks an unused slot. The row is counted apart from k so that skipped slots leave
        // no gaps: times in slots 0 and 2 become rows 0 and 1.
        if (t != 0) {
            m_list->InsertItem(row++, FormatTime(t) + QStringLiteral(" - ") + FormatDate(t));
        }
    }
    // This row tells an answer without alarms from an answer still awaited, during which the list
    // is empty.
    if (row == 0) {
        m_list->InsertItem(0, Translate("No alarms"));
    }
    return 0;
}

void CAlarmListDlg::OnSize(int /*width*/, int /*height*/) {
    RelayoutDialog(TemplateForOrientation(GetScreenOrientation(), IDD_ALARM_LIST,
                                          IDD_ALARM_LIST_LANDSCAPE, IDD_ALARM_LIST_SQUARE));
}

void CAlarmListDlg::OnDestroy() {
    theApp.m_alarmInputs.ClearAlarmTimes(m_input);
    // Otherwise the table would keep the handle of a destroyed window as its target.
    theApp.m_alarmInputs.SetAlarmListTarget(nullptr, 0);
}
