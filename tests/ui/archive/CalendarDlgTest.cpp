/*
 * Runs the calendar dialog modally and checks how a time range becomes selected days, how those
 * become a range of whole days again, and how its texts and headings fit. DoModal blocks until the
 * dialog ends, so a test first hands WhenRunning the steps of the user, and those steps must close
 * the dialog with a button or EndDialog. The range and the result are read afterwards. The last
 * test takes the whole path instead, from the command bar's button to the timeline and the index
 * request.
 */
#include "ArchiveUiFixture.h"
#include "platform/Screen.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"
#include "ui/archive/CalendarDlg.h"
#include "widgets/DialogControl.h"
#include "widgets/MonthCalCtrl.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

namespace archive_test {
namespace {

constexpr FILETIME kHour = 3600 * kTicksPerSecond;
// A full day of ticks. CArchiveTimeline::kDaySpan is one tick less, so a midnight plus kDaySpan is
// still on the same day, while a midnight plus kDay is the next one.
constexpr FILETIME kDay = kTicksPerDay;

FILETIME Day(int year, int month, int day) {
    SYSTEMTIME fields;
    fields.wYear = static_cast<std::uint16_t>(year);
    fields.wMonth = static_cast<std::uint16_t>(month);
    fields.wDay = static_cast<std::uint16_t>(day);
    FILETIME time = 0;
    SystemTimeToFileTime(fields, &time);
    return time;
}

QDate DateOf(const SYSTEMTIME& fields) {
    return {fields.wYear, fields.wMonth, fields.wDay};
}

CMonthCalCtrl* CalendarOf(CCalendarDlg& dialog) {
    return dialog.GetDlgItemAs<CMonthCalCtrl>(IDC_CALENDAR);
}

// The days the calendar shows selected.
std::pair<QDate, QDate> Selection(CCalendarDlg& dialog) {
    // Both ends are days that belong to the selection, so a single day comes back as a pair of
    // equal dates.
    SYSTEMTIME first;
    SYSTEMTIME last;
    EXPECT_TRUE(CalendarOf(dialog)->GetSelRange(&first, &last));
    return {DateOf(first), DateOf(last)};
}

// The calendar's table of days, and the centre of a day of the month shown in it.
QTableView* TableOf(CCalendarDlg& dialog) {
    return CalendarOf(dialog)->findChild<QTableView*>();
}
// Finds the cell by reading the table in order, since it also holds days of the neighbouring
// months. For December 2026, whose first day is a Tuesday, a search for 30 must pass over 30
// November, and that is why nothing matches before a cell reading 1. Days of the next month come
// after the month's own, so the first match is the right one. Headings do not read as numbers and
// give 0.
QPoint DayCentre(CCalendarDlg& dialog, int day) {
    QTableView* table = TableOf(dialog);
    const QAbstractItemModel* model = table->model();
    bool inMonth = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const int shown = model->data(index).toInt();
            inMonth = inMonth || shown == 1;  // the days before the first are the last month's
            if (inMonth && shown == day) {
                return table->visualRect(index).center();
            }
        }
    }
    ADD_FAILURE() << "day " << day << " is not shown";
    return {};
}

// Taps a day of the month shown, as a pen does.
void TapDay(CCalendarDlg& dialog, int day) {
    // The view's mouse events go to its viewport, and DayCentre gives its point in the viewport's
    // coordinates.
    QTest::mouseClick(TableOf(dialog)->viewport(), Qt::LeftButton, {}, DayCentre(dialog, day));
}

// Draws the pen from one day to another.
void DragDays(CCalendarDlg& dialog, int from, int to) {
    QWidget* days = TableOf(dialog)->viewport();
    QTest::mousePress(days, Qt::LeftButton, {}, DayCentre(dialog, from));
    // A stop halfway makes this a movement in steps, and the last move already reaches the final
    // day, so the release happens where the pen already is.
    QTest::mouseMove(days, (DayCentre(dialog, from) + DayCentre(dialog, to)) / 2);
    QTest::mouseMove(days, DayCentre(dialog, to));
    QTest::mouseRelease(days, Qt::LeftButton, {}, DayCentre(dialog, to));
}

// Holds copies of what a run left behind, because the dialog itself ends with RunCalendar.
struct Outcome {
    int result = 0;
    FILETIME start = 0;
    FILETIME end = 0;
    std::pair<QDate, QDate> shown;  // what the calendar selected when it opened
};

// Runs the dialog for a range; the action does what the user does, then the button ends it.
Outcome RunCalendar(FILETIME start, FILETIME end, int button,
                    const std::function<void(CCalendarDlg&)>& action = {}) {
    CCalendarDlg dialog(start, end, nullptr);
    Outcome outcome;
    // Set up before DoModal, which does not return while the dialog is open. The reference to
    // outcome stays valid for that reason too: the steps run inside the DoModal call below.
    WhenRunning<CCalendarDlg>(&dialog, [&](CCalendarDlg& d) {
        outcome.shown = Selection(d);
        if (action) {
            action(d);
        }
        QTest::mouseClick(d.GetDlgItemAs<CButton>(button), Qt::LeftButton);
    });
    outcome.result = dialog.DoModal();
    outcome.start = dialog.GetStart();
    outcome.end = dialog.GetEnd();
    return outcome;
}

class CalendarDlgTest : public ArchiveUiTest {};

TEST_F(CalendarDlgTest, OkGivesTheWholeDaysOfWhatIsSelected) {
    const FILETIME tenth = Day(2026, 12, 10);
    struct Case {
        const char* name;
        FILETIME start;
        FILETIME end;
        QDate first;  // shown, and chosen with OK
        QDate last;
    };
    // A day touched only in part counts as a whole one: noon on the 10th to noon on the 12th gives
    // 10, 11 and 12 December. The last case runs from 1 November to 1 December, 30 + 1 = 31 days,
    // the longest selection that is not refused, and it crosses a month's end.
    const Case cases[] = {
        {"one whole day",
         tenth,
         tenth + CArchiveTimeline::kDaySpan,
         {2026, 12, 10},
         {2026, 12, 10}},
        {"10:00 to 14:00 is that day",
         tenth + 10 * kHour,
         tenth + 14 * kHour,
         {2026, 12, 10},
         {2026, 12, 10}},
        {"three days from noon to noon",
         tenth + 12 * kHour,
         tenth + 2 * kDay + 12 * kHour,
         {2026, 12, 10},
         {2026, 12, 12}},
        {"31 days", Day(2026, 11, 1), Day(2026, 12, 1) + 5 * kHour, {2026, 11, 1}, {2026, 12, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = RunCalendar(c.start, c.end, IDOK);
        EXPECT_EQ(o.result, IDOK);
        EXPECT_EQ(o.shown, std::pair(c.first, c.last));
        SYSTEMTIME first;
        SYSTEMTIME last;
        ASSERT_TRUE(FileTimeToSystemTime(o.start, &first));
        ASSERT_TRUE(FileTimeToSystemTime(o.end, &last));
        EXPECT_EQ(DateOf(first), c.first);
        EXPECT_EQ(DateOf(last), c.last);
        EXPECT_EQ(o.start, Midnight(o.start));                           // 00:00:00.0000000
        EXPECT_EQ(o.end, Midnight(o.end) + CArchiveTimeline::kDaySpan);  // 23:59:59.9999999
    }
}

TEST_F(CalendarDlgTest, CancelLeavesTheRangeAsItCame) {
    // The range does not lie on the edges of a day, so a Cancel that rounded it to whole days
    // would fail here. The tap on the 3rd gives Cancel a choice to discard.
    const FILETIME start = Day(2026, 12, 10) + 10 * kHour;
    const FILETIME end = start + 4 * kHour;
    const Outcome o = RunCalendar(start, end, IDCANCEL, [](CCalendarDlg& d) { TapDay(d, 3); });
    EXPECT_EQ(o.result, IDCANCEL);
    EXPECT_EQ(o.start, start);
    EXPECT_EQ(o.end, end);
}

TEST_F(CalendarDlgTest, ATappedDayIsTheOneDayChosen) {
    const FILETIME start = Day(2026, 12, 10);
    // Opens with 10 to 12 December selected, so the tap on the 3rd must replace the three days and
    // not extend them.
    const Outcome o =
        RunCalendar(start, start + 2 * kDay, IDOK, [](CCalendarDlg& d) { TapDay(d, 3); });
    EXPECT_EQ(o.result, IDOK);
    EXPECT_EQ(o.start, Day(2026, 12, 3));
    EXPECT_EQ(o.end, Day(2026, 12, 3) + CArchiveTimeline::kDaySpan);
}

TEST_F(CalendarDlgTest, ThePenDrawnOverDaysChoosesThemAll) {
    const FILETIME start = Day(2026, 12, 10);
    struct Case {
        const char* name;
        int from;
        int to;
        int first;
        int last;
    };
    // The pen may go either way: from 20 back to 12 still gives 12 as the first day. The third
    // case selects 31 days, which is just within the limit.
    const Case cases[] = {
        {"forward", 3, 9, 3, 9},
        {"backward", 20, 12, 12, 20},
        {"the whole month", 1, 31, 1, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The range passed in has no length and serves only to open the calendar on December 2026,
        // the month in which DragDays looks for its days.
        const Outcome o =
            RunCalendar(start, start, IDOK, [&](CCalendarDlg& d) { DragDays(d, c.from, c.to); });
        EXPECT_EQ(o.result, IDOK);
        EXPECT_EQ(o.start, Day(2026, 12, c.first));
        EXPECT_EQ(o.end, Day(2026, 12, c.last) + CArchiveTimeline::kDaySpan);
    }
}

TEST_F(CalendarDlgTest, MoreThan31DaysAreRefusedAndOkGivesTheCalendarsOwnChoice) {
    // 1 October to 15 November is 31 + 15 = 46 days. Which days the calendar selects instead is
    // left open: the test notes them while the dialog runs and requires OK to return exactly
    // those, as whole days.
    const FILETIME start = Day(2026, 10, 1);
    const FILETIME end = Day(2026, 11, 15);
    std::pair<QDate, QDate> own;
    const Outcome o = RunCalendar(start, end, IDOK, [&](CCalendarDlg& d) { own = Selection(d); });
    EXPECT_EQ(o.result, IDOK);
    EXPECT_NE(o.shown.first, QDate(2026, 10, 1));
    ASSERT_TRUE(own.first.isValid());
    SYSTEMTIME first;
    SYSTEMTIME last;
    ASSERT_TRUE(FileTimeToSystemTime(o.start, &first));
    ASSERT_TRUE(FileTimeToSystemTime(o.end, &last));
    EXPECT_EQ(DateOf(first), own.first);
    EXPECT_EQ(DateOf(last), own.second);
    EXPECT_EQ(o.end, Midnight(o.end) + CArchiveTimeline::kDaySpan);
}

TEST_F(CalendarDlgTest, ItsCaptionAndCancelAreTranslatedAndItFitsTheSmallScreens) {
    struct Language {
        int number;
        const char* caption;
        const char* cancel;
        const char* month;   // the month shown (FixedNow's), as its button reads it
        const char* monday;  // the table's heading for Monday
        const char* tuesday;
    };
    for (const Language& language :
         {Language{0, "Calendar", "Cancel", "December", "Mon", "Tue"},
          Language{2, "Kalender", "Abbrechen", "Dezember", "Mo.", "Di."},
          Language{1, "Kalendarz", "Anuluj", "grudzie\u0144", "pon.", "wt."}}) {
        SCOPED_TRACE(language.caption);
        ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                     language.number));
        CCalendarDlg dialog(FixedNow(), FixedNow(), nullptr);
        WhenRunning<CCalendarDlg>(&dialog, [&](CCalendarDlg& d) {
            EXPECT_EQ(d.windowTitle(), QString::fromUtf8(language.caption));
            EXPECT_EQ(d.GetDlgItemText(IDCANCEL), QString::fromUtf8(language.cancel));
            EXPECT_EQ(d.GetDlgItemText(IDOK), u"OK");
            // Month and day names in the same language as the words.
            const auto* month =
                CalendarOf(d)->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
            ASSERT_NE(month, nullptr);
            EXPECT_EQ(month->text().toStdString(), language.month);
            // Gathered from the whole heading row, so the check does not depend on which day the
            // week starts with.
            std::vector<std::string> headings;
            const QAbstractItemModel* days = TableOf(d)->model();
            for (int column = 0; column < days->columnCount(); ++column) {
                headings.push_back(days->index(0, column).data().toString().toStdString());
            }
            EXPECT_NE(std::find(headings.begin(), headings.end(), language.monday), headings.end())
                << "no heading reads " << language.monday;
            EXPECT_NE(std::find(headings.begin(), headings.end(), language.tuesday), headings.end())
                << "no heading reads " << language.tuesday;
            // The frame fits a landscape handheld screen, every control inside it.
            EXPECT_LE(d.width(), 240);
            EXPECT_LE(d.height(), 240 - 26);
            for (const int id : {IDC_CALENDAR, IDOK, IDCANCEL}) {
                const QWidget* control = d.GetDlgItem(id)->GetWidget();
                EXPECT_TRUE(d.rect().contains(control->geometry())) << id;
            }
            if (language.number == 0) {
                const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/archive");
                QDir().mkpath(folder);
                EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/calendar.png")));
            }
            // Without this DoModal would not return. Its result is checked below to show that the
            // dialog ended here.
            d.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    LoadLanguageFile(QString(), 0);
}

// Every day's heading is drawn whole, in every language, on both handheld screens: none is cut
// with an ellipsis ("niedz." came out as "nie…").
TEST_F(CalendarDlgTest, EveryDayHeadingFitsItsColumnInEveryLanguage) {
    // A floor for the font size, as a heading could otherwise be made to fit by shrinking it until
    // nobody can read it.
    constexpr int kReadablePixels = 8;
    const struct {
        int width;
        int height;
    } screens[] = {{240, 320}, {320, 240}};
    for (const int language : {0, 1, 2}) {
        ASSERT_TRUE(
            LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"), language));
        for (const auto& screen : screens) {
            SCOPED_TRACE(testing::Message() << "language " << language << ", " << screen.width
                                            << "x" << screen.height);
            // Set before the dialog is built, so that it is laid out for this screen.
            OverrideScreenSize(screen.width, screen.height);
            CCalendarDlg dialog(FixedNow(), FixedNow(), nullptr);
            WhenRunning<CCalendarDlg>(&dialog, [&](CCalendarDlg& d) {
                QTableView* table = TableOf(d);
                const QAbstractItemModel* days = table->model();
                // The delegate keeps a margin either side of the text; what does not fit between
                // them it elides.
                const int margin =
                    table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
                for (int column = 0; column < days->columnCount(); ++column) {
                    const QModelIndex heading = days->index(0, column);
                    const QString text = heading.data().toString();
                    // A heading can carry its own font, and the table's font applies when it does
                    // not. Measuring with the wrong one would give a width that is not the one
                    // drawn.
                    const QVariant font = heading.data(Qt::FontRole);
                    const QFont drawn = font.isValid() ? font.value<QFont>() : table->font();
                    const QFontMetrics metrics(drawn);
                    EXPECT_FALSE(text.isEmpty()) << column;
                    // The margin is taken off both sides: with a margin of 3, a column of 32
                    // pixels would leave 26 for the text.
                    EXPECT_LE(metrics.horizontalAdvance(text),
                              table->visualRect(heading).width() - 2 * margin)
                        << text.toStdString();
                    // Still read at a glance.
                    EXPECT_GE(QFontInfo(drawn).pixelSize(), kReadablePixels) << text.toStdString();
                }
                const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/archive");
                QDir().mkpath(folder);
                EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/calendar-%1-%2x%3.png")
                                                       .arg(language)
                                                       .arg(screen.width)
                                                       .arg(screen.height)));
                d.EndDialog(IDCANCEL);
            });
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        }
    }
    // Screen size and language both outlast the dialogs, so both are reset after the last round.
    OverrideScreenSize(0, 0);
    LoadLanguageFile(QString(), 0);
}

// The command bar's calendar button, in archive mode: OK shows the chosen days, Cancel
// changes nothing.
TEST_F(CalendarDlgTest, TheCalendarButtonShowsTheChosenDaysOnTheTimeline) {
    EnterArchive();
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    const FILETIME start = timeline.GetViewStart();
    const FILETIME end = timeline.GetViewEnd();
    // The panel creates the dialog itself, so the test has no pointer to it and names the panel
    // instead. The steps must be in place before TapBar, which returns only when the dialog is
    // closed.
    WhenRunning<CCalendarDlg>(m_panel.get(), [](CCalendarDlg& d) {
        // The bar the pen went down on holds it no longer: the dialog's taps reach it.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        TapDay(d, 2);
        QTest::mouseClick(d.GetDlgItemAs<CButton>(IDCANCEL), Qt::LeftButton);
    });
    TapBar(CArchiveCommandBar::kCalendar);
    EXPECT_EQ(timeline.GetViewStart(), start);
    EXPECT_EQ(timeline.GetViewEnd(), end);

    // Counted after the cancelled round, so the request awaited at the end is one that follows OK.
    const std::size_t asked = IndexRequests().size();
    WhenRunning<CCalendarDlg>(m_panel.get(), [](CCalendarDlg& d) {
        // Archive mode shows today, and FixedNow is on 18 December 2026. The view ends one tick
        // before midnight, so the 19th is not selected.
        EXPECT_EQ(Selection(d), std::pair(QDate(2026, 12, 18), QDate(2026, 12, 18)));
        TapDay(d, 2);
        QTest::mouseClick(d.GetDlgItemAs<CButton>(IDOK), Qt::LeftButton);
    });
    TapBar(CArchiveCommandBar::kCalendar);
    EXPECT_EQ(timeline.GetViewStart(), Day(2026, 12, 2));
    EXPECT_EQ(timeline.GetViewEnd(), Day(2026, 12, 2) + CArchiveTimeline::kDaySpan);
    EXPECT_TRUE(WaitFor(wire::kIndexRequest, asked + 1));
}

}  // namespace
}  // namespace archive_test
