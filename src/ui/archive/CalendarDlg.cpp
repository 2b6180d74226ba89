/*
 * Lets the user pick whole days: the range given to the constructor is preselected when the dialog
 * opens, and OK replaces it with the chosen days. If the calendar is missing or a time cannot be
 * converted, OK still closes the dialog and the getters return the old range.
 */
#include "ui/archive/CalendarDlg.h"

#include "archive/ArchiveTimeline.h"
#include "archive/TimeFormat.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "widgets/MonthCalCtrl.h"

CCalendarDlg::CCalendarDlg(FILETIME start, FILETIME end, CWnd* parent)
    : CDialog(IDD_CALENDAR, parent), m_start(start), m_end(end) {}

bool CCalendarDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setWindowTitle(Translate(FindDialogTemplate(IDD_CALENDAR)->caption));
    SetDlgItemText(IDCANCEL, Translate("Cancel"));
    auto* calendar = GetDlgItemAs<CMonthCalCtrl>(IDC_CALENDAR);
    if (calendar != nullptr) {
        calendar->setLocale(LanguageLocale());  // month and day names as the words are
    }
    SYSTEMTIME first;
    SYSTEMTIME last;
    if (calendar != nullptr && FileTimeToSystemTime(m_start, &first) &&
        FileTimeToSystemTime(m_end, &last)) {
        // The limit goes in before the selection, so that the range is measured against 31 days.
        calendar->SetMaxSelCount(kMaxDays);
        calendar->SetSelRange(first, last);  // a longer run keeps the calendar's own choice
    }
    return true;
}

void CCalendarDlg::OnOK() {
    const auto* calendar = GetDlgItemAs<CMonthCalCtrl>(IDC_CALENDAR);
    SYSTEMTIME first;
    SYSTEMTIME last;
    FILETIME start = 0;
    FILETIME end = 0;
    if (calendar != nullptr && calendar->GetSelRange(&first, &last) &&
        SystemTimeToFileTime(first, &start) && SystemTimeToFileTime(last, &end)) {
        TruncateTime(&start, time_unit::kDays);
        TruncateTime(&end, time_unit::kDays);
        m_start = start;
        // Picking the 3rd to the 5th gives midnight of the 3rd up to the end of the 5th.
        m_end = end + CArchiveTimeline::kDaySpan;
    }
    CDialog::OnOK();
}
