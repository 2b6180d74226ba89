// A month calendar. With MCS_MULTISELECT the selection is a run of days: a tap selects one day,
// a pen drawn from one day to another selects the days between, and a tap with Shift held
// extends the run from the day tapped first; never beyond the maximum count. (Today is never
// circled, so MCS_NOTODAYCIRCLE changes nothing here.) The day headings are the locale's short
// names, in a smaller font where one would not fit its column, else its narrow ones.
#pragma once

#include "platform/Time.h"
#include "widgets/DialogControl.h"

#include <QCalendarWidget>
#include <QDate>

class CMonthCalCtrl : public QCalendarWidget, public CDlgControl {
public:
    static constexpr int kDefaultMaxSelCount = 7;

    CMonthCalCtrl(QWidget* parent, std::uint32_t style);

    bool SetMaxSelCount(int days);
    // False, with the selection unchanged, for a run longer than the maximum count, a last day
    // before the first, or a calendar without multiple selection.
    bool SetSelRange(const SYSTEMTIME& first, const SYSTEMTIME& last);
    // The first and last selected day, at midnight.
    bool GetSelRange(SYSTEMTIME* first, SYSTEMTIME* last) const;

    // The day shown at a point of the calendar's table of days; invalid elsewhere.
    QDate DayAt(QPoint point) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnDayTapped(QDate day);
    // The run from the anchor to day, cut to the maximum count.
    void ExtendTo(QDate day);
    void ShowRange(QDate first, QDate last);
    // The headings' form and font for the columns' width now.
    void FitDayHeadings();

    bool m_multiSelect = false;
    int m_maxSelCount = kDefaultMaxSelCount;
    QDate m_anchor;
    QDate m_pressed;  // where the pen went down on a day
    QDate m_first;
    QDate m_last;
};
