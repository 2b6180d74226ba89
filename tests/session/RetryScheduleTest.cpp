/*
 * Tests the waiting time between reconnection attempts on a clock moved by hand. Arm starts a wait
 * for a server and moves on to the next, longer pause; Cancel ends the wait but keeps that
 * progress, while Reset returns to the first pause. Every test runs from two starting ticks.
 */
#include "platform/Time.h"
#include "session/RetrySchedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A global, because the tick source is a plain function and cannot reach the fixture.
std::uint32_t g_ticks = 0;
std::uint32_t Ticks() {
    return g_ticks;
}

class RetryScheduleTest : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override {
        SetTickSource(&Ticks);
        g_ticks = GetParam();
    }
    void TearDown() override { SetTickSource(nullptr); }

    const CAddressItem m_server{QStringLiteral("yard"), QStringLiteral("admin"),
                                QStringLiteral("secret"), QStringLiteral("10.0.0.7"),
                                QStringLiteral("9000")};
    CRetrySchedule m_retry;
};

// The pause of each retry in a row, measured on the clock: due one millisecond early is a fault,
// and so is a pause that does not double or grows past its cap.
TEST_P(RetryScheduleTest, PausesDoubleFromOneSecondUpToThirtyAndAreDueNoEarlier) {
    // Doubling 16,000 would give 32,000, so the cap of 30,000 takes over from the sixth pause on.
    const std::vector<std::uint32_t> expected{1000,   2000,   4000,   8000,
                                              16'000, 30'000, 30'000, 30'000};
    for (const std::uint32_t pause : expected) {
        SCOPED_TRACE(pause);
        m_retry.Arm(m_server);
        ASSERT_TRUE(m_retry.IsPending());
        EXPECT_EQ(m_retry.GetServer(), m_server);
        EXPECT_EQ(m_retry.SecondsLeft(), static_cast<int>(pause / 1000));
        // For the first pause this is 999 ms in: not due yet, and the last millisecond still shows
        // as 1 second because the remainder is rounded up.
        g_ticks += pause - 1;
        EXPECT_FALSE(m_retry.IsDue());
        EXPECT_EQ(m_retry.SecondsLeft(), 1);
        g_ticks += 1;
        EXPECT_TRUE(m_retry.IsDue());
        EXPECT_EQ(m_retry.SecondsLeft(), 0);
        // Ends the wait without resetting the growth, which is why the next Arm in the loop gets
        // the next longer pause.
        m_retry.Cancel();
        EXPECT_FALSE(m_retry.IsPending());
        EXPECT_FALSE(m_retry.IsDue());
    }
}

TEST_P(RetryScheduleTest, ASessionThatCameUpStartsThePausesAgainAndCancelsAWait) {
    // Arming again during a wait counts as a step as well: four calls use up 1, 2, 4 and 8
    // seconds, leaving 16.
    for (int i = 0; i < 4; ++i) {
        m_retry.Arm(m_server);
    }
    EXPECT_EQ(m_retry.GetNextPauseMs(), 16'000u);
    m_retry.Reset();
    EXPECT_FALSE(m_retry.IsPending());
    EXPECT_EQ(m_retry.GetNextPauseMs(), CRetrySchedule::kFirstPauseMs);
    m_retry.Arm(m_server);
    g_ticks += CRetrySchedule::kFirstPauseMs;
    EXPECT_TRUE(m_retry.IsDue());
}

// An ordinary start, and one a second before the tick count wraps.
INSTANTIATE_TEST_SUITE_P(Clocks, RetryScheduleTest, ::testing::Values(100'000u, 0xFFFFFC18u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& test) {
                             // From 0xFFFFFC18 the first pause of 1,000 ms ends exactly at tick 0,
                             // so a plain comparison of the deadline with the clock would call it
                             // due at once.
                             return test.param == 100'000u ? std::string("Ordinary")
                                                           : std::string("AcrossTheWrap");
                         });

}  // namespace
