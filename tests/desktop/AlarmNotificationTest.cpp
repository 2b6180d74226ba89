// Alarms reach the desktop's notification service, a real daemon on a private session bus, and
// the daemon's default action brings the window back with the inputs page open; where no
// service answers, the tray's sink shows them instead.
#include "DemoAlarmClockTest.h"
#include "PrivateDesktop.h"
#include "notify/DBusNotificationSink.h"
#include "platform/Notification.h"
#include "ui/main/WindowChoice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace {

constexpr int kDaemonMs = 30'000;  // the daemon runs in another process on a loaded machine

class CRecordingNotifications : public INotificationSink {
public:
    void ShowNotification(const CString& title, const CString& /*text*/, HWND target,
                          UINT clickMessage) override {
        m_titles.push_back(title);
        m_target = target;
        m_clickMessage = clickMessage;
    }
    std::vector<CString> m_titles;
    HWND m_target = nullptr;
    UINT m_clickMessage = 0;
};

// The summaries and bodies of the notifications the daemon has closed, newest first.
std::vector<std::pair<QString, QString>> History(const CPrivateDesktop& desktop) {
    const QJsonDocument json = QJsonDocument::fromJson(
        desktop.Control({QStringLiteral("history")}).value_or(QString()).toUtf8());
    std::vector<std::pair<QString, QString>> shown;
    for (const QJsonValue entry :
         json.object().value(QStringLiteral("data")).toArray().at(0).toArray()) {
        const QJsonObject fields = entry.toObject();
        shown.emplace_back(fields.value(QStringLiteral("summary"))
                               .toObject()
                               .value(QStringLiteral("data"))
                               .toString(),
                           fields.value(QStringLiteral("body"))
                               .toObject()
                               .value(QStringLiteral("data"))
                               .toString());
    }
    return shown;
}

class AlarmNotificationTest : public DemoAlarmClockTest {
protected:
    void SetUp() override {
        DemoAlarmClockTest::SetUp();
        // The taps aim at the handheld's layout, one layout pixel to a pixel of the screen, as
        // a user may choose.
        StoreScaleChoice(100);
    }
    void TearDown() override {
        SetServiceNotificationSink(nullptr);
        SetDefaultNotificationSink(nullptr);
        DemoAlarmClockTest::TearDown();
    }

    // Skips where the programs are missing (scripts/setup installs them), else starts them.
    void StartDesktop(CPrivateDesktop::Daemon daemon) {
        const QString missing = CPrivateDesktop::MissingProgram(daemon);
        if (!missing.isEmpty()) {
            GTEST_SKIP() << missing.toStdString()
                         << " is not installed (scripts/setup installs it)";
        }
        const QString error = m_desktop.Start(daemon);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    static bool IsBackWithTheInputsPage(CTestMainDialog& dialog) {
        CPageTabBar* tabs = dialog.GetTabBar();
        return !dialog.IsPaused() && dialog.isVisible() && !dialog.isMinimized() &&
               dialog.isActiveWindow() && tabs->GetMode() == Page::kInputs &&
               tabs->GetPage() != nullptr && tabs->GetPage()->isVisible();
    }

    CPrivateDesktop m_desktop;
};

// Out of sight in each of the ways a user puts it there, with another page open: the alarm
// shows on the daemon, and its default action brings the window back, active, on the inputs page.
TEST_F(AlarmNotificationTest, TheDaemonShowsTheAlarmAndItsActionBringsTheWindowBack) {
    StartDesktop(CPrivateDesktop::Daemon::kNotifications);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    CDBusNotificationSink sink(m_desktop.Bus(), QStringLiteral("kestro-test"));
    SetServiceNotificationSink(&sink);
    QWidget other;
    other.resize(100, 60);
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        CPageTabBar* tabs = dialog.GetTabBar();
        const struct {
            const char* way;
            std::function<void()> putAway;
        } ways[] = {
            {"minimised by the title bar",
             [&] {
                 Tap(dialog.GetTitleBar(),
                     Centre(dialog.GetTitleBar()->GetButtonRect(CTitleBar::kMinimise)));
                 ASSERT_TRUE(dialog.IsPaused());
                 ASSERT_TRUE(dialog.isMinimized());
             }},
            {"behind another window",
             [&] {
                 other.show();
                 other.activateWindow();
                 ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
                 ASSERT_FALSE(dialog.isActiveWindow());
             }},
        };
        std::int64_t rise = m_rise;
        for (const auto& way : ways) {
            SCOPED_TRACE(way.way);
            Tap(tabs, Centre(tabs->GetTabRect(static_cast<int>(Page::kStatus))));
            ASSERT_EQ(tabs->GetMode(), Page::kStatus);
            way.putAway();
            MoveClockTo(rise, true);
            ASSERT_TRUE(PumpUntil([&] { return m_desktop.DisplayedCount() == 1; }, kDaemonMs))
                << "the daemon shows " << m_desktop.DisplayedCount();
            EXPECT_FALSE(IsBackWithTheInputsPage(dialog));

            ASSERT_TRUE(m_desktop.Control({QStringLiteral("action"), QStringLiteral("0")}));
            EXPECT_TRUE(PumpUntil([&] { return IsBackWithTheInputsPage(dialog); }, kDaemonMs))
                << "paused " << dialog.IsPaused() << ", visible " << dialog.isVisible()
                << ", minimised " << dialog.isMinimized() << ", active " << dialog.isActiveWindow()
                << ", page " << static_cast<int>(tabs->GetMode());
            EXPECT_TRUE(theApp.m_session.IsStreamEnabled());

            ASSERT_TRUE(m_desktop.Control({QStringLiteral("close-all")}));
            const auto history = History(m_desktop);
            ASSERT_FALSE(history.empty());
            EXPECT_EQ(history.front().first, QStringLiteral("Alarm: Front door"));
            EXPECT_EQ(history.front().second, QStringLiteral("Server: Harbour office"));
            other.hide();
            MoveClockTo(rise + kQuietAgain, false);
            rise += kFrontDoorPeriod;
        }
    });
}

// No daemon on the bus, or no bus at all: the tray's sink (the default) shows the alarm, and its
// click goes to the window.
TEST_F(AlarmNotificationTest, WithoutAServiceTheTrayShowsTheAlarm) {
    StartDesktop(CPrivateDesktop::Daemon::kNone);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const struct {
        const char* where;
        QDBusConnection bus;
    } cases[] = {
        {"a bus without the service", m_desktop.Bus()},
        {"no bus", QDBusConnection(QStringLiteral("kestro-no-such-bus"))},
    };
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        CPageTabBar* tabs = dialog.GetTabBar();
        std::int64_t rise = m_rise;
        for (const auto& each : cases) {
            SCOPED_TRACE(each.where);
            CDBusNotificationSink sink(each.bus, QStringLiteral("kestro-test"));
            CRecordingNotifications tray;
            SetServiceNotificationSink(&sink);
            SetDefaultNotificationSink(&tray);
            Tap(dialog.GetTitleBar(),
                Centre(dialog.GetTitleBar()->GetButtonRect(CTitleBar::kMinimise)));
            MoveClockTo(rise, true);
            ASSERT_TRUE(PumpUntil([&] { return !tray.m_titles.empty(); }, kDaemonMs));
            EXPECT_EQ(tray.m_titles, std::vector<CString>{QStringLiteral("Alarm: Front door")});
            PostMessage(tray.m_target, tray.m_clickMessage, 0, 0);
            EXPECT_TRUE(PumpUntil([&] { return IsBackWithTheInputsPage(dialog); }));
            SetServiceNotificationSink(nullptr);
            SetDefaultNotificationSink(nullptr);
            Tap(tabs, Centre(tabs->GetTabRect(static_cast<int>(Page::kStatus))));
            MoveClockTo(rise + kQuietAgain, false);
            rise += kFrontDoorPeriod;
        }
    });
}

}  // namespace
