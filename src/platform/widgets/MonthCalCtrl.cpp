/*
 * Lays a run of selected days over Qt's calendar, which itself selects a single date. Taps and
 * SetSelRange both work out a run and pass it to ShowRange, which colours the days and stores the
 * ends that GetSelRange reads. m_anchor is the end that stays put while Shift taps move the other.
 */
#include "platform/widgets/MonthCalCtrl.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextCharFormat>

namespace {

QDate ToDate(const SYSTEMTIME& fields) {
    return {fields.wYear, fields.wMonth, fields.wDay};
}

SYSTEMTIME ToSystemTime(QDate day) {
    SYSTEMTIME fields;
    fields.wYear = static_cast<std::uint16_t>(day.year());
    fields.wMonth = static_cast<std::uint16_t>(day.month());
    fields.wDay = static_cast<std::uint16_t>(day.day());
    // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME Sunday as 0 to Saturday as 6; the remainder
    // turns 7 into 0 and keeps the rest.
    fields.wDayOfWeek = static_cast<std::uint16_t>(day.dayOfWeek() % 7);
    return fields;
}

}  // namespace

CMonthCalCtrl::CMonthCalCtrl(QWidget* parent, std::uint32_t style)
    : QCalendarWidget(parent), m_multiSelect((style & MCS_MULTISELECT) != 0) {
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_anchor = m_first = m_last = selectedDate();
    connect(this, &QCalendarWidget::clicked, this, [this](QDate day) { OnDayTapped(day); });
}

bool CMonthCalCtrl::SetMaxSelCount(int days) {
    if (!m_multiSelect || days < 1) {
        return false;
    }
    m_maxSelCount = days;
    return true;
}

bool CMonthCalCtrl::SetSelRange(const SYSTEMTIME& first, const SYSTEMTIME& last) {
    const QDate from = ToDate(first);
    const QDate to = ToDate(last);
    // daysTo leaves out the first day: with a maximum of 7, the 1st to the 7th gives 6 and passes,
    // the 1st to the 8th gives 7 and is refused.
    if (!m_multiSelect || !from.isValid() || !to.isValid() || to < from ||
        from.daysTo(to) >= m_maxSelCount) {
        return false;
    }
    m_anchor = from;
    ShowRange(from, to);
    setSelectedDate(from);
    return true;
}

bool CMonthCalCtrl::GetSelRange(SYSTEMTIME* first, SYSTEMTIME* last) const {
    if (!m_multiSelect) {
        return false;
    }
    *first = ToSystemTime(m_first);
    *last = ToSystemTime(m_last);
    return true;
}

void CMonthCalCtrl::OnDayTapped(QDate day) {
    if (!m_multiSelect || !QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)) {
        m_anchor = day;
        ShowRange(day, day);
        return;
    }
    // The anchor counts as a day itself. With a maximum of 7 and the anchor on the 10th, a Shift
    // tap on the 20th selects the 10th to the 16th, one on the 1st the 4th to the 10th.
    const int reach = m_maxSelCount - 1;
    if (day < m_anchor) {
        ShowRange(std::max(day, m_anchor.addDays(-reach)), m_anchor);
    } else {
        ShowRange(m_anchor, std::min(day, m_anchor.addDays(reach)));
    }
}

void CMonthCalCtrl::ShowRange(QDate first, QDate last) {
    setDateTextFormat(QDate(), QTextCharFormat());  // clears every day's marking
    QTextCharFormat marked;
    marked.setBackground(palette().color(QPalette::Highlight));
    marked.setForeground(palette().color(QPalette::HighlightedText));
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        setDateTextFormat(day, marked);
    }
    m_first = first;
    m_last = last;
}
