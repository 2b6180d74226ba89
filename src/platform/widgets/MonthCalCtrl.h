// A month calendar. With MCS_MULTISELECT the selection is a run of days: a tap selects one day,
// a tap with Shift held extends the run from the day tapped first, never beyond the maximum
// count. (Today is never circled, so MCS_NOTODAYCIRCLE changes nothing here.)
#pragma once

#include "platform/Time.h"
#include "platform/widgets/DialogControl.h"

#include <QCalendarWidget>
#include <QDate>

class CMonthCalCtrl : public QCalendarWidget, public CDlgControl {
public:
    static constexpr int kDefaultMaxSelCount = 7;

    CMonthCalCtrl(QWidget* parent, std::uint32_t style);

    bool SetMaxSelCount(int days);
    int GetMaxSelCount() const { return m_maxSelCount; }
    // False, with the selection unchanged, for a run longer than the maximum count, a last day
    // before the first, or a calendar without multiple selection.
    bool SetSelRange(const SYSTEMTIME& first, const SYSTEMTIME& last);
    // The first and last selected day, at midnight.
    bool GetSelRange(SYSTEMTIME* first, SYSTEMTIME* last) const;

private:
    void OnDayTapped(QDate day);
    void ShowRange(QDate first, QDate last);

    bool m_multiSelect = false;
    int m_maxSelCount = kDefaultMaxSelCount;
    QDate m_anchor;
    QDate m_first;
    QDate m_last;
};
