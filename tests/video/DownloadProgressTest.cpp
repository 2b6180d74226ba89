#include "video/DownloadProgress.h"

#include "platform/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Far from 0, which means no frame in progress.
constexpr std::uint32_t kBaseTick = 5'000'000;
std::atomic<std::uint32_t> g_tick{kBaseTick};

class CHostWindow : public CMessageWindow {
protected:
    void OnPostedMessage(UINT, WPARAM, LPARAM) override {}
};

class DownloadProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTickSource([] { return g_tick.load(); });
        // Where the main window puts it in a client area 300 high.
        m_progress.SetHost(m_host.GetSafeHwnd(), RECT{90, 140, 150, 150});
    }
    void TearDown() override { SetTickSource(nullptr); }

    // Reports percent at ms after the first report of the frame.
    void Report(std::uint32_t ms, int percent) {
        g_tick = kBaseTick + ms;
        m_progress.SetProgress(percent);
    }

    CHostWindow m_host;
    CDownloadProgress m_progress;
};

struct Sample {
    std::uint32_t ms;
    int percent;
};

TEST_F(DownloadProgressTest, ShowsOnlyFramesPredictedToTakeOverTwoSeconds) {
    struct Case {
        const char* name;
        std::vector<Sample> reports;
        bool shown;
    };
    const Case cases[] = {
        // 500 * 100 / 20 = 2500
        {"slow from the start", {{0, 0}, {500, 20}}, true},
        // 100 * 100 / 10 = 1000
        {"fast", {{0, 0}, {100, 10}}, false},
        // 1000 * 100 / 50 = 2000 is not more than two seconds
        {"exactly two seconds", {{0, 0}, {1000, 50}}, false},
        // What was there at the first report does not count: 1000 * 60 / 10 = 6000
        {"late start, slow", {{0, 40}, {1000, 50}}, true},
        {"in one piece", {{0, 100}, {5000, 100}}, false},
        {"no progress", {{0, 30}, {9000, 30}}, false},
        // Once shown it stays, even when the rest arrives quickly.
        {"slow, then fast", {{0, 0}, {500, 20}, {510, 100}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Sample& s : c.reports) {
            Report(s.ms, s.percent);
        }
        EXPECT_EQ(m_progress.IsShown(), c.shown);
        m_progress.Reset();
        EXPECT_FALSE(m_progress.IsShown());
        EXPECT_EQ(m_progress.GetPercent(), 0);
    }
}

TEST_F(DownloadProgressTest, TheBarSplitsAtTheReceivedPart) {
    Report(0, 0);
    Report(500, 20);
    ASSERT_TRUE(m_progress.IsShown());
    EXPECT_EQ(m_progress.GetSplit(), 90 + 60 / 5);
    Report(1500, 50);
    EXPECT_EQ(m_progress.GetSplit(), 90 + 30);
    Report(1600, 150);  // drawn as 100
    EXPECT_EQ(m_progress.GetPercent(), 100);
    EXPECT_EQ(m_progress.GetSplit(), 150);
    Report(1700, -3);
    EXPECT_EQ(m_progress.GetPercent(), 0);
    EXPECT_EQ(m_progress.GetSplit(), 90);
}

TEST_F(DownloadProgressTest, EachFrameStartsItsOwnPrediction) {
    Report(0, 0);
    Report(500, 20);
    ASSERT_TRUE(m_progress.IsShown());
    m_progress.Reset();
    // The next frame's first report is its start, however long ago the last one began.
    Report(60'000, 10);
    Report(60'100, 20);
    EXPECT_FALSE(m_progress.IsShown());
    // A negative first report starts the frame at 0 %: 300 * 100 / 10 = 3000.
    m_progress.Reset();
    Report(0, -50);
    Report(300, 10);
    EXPECT_TRUE(m_progress.IsShown());
}

TEST_F(DownloadProgressTest, WithoutAHostNothingIsShown) {
    m_progress.SetHost(nullptr, RECT{});
    Report(0, 0);
    Report(500, 20);
    EXPECT_FALSE(m_progress.IsShown());
    // The frame still counts from its first report once a host is back.
    m_progress.SetHost(m_host.GetSafeHwnd(), RECT{90, 140, 150, 150});
    Report(1000, 30);
    EXPECT_TRUE(m_progress.IsShown());  // 1000 * 100 / 30 = 3333
}

}  // namespace
