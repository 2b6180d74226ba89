// The base of every model, its lock, and the (window, message) pairs through which models report
// changes.
#pragma once

#include "platform/Messages.h"
#include "platform/Sync.h"

// Both 0 while nobody listens.
struct NotifyTarget {
    HWND window = nullptr;
    UINT message = 0;

    void Set(HWND newWindow, UINT newMessage) {
        window = newWindow;
        message = newMessage;
    }
    // Posts only when both are set; a window that is gone receives nothing.
    bool Post(WPARAM wParam, LPARAM lParam, PostMerge merge = PostMerge::kNever) const {
        return window != nullptr && message != 0 &&
               PostMessage(window, message, wParam, lParam, merge);
    }
    // The model's own notice for this target, packed and merged as its header declares: a
    // server sending faster than the window takes its notices leaves a bounded number waiting.
    template <class Notice>
    bool Post(const Notice& notice) const {
        const auto [wParam, lParam] = notice.Pack();
        return Post(wParam, lParam, MergeOf<Notice>());
    }
};

class CModelBase {
public:
    CModelBase() = default;
    virtual ~CModelBase() = default;
    // A copy has a lock of its own.
    CModelBase(const CModelBase& /*other*/) {}
    // NOLINTNEXTLINE(cert-oop54-cpp): copies nothing, so assigning to itself is harmless.
    CModelBase& operator=(const CModelBase& /*other*/) { return *this; }

protected:
    // Points one of the model's targets at a window (null and 0 to unregister), under the lock.
    void Register(NotifyTarget& target, HWND window, UINT message) {
        const CSingleLock lock(m_lock);
        target.Set(window, message);
    }

    // Each operation locks for its own work only.
    mutable CCriticalSection m_lock;
};
