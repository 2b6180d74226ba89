/*
 * Checks that a model's notifications reach a window as posted messages, and only while both a
 * window and a message are registered. CCounterModel posts its running total under its lock, and
 * the listener collects what arrives once messages are pumped.
 */
#include "core/ModelBase.h"

#include "platform/Sync.h"
#include "support/PostedMessages.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A model shaped like the program's: one lock, a target, operations that call each other.
class CCounterModel : public CModelBase {
public:
    void SetTarget(HWND window, UINT message) {
        const CSingleLock lock(m_lock);
        m_target.Set(window, message);
    }
    void Add(int n) {
        const CSingleLock lock(m_lock);
        m_value += n;
        // Posting only queues the message and does not wait for the window, so it can be done
        // under the lock. The total travels in wParam.
        m_target.Post(static_cast<WPARAM>(m_value), 1);
    }
    void AddTwice(int n) {
        const CSingleLock lock(m_lock);
        Add(n);  // takes the lock again on the same thread
        Add(n);
    }
    int Get() const {
        const CSingleLock lock(m_lock);
        return m_value;
    }

private:
    // Mutable so that the const Get can lock it.
    mutable CCriticalSection m_lock;
    NotifyTarget m_target;
    int m_value = 0;
};

using CListener = CPostedMessages<>;

// The received (message, wParam) pairs.
std::vector<std::pair<UINT, WPARAM>> Posts(const CListener& listener) {
    std::vector<std::pair<UINT, WPARAM>> posts;
    for (const PostedMessage& posted : listener.Received()) {
        posts.emplace_back(posted.message, posted.wParam);
    }
    return posts;
}

TEST(NotifyTarget, PostsOnlyWhenBothWindowAndMessageAreSet) {
    CListener listener;
    CCounterModel model;
    model.Add(1);  // nobody listens
    model.SetTarget(listener.GetSafeHwnd(), 0);
    model.Add(1);
    model.SetTarget(nullptr, WM_USER + 0x6B);
    model.Add(1);
    model.SetTarget(listener.GetSafeHwnd(), WM_USER + 0x6B);
    // The three earlier calls raised the total to 3 without a post, so these two report 13 and 23.
    model.AddTwice(10);
    ASSERT_TRUE(listener.WaitForCount(2));
    // Handles whatever is still queued, so that a surplus post would show in the comparison.
    PumpPosted();
    const std::vector<std::pair<UINT, WPARAM>> expected{{WM_USER + 0x6B, 13}, {WM_USER + 0x6B, 23}};
    EXPECT_EQ(Posts(listener), expected);
    EXPECT_EQ(model.Get(), 23);
}

TEST(NotifyTarget, ClearingTheTargetStopsAllPosts) {
    auto listener = std::make_unique<CListener>();
    CCounterModel model;
    model.SetTarget(listener->GetSafeHwnd(), WM_USER + 0x6C);
    model.Add(1);
    listener->WaitForCount(1);
    model.SetTarget(nullptr, 0);
    model.Add(1);
    PumpPosted();
    EXPECT_EQ(listener->Received().size(), 1u);
    // A window destroyed without clearing its registration receives nothing either.
    model.SetTarget(listener->GetSafeHwnd(), WM_USER + 0x6C);
    // The model still holds the handle of the destroyed window when Add posts to it.
    listener.reset();
    model.Add(1);
    PumpPosted();
}

}  // namespace
