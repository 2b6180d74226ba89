/*
 * Tests the state behind PTZ control: a gate that admits one command at a time, and two options,
 * zoom mode and speed level. Changed options are announced by a message posted to a registered
 * window, while the gate changes silently. The notification tests therefore register a listener
 * first and count what it has received after each step.
 */
#include "session/PtzState.h"

#include "support/PostedMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr UINT kOptionsMessage = WM_USER + 0x65;

// Checks the code of every message as it arrives, so tests that only count the posts still notice
// one with a wrong code.
class CListener : public CPostedMessages<> {
public:
    CListener() {
        OnEveryMessage(
            [](const PostedMessage& posted) { EXPECT_EQ(posted.message, kOptionsMessage); });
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

// No thread ever reopens the gate, so of the 8,000 attempts just one may succeed. Testing and
// setting the flag in two separate steps could let two threads in.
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
        // All threads must have finished before the count is read, or it would not be final.
        t.join();
    }
    EXPECT_EQ(admitted.load(), 1);
}

// Levels outside 0 to 2 are stored as given but have speed 0.0.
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
    // Both calls set the value the state already has, so nothing is posted.
    state.SetSpeedLevel(0);
    state.SetZoomMode(false);
    EXPECT_EQ(listener.Take().size(), 0U);
    state.SetSpeedLevel(2);
    EXPECT_EQ(listener.Take().size(), 1U);
    state.SetZoomMode(true);
    state.SetZoomMode(true);
    EXPECT_EQ(listener.Take().size(), 1U);
    EXPECT_TRUE(state.GetZoomMode());
    // The gate is not an option: it notifies nobody.
    state.SetBusy(true);
    EXPECT_FALSE(state.TryAcquire());
    EXPECT_EQ(listener.Take().size(), 0U);
}

TEST(PtzState, ResetClearsEverythingAndAlwaysNotifies) {
    CListener listener;
    CPtzState state;
    state.SetTarget(listener.GetSafeHwnd(), kOptionsMessage);
    // Nothing differs from a new state here, yet Reset posts, unlike the setters.
    state.Reset();
    EXPECT_EQ(listener.Take().size(), 1U);
    state.SetBusy(true);
    state.SetZoomMode(true);
    state.SetSpeedLevel(1);
    // Discards the posts of the two setters, so that the one counted below can only come from
    // Reset.
    listener.Take();
    state.Reset();
    EXPECT_FALSE(state.IsBusy());
    EXPECT_FALSE(state.GetZoomMode());
    EXPECT_EQ(state.GetSpeedLevel(), 0);
    const std::vector<PostedMessage> posts = listener.Take();
    ASSERT_EQ(posts.size(), 1U);
    EXPECT_EQ(posts[0], (PostedMessage{kOptionsMessage, 0, 0}));
    // Unregistered: nothing more.
    state.SetTarget(nullptr, 0);
    state.Reset();
    EXPECT_EQ(listener.Take().size(), 0U);
}

}  // namespace
