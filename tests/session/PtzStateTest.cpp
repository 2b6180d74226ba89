#include "session/PtzState.h"

#include "support/Pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr UINT kOptionsMessage = WM_USER + 0x65;

class CListener : public CMessageWindow {
public:
    std::vector<std::pair<WPARAM, LPARAM>> posts;

    std::size_t Take() {
        PumpPosted();
        const std::size_t count = posts.size();
        posts.clear();
        return count;
    }

protected:
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        EXPECT_EQ(message, kOptionsMessage);
        posts.emplace_back(wParam, lParam);
    }
};

TEST(PtzState, StartsOpenAtTheSlowestPanningSpeed) {
    const CPtzState state;
    EXPECT_FALSE(state.IsBusy());
    EXPECT_FALSE(state.GetZoomMode());
    EXPECT_EQ(state.GetSpeedLevel(), 0);
    EXPECT_DOUBLE_EQ(state.GetSpeed(), 0.2);
}

TEST(PtzState, TryAcquireLetsOneCommandThroughUntilTheGateIsCleared) {
    CPtzState state;
    EXPECT_TRUE(state.TryAcquire());
    EXPECT_TRUE(state.IsBusy());
    EXPECT_FALSE(state.TryAcquire());
    EXPECT_TRUE(state.IsBusy());
    state.SetBusy(false);  // PTZ_DONE
    EXPECT_TRUE(state.TryAcquire());
}

TEST(PtzState, TryAcquireAdmitsExactlyOneOfManyThreads) {
    CPtzState state;
    std::atomic<int> admitted{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 1000; ++k) {
                if (state.TryAcquire()) {
                    ++admitted;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(admitted.load(), 1);
}

TEST(PtzState, EachSpeedLevelHasItsSpeed) {
    const std::pair<int, double> cases[] = {{0, 0.2}, {1, 0.4}, {2, 0.7}, {3, 0.0}, {-1, 0.0}};
    CPtzState state;
    for (const auto& [level, speed] : cases) {
        state.SetSpeedLevel(level);
        EXPECT_EQ(state.GetSpeedLevel(), level);
        EXPECT_DOUBLE_EQ(state.GetSpeed(), speed) << level;
    }
}

TEST(PtzState, OptionsNotifyOnlyWhenTheyChange) {
    CListener listener;
    CPtzState state;
    state.SetTarget(listener.GetSafeHwnd(), kOptionsMessage);
    state.SetSpeedLevel(0);
    state.SetZoomMode(false);
    EXPECT_EQ(listener.Take(), 0U);
    state.SetSpeedLevel(2);
    EXPECT_EQ(listener.Take(), 1U);
    state.SetZoomMode(true);
    state.SetZoomMode(true);
    EXPECT_EQ(listener.Take(), 1U);
    EXPECT_TRUE(state.GetZoomMode());
    // The gate is not an option: it notifies nobody.
    state.SetBusy(true);
    EXPECT_FALSE(state.TryAcquire());
    EXPECT_EQ(listener.Take(), 0U);
}

TEST(PtzState, ResetClearsEverythingAndAlwaysNotifies) {
    CListener listener;
    CPtzState state;
    state.SetTarget(listener.GetSafeHwnd(), kOptionsMessage);
    state.Reset();
    EXPECT_EQ(listener.Take(), 1U);
    state.SetBusy(true);
    state.SetZoomMode(true);
    state.SetSpeedLevel(1);
    listener.Take();
    state.Reset();
    EXPECT_FALSE(state.IsBusy());
    EXPECT_FALSE(state.GetZoomMode());
    EXPECT_EQ(state.GetSpeedLevel(), 0);
    PumpPosted();
    ASSERT_EQ(listener.posts.size(), 1U);
    EXPECT_EQ(listener.posts[0], (std::pair<WPARAM, LPARAM>{0, 0}));
    listener.posts.clear();
    // Unregistered: nothing more.
    state.SetTarget(nullptr, 0);
    state.Reset();
    EXPECT_EQ(listener.Take(), 0U);
}

}  // namespace
