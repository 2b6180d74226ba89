/*
 * Drives the archive panel with synthetic pen events and checks what follows in its widgets, in
 * the archive state and timeline held by theApp, and in the messages that reach the scripted
 * server. The gesture tests begin with EnterArchive, which leaves archive mode on and the first
 * index request received. Messages cross a socket, so an expected one is awaited with WaitFor,
 * while an unwanted one is ruled out by comparing counts after Settle.
 */
#include "ArchiveUiFixture.h"
#include "settings/Translation.h"
#include "ui/controls/SkinColours.h"
#include "ui/main/PageTabBar.h"

namespace archive_test {
namespace {

using State = CArchiveState::PlayState;

// Measures its points from the timeline area of the open panel, so OnBar needs m_panel to be set.
// On the default page the area starts at (1, 19), which puts OnBar(100) at (101, 29).
class ArchivePanelTest : public ArchiveUiTest {
protected:
    RECT Area() const { return m_panel->GetTimelineArea(); }
    // A point on the single layout's camera bar, x pixels into the area.
    QPoint OnBar(int x) const { return {Area().left + x, Area().top + 10}; }
    // Whether anything is sent that the test did not ask for: the playback and index requests
    // so far, to compare after a gesture.
    struct Sent {
        std::size_t playbacks;
        std::size_t indexes;
    };
    // Renders the panel on the spot, so a test can see a change without waiting for a paint event.
    // The point is in panel coordinates.
    QRgb PanelPixel(QPoint at) const { return m_panel->grab().toImage().pixel(at); }
    Sent SentNow() const { return {Playbacks().size(), IndexRequests().size()}; }
    void ExpectNothingSentSince(const Sent& before) {
        // The marker follows any earlier request down the same connection, so a stray playback or
        // index request has arrived by the time the counts are compared.
        Settle();
        EXPECT_EQ(Playbacks().size(), before.playbacks);
        EXPECT_EQ(IndexRequests().size(), before.indexes);
    }
};

// Expected places in panel coordinates, in two notations: a RECT holds left, top, right and bottom
// edges, while a QRect here is given as position and size. So the area {1, 19, 237, 98} is 236
// wide, as is the bar {1, 99, 236, 19}.
struct LayoutCase {
    const char* name;
    RECT page;
    QRect modeButton;
    QRect label;
    RECT area;
    QRect bar;
};

TEST_F(ArchivePanelTest, LaysOutButtonLabelTimelineAndBarFromItsEdges) {
    // The bar and the label are measured back from the page's far edges with a margin of one
    // pixel. For the page of 238 by 119 the bar's top is 119 - 1 - 19 = 99, the timeline ends at
    // 99 - 1 = 98, and the label's width is 238 - 1 - 21 = 216.
    const LayoutCase cases[] = {
        {"portrait, sized",
         {0, 0, 238, 119},
         {1, 1, 19, 16},
         {21, 1, 216, 16},
         {1, 19, 237, 98},
         {1, 99, 236, 19}},
        {"portrait, moved",
         {0, 0, 234, 117},
         {1, 1, 19, 16},
         {21, 1, 212, 16},
         {1, 19, 233, 96},
         {1, 97, 232, 19}},
        {"landscape, moved",
         {0, 0, 314, 117},
         {1, 1, 19, 16},
         {21, 1, 292, 16},
         {1, 19, 313, 96},
         {1, 97, 312, 19}},
        // Too short for a timeline: it is empty, and nothing overlaps.
        {"squeezed",
         {0, 0, 240, 40},
         {1, 1, 19, 16},
         {21, 1, 218, 16},
         {1, 19, 239, 19},
         {1, 20, 238, 19}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // OpenPanel builds the new panel before the assignment drops the old one, so the old panel
        // is destroyed here first and the two do not share the timeline in theApp.
        m_panel.reset();
        OpenPanel(c.page);
        EXPECT_EQ(m_panel->GetModeButton()->geometry(), c.modeButton);
        EXPECT_EQ(m_panel->GetLabel()->geometry(), c.label);
        EXPECT_EQ(Area(), c.area);
        EXPECT_EQ(m_panel->GetCommandBar()->geometry(), c.bar);
        // Every child lies inside the panel.
        const QRect inside(0, 0, c.page.right, c.page.bottom);
        for (const QWidget* child : {static_cast<QWidget*>(m_panel->GetModeButton()),
                                     static_cast<QWidget*>(m_panel->GetLabel()),
                                     static_cast<QWidget*>(m_panel->GetCommandBar())}) {
            EXPECT_TRUE(inside.contains(child->geometry()));
        }
        // The cells of the bar leave room for their 16-pixel icons.
        const RECT cell = m_panel->GetCommandBar()->GetItemRect(0);
        EXPECT_GE(cell.Width(), 16);
        EXPECT_GE(cell.Height(), 16);
    }
}

TEST_F(ArchivePanelTest, TheModeButtonSwitchesArchiveModeAndTheLabelFollows) {
    OpenPanel();
    EXPECT_EQ(m_panel->GetLabel()->GetText(), Translate("Archives off"));
    EXPECT_FALSE(m_panel->GetModeButton()->IsLatched());
    Connect();
    TapMode();
    EXPECT_TRUE(theApp.m_archiveState.IsArchiveMode());
    EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_ICONHAND});
    ASSERT_TRUE(WaitFor(wire::kSetArchiveMode, 1));
    PumpPosted();
    EXPECT_EQ(m_panel->GetLabel()->GetText(), u"Archives on");
    EXPECT_TRUE(m_panel->GetModeButton()->IsLatched());
    // Archive mode shows today, and asks for its index with the panel's bucket count.
    ASSERT_TRUE(WaitFor(wire::kIndexRequest, 1));
    const wire::IndexRequest request = IndexRequests().front();
    EXPECT_EQ(request.start, Midnight(FixedNow()));
    EXPECT_EQ(request.end, Midnight(FixedNow()) + CArchiveTimeline::kDaySpan);
    EXPECT_EQ(request.bucketCount, std::uint32_t{CArchivePanel::kBucketCount});

    m_feedback->Clear();
    TapMode();
    EXPECT_FALSE(theApp.m_archiveState.IsArchiveMode());
    EXPECT_FALSE(theApp.m_archiveTimeline.IsActive());
    EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_ICONHAND});
    PumpPosted();
    EXPECT_EQ(m_panel->GetLabel()->GetText(), u"Archives off");
    EXPECT_FALSE(m_panel->GetModeButton()->IsLatched());
    ASSERT_TRUE(WaitFor(wire::kSetArchiveMode, 2));
    const std::vector<WireMessage> modes = DataMessages(wire::kSetArchiveMode);
    ASSERT_EQ(modes.size(), 2U);
    EXPECT_EQ(modes[0].payload, Bytes{1});
    EXPECT_EQ(modes[1].payload, Bytes{0});
}

TEST_F(ArchivePanelTest, InEveryShippedLanguageTheLabelFitsOnTheSmallestPage) {
    OpenPanel();
    const CSkinButton* label = m_panel->GetLabel();
    for (const int language : {0, 1, 2}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(
            LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"), language));
        for (const char* text : {"Archives on", "Archives off"}) {
            // DT_CALCRECT measures the text without drawing it, so a surface of one pixel is
            // enough. The rectangle starts at 0, 0 and comes back with the extent the text needs,
            // so right and bottom can be compared directly with the label's width and height.
            CDC dc(1, 1);
            RECT needed{0, 0, label->width(), label->height()};
            dc.DrawText(Translate(text), &needed, DT_CENTER | DT_CALCRECT);
            EXPECT_LE(needed.right, label->width()) << text;
            EXPECT_LE(needed.bottom, label->height()) << text;
        }
    }
    LoadLanguageFile(QString(), 0);
}

TEST_F(ArchivePanelTest, TheModeButtonWhileDisconnectedDoesNothingAndStaysSilent) {
    OpenPanel();
    TapMode();
    EXPECT_FALSE(theApp.m_archiveState.IsArchiveMode());
    EXPECT_FALSE(theApp.m_archiveTimeline.IsActive());
    EXPECT_TRUE(m_feedback->Beeps().empty());
    EXPECT_EQ(m_panel->GetLabel()->GetText(), u"Archives off");
    EXPECT_FALSE(m_panel->GetModeButton()->IsLatched());
}

TEST_F(ArchivePanelTest, ATapOnTheBarShowsTheCameraAtTheTimeUnderThePen) {
    EnterArchive();
    AnswerIndex(0x1, 0, 228);
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    const QPoint at = OnBar(100);
    // Worked out before the gesture: if the tap zoomed by mistake, the same x would stand for
    // another time and the check would compare against the wrong one.
    const FILETIME expected = timeline.XToTime(at.x());
    // A pen that shakes by two pixels is still a tap, at the point where it went down.
    Drag(at, at + QPoint(2, 1), 2);
    EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kPositioned);
    EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_OK});
    ASSERT_TRUE(WaitFor(wire::kPlayback, 1));
    const wire::Playback p = Playbacks().back();
    EXPECT_EQ(p.subCode, wire::kPlayGoTo);
    EXPECT_EQ(p.cameraMask, 1U);
    EXPECT_EQ(p.time, expected);
    EXPECT_EQ(timeline.GetSelStart(), 0);  // no band stays behind
    EXPECT_EQ(timeline.GetSelEnd(), 0);

    // Below the 30-pixel bar the single layout has no camera.
    const Sent before = SentNow();
    m_feedback->Clear();
    // On this page y is 19 + 40 = 59, still inside the timeline area that ends at 96. The tap
    // therefore reaches the timeline, and only the missing camera makes it void.
    Drag(QPoint(Area().left + 100, Area().top + 40), QPoint(Area().left + 100, Area().top + 40), 1);
    EXPECT_TRUE(m_feedback->Beeps().empty());
    ExpectNothingSentSince(before);
}

TEST_F(ArchivePanelTest, ADragZoomsIntoTheDraggedSpanInEitherDirection) {
    EnterArchive();
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    const FILETIME dayStart = timeline.GetViewStart();
    const FILETIME dayEnd = timeline.GetViewEnd();
    const QPoint left = OnBar(40);
    const QPoint right = OnBar(140);
    // Read while the whole day is shown. After a zoom the same two x positions stand for other
    // times.
    const FILETIME from = timeline.XToTime(left.x());
    const FILETIME to = timeline.XToTime(right.x());
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        timeline.SetRange(dayStart, dayEnd);
        PumpPosted();
        Settle();  // the index of the day is in before the count
        const std::size_t asked = IndexRequests().size();
        QTest::mousePress(m_panel.get(), Qt::LeftButton, {}, rightToLeft ? right : left);
        QTest::mouseMove(m_panel.get(), OnBar(90));
        // While the pen is down the band runs from where it went down to where it is.
        EXPECT_EQ(timeline.GetSelStart(), rightToLeft ? to : from);
        EXPECT_EQ(timeline.GetSelEnd(), timeline.XToTime(OnBar(90).x()));
        // The probed pixel lies between the two pen positions: x 60 is inside a band from 40 to 90
        // but outside one from 40 to 50, and x 120 is inside 140 to 90 but outside 140 to 130. Its
        // colour must therefore change when the pen goes back.
        const QRgb banded = PanelPixel(OnBar(rightToLeft ? 120 : 60));
        QTest::mouseMove(m_panel.get(), OnBar(rightToLeft ? 130 : 50));  // back a little
        EXPECT_NE(PanelPixel(OnBar(rightToLeft ? 120 : 60)), banded) << "the band did not follow";
        QTest::mouseMove(m_panel.get(), rightToLeft ? left : right);
        QTest::mouseRelease(m_panel.get(), Qt::LeftButton, {}, rightToLeft ? left : right);
        PumpPosted();
        EXPECT_EQ(timeline.GetViewStart(), from);
        EXPECT_EQ(timeline.GetViewEnd(), to);
        EXPECT_EQ(timeline.GetSelStart(), 0);
        ASSERT_TRUE(WaitFor(wire::kIndexRequest, asked + 1));
        EXPECT_EQ(IndexRequests().back().start, from);
        EXPECT_EQ(IndexRequests().back().end, to);
    }
    EXPECT_TRUE(Playbacks().empty());
    EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kStopped);
}

TEST_F(ArchivePanelTest, ADragOfThreeToFivePixelsNeitherZoomsNorShowsAndClearsTheBand) {
    EnterArchive();
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    const FILETIME start = timeline.GetViewStart();
    const FILETIME end = timeline.GetViewEnd();
    // The lengths between a tap and a zoom: two pixels still count as a tap in the test above. The
    // negative one checks that the distance is measured without regard to direction.
    for (const int dx : {3, 4, 5, -4}) {
        SCOPED_TRACE(dx);
        const Sent before = SentNow();
        // Half the distance lands inside the band for both directions: 101 for 3, 102 for 5, 98
        // for -4.
        const QPoint inBand = OnBar(100 + dx / 2);
        const QRgb bar = PanelPixel(inBand);
        QTest::mousePress(m_panel.get(), Qt::LeftButton, {}, OnBar(100));
        QTest::mouseMove(m_panel.get(), OnBar(100 + dx));
        EXPECT_NE(timeline.GetSelStart(), 0);  // a band while the pen is down
        EXPECT_NE(PanelPixel(inBand), bar) << "no band is drawn";
        QTest::mouseRelease(m_panel.get(), Qt::LeftButton, {}, OnBar(100 + dx));
        PumpPosted();
        EXPECT_EQ(PanelPixel(inBand), bar) << "the band stays";
        EXPECT_EQ(timeline.GetViewStart(), start);
        EXPECT_EQ(timeline.GetViewEnd(), end);
        EXPECT_EQ(timeline.GetSelStart(), 0);
        EXPECT_EQ(timeline.GetSelEnd(), 0);
        EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kStopped);
        EXPECT_TRUE(m_feedback->Beeps().empty());
        ExpectNothingSentSince(before);
    }
}

TEST_F(ArchivePanelTest, ADragFromOutsideTheTimelineDoesNothing) {
    EnterArchive();
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    const FILETIME start = timeline.GetViewStart();
    const Sent before = SentNow();
    // From the gap over the timeline, and from the bar's gap under it, across the bar.
    for (const QPoint from : {QPoint(60, Area().top - 1), QPoint(60, Area().bottom)}) {
        SCOPED_TRACE(from.y());
        QTest::mousePress(m_panel.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(m_panel.get(), OnBar(100));
        // Where the pen goes down decides the gesture, so moving onto the bar later must not start
        // a band.
        EXPECT_EQ(timeline.GetSelStart(), 0);
        QTest::mouseMove(m_panel.get(), OnBar(180));
        QTest::mouseRelease(m_panel.get(), Qt::LeftButton, {}, OnBar(180));
        PumpPosted();
        EXPECT_EQ(timeline.GetViewStart(), start);
        EXPECT_EQ(timeline.GetSelStart(), 0);
    }
    EXPECT_TRUE(m_feedback->Beeps().empty());
    ExpectNothingSentSince(before);
}

TEST_F(ArchivePanelTest, ItsPageKeepsRangeBucketsAndCursorWhileAwayAndAsksAgainOnReturn) {
    Connect();
    CPageTabBar bar(nullptr);
    bar.MoveWindow(RECT{0, 0, 240, 140});
    bar.SelectPage(Page::kArchive);
    PumpPosted();
    auto* page = dynamic_cast<CArchivePanel*>(bar.GetPage());
    ASSERT_NE(page, nullptr);
    Tap(page->GetModeButton(), QPoint(5, 5));
    ASSERT_TRUE(WaitFor(wire::kIndexRequest, 1));
    AnswerIndex(0x1, 50, 120);
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    // One hour into the day, so a cursor put back to the start of the view would be noticed.
    timeline.SetCursor(timeline.GetViewStart() + 3600 * kTicksPerSecond);
    const FILETIME start = timeline.GetViewStart();
    const FILETIME cursor = timeline.GetCursor();
    const CDwordArray green = timeline.GetGreenBuckets();

    bar.SelectPage(Page::kStatus);
    PumpPosted();
    ASSERT_EQ(dynamic_cast<CArchivePanel*>(bar.GetPage()), nullptr);
    const std::size_t asked = IndexRequests().size();
    EXPECT_EQ(timeline.HitTest(10, 30), -1);  // its area went with the page
    bar.SelectPage(Page::kArchive);
    PumpPosted();
    // The earlier pointer belongs to the page that was left, so it must be fetched again before
    // use.
    page = dynamic_cast<CArchivePanel*>(bar.GetPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(timeline.GetViewStart(), start);
    EXPECT_EQ(timeline.GetCursor(), cursor);
    EXPECT_EQ(timeline.GetGreenBuckets(), green);
    EXPECT_EQ(page->GetLabel()->GetText(), u"Archives on");
    EXPECT_TRUE(page->GetModeButton()->IsLatched());
    Settle();
    EXPECT_EQ(IndexRequests().size(), asked);  // the page's return alone asks nothing
    // The next range change does.
    Tap(page->GetCommandBar(),
        Centre(page->GetCommandBar()->GetItemRect(CArchiveCommandBar::kShiftLater)));
    EXPECT_TRUE(WaitFor(wire::kIndexRequest, asked + 1));
}

TEST_F(ArchivePanelTest, AwayFromThePageRangeChangesAskForNoIndex) {
    EnterArchive();
    m_panel.reset();  // the page closes
    PumpPosted();
    const std::size_t asked = IndexRequests().size();
    // The command bar went with the panel, so the timeline is moved directly. The request depends
    // on an open page and not on the timeline's change alone.
    theApp.m_archiveTimeline.ShiftLater();
    PumpPosted();
    Settle();
    EXPECT_EQ(IndexRequests().size(), asked);
}

}  // namespace
}  // namespace archive_test
