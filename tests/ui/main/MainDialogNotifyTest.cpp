// Alarms that rise where the user cannot see them reach the desktop: the demo recorder in this
// process, on a clock the test moves, raises its inputs into the running main window.
#include "DemoAlarmClockTest.h"
#include "platform/Notification.h"

#include <vector>

namespace {

class CRecordingNotifications : public INotificationSink {
public:
    struct Shown {
        CString title;
        CString text;
        HWND target = nullptr;
        UINT clickMessage = 0;
    };
    void ShowNotification(const CString& title, const CString& text, HWND target,
                          UINT clickMessage) override {
        m_shown.push_back({title, text, target, clickMessage});
    }
    std::vector<Shown> m_shown;
};

class MainDialogNotifyTest : public DemoAlarmClockTest {
protected:
    void SetUp() override {
        DemoAlarmClockTest::SetUp();
        m_previousSink = SetNotificationSink(&m_notifications);
    }
    void TearDown() override {
        SetNotificationSink(m_previousSink);
        DemoAlarmClockTest::TearDown();
    }

    CRecordingNotifications m_notifications;
    INotificationSink* m_previousSink = nullptr;
};

TEST_F(MainDialogNotifyTest, AnAlarmOutOfSightIsToldOnceAndItsClickOpensTheInputsPage) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        ASSERT_TRUE(PumpUntil([] {
            return theApp.m_alarmInputs.GetName(kFrontDoor) == QStringLiteral("Front door");
        }));
        PumpPosted();
        EXPECT_TRUE(m_notifications.m_shown.empty()) << "no input was raised";

        // The inputs page open, then the window hidden (here: paused in sight, for want of
        // anything to minimise it): the page alone does not show the alarm.
        CPageTabBar* tabs = dialog.GetTabBar();
        Tap(tabs, Centre(tabs->GetTabRect(static_cast<int>(Page::kInputs))));
        ASSERT_EQ(tabs->GetMode(), Page::kInputs);
        Tap(dialog.GetTitleBar(),
            Centre(dialog.GetTitleBar()->GetButtonRect(CTitleBar::kMinimise)));
        ASSERT_TRUE(dialog.IsPaused());
        MoveClockTo(m_rise, true);
        ASSERT_EQ(m_notifications.m_shown.size(), 1u);
        const CRecordingNotifications::Shown shown = m_notifications.m_shown.front();
        EXPECT_EQ(shown.title, QStringLiteral("Alarm: Front door"));
        EXPECT_EQ(shown.text, QStringLiteral("Server: Harbour office"));
        EXPECT_EQ(shown.target, dialog.GetSafeHwnd());

        // Still raised over several of the recorder's ticks: told once.
        QTest::qWait(3 * demo::CDemoServer::kTickMs);
        PumpPosted();
        EXPECT_EQ(m_notifications.m_shown.size(), 1u);

        // The click, as the tray posts it: the window back, with the inputs page open.
        PostMessage(shown.target, shown.clickMessage, 0, 0);
        PumpPosted();
        EXPECT_FALSE(dialog.IsPaused());
        EXPECT_TRUE(theApp.m_session.IsStreamEnabled());
        ASSERT_EQ(tabs->GetMode(), Page::kInputs);
        ASSERT_NE(tabs->GetPage(), nullptr);
        EXPECT_TRUE(tabs->GetPage()->isVisible());
        EXPECT_FALSE(tabs->HasAttention(Page::kInputs));
        ASSERT_TRUE(PumpUntil([&] { return dialog.isActiveWindow(); }));
        EXPECT_EQ(m_notifications.m_shown.size(), 1u) << "the page's own notices told it again";

        // In sight: the next alarm of the door is seen on the page, not told.
        MoveClockTo(m_rise + kQuietAgain, false);
        MoveClockTo(m_rise + kFrontDoorPeriod, true);
        EXPECT_EQ(m_notifications.m_shown.size(), 1u);

        // Another page open: told again, once the door has been quiet in between.
        Tap(tabs, Centre(tabs->GetTabRect(static_cast<int>(Page::kStatus))));
        ASSERT_EQ(tabs->GetMode(), Page::kStatus);
        MoveClockTo(m_rise + kFrontDoorPeriod + kQuietAgain, false);
        EXPECT_EQ(m_notifications.m_shown.size(), 1u);
        MoveClockTo(m_rise + 2 * kFrontDoorPeriod, true);
        ASSERT_EQ(m_notifications.m_shown.size(), 2u);
        EXPECT_EQ(m_notifications.m_shown.back().title, QStringLiteral("Alarm: Front door"));
    });
}

// The inputs page open in a window that another window has taken the focus from: told.
TEST_F(MainDialogNotifyTest, AnAlarmBehindAnotherActiveWindowIsTold) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        CPageTabBar* tabs = dialog.GetTabBar();
        Tap(tabs, Centre(tabs->GetTabRect(static_cast<int>(Page::kInputs))));
        ASSERT_EQ(tabs->GetMode(), Page::kInputs);
        ASSERT_TRUE(PumpUntil([&] { return dialog.isActiveWindow(); }));
        QWidget other;
        other.resize(100, 60);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        ASSERT_FALSE(dialog.isActiveWindow());
        MoveClockTo(m_rise, true);
        ASSERT_EQ(m_notifications.m_shown.size(), 1u);
        EXPECT_EQ(m_notifications.m_shown.front().title, QStringLiteral("Alarm: Front door"));
    });
}

// Raised already when the session begins, behind hidden bars: the login's states and their
// acknowledgement both notice the door, and it is told once; the click brings the bars back.
TEST_F(MainDialogNotifyTest, AnInputRaisedAtLoginIsToldOnceAndItsClickBringsTheBarsBack) {
    Run([&](CTestMainDialog& dialog) {
        CPageTabBar* tabs = dialog.GetTabBar();
        Tap(tabs, Centre(tabs->GetTabRect(CPageTabBar::kPages)));
        ASSERT_EQ(tabs->GetMode(), Page::kHidden);
        m_now = At(m_rise);
        ASSERT_TRUE(PumpUntil(
            [this] { return (m_demo->GetDevices().GetInputStates() & (1U << kFrontDoor)) != 0; }));
        ConnectToDemo();
        ASSERT_TRUE(PumpUntil([] { return theApp.m_alarmInputs.GetState(kFrontDoor) != 0; }));
        QTest::qWait(3 * demo::CDemoServer::kTickMs);
        PumpPosted();
        ASSERT_EQ(m_notifications.m_shown.size(), 1u);
        const CRecordingNotifications::Shown shown = m_notifications.m_shown.front();
        EXPECT_EQ(shown.title, QStringLiteral("Alarm: Front door"));
        EXPECT_EQ(shown.text, QStringLiteral("Server: Harbour office"));

        PostMessage(shown.target, shown.clickMessage, 0, 0);
        PumpPosted();
        ASSERT_EQ(tabs->GetMode(), Page::kInputs);
        const int h = dialog.height();
        EXPECT_EQ(tabs->geometry(),
                  QRect(0, h - CPageTabBar::kOpenHeight, 239, CPageTabBar::kOpenHeight - 1));
        EXPECT_FALSE(dialog.GetTitleBar()->geometry().isEmpty());
        EXPECT_EQ(theApp.m_videoDisplay.GetVideoRect().top, CTitleBar::kHeight);
        ASSERT_NE(tabs->GetPage(), nullptr);
        EXPECT_TRUE(tabs->GetPage()->isVisible());
        ASSERT_GE(WaitForPicture(), 0);
        SaveScreenshot(dialog.grab().toImage(), "landscape-alarm-clicked");
        EXPECT_EQ(m_notifications.m_shown.size(), 1u);
    });
}

}  // namespace
