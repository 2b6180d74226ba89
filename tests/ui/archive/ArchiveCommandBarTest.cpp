/*
 * Drives the archive command bar through taps and checks what follows from each one: the play
 * state, the request on the wire, the beep, the timeline's range and the lit cell. The play state,
 * timeline and request counter are read from theApp, which the bar's buttons change too.
 * EnterOnCameraTwo builds the starting point for tests that need archive mode. Notices between
 * model and bar are posted, so PumpPosted has to run before a highlight is examined, while WaitFor
 * covers messages that travel over the connection.
 */
#include "ArchiveUiFixture.h"
#include "support/DialogDriver.h"
#include "ui/archive/CalendarDlg.h"
#include "ui/controls/SkinColours.h"

#include <array>

namespace archive_test {
namespace {

using Bar = CArchiveCommandBar;
using State = CArchiveState::PlayState;

// What the sink saw when the bar beeped: the beep, the play state and the request number then.
struct BeepMoment {
    UINT type = 0;
    int playState = 0;
    std::uint32_t request = 0;
};

// Reads the globals inside the call itself, which is what makes the order testable: a beep sounded
// too early would record the old play state or the old request number, and a look after the tap
// could not tell.
class CMomentFeedback : public IFeedbackSink {
public:
    void Beep(UINT type) override {
        moments.push_back({type, theApp.m_archiveState.GetPlayState(),
                           theApp.m_commandSender.GetRequestCounter()});
    }
    int ShowMessageBox(const CString& /*text*/, UINT /*type*/) override { return IDOK; }
    std::vector<BeepMoment> moments;
};

class ArchiveCommandBarTest : public ArchiveUiTest {
protected:
    // In archive mode on camera 2, the cursor ten hours into today.
    void EnterOnCameraTwo() {
        // The camera is chosen before the panel opens. The index request is awaited before the
        // view start is read, because outside archive mode that start is still 0 and the cursor
        // would not land in today.
        Connect();
        theApp.m_cameraNavigator.SelectCameraAt(2, 0);
        OpenPanel();
        TapMode();
        ASSERT_TRUE(WaitFor(wire::kIndexRequest, 1));
        CArchiveTimeline& timeline = theApp.m_archiveTimeline;
        // Ten hours are 36,000 seconds, scaled to FILETIME ticks.
        m_cursor = timeline.GetViewStart() + 10 * 3600 * kTicksPerSecond;
        timeline.SetCursor(m_cursor);
        ASSERT_EQ(timeline.GetCursor(), m_cursor);
        PumpPosted();
    }
    // Valid only after OpenPanel, since it goes through m_panel.
    CArchiveCommandBar& BarOf() const { return *m_panel->GetCommandBar(); }
    // The fill of a cell, at its bottom right corner where its icon never reaches.
    QRgb CellFill(int button) const {
        const RECT r = BarOf().GetItemRect(button);
        return BarOf().grab().toImage().pixel(r.right - 1, r.bottom - 1);
    }
    // Pass -1 to demand that no cell is lit, as no index equals it. Flag and pixel are both
    // compared, so a state that changed without being painted fails too.
    void ExpectHighlighted(int lit) const {
        for (int i = 0; i < Bar::kButtonCount; ++i) {
            EXPECT_EQ(BarOf().IsHighlighted(i), i == lit) << "button " << i;
            EXPECT_EQ(CellFill(i), ToQColor(i == lit ? skin::kWhite : skin::kFill).rgb())
                << "button " << i;
        }
    }

    // Kept so that a test can compare it with the time a playback request carries.
    FILETIME m_cursor = 0;
};

struct PlayCase {
    const char* name;
    int button;
    int from;  // the play state before
    int to;
    std::uint8_t subCode;
    // Compared only for the forward and backward sub-codes; the 0 in the other rows is never
    // checked.
    std::uint32_t amount;
};

TEST_F(ArchiveCommandBarTest, EachPlaybackButtonSetsItsStateSendsItsRequestThenBeeps) {
    // Playing and stepping share a sub-code, so only the amount tells them apart on the wire: 4
    // for play, 1 for a step.
    const PlayCase cases[] = {
        {"play backward", Bar::kPlayBackward, State::kStopped, State::kPlayingBackward,
         wire::kPlayBackward, 4},
        {"pause while playing", Bar::kStop, State::kPlayingForward, State::kStopped,
         wire::kPlayStop, 0},
        {"pause while positioned", Bar::kStop, State::kPositioned, State::kStopped, wire::kPlayStop,
         0},
        {"play forward", Bar::kPlayForward, State::kStopped, State::kPlayingForward,
         wire::kPlayForward, 4},
        {"step backward", Bar::kStepBackward, State::kPlayingForward, State::kSteppingBackward,
         wire::kPlayBackward, 1},
        {"step forward", Bar::kStepForward, State::kStopped, State::kSteppingForward,
         wire::kPlayForward, 1},
        {"jump forward", Bar::kJumpForward, State::kStopped, State::kJumpingForward,
         wire::kJumpForward, 0},
        {"jump backward", Bar::kJumpBackward, State::kPlayingBackward, State::kJumpingBackward,
         wire::kJumpBackward, 0},
    };
    EnterOnCameraTwo();
    CMomentFeedback moments;
    IFeedbackSink* const previous = SetFeedbackSink(&moments);
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting state is set directly, and its notice is drained before the counts are
        // taken, so that what is measured afterwards belongs to the tap.
        theApp.m_archiveState.SetPlayState(c.from);
        PumpPosted();
        moments.moments.clear();
        const std::size_t sent = Playbacks().size();
        const std::uint32_t before = theApp.m_commandSender.GetRequestCounter();
        TapBar(c.button);
        EXPECT_EQ(theApp.m_archiveState.GetPlayState(), c.to);
        ASSERT_TRUE(WaitFor(wire::kPlayback, sent + 1));
        const std::vector<wire::Playback> playbacks = Playbacks();
        ASSERT_EQ(playbacks.size(), sent + 1);
        const wire::Playback& p = playbacks.back();
        EXPECT_EQ(p.subCode, c.subCode);
        const bool stop = c.subCode == wire::kPlayStop;
        EXPECT_EQ(p.cameraMask, stop ? 0U : 1U << 2);
        // Each request but a stop must carry the same m_cursor, so the cases rely on the cursor
        // staying put from one to the next.
        EXPECT_EQ(p.time, stop ? 0 : m_cursor);
        if (c.subCode == wire::kPlayForward || c.subCode == wire::kPlayBackward) {
            EXPECT_EQ(p.amount, c.amount);
        }
        // A stop numbers no request; every other one is the next number.
        const std::uint32_t number = stop ? before : before + 1;
        // With the counter at 5, a play sends number 6 and the beep sees 6; a stop sends 0 and the
        // beep still sees 5.
        EXPECT_EQ(p.request, stop ? 0U : number);
        // The beep comes last, with the state and the request already done.
        ASSERT_EQ(moments.moments.size(), 1U);
        EXPECT_EQ(moments.moments[0].type, MB_OK);
        EXPECT_EQ(moments.moments[0].playState, c.to);
        EXPECT_EQ(moments.moments[0].request, number);
        // The state's notice repaints the bar with the button of the new state lit.
        PumpPosted();
        int lit = -1;
        for (int i = 0; i < Bar::kButtonCount; ++i) {
            if (Bar::kButtons[static_cast<std::size_t>(i)].highlightedIn == c.to) {
                lit = i;
            }
        }
        // Stopped lights nothing, not even the pause button just tapped: that one is lit in the
        // positioned state.
        EXPECT_EQ(lit, c.to == State::kStopped ? -1 : c.button);
        ExpectHighlighted(lit);
    }
    SetFeedbackSink(previous);
}

TEST_F(ArchiveCommandBarTest, TheRangeButtonsMoveWidenAndSwitchTheTimeline) {
    EnterOnCameraTwo();
    CArchiveTimeline& timeline = theApp.m_archiveTimeline;
    const FILETIME day = CArchiveTimeline::kDaySpan;
    const FILETIME start = timeline.GetViewStart();
    const FILETIME third = day / 3;
    struct RangeCase {
        const char* name;
        int button;
        FILETIME start;  // after the tap
        FILETIME end;
    };
    // The order matters, because each tap acts on the range the one before left. The second undoes
    // the first, so the third widens the original day: with 24 hours, 6 more on each side make 36.
    const RangeCase cases[] = {
        {"earlier by a third", Bar::kShiftEarlier, start - third, start + day - third},
        {"later by a third, back", Bar::kShiftLater, start, start + day},
        {"a quarter wider each side", Bar::kZoomOut, start - day / 4, start + day + day / 4},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t asked = IndexRequests().size();
        m_feedback->Clear();
        TapBar(c.button);
        EXPECT_EQ(timeline.GetViewStart(), c.start);
        EXPECT_EQ(timeline.GetViewEnd(), c.end);
        EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_OK});
        // The new range's index is asked for, with the panel's bucket count.
        ASSERT_TRUE(WaitFor(wire::kIndexRequest, asked + 1));
        const wire::IndexRequest request = IndexRequests().back();
        EXPECT_EQ(request.start, c.start);
        EXPECT_EQ(request.end, c.end);
        EXPECT_EQ(request.bucketCount, std::uint32_t{CArchivePanel::kBucketCount});
    }
    EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kStopped);

    // Starting from a known false, two taps prove that the button toggles rather than sets.
    ASSERT_FALSE(timeline.GetAllCameras());
    TapBar(Bar::kLayout);
    EXPECT_TRUE(timeline.GetAllCameras());
    TapBar(Bar::kLayout);
    EXPECT_FALSE(timeline.GetAllCameras());
    ExpectHighlighted(-1);
}

TEST_F(ArchiveCommandBarTest, OutsideArchiveModeNoButtonDoesAnythingOrSounds) {
    Connect();
    OpenPanel();
    // A playing state makes a working pause button show up as a change to stopped.
    theApp.m_archiveState.SetPlayState(State::kPlayingForward);  // whatever it says
    PumpPosted();
    bool calendarOpened = false;
    for (int button = 0; button < Bar::kButtonCount; ++button) {
        SCOPED_TRACE(button);
        WhenRunning<CCalendarDlg>(
            m_panel.get(),
            [&](CCalendarDlg& dialog) {
                calendarOpened = true;
                // Closes the calendar should it open, so that its modal loop cannot hold up the
                // test.
                dialog.EndDialog(IDCANCEL);
            },
            50);
        TapBar(button);
        // Longer than the 50 given to WhenRunning, so one button's watch is over before the next
        // begins.
        QTest::qWait(60);
    }
    EXPECT_FALSE(calendarOpened);
    EXPECT_TRUE(m_feedback->Beeps().empty());
    EXPECT_EQ(theApp.m_archiveState.GetPlayState(), State::kPlayingForward);
    EXPECT_FALSE(theApp.m_archiveTimeline.GetAllCameras());
    EXPECT_EQ(theApp.m_archiveTimeline.GetViewStart(), 0);
    // A missing message cannot be waited for, so things must settle before the lists are read as
    // empty.
    Settle();
    EXPECT_TRUE(DataMessages(wire::kPlayback).empty());
    EXPECT_TRUE(DataMessages(wire::kIndexRequest).empty());
    theApp.m_archiveState.SetPlayState(State::kStopped);
}

TEST_F(ArchiveCommandBarTest, TwelveIconCellsInOneRowThatFollowTheState) {
    Connect();
    OpenPanel();
    CArchiveCommandBar& bar = BarOf();
    constexpr std::array kIcons{1, 3, 4, 2, 42, 28, 30, 29, 31, 32, 6, 7};
    ASSERT_EQ(bar.GetCount(), Bar::kButtonCount);
    // Whole-pixel division: a bar 485 wide gives cells of 40 and leaves 5 pixels over at the
    // right.
    const int cell = bar.width() / Bar::kButtonCount;
    for (int i = 0; i < Bar::kButtonCount; ++i) {
        EXPECT_EQ(Bar::kButtons[static_cast<std::size_t>(i)].icon,
                  kIcons[static_cast<std::size_t>(i)]);
        // With cells of 40, cell 1 runs from left 40 to right 79 and cell 2 starts at 80.
        EXPECT_EQ(bar.GetItemRect(i), (RECT{i * cell, 0, i * cell + cell - 1, bar.height() - 1}));
    }
    // A state set from elsewhere (a tap on the timeline) lights the pause button once the
    // bar has heard of it.
    theApp.m_archiveState.SetArchiveMode(true);
    theApp.m_archiveState.SetPlayState(State::kPositioned);
    PumpPosted();
    ExpectHighlighted(Bar::kStop);
    theApp.m_archiveState.SetArchiveMode(false);  // which stops
    PumpPosted();
    ExpectHighlighted(-1);
}

}  // namespace
}  // namespace archive_test
