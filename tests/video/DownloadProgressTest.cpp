#include "video/DownloadProgress.h"

#include "platform/Time.h"
#include "platform/WindowSurface.h"
#include "support/HostWindow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// Far from 0, which means no frame in progress.
constexpr std::uint32_t kBaseTick = 5'000'000;
std::atomic<std::uint32_t> g_tick{kBaseTick};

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

// The bar read back from the host's surface: dark up to the split, light after it.
class DownloadBarTest : public DownloadProgressTest {
protected:
    static constexpr QRgb kBefore = qRgb(1, 2, 3);
    static constexpr QRgb kReceived = qRgb(59, 63, 68);
    static constexpr QRgb kRemaining = qRgb(204, 204, 204);

    void SetUp() override {
        DownloadProgressTest::SetUp();
        RegisterWindowSurface(m_host.GetSafeHwnd(), m_surface);
        CSurfaceDC dc(*m_surface);
        dc->FillRect(RECT{0, 0, 200, 300}, RGB(1, 2, 3));
    }
    void TearDown() override {
        RegisterWindowSurface(m_host.GetSafeHwnd(), nullptr);
        DownloadProgressTest::TearDown();
    }

    // The colour of each column of the bar's rows, and of the rows just outside it.
    std::vector<QRgb> Columns(int y) const {
        const QImage screen = m_surface->Snapshot();
        std::vector<QRgb> out;
        for (int x = 88; x < 152; ++x) {
            out.push_back(screen.pixel(x, y));
        }
        return out;
    }
    // What Columns should see with the split at x, or nothing drawn for a negative split.
    static std::vector<QRgb> Expected(int split) {
        std::vector<QRgb> out;
        for (int x = 88; x < 152; ++x) {
            if (split < 0 || x < 90 || x >= 150) {
                out.push_back(kBefore);
            } else {
                out.push_back(x < split ? kReceived : kRemaining);
            }
        }
        return out;
    }

    std::shared_ptr<CWindowSurface> m_surface = std::make_shared<CWindowSurface>(200, 300);
};

TEST_F(DownloadBarTest, PaintsTheReceivedPartDarkAndTheRestLight) {
    struct Case {
        Sample report;
        int split;  // -1: nothing on screen yet
    };
    // The bar is 60 wide at 90: a fifth of it is 12 pixels, a half 30.
    const Case cases[] = {
        {{0, 0}, -1},
        {{500, 20}, 102},
        {{1500, 50}, 120},
        {{1600, 150}, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report.percent);
        Report(c.report.ms, c.report.percent);
        EXPECT_EQ(Columns(140), Expected(c.split));
        EXPECT_EQ(Columns(149), Expected(c.split));
        EXPECT_EQ(Columns(139), Expected(-1));
        EXPECT_EQ(Columns(150), Expected(-1));
    }
}

TEST_F(DownloadBarTest, AFastFrameNeverPaints) {
    Report(0, 0);
    Report(100, 10);
    Report(150, 100);
    EXPECT_EQ(Columns(145), Expected(-1));
}

TEST_F(DownloadBarTest, AHostWithoutASurfaceIsSkipped) {
    RegisterWindowSurface(m_host.GetSafeHwnd(), nullptr);
    Report(0, 0);
    Report(500, 20);
    EXPECT_TRUE(m_progress.IsShown());
    EXPECT_EQ(Columns(145), Expected(-1));
}

}  // namespace
