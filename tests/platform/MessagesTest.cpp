#include "platform/Messages.h"

#include "support/PostedMessages.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(PostMessage, DeliversPostsFromManyThreadsInEachThreadsOrder) {
    CPostedMessages<> window;
    constexpr int kThreads = 4;
    constexpr int kPosts = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                ASSERT_TRUE(
                    PostMessage(window.GetSafeHwnd(), WM_USER + 0x68, static_cast<WPARAM>(t), i));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(window.WaitForCount(kThreads * kPosts));
    std::vector<LPARAM> last(kThreads, -1);
    for (const PostedMessage& r : window.Received()) {
        EXPECT_EQ(r.message, WM_USER + 0x68);
        EXPECT_EQ(r.lParam, last[r.wParam] + 1) << "thread " << r.wParam;
        last[r.wParam] = r.lParam;
    }
}

TEST(PostMessage, IsDroppedForAWindowThatIsGone) {
    CPostedLog deliveries;  // outlives the window
    auto window = std::make_unique<CPostedMessages<>>(&deliveries);
    const HWND handle = window->GetSafeHwnd();
    EXPECT_TRUE(IsWindow(handle));
    // Posted while the window lives, delivered never: Qt drops them with the object.
    EXPECT_TRUE(PostMessage(handle, WM_USER + 1, 0, 0));
    window.reset();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(PostMessage(handle, WM_USER + 2, 0, 0));
    PumpPosted();
    EXPECT_TRUE(deliveries.Received().empty());
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
}

TEST(PostMessage, RacesWithWindowsBeingDestroyedSafely) {
    // A poster thread aims at whichever window lives while the user-interface thread keeps
    // replacing it; the sanitizer builds turn any use of a freed window into a failure.
    std::atomic<HWND> target{nullptr};
    std::atomic<bool> done{false};
    std::atomic<int> deliveries{0};
    std::thread poster([&] {
        while (!done.load()) {
            const HWND aim = target.load();
            if (!PostMessage(aim, WM_USER, 0, 0)) {
                continue;
            }
            // One post in flight at a time keeps the queue short; the race is in the timing.
            const int seen = deliveries.load();
            while (!done.load() && deliveries.load() == seen && target.load() == aim) {
                std::this_thread::yield();
            }
        }
    });
    std::set<HWND> handles;
    for (int i = 0; i < 100; ++i) {
        auto window = std::make_unique<CPostedMessages<>>();
        window->OnEveryMessage([&](const PostedMessage& /*posted*/) { ++deliveries; });
        EXPECT_TRUE(handles.insert(window->GetSafeHwnd()).second) << "handle reused";
        target = window->GetSafeHwnd();
        ASSERT_TRUE(window->WaitForCount(1));
    }
    done = true;
    poster.join();
    PumpPosted();
}

class CTableWindow : public CMessageWindow {
public:
    LRESULT OnFirst(WPARAM wParam, LPARAM /*lParam*/) { return static_cast<LRESULT>(wParam) + 1; }
    LRESULT OnSecond(WPARAM /*wParam*/, LPARAM lParam) { return lParam * 2; }

    static constexpr CMessageEntry<CTableWindow> kMap[] = {
        {WM_USER + 0x65, &CTableWindow::OnFirst},
        {WM_USER + 0x6F, &CTableWindow::OnSecond},
    };
    std::vector<std::pair<UINT, LRESULT>> handled;
    std::vector<UINT> unhandled;

protected:
    void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (DispatchMessage<CTableWindow>(kMap, *this, message, wParam, lParam, &result)) {
            handled.emplace_back(message, result);
        } else {
            unhandled.push_back(message);
        }
    }
};

TEST(MessageMap, RoutesPostedMessagesByNumber) {
    CTableWindow window;
    PostMessage(window.GetSafeHwnd(), WM_USER + 0x6F, 0, 21);
    PostMessage(window.GetSafeHwnd(), WM_USER + 0x66, 0, 0);
    PostMessage(window.GetSafeHwnd(), WM_USER + 0x65, 9, 0);
    ASSERT_TRUE(PumpUntil([&] { return window.handled.size() + window.unhandled.size() == 3; }));
    const std::vector<std::pair<UINT, LRESULT>> expected{{WM_USER + 0x6F, 42},
                                                         {WM_USER + 0x65, 10}};
    EXPECT_EQ(window.handled, expected);
    EXPECT_EQ(window.unhandled, std::vector<UINT>{WM_USER + 0x66});
}

// Both handlers under one number: the second could never run.
constexpr CMessageEntry<CTableWindow> kTwice[] = {
    {WM_USER + 0x65, &CTableWindow::OnFirst},
    {WM_USER + 0x6F, &CTableWindow::OnSecond},
    {WM_USER + 0x65, &CTableWindow::OnSecond},
};
static_assert(HasDistinctMessages(CTableWindow::kMap));
static_assert(!HasDistinctMessages(kTwice));

// A notice as the models declare theirs: an index that may be -1, and a flag.
struct TestNotice {
    int index = 0;
    bool flag = false;

    static TestNotice Unpack(WPARAM wParam, LPARAM lParam) {
        return {static_cast<int>(wParam), lParam != 0};
    }
    std::pair<WPARAM, LPARAM> Pack() const { return {static_cast<WPARAM>(index), flag ? 1 : 0}; }
};

TEST(PostNotice, PostsTheNoticePackedAndNothingToAWindowThatIsGone) {
    CPostedMessages<> window;
    EXPECT_TRUE(PostNotice(window.GetSafeHwnd(), WM_USER + 0x6B, TestNotice{-1, true}));
    EXPECT_TRUE(PostNotice(window.GetSafeHwnd(), WM_USER + 0x6D, EmptyNotice{}));
    EXPECT_FALSE(PostNotice(nullptr, WM_USER + 0x6B, TestNotice{2, false}));
    const std::vector<PostedMessage> expected{{WM_USER + 0x6B, static_cast<WPARAM>(-1), 1},
                                              {WM_USER + 0x6D, 0, 0}};
    EXPECT_EQ(window.Take(), expected);
    const TestNotice back = TestNotice::Unpack(expected[0].wParam, expected[0].lParam);
    EXPECT_EQ(back.index, -1);
    EXPECT_TRUE(back.flag);
}

}  // namespace
