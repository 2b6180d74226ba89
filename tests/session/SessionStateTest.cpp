/*
 * Tests the record of one client session: its connection state, first error, server, stream
 * settings and traffic figures. A session goes from idle to connecting, becomes connected once
 * both logins are in, and returns to idle through EndSession. State changes and errors are posted
 * to two registered windows, each with its own message code, and the Notice type translates
 * between those parameters and a state with an error. The fixture captures both windows' posts and
 * replaces the clock, so the rates can be checked to the exact millisecond.
 */
#include "session/SessionState.h"

#include "platform/Time.h"
#include "support/PostedMessages.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr UINT kMainMessage = WM_USER + 0x68;
constexpr UINT kStatusMessage = WM_USER + 0x66;

using Post = PostedMessage;
using CListener = CPostedMessages<>;

// The clock that the frame and byte rates are measured on; a test sets it directly, also
// backwards.
std::uint32_t g_now = 0;
std::uint32_t TestTicks() {
    return g_now;
}

class SessionStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 0;
        SetTickSource(&TestTicks);
        m_session.SetFirstTarget(m_main.GetSafeHwnd(), kMainMessage);
        m_session.SetSecondTarget(m_status.GetSafeHwnd(), kStatusMessage);
    }
    void TearDown() override { SetTickSource(nullptr); }

    // What both windows received since the last call, the main window's posts first.
    std::vector<Post> TakePosts() {
        // Joining the two lists gives a fixed order to compare with Both(). It says nothing about
        // which window was posted to first.
        std::vector<Post> all = m_main.Take();
        const std::vector<Post> status = m_status.Take();
        all.insert(all.end(), status.begin(), status.end());
        return all;
    }
    // The posts expected from one event: the same parameters to each window, under that window's
    // own message code.
    static std::vector<Post> Both(WPARAM wParam, LPARAM lParam) {
        return {{kMainMessage, wParam, lParam}, {kStatusMessage, wParam, lParam}};
    }
    // Goes through the real sequence to a connected session, then throws away the posts this
    // caused, so a test sees only those of its own steps.
    void Connect() {
        m_session.BeginConnecting();
        m_session.SetLoggedIn(0);
        m_session.SetLoggedIn(1);
        TakePosts();
    }

    // The windows are declared before the session and so are destroyed after it: the handles it
    // holds stay valid for its whole life.
    CListener m_main;
    CListener m_status;
    CSessionState m_session;
};

TEST_F(SessionStateTest, StartsIdleWithoutError) {
    EXPECT_EQ(m_session.GetState(), CSessionState::kIdle);
    EXPECT_FALSE(m_session.IsConnected());
    EXPECT_EQ(m_session.GetError(), CSessionState::kNoError);
    EXPECT_TRUE(m_session.GetServer().IsEmpty());
    EXPECT_TRUE(TakePosts().empty());
}

// Logins are tracked by index and not counted: repeating login 0 does not make up for the missing
// login 1. The posted wParam is 2 for connecting and 3 for connected.
TEST_F(SessionStateTest, BothLoginsMakeTheSessionConnected) {
    m_session.BeginConnecting();
    EXPECT_EQ(m_session.GetState(), CSessionState::kConnecting);
    EXPECT_EQ(TakePosts(), Both(2, 0));

    m_session.SetLoggedIn(0);
    m_session.SetLoggedIn(0);
    EXPECT_EQ(m_session.GetState(), CSessionState::kConnecting);
    EXPECT_TRUE(TakePosts().empty());

    m_session.SetLoggedIn(1);
    EXPECT_TRUE(m_session.IsConnected());
    EXPECT_EQ(TakePosts(), Both(3, 0));

    m_session.SetLoggedIn(1);  // already in: nothing new
    EXPECT_TRUE(TakePosts().empty());
}

// A second call during an attempt changes nothing. Starting over here would wipe the name already
// received and post the connecting state twice.
TEST_F(SessionStateTest, ConnectingAgainWhileConnectingKeepsTheFields) {
    m_session.BeginConnecting();
    m_session.SetServerName(QStringLiteral("Yard"));
    TakePosts();
    m_session.BeginConnecting();
    EXPECT_EQ(m_session.GetServerName(), QStringLiteral("Yard"));
    EXPECT_TRUE(TakePosts().empty());
}

// An error is posted with wParam 0, which is no state, and its code in lParam. It leaves the state
// alone; going back to idle takes an EndSession.
TEST_F(SessionStateTest, RefusedControlLoginKeepsTheStateAndReportsTheError) {
    m_session.BeginConnecting();
    m_session.SetLoggedIn(0);
    TakePosts();
    m_session.ReportError(5);
    EXPECT_EQ(m_session.GetState(), CSessionState::kConnecting);
    EXPECT_EQ(m_session.GetError(), 5);
    EXPECT_EQ(TakePosts(), Both(0, 5));
}

// The first error stays, so that later ones caused by it do not hide the reason. The second report
// neither replaces the code nor posts.
TEST_F(SessionStateTest, OnlyTheFirstFailureOfASessionIsReported) {
    Connect();
    m_session.ReportError(10054);
    m_session.ReportError(0);
    EXPECT_EQ(m_session.GetError(), 10054);
    EXPECT_EQ(m_session.GetState(), CSessionState::kConnected);
    EXPECT_EQ(TakePosts(), Both(0, 10054));
}

TEST_F(SessionStateTest, ErrorsOutsideASessionAndTheNoErrorCodeAreIgnored) {
    // The session is still idle, so there is nothing for this error to belong to.
    m_session.ReportError(10061);
    EXPECT_EQ(m_session.GetError(), CSessionState::kNoError);
    m_session.BeginConnecting();
    TakePosts();
    m_session.ReportError(CSessionState::kNoError);
    EXPECT_EQ(m_session.GetError(), CSessionState::kNoError);
    EXPECT_TRUE(TakePosts().empty());
    // A server that closes the connection reports code 0, which is an error like any other.
    m_session.ReportError(0);
    // Because 0 is a real error code, "no error" needs a value of its own; testing the error
    // against 0 would miss this case.
    EXPECT_EQ(m_session.GetError(), 0);
    EXPECT_EQ(TakePosts(), Both(0, 0));
}

// Every field is first moved away from its default, so one that EndSession forgets to clear fails
// its check.
TEST_F(SessionStateTest, EndSessionResetsEverythingAndPostsIdle) {
    Connect();
    m_session.ReportError(1421);
    m_session.SetStreamEnabled(true);
    m_session.SetQualityLevel(4);
    m_session.SetMaxFpsLevel(3);
    m_session.SetServerName(QStringLiteral("Gate"));
    m_session.SetServer(CAddressItem(QStringLiteral("t"), QStringLiteral("l"), QStringLiteral("p"),
                                     QStringLiteral("host"), QStringLiteral("9000")));
    m_session.AddBytesIn(10);
    m_session.AddBytesOut(20);
    TakePosts();

    m_session.EndSession();
    EXPECT_EQ(m_session.GetState(), CSessionState::kIdle);
    EXPECT_EQ(m_session.GetError(), CSessionState::kNoError);
    EXPECT_FALSE(m_session.IsStreamEnabled());
    EXPECT_EQ(m_session.GetQualityLevel(), 0);
    EXPECT_EQ(m_session.GetMaxFpsLevel(), 0);
    EXPECT_TRUE(m_session.GetServerName().isEmpty());
    EXPECT_TRUE(m_session.GetServer().IsEmpty());
    EXPECT_EQ(m_session.GetBytesIn(), 0U);
    EXPECT_EQ(m_session.GetBytesOut(), 0U);
    EXPECT_EQ(TakePosts(), Both(1, 0));

    // The targets survive the reset, and the logins start over.
    m_session.BeginConnecting();
    // Login 0 came in during the previous session. If it were still remembered, this call alone
    // would complete the pair and the state would be connected.
    m_session.SetLoggedIn(1);
    EXPECT_EQ(m_session.GetState(), CSessionState::kConnecting);
    EXPECT_EQ(TakePosts(), Both(2, 0));
}

TEST_F(SessionStateTest, EndSessionWhenIdlePostsNothing) {
    m_session.EndSession();
    EXPECT_TRUE(TakePosts().empty());
}

// The setters also work while idle, so values can be left over when an attempt starts. From idle
// BeginConnecting clears them, whereas during an attempt it keeps them.
TEST_F(SessionStateTest, BeginConnectingResetsTheLastSessionsFields) {
    m_session.SetQualityLevel(5);
    m_session.SetServerName(QStringLiteral("Old"));
    m_session.AddBytesIn(7);
    m_session.BeginConnecting();
    EXPECT_EQ(m_session.GetQualityLevel(), 0);
    EXPECT_TRUE(m_session.GetServerName().isEmpty());
    EXPECT_EQ(m_session.GetBytesIn(), 0U);
}

// A target is switched off by a null window or by message code 0; either one is enough.
TEST_F(SessionStateTest, UnregisteredAndDestroyedWindowsReceiveNothing) {
    m_session.SetFirstTarget(nullptr, 0);
    m_session.SetSecondTarget(m_status.GetSafeHwnd(), 0);
    m_session.BeginConnecting();
    EXPECT_TRUE(TakePosts().empty());

    // Held by pointer so that the window can be destroyed while the session still has its handle.
    auto gone = std::make_unique<CListener>();
    m_session.SetFirstTarget(gone->GetSafeHwnd(), kMainMessage);
    gone.reset();
    m_session.EndSession();  // posts to a window that no longer exists: dropped
    PumpPosted();
    EXPECT_EQ(m_session.GetState(), CSessionState::kIdle);
}

// Only wParam 1 to 3 name a state. 0 marks a break, and an unknown value such as 4 also counts as
// one but keeps its number, so Pack can return exactly the pair that came in.
TEST(SessionStateNotice, CarriesTheStateInWParamAndTheErrorInLParam) {
    struct Case {
        WPARAM wParam;
        LPARAM lParam;
        int state;
        int error;
        bool broken;
    };
    const Case cases[] = {
        {1, 0, CSessionState::kIdle, 0, false},
        {2, 0, CSessionState::kConnecting, 0, false},
        {3, 0, CSessionState::kConnected, 0, false},
        {0, 10061, CSessionState::Notice::kBroken, 10061, true},
        {0, 0, CSessionState::Notice::kBroken, 0, true},  // the server closed the connection
        {4, 22, 4, 22, true},                             // not a state: reported as a break
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wParam);
        const CSessionState::Notice notice = CSessionState::Notice::Unpack(c.wParam, c.lParam);
        EXPECT_EQ(notice.state, c.state);
        EXPECT_EQ(notice.error, c.error);
        EXPECT_EQ(notice.IsBroken(), c.broken);
        EXPECT_EQ(notice.Pack(), std::make_pair(c.wParam, c.lParam));
    }
}

TEST_F(SessionStateTest, KeepsTheServerAndItsName) {
    const CAddressItem item(QStringLiteral("Depot"), QStringLiteral("admin"),
                            QStringLiteral("secret"), QStringLiteral("10.0.0.7"),
                            QStringLiteral("9100"));
    m_session.SetServer(item);
    m_session.SetServerName(QStringLiteral("DVR-7"));
    EXPECT_EQ(m_session.GetServer(), item);
    EXPECT_EQ(m_session.GetServerName(), QStringLiteral("DVR-7"));
}

struct MaxFpsCase {
    int level;
    int rateCode;
    const char* text;
};

// The rate code is four times the frames per second: 1/4 gives 1, 1/2 gives 2, and 4 gives 16.
// Code 0 goes with "Max". Levels outside the list, such as 6 and -1, are stored as given but
// treated as the maximum.
TEST(SessionStateMaxFps, EachLevelHasItsRateCodeAndText) {
    const MaxFpsCase cases[] = {
        {0, 1, "1/4"},  {1, 2, "1/2"}, {2, 4, " 1 "}, {3, 8, " 2 "},
        {4, 16, " 4 "}, {5, 0, "Max"}, {6, 0, "Max"}, {-1, 0, "Max"},
    };
    CSessionState session;
    for (const MaxFpsCase& c : cases) {
        SCOPED_TRACE(c.level);
        session.SetMaxFpsLevel(c.level);
        EXPECT_EQ(session.GetMaxFpsLevel(), c.level);
        EXPECT_EQ(CSessionState::GetMaxFpsRateCode(c.level), c.rateCode);
        EXPECT_EQ(session.GetMaxFpsText(), QLatin1String(c.text));
    }
}

TEST(SessionStateSettings, StoresTheStreamSettings) {
    CSessionState session;
    session.SetStreamEnabled(true);
    session.SetQualityLevel(3);
    EXPECT_TRUE(session.IsStreamEnabled());
    EXPECT_EQ(session.GetQualityLevel(), 3);
    session.SetStreamEnabled(false);
    EXPECT_FALSE(session.IsStreamEnabled());
}

// The totals and the rate are kept separately: ClearTraffic zeroes the totals, but the 100 + 50 +
// 61 bytes still count towards the current rate.
TEST_F(SessionStateTest, CountsTrafficUntilCleared) {
    m_session.AddBytesIn(100);
    m_session.AddBytesIn(50);
    m_session.AddBytesOut(61);
    EXPECT_EQ(m_session.GetBytesIn(), 150U);
    EXPECT_EQ(m_session.GetBytesOut(), 61U);
    m_session.ClearTraffic();
    EXPECT_EQ(m_session.GetBytesIn(), 0U);
    EXPECT_EQ(m_session.GetBytesOut(), 0U);
    // Clearing the marks leaves the rate window alone: 211 bytes in one second.
    g_now = 1000;
    EXPECT_EQ(m_session.GetByteRate(), 211U);
}

TEST_F(SessionStateTest, FrameRateRoundsUpAndRestartsAfterTwoSeconds) {
    for (int i = 0; i < 5; ++i) {
        m_session.CountFrame();
    }
    g_now = 1000;  // the window started at tick 0
    // Reading after 1,000 ms does not restart the window, so these five frames are counted again
    // in the next reading.
    EXPECT_EQ(m_session.GetFrameRate(), 5U);
    m_session.CountFrame();
    m_session.CountFrame();
    g_now = 2001;  // 7 frames in 2,001 ms: 3.498 rounds up
    EXPECT_EQ(m_session.GetFrameRate(), 4U);
    // The window restarted at 2,001 with no frames.
    g_now = 3001;
    // Three frames in the 1,000 ms since the restart give exactly 3; any of the earlier seven left
    // over would raise it.
    m_session.CountFrame();
    m_session.CountFrame();
    m_session.CountFrame();
    EXPECT_EQ(m_session.GetFrameRate(), 3U);
}

TEST_F(SessionStateTest, FrameRateIsZeroWithoutElapsedTime) {
    g_now = 500;
    m_session.GetFrameRate();  // 500 ms in: the window keeps its start at 0
    m_session.CountFrame();
    // Puts the clock back to the window's start. One frame over 0 ms has no rate, and the division
    // has to be avoided.
    g_now = 0;
    EXPECT_EQ(m_session.GetFrameRate(), 0U);
}

// When the clock reads lower than the window's start, the elapsed time is not worked out across
// the wrap. The reading is 0, and a new window begins at the current tick.
TEST_F(SessionStateTest, AWrappedTickCountRestartsTheWindows) {
    g_now = 0xFFFF'FF00;
    m_session.GetFrameRate();  // a reset session measures from tick 0: restart at 0xFFFFFF00
    m_session.GetByteRate();
    m_session.CountFrame();
    m_session.AddBytesIn(1000);
    g_now = 0x100;  // the tick count wrapped
    // Both reads drop what was counted before the wrap, one frame and 1,000 bytes, and restart at
    // 0x100. That is why the later readings see only the one frame and the 300 bytes added since.
    EXPECT_EQ(m_session.GetFrameRate(), 0U);
    EXPECT_EQ(m_session.GetByteRate(), 0U);
    m_session.CountFrame();
    m_session.AddBytesIn(300);
    g_now = 0x100 + 1000;
    EXPECT_EQ(m_session.GetFrameRate(), 1U);
    EXPECT_EQ(m_session.GetByteRate(), 300U);
}

// Unlike the frame rate, which rounds up, the byte rate drops the fraction.
TEST_F(SessionStateTest, ByteRateTruncatesAndCountsBothDirections) {
    m_session.AddBytesIn(2000);
    m_session.AddBytesOut(1000);
    g_now = 2001;  // 3,000,000 / 2,001 = 1,499.25
    EXPECT_EQ(m_session.GetByteRate(), 1499U);
    // Restarted: a fast second does not overflow the arithmetic.
    m_session.AddBytesIn(5'000'000);
    g_now = 3001;
    // Scaling by 1,000 ms before dividing gives 5,000,000,000, which is more than 32 bits can
    // hold.
    EXPECT_EQ(m_session.GetByteRate(), 5'000'000U);
}

}  // namespace
