// A session to the demo recorder that breaks: the box's Retry and Always retry, and the
// reconnection by itself with its pauses on the test's clock.
#include "MainDialogLive.h"
#include "platform/Feedback.h"
#include "platform/Time.h"
#include "session/RetrySchedule.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

constexpr LPARAM kRefused = 10061;

std::uint32_t g_ticks = 0;
std::uint32_t Ticks() {
    return g_ticks;
}

// Events for a while, however the window's timers run in it.
void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

class MainDialogRetryTest : public MainDialogLiveTest {
protected:
    void SetUp() override {
        MainDialogLiveTest::SetUp();
        theApp.m_settings.StoreAlwaysRetry(false);
        theApp.m_retry.Reset();
    }
    void TearDown() override {
        MainDialogLiveTest::TearDown();
        theApp.m_settings.StoreAlwaysRetry(false);
        theApp.m_retry.Reset();
        SetTickSource(nullptr);
    }

    // The recorder goes away with every connection it had; listening again, on the same ports.
    void RestartDemo(bool listen) {
        if (m_demo != nullptr) {
            m_port = m_demo->GetDataPort();
        }
        m_demo.reset();
        if (!listen) {
            return;
        }
        demo::CDemoOptions options;
        options.port = m_port;
        m_demo = std::make_unique<demo::CDemoServer>(options);
        m_demo->SetLogSink([](const QString&) {});
        ASSERT_TRUE(m_demo->Listen()) << m_demo->GetError().toStdString();
    }

    static bool IsWaiting() { return theApp.m_retry.IsPending(); }

    quint16 m_port = 0;
};

TEST_F(MainDialogRetryTest, TheBrokenSessionsBoxRetriesTheSameServerOnRetryAndAlwaysRetry) {
    struct Case {
        const char* name;
        int answer;
        bool reconnects;
        bool alwaysAfter;
    };
    const Case cases[] = {
        {"OK", IDOK, false, false},
        {"Retry", IDRETRY, true, false},
        {"Always retry", IDALWAYSRETRY, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theApp.m_settings.StoreAlwaysRetry(false);
        m_feedback->Clear();
        Run([&](CTestMainDialog& dialog) {
            ConnectToDemo();
            const CAddressItem server = theApp.m_session.GetServer();
            m_feedback->QueueAnswer(c.answer);
            RestartDemo(true);
            ASSERT_TRUE(PumpUntil([&] { return !m_feedback->Boxes().empty(); }));
            const RecordedBox box = m_feedback->Boxes()[0];
            EXPECT_TRUE(box.text.startsWith(QStringLiteral("Connection broken \r\n")))
                << box.text.toStdString();
            EXPECT_EQ(box.type & MB_TYPEMASK, MB_OKRETRYALWAYS);
            if (c.reconnects) {
                // The old session's title bar says connected until its notices have come.
                ASSERT_TRUE(PumpUntil([] { return theApp.m_session.IsConnected(); }));
                PumpPosted();
                ASSERT_TRUE(PumpUntil(
                    [&] { return dialog.GetTitleBar()->GetState() == CTitleBar::kConnected; }));
                EXPECT_EQ(theApp.m_session.GetServer(), server);
                EXPECT_GE(WaitForPicture(), 0);
            } else {
                PumpFor(500);
                EXPECT_EQ(theApp.m_session.GetState(), CSessionState::kIdle);
                EXPECT_FALSE(theApp.m_commandSender.HasSession());
            }
            EXPECT_EQ(theApp.m_settings.GetAlwaysRetry(), c.alwaysAfter);
            EXPECT_FALSE(IsWaiting());
            EXPECT_EQ(m_feedback->Boxes().size(), 1U);
        });
    }
}

TEST_F(MainDialogRetryTest, AlwaysRetryReconnectsByItselfAfterPausesThatGrowUpToThirtySeconds) {
    SetTickSource(&Ticks);
    g_ticks = 500'000;
    theApp.m_settings.StoreAlwaysRetry(true);
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        const CAddressItem server = theApp.m_session.GetServer();
        RestartDemo(false);  // gone for a while: every try is refused
        ASSERT_TRUE(PumpUntil(&IsWaiting));
        CTitleBar* title = dialog.GetTitleBar();
        const auto waitingFor = [](std::uint32_t pauseMs) {
            return QStringLiteral("Reconnecting in %1 s").arg(pauseMs / 1000);
        };
        // Each try is refused at once, so what the caption shows is the pause before the next.
        const std::uint32_t pauses[] = {1000, 2000, 4000, 8000, 16'000, 30'000, 30'000, 30'000};
        for (std::size_t i = 0; i + 1 < std::size(pauses); ++i) {
            const std::uint32_t pause = pauses[i];
            SCOPED_TRACE(pause);
            ASSERT_TRUE(PumpUntil([&] { return title->BuildCaption() == waitingFor(pause); }))
                << title->BuildCaption().toStdString();
            EXPECT_TRUE(IsWaiting());
            EXPECT_EQ(theApp.m_session.GetState(), CSessionState::kIdle);
            if (pause == 4000) {
                SaveScreenshot(dialog.grab().toImage(), "retry-countdown");
            }
            // A millisecond short of the pause nothing connects; the caption counts down.
            g_ticks += pause - 1;
            PumpFor(2 * CMainDialog::kRetryTimerMs);
            EXPECT_TRUE(IsWaiting());
            EXPECT_FALSE(theApp.m_commandSender.HasSession());
            EXPECT_EQ(title->BuildCaption(), waitingFor(1000));
            g_ticks += 1;
            ASSERT_TRUE(PumpUntil([&] {
                return title->BuildCaption() == waitingFor(pauses[i + 1]);
            })) << title->BuildCaption().toStdString();
            EXPECT_EQ(theApp.m_retry.GetServer(), server);
        }
        // Nobody was asked: the program kept at it alone.
        EXPECT_TRUE(m_feedback->Boxes().empty());

        // Back: the next try connects, and the next break waits the first pause again.
        ASSERT_TRUE(PumpUntil(&IsWaiting));
        RestartDemo(true);
        g_ticks += CRetrySchedule::kLongestPauseMs;
        ASSERT_TRUE(
            PumpUntil([&] { return dialog.GetTitleBar()->GetState() == CTitleBar::kConnected; }));
        EXPECT_EQ(theApp.m_session.GetServer(), server);
        EXPECT_NE(title->BuildCaption(), QStringLiteral("Reconnecting in 1 s"));
        RestartDemo(true);
        ASSERT_TRUE(PumpUntil(&IsWaiting));
        PumpFor(2 * CMainDialog::kRetryTimerMs);
        EXPECT_EQ(title->BuildCaption(), QStringLiteral("Reconnecting in 1 s"));
        g_ticks += CRetrySchedule::kFirstPauseMs;
        ASSERT_TRUE(
            PumpUntil([&] { return dialog.GetTitleBar()->GetState() == CTitleBar::kConnected; }));
        EXPECT_TRUE(m_feedback->Boxes().empty());
    });
}

}  // namespace

namespace {

// A server the user picks while a reconnection waits replaces it: the old entry is not tried
// behind the new session's back, not even while the new one is still connecting.
TEST_F(MainDialogRetryTest, ASessionTheUserStartsWhileARetryWaitsIsKept) {
    SetTickSource(&Ticks);
    g_ticks = 700'000;
    theApp.m_settings.StoreAlwaysRetry(true);
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        RestartDemo(false);
        ASSERT_TRUE(PumpUntil(&IsWaiting));
        m_server = std::make_unique<CScriptedServer>();  // accepts, and never answers the logins
        const CAddressItem picked(QStringLiteral("other"), QStringLiteral("user"),
                                  QStringLiteral("secret"), QStringLiteral("127.0.0.1"),
                                  QString::number(m_server->GetDataPort()));
        theApp.m_commandSender.StartSession(picked);
        ASSERT_TRUE(m_server->WaitConnected(CScriptedServer::kData));
        ASSERT_TRUE(
            PumpUntil([&] { return dialog.GetTitleBar()->GetState() == CTitleBar::kConnecting; }));
        EXPECT_FALSE(IsWaiting());
        g_ticks += CRetrySchedule::kLongestPauseMs;
        PumpFor(2 * CMainDialog::kRetryTimerMs);
        EXPECT_EQ(theApp.m_session.GetState(), CSessionState::kConnecting);
        EXPECT_EQ(theApp.m_session.GetServer(), picked);
        EXPECT_FALSE(m_server->WaitClosedByClient(CScriptedServer::kData, 100));
    });
}

// A break that reaches the window after the session was ended (the user disconnected first) is
// reported as ever and not tried again.
TEST_F(MainDialogRetryTest, ABreakReportedAfterTheSessionEndedIsNotTriedAgain) {
    theApp.m_settings.StoreAlwaysRetry(true);
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        theApp.m_commandSender.StopSession();
        m_feedback->Clear();
        dialog.OnPostedMessage(CMainDialog::kSessionChanged, CSessionState::Notice::kBroken,
                               kRefused);
        EXPECT_EQ(m_feedback->Boxes().size(), 1U);
        PumpFor(2 * CMainDialog::kRetryTimerMs);
        EXPECT_FALSE(IsWaiting());
        EXPECT_FALSE(theApp.m_commandSender.HasSession());
    });
}

}  // namespace
