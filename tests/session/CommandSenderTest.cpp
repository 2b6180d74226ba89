/*
 * Checks the sender's request numbers, its zoom window and the state it leaves in the
 * application's models. A command goes in through Sender(), and the result is read from the camera
 * list, session, PTZ, archive and frame router models or from the recorded beeps. The zoom window
 * and the request counter outlive a session, so tests start from a zoom reset and compare numbers
 * with the one they began with. Only the last test opens connections, to a local port that refuses
 * them, and it has to pump messages for the error to arrive.
 */
#include "session/CommandSender.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "session/CommandValues.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iterator>
#include <vector>

// Without a server: the payloads are tested byte for byte in CommandValuesTest and the
// stream against a scripted server elsewhere; here the sender's own arithmetic and the model
// updates that follow every command.

namespace {

constexpr unsigned kKeyLeft = 0x25;  // the platform's VK_ codes
constexpr unsigned kKeyUp = 0x26;
constexpr unsigned kKeyRight = 0x27;
constexpr unsigned kKeyDown = 0x28;
constexpr unsigned kKeyReturn = 0x0D;

// The view in pixels. The stored zoom window counts 10,000 units across the full picture in each
// direction, so from the full picture one pixel here is 31.25 units wide.
constexpr RECT kView{0, 0, 320, 240};
// An all-zero selection is the request to go back to the full picture, not an empty zoom.
constexpr RECT kNoSelection{0, 0, 0, 0};

// Takes a position and a size, while RECT stores edges: Window(2500, 0, 2500, 10'000) is the
// rectangle {2500, 0, 5000, 10'000}.
RECT Window(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return RECT{x, y, x + w, y + h};
}

class CommandSenderTest : public ::testing::Test {
protected:
    // Models of its own for every case: nothing carries over from the one before.
    CClientApp m_app;

    void SetUp() override {
        m_app.m_commandSender.StopSession();
        Sender().ZoomToRect(0, kNoSelection, kView);  // back to the full picture
        // The zoom reset above beeps, so the record is cleared after it, not before.
        m_feedback->Clear();
    }
    void TearDown() override { m_app.m_commandSender.StopSession(); }

    CCommandSender& Sender() { return m_app.m_commandSender; }

    CScopedFeedback m_feedback;
};

TEST(CommandSenderFresh, StartsWithTheFullWindowAndNumbersTheFirstRequestTwo) {
    CClientApp app;  // models of its own, untouched by the other cases
    CCommandSender& sender = app.m_commandSender;
    EXPECT_FALSE(sender.HasSession());
    EXPECT_EQ(sender.GetZoomWindow(), Window(0, 0, 10'000, 10'000));
    // The counter holds the last number used and goes up before a request is numbered; starting
    // from 1, the first request gets 2.
    EXPECT_EQ(sender.GetRequestCounter(), 1U);
    sender.PlayGoTo(3, 1);
    EXPECT_EQ(sender.GetRequestCounter(), 2U);
    EXPECT_EQ(app.m_frameRouter.GetCurrentRequest(), 2U);
}

TEST_F(CommandSenderTest, EveryPlaybackRequestButStopTakesTheNextNumber) {
    // The other checks are relative to this value, so the test does not depend on where the
    // counter starts.
    const std::uint32_t first = Sender().GetRequestCounter();
    Sender().PlayGoTo(1, 100);
    EXPECT_EQ(Sender().GetRequestCounter(), first + 1);
    EXPECT_EQ(m_app.m_frameRouter.GetCurrentRequest(), first + 1);
    Sender().PlayBackward(1, 4, 100);
    Sender().PlayForward(1, 1, 100);
    Sender().JumpForward(1, 100);
    Sender().JumpBackward(1, 100);
    // One go-to, two plays and two jumps make five numbers, and the router follows the latest.
    EXPECT_EQ(Sender().GetRequestCounter(), first + 5);
    EXPECT_EQ(m_app.m_frameRouter.GetCurrentRequest(), first + 5);

    Sender().PlayStop();
    EXPECT_EQ(Sender().GetRequestCounter(), first + 5);
    // Zero means that no request is current. Stopping clears the router but uses up no number.
    EXPECT_EQ(m_app.m_frameRouter.GetCurrentRequest(), 0U);

    // The counter is never reset, not even by the end of a session.
    Sender().StopSession();
    Sender().PlayForward(1, 4, 100);
    EXPECT_EQ(Sender().GetRequestCounter(), first + 6);
}

// One row of the zoom table. The selection and the view share the same pixel coordinates; their
// ratio is applied to the window stored before the step.
struct ZoomStep {
    const char* name{};
    RECT selection;
    RECT view;
    RECT after;  // the stored window
};

TEST_F(CommandSenderTest, ZoomToRectNarrowsTheWindowStepByStep) {
    // The rows build on each other and must stay in this order. The second selects from x = 160 of
    // 320 within a window 5,000 wide, giving an offset and a width of 2,500. The third starts at
    // 180 of 240, so y = 7,500, and its 60 pixels make a height of 2,500.
    const ZoomStep steps[] = {
        {"left half of the full picture", {0, 0, 160, 240}, kView, Window(0, 0, 5000, 10'000)},
        {"right half of that", {160, 0, 320, 240}, kView, Window(2500, 0, 2500, 10'000)},
        {"bottom quarter of that", {0, 180, 320, 240}, kView, Window(2500, 7500, 2500, 2500)},
        {"a reset", kNoSelection, kView, Window(0, 0, 10'000, 10'000)},
        // 1 × 10,000 / 3 and 2 × 10,000 / 3 truncate.
        {"a third of a tiny view", {1, 1, 2, 3}, {0, 0, 3, 3}, Window(3333, 3333, 3333, 6666)},
        {"a reset again", kNoSelection, {0, 0, 3, 3}, Window(0, 0, 10'000, 10'000)},
    };
    for (const ZoomStep& step : steps) {
        SCOPED_TRACE(step.name);
        Sender().ZoomToRect(4, step.selection, step.view);
        EXPECT_EQ(Sender().GetZoomWindow(), step.after);
    }
    // Each step is confirmed with one hand sound, the resets included.
    EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>(std::size(steps), MB_ICONHAND));
}

TEST_F(CommandSenderTest, ZoomToRectKeepsTheWindowInsideThePicture) {
    // Starting beyond the right edge: 200 × 10,000 / 320 = 6,250, pulled back to 5,000.
    Sender().ZoomToRect(0, {200, 0, 360, 240}, kView);
    // The selection is 160 of 320 pixels wide, which makes 5,000. The size is kept and only the
    // position moves, so that x plus width stays at 10,000.
    EXPECT_EQ(Sender().GetZoomWindow(), Window(5000, 0, 5000, 10'000));
    // Zooming works inside the stored window, so without this reset the next selection would be
    // measured against the previous result.
    Sender().ZoomToRect(0, kNoSelection, kView);
    // Starting above and left of the picture: -1,250 becomes 0.
    Sender().ZoomToRect(0, {-40, -30, 120, 90}, kView);
    // The size comes from the whole selection, including the part outside the view: 160 of 320 and
    // 120 of 240 give 5,000 each way.
    EXPECT_EQ(Sender().GetZoomWindow(), Window(0, 0, 5000, 5000));
    Sender().ZoomToRect(0, kNoSelection, kView);
    // Past the bottom: y = 200 × 10,000 / 240 = 8,333, pulled back to 10,000 − 2,500.
    Sender().ZoomToRect(0, {0, 200, 320, 260}, kView);
    EXPECT_EQ(Sender().GetZoomWindow(), Window(0, 7500, 10'000, 2500));
}

TEST_F(CommandSenderTest, AnAllZeroSelectionLeavesTheStoredWindowFull) {
    Sender().ZoomToRect(0, {0, 0, 80, 60}, kView);
    // 80 of 320 and 60 of 240 pixels are a quarter each way, hence 2,500. The window must be
    // narrowed first for the reset to have a visible effect.
    EXPECT_EQ(Sender().GetZoomWindow(), Window(0, 0, 2500, 2500));
    Sender().ZoomToRect(0, kNoSelection, kView);
    EXPECT_EQ(Sender().GetZoomWindow(), Window(0, 0, 10'000, 10'000));
}

TEST_F(CommandSenderTest, ADegenerateViewChangesNothing) {
    // Starts from a narrowed window, so that a wrong reset to the full picture would show as well
    // as a wrong zoom.
    Sender().ZoomToRect(0, {0, 0, 160, 240}, kView);
    m_feedback->Clear();
    // This view has no width and the next one has no height. The scaling divides by both, so such
    // a view must be turned away before the calculation, and without a beep.
    Sender().ZoomToRect(0, {0, 0, 10, 10}, {5, 5, 5, 100});
    Sender().ZoomToRect(0, {0, 0, 10, 10}, {0, 0, 100, 0});
    EXPECT_EQ(Sender().GetZoomWindow(), Window(0, 0, 5000, 10'000));
    EXPECT_TRUE(m_feedback->Beeps().empty());
}

TEST_F(CommandSenderTest, PanningMovesByTheWindowsSizeAndStopsAtTheEdges) {
    Sender().ZoomToRect(2, {0, 0, 160, 240}, kView);  // (0, 0, 5,000, 10,000)
    Sender().PanZoomWindow(2, kKeyRight);
    EXPECT_EQ(Sender().GetZoomWindow(), Window(5000, 0, 5000, 10'000));
    Sender().PanZoomWindow(2, kKeyRight);  // already at the right edge
    EXPECT_EQ(Sender().GetZoomWindow(), Window(5000, 0, 5000, 10'000));
    // The first step returns from 5,000 to 0; the second would give -5,000 and is held at 0.
    Sender().PanZoomWindow(2, kKeyLeft);
    Sender().PanZoomWindow(2, kKeyLeft);
    EXPECT_EQ(Sender().GetZoomWindow(), Window(0, 0, 5000, 10'000));

    Sender().ZoomToRect(2, kNoSelection, kView);
    // 96 × 10,000 / 320 = 3,000 and 96 × 10,000 / 240 = 4,000. The two sizes differ, so a step
    // that used the wrong one would be noticed.
    Sender().ZoomToRect(2, {0, 0, 96, 96}, kView);  // 3,000 × 4,000
    Sender().PanZoomWindow(2, kKeyDown);
    EXPECT_EQ(Sender().GetZoomWindow(), Window(0, 4000, 3000, 4000));
    Sender().PanZoomWindow(2, kKeyDown);  // 8,000 + 4,000 would pass the bottom
    EXPECT_EQ(Sender().GetZoomWindow(), Window(0, 6000, 3000, 4000));
    // The steps lead to 3,000, 6,000 and 9,000; the last is pulled back to 10,000 − 3,000 = 7,000.
    Sender().PanZoomWindow(2, kKeyRight);
    Sender().PanZoomWindow(2, kKeyRight);
    Sender().PanZoomWindow(2, kKeyRight);
    EXPECT_EQ(Sender().GetZoomWindow(), Window(7000, 6000, 3000, 4000));
    // From 6,000 the first step up gives 2,000 and the second would give -2,000, which becomes 0.
    Sender().PanZoomWindow(2, kKeyUp);
    Sender().PanZoomWindow(2, kKeyUp);
    EXPECT_EQ(Sender().GetZoomWindow(), Window(7000, 0, 3000, 4000));

    // Forgets the beeps of the zooms and pans above, so that exactly one remains for the key
    // below.
    m_feedback->Clear();
    Sender().PanZoomWindow(2, kKeyReturn);  // any other key: sent as it is
    EXPECT_EQ(Sender().GetZoomWindow(), Window(7000, 0, 3000, 4000));
    EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_ICONHAND});
}

TEST_F(CommandSenderTest, SelectingACameraMakesEveryModelFollow) {
    // No masks are set here: the sender selects the camera without asking whether it is present.
    // That check belongs to its callers.
    Sender().SelectCamera(31);
    EXPECT_EQ(m_app.m_cameraList.GetCurrentCamera(), 31);
    EXPECT_EQ(m_app.m_ptzController.GetCamera(), 31);
    // The timeline follows only while it is shown (archive mode).
    Sender().SetArchiveMode(true);
    Sender().SelectCamera(4);
    EXPECT_EQ(m_app.m_cameraList.GetCurrentCamera(), 4);
    EXPECT_EQ(m_app.m_ptzController.GetCamera(), 4);
    EXPECT_EQ(m_app.m_archiveTimeline.GetSelectedCamera(), 4);
}

TEST_F(CommandSenderTest, StreamQualityAndRateReachTheSession) {
    const CTempConfig config;
    const int storedQuality = m_app.m_settings.GetStoredQuality();
    Sender().SetStreamEnabled(true);
    EXPECT_TRUE(m_app.m_session.IsStreamEnabled());
    Sender().SetStreamEnabled(false);
    EXPECT_FALSE(m_app.m_session.IsStreamEnabled());

    // Quality changes the session only, while the frame rate below is also written to the
    // settings.
    Sender().SetQuality(4);
    EXPECT_EQ(m_app.m_session.GetQualityLevel(), 4);
    EXPECT_EQ(m_app.m_settings.GetStoredQuality(), storedQuality);  // the caller stores it

    Sender().SetMaxFps(3);
    EXPECT_EQ(m_app.m_session.GetMaxFpsLevel(), 3);
    // The level is not the rate itself: level 3 is shown as 2.
    EXPECT_EQ(m_app.m_session.GetMaxFpsText(), QStringLiteral(" 2 "));
    EXPECT_EQ(m_app.m_settings.GetStoredMaxFps(), 3);
}

TEST_F(CommandSenderTest, ArchiveModeSwitchesEveryModelInOneGo) {
    // Live has cameras 0 and 4, the archive has 1 and 2, so the present mask shows which mode is
    // in force.
    m_app.m_cameraList.SetMasks(0x0000'0011, 0x0000'0006);
    // Selected before the switch, when the timeline does not follow yet. Entering archive mode has
    // to hand the current camera over to it.
    Sender().SelectCamera(2);
    Sender().SetArchiveMode(true);
    EXPECT_TRUE(m_app.m_archiveState.IsArchiveMode());
    EXPECT_TRUE(m_app.m_archiveTimeline.IsActive());
    EXPECT_TRUE(m_app.m_cameraList.IsArchiveMode());
    EXPECT_EQ(m_app.m_cameraList.GetPresentMask(), 0x0000'0006U);
    EXPECT_EQ(m_app.m_archiveTimeline.GetSelectedCamera(), 2);

    // Gives the router a current request, so that the zero expected after leaving archive mode is
    // a real change.
    Sender().PlayForward(2, 4, 1000);
    EXPECT_NE(m_app.m_frameRouter.GetCurrentRequest(), 0U);
    Sender().SetArchiveMode(false);
    EXPECT_FALSE(m_app.m_archiveState.IsArchiveMode());
    EXPECT_FALSE(m_app.m_archiveTimeline.IsActive());
    EXPECT_FALSE(m_app.m_cameraList.IsArchiveMode());
    EXPECT_EQ(m_app.m_frameRouter.GetCurrentRequest(), 0U);
}

TEST_F(CommandSenderTest, WatchingActivityStartsFromNoActiveCamera) {
    m_app.m_cameraList.SetMasks(0xFF, 0);
    // Cameras 2 and 3 are live and marked active, so there is something for the new watch to
    // clear.
    m_app.m_cameraList.SetActiveMask(0x0C);
    Sender().WatchActivity(true);
    EXPECT_EQ(m_app.m_cameraList.GetActiveMask(), 0U);
}

TEST_F(CommandSenderTest, CommandsWithoutModelEffectsAreHarmlessWithoutASession) {
    // None of these commands changes a model or makes a sound, and without a session they must
    // simply return.
    Sender().SendVideoSizes();
    Sender().RequestIndex(0, kTicksPerDay, 120);
    Sender().SetOutput(3, true);
    Sender().RequestAlarmList(7);
    EXPECT_FALSE(Sender().HasSession());
    EXPECT_TRUE(m_feedback->Beeps().empty());
}

TEST_F(CommandSenderTest, ThePtzGateLetsOnlyTheFirstOfTwoMovesThrough) {
    CPtzRecord empty;  // kind 0: nothing at all
    // A record of kind 0 carries no move, so it must not take the gate: nothing would ever report
    // it as done.
    Sender().SendPtzRecord(empty);
    EXPECT_FALSE(m_app.m_ptzState.IsBusy());

    const CPtzRecord move = command::BuildPtzMoveRecord(0, 0.2, 0, 0);
    Sender().SendPtzRecord(move);
    // The gate closes as soon as a move is handed over, even though no session exists to carry it.
    EXPECT_TRUE(m_app.m_ptzState.IsBusy());
    EXPECT_FALSE(m_app.m_ptzState.TryAcquire());  // the second one would be dropped here
    Sender().SendPtzRecord(move);
    EXPECT_TRUE(m_app.m_ptzState.IsBusy());

    // Opens the gate by hand, as the report of a finished move would; the next move can then take
    // it again.
    m_app.m_ptzState.SetBusy(false);  // PTZ_DONE
    Sender().SendPtzRecord(move);
    EXPECT_TRUE(m_app.m_ptzState.IsBusy());
    // The end of the session opens the gate.
    Sender().StopSession();
    EXPECT_FALSE(m_app.m_ptzState.IsBusy());
}

TEST_F(CommandSenderTest, StopSessionResetsTheModelsAndEndsTheSession) {
    // The following lines move the models away from their initial state, so that the checks after
    // StopSession() see a reset and not a value that was never touched.
    m_app.m_session.BeginConnecting();
    m_app.m_cameraList.SetMasks(0x3, 0x3);
    m_app.m_cameraList.SetCurrentCamera(1);
    m_app.m_alarmInputs.SetPresentMask(0x1);
    m_app.m_relayOutputs.SetPresentMask(0x1);
    m_app.m_ptzState.SetSpeedLevel(2);
    m_app.m_ptzController.SetCamera(1);
    m_app.m_archiveState.SetArchiveMode(true);
    m_app.m_frameRouter.SetCurrentRequest(9);
    const RECT zoom = Sender().GetZoomWindow();

    Sender().StopSession();
    EXPECT_EQ(m_app.m_session.GetState(), CSessionState::kIdle);
    EXPECT_EQ(m_app.m_cameraList.GetCurrentCamera(), 0);
    EXPECT_FALSE(m_app.m_cameraList.IsPresent(0));
    EXPECT_EQ(m_app.m_alarmInputs.IsPresent(0), 0U);
    EXPECT_EQ(m_app.m_relayOutputs.IsPresent(0), 0U);
    EXPECT_EQ(m_app.m_ptzState.GetSpeedLevel(), 0);
    EXPECT_EQ(m_app.m_ptzController.GetCamera(), 0);
    EXPECT_FALSE(m_app.m_archiveState.IsArchiveMode());
    EXPECT_EQ(m_app.m_frameRouter.GetCurrentRequest(), 0U);
    EXPECT_EQ(Sender().GetZoomWindow(), zoom);  // the zoom window outlives sessions
    EXPECT_FALSE(Sender().HasSession());
}

// A local port on which nothing listens: bound to get a free number, then closed.
int ClosedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces leave the port at 0, which makes bind() choose a free one. getsockname() below
    // then reads which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    // The port is stored in network byte order and has to be turned round before it is printed as
    // a number.
    return ntohs(address.sin_port);
}

TEST_F(CommandSenderTest, ASessionWithoutAServerFailsAndStops) {
    const CAddressItem server(QStringLiteral("Nobody"), QStringLiteral("demo"),
                              QStringLiteral("demo"), QStringLiteral("127.0.0.1"),
                              QString::number(ClosedPort()));
    Sender().StartSession(server);
    EXPECT_NE(m_app.m_route, nullptr);
    // True as soon as the start returns, before the outcome of the connection attempt is known.
    EXPECT_TRUE(Sender().HasSession());
    EXPECT_EQ(m_app.m_session.GetServer(), server);
    EXPECT_NE(m_app.m_session.GetState(), CSessionState::kIdle);
    // The failure is reported through the message loop, so the test has to pump until the error is
    // set. ASSERT stops it here if that never happens.
    ASSERT_TRUE(
        PumpUntil([this] { return m_app.m_session.GetError() != CSessionState::kNoError; }));
    // The error alone does not end the session: it stays in the connecting state until
    // StopSession() is called.
    EXPECT_EQ(m_app.m_session.GetState(), CSessionState::kConnecting);

    // A new start stops the failed connections first and begins again.
    Sender().StartSession(server);
    EXPECT_TRUE(Sender().HasSession());
    EXPECT_EQ(m_app.m_session.GetState(), CSessionState::kConnecting);

    Sender().StopSession();
    EXPECT_FALSE(Sender().HasSession());
    EXPECT_EQ(m_app.m_session.GetState(), CSessionState::kIdle);
}

}  // namespace
