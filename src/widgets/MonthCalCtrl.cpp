/*
 * Builds a run of selected days on top of Qt's single-day calendar. An event filter on the inner
 * table notes the day under a mouse press, and the later click signal combines that day with the
 * one clicked. Taps and SetSelRange both end in ShowRange, which marks the days and stores the
 * ends that GetSelRange returns. Separately, the weekday headings are fitted again whenever the
 * table's width, the font or the locale changes.
 */
#include "widgets/MonthCalCtrl.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>
#include <QTableView>
#include <QTextCharFormat>

#include <algorithm>
#include <utility>

namespace {

// Below this a heading is no longer read at a glance: the narrow names go in instead.
constexpr int kSmallestHeadingPixels = 8;
constexpr int kDaysInWeek = 7;

// Fields that name no real day give an invalid date, which SetSelRange refuses.
QDate ToDate(const SYSTEMTIME& fields) {
    return {fields.wYear, fields.wMonth, fields.wDay};
}

SYSTEMTIME ToSystemTime(QDate day) {
    SYSTEMTIME fields;
    fields.wYear = static_cast<std::uint16_t>(day.year());
    fields.wMonth = static_cast<std::uint16_t>(day.month());
    fields.wDay = static_cast<std::uint16_t>(day.day());
    // Qt numbers Monday 1 to Sunday 7, while SYSTEMTIME has Sunday as 0: the remainder turns 7
    // into 0 and keeps the rest.
    fields.wDayOfWeek = static_cast<std::uint16_t>(day.dayOfWeek() % 7);
    return fields;
}

}  // namespace

CMonthCalCtrl::CMonthCalCtrl(QWidget* parent, std::uint32_t style)
    : QCalendarWidget(parent), m_multiSelect((style & MCS_MULTISELECT) != 0) {
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // GetSelRange has a valid day to return even before the first tap.
    m_anchor = m_first = m_last = selectedDate();
    connect(this, &QCalendarWidget::clicked, this, [this](QDate day) { OnDayTapped(day); });
    if (auto* table = findChild<QTableView*>()) {
        table->viewport()->installEventFilter(this);
    }
    FitDayHeadings();
}

QDate CMonthCalCtrl::DayAt(QPoint point) const {
    const auto* table = findChild<QTableView*>();
    if (table == nullptr) {
        return {};
    }
    const QModelIndex at = table->indexAt(point);
    const QAbstractItemModel* model = table->model();
    if (!at.isValid() || model == nullptr) {
        return {};
    }
    const int day = model->data(at).toInt();
    if (day < 1) {
        return {};  // the row of weekday names
    }
    // The cells before the month's first day belong to the month before, those after its last
    // to the month after: count the firsts up to the cell.
    int firsts = 0;
    // With 30 and 31 ahead of the 1st, a cell showing 31 counts no first and falls in the month
    // before; the shown month's days count one, and the next month's 1st makes two.
    for (int row = 0; row <= at.row(); ++row) {
        const int last = row == at.row() ? at.column() : model->columnCount() - 1;
        for (int column = 0; column <= last; ++column) {
            firsts += model->data(model->index(row, column)).toInt() == 1 ? 1 : 0;
        }
    }
    const QDate shown(yearShown(), monthShown(), 1);
    const QDate month = shown.addMonths(firsts - 1);
    return {month.year(), month.month(), day};
}

bool CMonthCalCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (m_multiSelect && event->type() == QEvent::MouseButtonPress) {
        // A press off the days stores an invalid date, so OnDayTapped falls back on the clicked
        // day.
        m_pressed = DayAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    if (event->type() == QEvent::Resize) {
        FitDayHeadings();  // the table of days: its columns changed
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void CMonthCalCtrl::changeEvent(QEvent* event) {
    QCalendarWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::FontChange) {
        FitDayHeadings();
    }
}

void CMonthCalCtrl::FitDayHeadings() {
    const auto* table = findChild<QTableView*>();
    if (table == nullptr || table->viewport()->width() <= 0) {
        return;
    }
    // The delegate keeps a margin either side and elides what does not fit between them.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    // For example, a width of 210 with a margin of 3 leaves 210 / 7 - 6 = 24 pixels for a name.
    const int room = table->viewport()->width() / kDaysInWeek - 2 * margin;
    const QLocale shown = locale();
    QFont font = table->font();
    QTextCharFormat heading = headerTextFormat();
    // Starts from the table's own font each time, so headings grow back when the columns widen.
    for (int pixels = QFontInfo(font).pixelSize(); pixels >= kSmallestHeadingPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        int widest = 0;
        for (int day = 1; day <= kDaysInWeek; ++day) {
            widest = std::max(widest,
                              metrics.horizontalAdvance(shown.dayName(day, QLocale::ShortFormat)));
        }
        if (widest <= room) {
            heading.setFont(font);
            setHeaderTextFormat(heading);
            setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
            return;
        }
    }
    heading.setFont(table->font());
    setHeaderTextFormat(heading);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
}

// A present selection is not cut; the new limit holds from the next change. Refusing counts below
// 1 keeps the reach in ExtendTo from going negative.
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
    // daysTo leaves out the first day: with a maximum of 7, the 1st to the 7th is 6 and passes,
    // the 8th gives 7 and is refused.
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
    // Taken and cleared together, so that an old press can't anchor a later tap.
    const QDate pressed = std::exchange(m_pressed, QDate());
    if (!m_multiSelect) {
        m_anchor = day;
        ShowRange(day, day);
        return;
    }
    // The anchor stays where it was, so repeated Shift taps all measure from the same day.
    if (QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)) {
        ExtendTo(day);
        return;
    }
    m_anchor = pressed.isValid() ? pressed : day;
    ExtendTo(day);
}

void CMonthCalCtrl::ExtendTo(QDate day) {
    // With a maximum of 7 the reach is 6: from an anchor on the 10th, a tap on the 20th selects
    // the 10th to the 16th, and one on the 1st selects the 4th to the 10th.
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
