// The real client session against the real demo server, both in this process on loopback.
#include "BuildSettings.h"
#include "DemoServer.h"
#include "app/ClientApp.h"
#include "support/PostedMessages.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>

#include <set>
#include <vector>

namespace {

constexpr UINT kStateMessage = WM_USER + 0x68;
constexpr UINT kEndMessage = WM_USER + 0x69;
constexpr UINT kInputsMessage = WM_USER + 0x6B;
constexpr UINT kOutputsMessage = WM_USER + 0x6C;
constexpr UINT kRangeMessage = WM_USER + 0x70;
constexpr int kBuckets = 228;

class CListener : public CPostedMessages<> {
public:
    CListener() {
        OnMessage(kRangeMessage, [](const PostedMessage& /*posted*/) {
            // As the archive page does: a new range asks for its index.
            theApp.m_commandSender.RequestIndex(theApp.m_archiveTimeline.GetViewStart(),
                                                theApp.m_archiveTimeline.GetViewEnd(), kBuckets);
        });
    }
    // Waits for a message of that number with that wParam.
    bool WaitToSee(UINT message, WPARAM wParam) {
        return WaitFor(message,
                       [&](const PostedMessage& posted) { return posted.wParam == wParam; })
            .has_value();
    }
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        demo::CDemoOptions options;
        options.port = 0;
        m_server = std::make_unique<demo::CDemoServer>(options);
        m_server->SetLogSink([](const QString&) {});
        ASSERT_TRUE(m_server->Listen()) << m_server->GetError().toStdString();
        CClientApp& app = theApp;
        const HWND self = m_listener.GetSafeHwnd();
        app.m_session.SetFirstTarget(self, kStateMessage);
        app.m_frameRouter.SetTarget(self, kEndMessage);
        app.m_alarmInputs.SetMainTarget(self, kInputsMessage);
        app.m_relayOutputs.SetMainTarget(self, kOutputsMessage);
        app.m_archiveTimeline.SetNotifyTarget(self, kRangeMessage, 0);
        app.m_archiveTimeline.SetBucketCount(kBuckets);
        app.m_videoDisplay.SetHost(nullptr, RECT{0, 0, 320, 240}, CVideoDisplay::kUpright);
        app.m_commandSender.StartSession(
            CAddressItem(QStringLiteral("demo"), QString::fromUtf8(build_settings::kDemoLogin),
                         QString::fromUtf8(build_settings::kDemoPassword),
                         QStringLiteral("127.0.0.1"), QString::number(m_server->GetDataPort())));
        ASSERT_TRUE(m_listener.WaitToSee(kStateMessage, CSessionState::kConnected));
    }

    void TearDown() override {
        CClientApp& app = theApp;
        app.m_commandSender.StopSession();
        app.m_session.SetFirstTarget(nullptr, 0);
        app.m_frameRouter.SetTarget(nullptr, 0);
        app.m_alarmInputs.SetMainTarget(nullptr, 0);
        app.m_relayOutputs.SetMainTarget(nullptr, 0);
        app.m_archiveTimeline.SetNotifyTarget(nullptr, 0, 0);
        m_server.reset();
    }

    // Pictures stored while pumping for the given time.
    static int CountPictures(int milliseconds) {
        const std::uint64_t before = theApp.m_videoDisplay.GetPictureSerial();
        QElapsedTimer timer;
        timer.start();
        PumpUntil([&] { return timer.elapsed() >= milliseconds; }, milliseconds + 1000);
        return static_cast<int>(theApp.m_videoDisplay.GetPictureSerial() - before);
    }

    CScopedFeedback m_feedback;
    CListener m_listener;
    std::unique_ptr<demo::CDemoServer> m_server;
};

TEST_F(EndToEndTest, ShowsLivePicturesOfTheChosenCameraAtTheRequestedSizeAndPace) {
    CClientApp& app = theApp;
    EXPECT_FALSE(app.m_session.GetServerName().isEmpty());
    EXPECT_TRUE(PumpUntil([] { return !theApp.m_cameraList.GetCameraName(7).isEmpty(); }));
    app.m_commandSender.SendVideoSizes();
    ASSERT_TRUE(PumpUntil([] {
        return theApp.m_videoDisplay.GetPictureWidth() == 320 &&
               theApp.m_videoDisplay.GetFrameCamera() == 0;
    }));
    EXPECT_EQ(app.m_videoDisplay.GetPictureHeight(), 240);
    // The scene moves, so most pictures after the first are block updates.
    ASSERT_TRUE(PumpUntil([] { return theApp.m_videoDisplay.GetChangedBlockCount() > 0; }));

    app.m_videoDisplay.SetHost(nullptr, RECT{0, 0, 640, 480}, CVideoDisplay::kUpright);
    app.m_commandSender.SendVideoSizes();
    app.m_commandSender.SelectCamera(1);
    ASSERT_TRUE(PumpUntil([] {
        return theApp.m_videoDisplay.GetFrameCamera() == 1 &&
               theApp.m_videoDisplay.GetPictureWidth() == 640;
    }));

    // Pace. "Max": five pictures come well within the 8 s that one every 2 s would need (the
    // bound leaves room for a loaded machine). Level 1 (rate code 2): at most one picture per
    // 2 s; a loaded machine only makes that fewer.
    app.m_commandSender.SetMaxFps(5);
    const std::uint64_t before = app.m_videoDisplay.GetPictureSerial();
    EXPECT_TRUE(
        PumpUntil([&] { return theApp.m_videoDisplay.GetPictureSerial() >= before + 5; }, 6000));
    app.m_commandSender.SetMaxFps(1);
    CountPictures(300);  // what was already on its way
    EXPECT_LE(CountPictures(2000), 2);

    app.m_commandSender.SelectCamera(7);  // the camera without signal
    ASSERT_TRUE(PumpUntil([] { return !theApp.m_videoDisplay.GetText().isEmpty(); }));
    EXPECT_EQ(app.m_videoDisplay.GetPictureWidth(), 0);
}

TEST_F(EndToEndTest, SwitchesOutputsReportsAlarmsAndAnswersControlRequests) {
    CClientApp& app = theApp;
    ASSERT_TRUE(PumpUntil([] { return !theApp.m_relayOutputs.GetName(1).isEmpty(); }));
    // The server's event reports the switch; the notice is looked for rather than the state,
    // which the table states sent at login may still overwrite on a slow machine.
    m_listener.Clear();
    app.m_commandSender.SetOutput(1, true);
    ASSERT_TRUE(m_listener.WaitFor({kOutputsMessage, 1, 1}));
    EXPECT_NE(m_server->GetDevices().GetOutputStates() & 0x2U, 0U);

    // Bring the server's schedule to the next change of input 0: its event reaches the table.
    const FILETIME now = GetSystemTimeAsFileTime();
    const bool raised = demo::CDeviceState::IsInputRaised(0, now);
    FILETIME change = now;
    while (demo::CDeviceState::IsInputRaised(0, change) == raised &&
           change < now + 3600 * kTicksPerSecond) {
        change += kTicksPerSecond;
    }
    m_listener.Clear();
    m_server->GetDevices().Tick(change);
    ASSERT_TRUE(m_listener.WaitFor({kInputsMessage, 0, 1}));

    app.m_commandSender.RequestAlarmList(0);
    ASSERT_TRUE(PumpUntil([] { return theApp.m_alarmInputs.GetAlarmTime(0, 0) != 0; }));

    app.m_commandSender.SelectCamera(2);  // a PTZ camera
    ASSERT_TRUE(PumpUntil([] { return theApp.m_cameraList.GetPtzFlag(2) != 0; }));
    app.m_ptzController.Move(0.4, 0, 0);
    EXPECT_TRUE(app.m_ptzState.IsBusy());
    ASSERT_TRUE(PumpUntil([] { return !theApp.m_ptzState.IsBusy(); }));
}

TEST_F(EndToEndTest, DecodesTheArchiveIndexOfADayAndPlaysItForward) {
    CClientApp& app = theApp;
    app.m_commandSender.SetArchiveMode(true);  // shows today and asks for its index
    // Yesterday was recorded whole, whatever the time of day now.
    app.m_archiveTimeline.ShowDay(GetSystemTimeAsFileTime() - kTicksPerDay);
    ASSERT_TRUE(PumpUntil([] {
        for (const std::uint32_t bucket : theApp.m_archiveTimeline.GetCoveredBuckets()) {
            if (bucket != 0) {
                return true;
            }
        }
        return false;
    }));
    const CDwordArray green = app.m_archiveTimeline.GetGreenBuckets();
    std::set<std::uint32_t> cameras;
    for (const std::uint32_t mask : green) {
        for (int c = 0; c < 32; ++c) {
            if ((mask & (1U << c)) != 0) {
                cameras.insert(static_cast<std::uint32_t>(c));
            }
        }
    }
    EXPECT_GE(cameras.size(), 5u) << "most cameras recorded something that day";
    EXPECT_EQ(cameras.count(7), 0u) << "the camera without signal records nothing";

    // Play forward from a recorded moment of camera 0 until the request's last frame.
    const FILETIME start = app.m_archiveTimeline.GetViewStart();
    const FILETIME span = app.m_archiveTimeline.GetViewEnd() - start;
    FILETIME recorded = 0;
    for (std::size_t j = 0; j < green.size() && recorded == 0; ++j) {
        if ((green[j] & 1U) != 0) {
            recorded =
                start + static_cast<FILETIME>(j) * span / static_cast<FILETIME>(green.size());
        }
    }
    ASSERT_NE(recorded, 0);
    m_listener.Clear();
    app.m_commandSender.PlayForward(0, 4, recorded);
    const std::uint32_t request = app.m_frameRouter.GetCurrentRequest();
    ASSERT_TRUE(m_listener.WaitToSee(kEndMessage, request));
    EXPECT_TRUE(app.m_videoDisplay.IsFrameValid());
    EXPECT_GE(app.m_archiveTimeline.GetCursor(), recorded);
}

}  // namespace
