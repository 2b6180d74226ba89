/*
 * Checks posted window messages from the sender's call to the receiving window: order, loss with a
 * destroyed window, routing by number, merging of waiting posts and notices packed into the two
 * parameters. A post only queues; the test's own thread delivers it later by pumping, through
 * WaitForCount, PumpUntil, PumpPosted or Take. That split lets a test fill the queue while the
 * window takes nothing, then compare what arrives. Threads appear where order or lifetime is at
 * stake, and they are joined before the final checks.
 */
#include "platform/Messages.h"

#include "support/PostedMessages.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <algorithm>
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
                // ASSERT_TRUE leaves only the lambda, so a refused post ends this thread's loop
                // and the count checked after the join falls short.
                ASSERT_TRUE(
                    PostMessage(window.GetSafeHwnd(), WM_USER + 0x68, static_cast<WPARAM>(t), i));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The window has taken nothing while this thread sat in the joins, so up to 4 * 500 = 2000
    // messages are waiting here.
    ASSERT_TRUE(window.WaitForCount(kThreads * kPosts));
    // Starting at -1 makes the first lParam, 0, fit the same "last + 1" rule as the rest. Posts 0,
    // 1, 2 of one thread move its entry from -1 to 0, 1, 2; a lost, doubled or swapped post breaks
    // the step. Order between different threads is left open.
    std::vector<LPARAM> last(kThreads, -1);
    for (const PostedMessage& r : window.Received()) {
        EXPECT_EQ(r.message, WM_USER + 0x68);
        EXPECT_EQ(r.lParam, last[r.wParam] + 1) << "thread " << r.wParam;
        last[r.wParam] = r.lParam;
    }
}

TEST(PostMessage, IsDroppedForAWindowThatIsGone) {
    CPostedLog deliveries;  // outlives the window
    // The log is handed in from outside because the window's own record dies with it.
    auto window = std::make_unique<CPostedMessages<>>(&deliveries);
    const HWND handle = window->GetSafeHwnd();
    EXPECT_TRUE(IsWindow(handle));
    // Posted while the window lives, delivered never: Qt drops them with the object.
    EXPECT_TRUE(PostMessage(handle, WM_USER + 1, 0, 0));
    window.reset();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(PostMessage(handle, WM_USER + 2, 0, 0));
    // Pumping gives a message that wrongly survived the window its chance to arrive; without it
    // the empty log would prove nothing.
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
        // The target is null until the first window is published, so the first posts may simply
        // fail and the loop tries again.
        while (!done.load()) {
            const HWND aim = target.load();
            if (!PostMessage(aim, WM_USER, 0, 0)) {
                continue;
            }
            // One post in flight at a time keeps the queue short; the race is in the timing.
            const int seen = deliveries.load();
            // A changed target must end the wait too: a post dropped with its window never raises
            // the counter. It also covers a delivery that came before the counter was read into
            // seen. This relies on handles not being reused, which the set below checks.
            while (!done.load() && deliveries.load() == seen && target.load() == aim) {
                std::this_thread::yield();
            }
        }
    });
    std::set<HWND> handles;
    for (int i = 0; i < 100; ++i) {
        // The window dies at the end of each round while target still holds its handle, so the
        // poster can aim at a window that is just going away.
        auto window = std::make_unique<CPostedMessages<>>();
        window->OnEveryMessage([&](const PostedMessage& /*posted*/) { ++deliveries; });
        EXPECT_TRUE(handles.insert(window->GetSafeHwnd()).second) << "handle reused";
        target = window->GetSafeHwnd();
        ASSERT_TRUE(window->WaitForCount(1));
    }
    // Must come before the join, since both loops of the poster end for good only on this flag.
    done = true;
    poster.join();
    // Runs whatever is still queued now that every window of the loop is gone; the captured
    // counter is still alive.
    PumpPosted();
}

// A window that sends its posted messages through a message table and records the outcome: number
// and result for those with an entry, the number alone for the others.
class CTableWindow : public CMessageWindow {
public:
    // The two handlers use different parameters and different sums, so a result shows both which
    // one ran and that its argument arrived: 9 gives 10 here, 21 gives 42 in OnSecond.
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
        // True means an entry matched and result holds what its handler returned; false means the
        // table has no such number.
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
    // Both lists count, so the wait also ends properly for the number without an entry.
    ASSERT_TRUE(PumpUntil([&] { return window.handled.size() + window.unhandled.size() == 3; }));
    // Results stand in the order of posting, 0x6F before 0x65, and not in the order of the table.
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
// Checked while compiling, so a number entered twice in this table stops the build.
static_assert(HasDistinctMessages(CTableWindow::kMap));
static_assert(!HasDistinctMessages(kTwice));

// Posts made while the window takes nothing, and what it then receives.
struct MergeCase {
    const char* name;
    PostMerge merge;
    std::vector<PostedMessage> posts;
    std::vector<PostedMessage> received;
};

TEST(PostMessage, MergesWithWhatWaitsAsTheSenderDeclares) {
    constexpr UINT kA = WM_USER + 0x61;
    constexpr UINT kB = WM_USER + 0x62;
    // In the second case the third post equals the first and the sixth equals the second, so six
    // posts leave four. In the third, 0x1 | 0x4 | 0x10 = 0x15 gathers in the place of the first
    // post, although posts with another lParam or number came between.
    const MergeCase cases[] = {
        {"never", PostMerge::kNever, {{kA, 1, 0}, {kA, 1, 0}}, {{kA, 1, 0}, {kA, 1, 0}}},
        {"same drops only an equal one",
         PostMerge::kSame,
         {{kA, 1, 0}, {kA, 2, 0}, {kA, 1, 0}, {kA, 1, 1}, {kB, 1, 0}, {kA, 2, 0}},
         {{kA, 1, 0}, {kA, 2, 0}, {kA, 1, 1}, {kB, 1, 0}}},
        {"union ORs the masks of an equal lParam",
         PostMerge::kUnion,
         {{kA, 0x1, 0}, {kA, 0x4, 0}, {kA, 0x2, 7}, {kB, 0x8, 0}, {kA, 0x10, 0}},
         {{kA, 0x15, 0}, {kA, 0x2, 7}, {kB, 0x8, 0}}},
    };
    for (const MergeCase& c : cases) {
        CPostedMessages<> window;
        CPostedMessages<> other;
        for (const PostedMessage& post : c.posts) {
            ASSERT_TRUE(
                PostMessage(window.GetSafeHwnd(), post.message, post.wParam, post.lParam, c.merge));
            // Another window's waiting message never takes one of this window's.
            ASSERT_TRUE(
                PostMessage(other.GetSafeHwnd(), post.message, post.wParam, post.lParam, c.merge));
        }
        EXPECT_EQ(window.Take(), c.received) << c.name;
        EXPECT_EQ(other.Take(), c.received) << c.name;
    }
}

TEST(PostMessage, APostAfterTheWindowTookTheWaitingOneIsQueuedAgain) {
    constexpr UINT kChanged = WM_USER + 0x63;
    CPostedMessages<> window;
    const HWND handle = window.GetSafeHwnd();
    // The change made while the window reads the state it was told of must reach it too.
    int posted = 0;
    window.OnMessage(kChanged, [&](const PostedMessage& /*message*/) {
        // Only the first delivery posts again; otherwise each delivery would cause the next
        // without end.
        if (posted++ == 0) {
            // Equal to the message being handled, which no longer waits, so it is queued. The
            // union post after it has lParam 1 and therefore stays separate, which makes three
            // deliveries.
            PostMessage(handle, kChanged, 3, 0, PostMerge::kSame);
            PostMessage(handle, kChanged, 0x1, 1, PostMerge::kUnion);
        }
    });
    ASSERT_TRUE(PostMessage(handle, kChanged, 3, 0, PostMerge::kSame));
    ASSERT_TRUE(window.WaitForCount(3));
    const std::vector<PostedMessage> expected{{kChanged, 3, 0}, {kChanged, 3, 0}, {kChanged, 1, 1}};
    EXPECT_EQ(window.Take(), expected);
}

TEST(PostMessage, AFloodOfMergingPostsLeavesABoundedNumberWaiting) {
    constexpr UINT kChanged = WM_USER + 0x64;
    constexpr int kPosts = 200'000;
    constexpr int kCameras = 33;
    // The count covers more than this window, so the checks below are relative to it.
    const std::size_t before = CountWaitingMessages();
    CPostedMessages<> window;
    auto gone = std::make_unique<CPostedMessages<>>();
    const HWND handle = window.GetSafeHwnd();
    const HWND goneHandle = gone->GetSafeHwnd();
    // The sender runs while the window takes nothing, as a connection thread does while the
    // user-interface thread is busy.
    std::thread sender([&] {
        for (int i = 0; i < kPosts; ++i) {
            PostMessage(handle, kChanged, static_cast<WPARAM>(i % kCameras), 0, PostMerge::kSame);
            PostMessage(handle, kChanged + 1, WPARAM{1} << (i % 32), 0, PostMerge::kUnion);
            PostMessage(goneHandle, kChanged, 0, 0, PostMerge::kSame);
        }
    });
    sender.join();
    // 33 camera numbers, one gathered mask and one message for the other window: 35 waiting out of
    // 600,000 posts.
    EXPECT_EQ(CountWaitingMessages(), before + kCameras + 1 + 1);
    // The window that goes takes its waiting message with it.
    gone.reset();
    EXPECT_EQ(CountWaitingMessages(), before + kCameras + 1);

    // Each in the place of the first post it stands for, the masks all in one.
    std::vector<PostedMessage> expected{{kChanged, 0, 0}, {kChanged + 1, 0xFFFFFFFF, 0}};
    // Camera 0 and the mask were first posted in round 0, cameras 1 to 32 in the rounds after it,
    // hence this order.
    for (int camera = 1; camera < kCameras; ++camera) {
        expected.push_back({kChanged, static_cast<WPARAM>(camera), 0});
    }
    EXPECT_EQ(window.Take(), expected);
    EXPECT_EQ(CountWaitingMessages(), before);
}

TEST(PostMessage, MergesFromManyThreadsLoseNoBitWhileTheWindowTakesThem) {
    constexpr UINT kChanged = WM_USER + 0x66;
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    CPostedMessages<> window;
    WPARAM seen = 0;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Threads start 8 bits apart and go round all 32, so the bits they post at one
                // moment tend to differ and have to be merged.
                const WPARAM bit = WPARAM{1} << ((t * 8 + i) % 32);
                PostMessage(window.GetSafeHwnd(), kChanged, bit, 0, PostMerge::kUnion);
            }
            --running;
        });
    }
    // The window takes merged masks while the posts go on.
    ASSERT_TRUE(PumpUntil([&] {
        for (const PostedMessage& posted : window.Take()) {
            seen |= posted.wParam;
        }
        // Read after the Take, so a post made in between may still wait when this turns true; the
        // Take after the joins collects it.
        return running.load() == 0;
    }));
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const PostedMessage& posted : window.Take()) {
        seen |= posted.wParam;
    }
    EXPECT_EQ(seen, WPARAM{0xFFFFFFFF});
}

// A notice as the models declare theirs: an index that may be -1, and a flag.
struct TestNotice {
    int index = 0;
    bool flag = false;

    // The narrowing cast undoes the widening in Pack: -1 travels as a WPARAM with all bits set and
    // comes back as -1.
    static TestNotice Unpack(WPARAM wParam, LPARAM lParam) {
        return {static_cast<int>(wParam), lParam != 0};
    }
    std::pair<WPARAM, LPARAM> Pack() const { return {static_cast<WPARAM>(index), flag ? 1 : 0}; }
};

// The same, declared to merge while an equal one waits.
struct MergingNotice : TestNotice {
    // MergeOf picks this member up; packing is inherited from TestNotice.
    static constexpr PostMerge kMerge = PostMerge::kSame;
};

TEST(PostNotice, MergesAsTheNoticeDeclaresAndNeverWithoutADeclaration) {
    static_assert(MergeOf<TestNotice>() == PostMerge::kNever);
    static_assert(MergeOf<EmptyNotice>() == PostMerge::kNever);  // a button's press
    CPostedMessages<> window;
    // Nothing is taken during the three rounds, so equal notices of all three kinds wait side by
    // side and only the declared one may collapse to a single message.
    for (int i = 0; i < 3; ++i) {
        PostNotice(window.GetSafeHwnd(), WM_USER + 0x6B, TestNotice{4, true});
        PostNotice(window.GetSafeHwnd(), WM_USER + 0x6C, MergingNotice{{4, true}});
        PostNotice(window.GetSafeHwnd(), WM_USER + 0x6D, EmptyNotice{});
    }
    const auto received = window.Take();
    const auto count = [&](UINT message) {
        return std::count_if(received.begin(), received.end(),
                             [&](const PostedMessage& m) { return m.message == message; });
    };
    EXPECT_EQ(count(WM_USER + 0x6B), 3);
    EXPECT_EQ(count(WM_USER + 0x6C), 1);
    EXPECT_EQ(count(WM_USER + 0x6D), 3);
}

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
