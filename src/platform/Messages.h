// Window handles and posted messages. Every window of the program has a handle; any thread may
// post (message, wParam, lParam) to a handle. A post to a handle whose window is gone is
// dropped and never touches freed memory. Handles are never reused.
#pragma once

#include <QEvent>
#include <QObject>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

struct HWND__;
using HWND = HWND__*;  // an id, not a pointer: never dereferenced
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr UINT WM_USER = 0x400;

// What a post does when a message of the same number is still waiting for the same window,
// not yet taken by it. A sender that may post faster than the window takes its messages merges
// them, so that what waits stays bounded whatever the rate.
enum class PostMerge {
    // Queued whatever waits: the receiver acts on each message's contents.
    kNever,
    // Dropped while one with the same wParam and lParam waits: the receiver reads only the
    // current state of what the parameters name, so the one waiting tells it all.
    kSame,
    // ORed into the wParam of one waiting with the same lParam: wParam is a mask of what
    // changed, and the receiver reads the current state of each part it names.
    kUnion,
};

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                 PostMerge merge = PostMerge::kNever);
bool IsWindow(HWND window);
// Posted messages alive in the whole program: waiting in Qt's queue, or being handled.
std::size_t CountWaitingMessages();

// A notice is what a message's two parameters mean. Whoever posts it declares it beside itself
// as a struct with Pack, giving (wParam, lParam), and Unpack, the way back; posters and receivers
// both go through them. A notice that may merge says how in kMerge; without it, none does.
template <class Notice>
constexpr PostMerge MergeOf() {
    if constexpr (requires { Notice::kMerge; }) {
        return Notice::kMerge;
    } else {
        return PostMerge::kNever;
    }
}

template <class Notice>
bool PostNotice(HWND window, UINT message, const Notice& notice) {
    const auto [wParam, lParam] = notice.Pack();
    return PostMessage(window, message, wParam, lParam, MergeOf<Notice>());
}

// The notice of a change that carries nothing beyond its message: both parameters 0.
struct EmptyNotice {
    static EmptyNotice Unpack(WPARAM /*wParam*/, LPARAM /*lParam*/) { return {}; }
    std::pair<WPARAM, LPARAM> Pack() const { return {0, 0}; }
};

// The one event type that carries posted messages. Its parameters are read through
// TakePostedMessage only: a merging post may still change them until the window takes it.
class CPostedMessage : public QEvent {
public:
    CPostedMessage(UINT message, WPARAM wParam, LPARAM lParam);
    ~CPostedMessage() override;
    CPostedMessage(const CPostedMessage&) = delete;
    CPostedMessage& operator=(const CPostedMessage&) = delete;
    static QEvent::Type Type();

private:
    friend bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            PostMerge merge);
    friend bool TakePostedMessage(const QEvent* event, UINT* message, WPARAM* wParam,
                                  LPARAM* lParam);

    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
    // The window it waits for, while later posts may merge into it; null once taken.
    std::uintptr_t m_mergeWindow = 0;
    PostMerge m_merge = PostMerge::kNever;
};

// When event is a posted message, gives its contents and returns true. Receivers read posted
// messages only through this: it also orders the reads after the poster's writes for the
// thread sanitizer, which cannot see Qt's own event queue lock.
bool TakePostedMessage(const QEvent* event, UINT* message, WPARAM* wParam, LPARAM* lParam);

// Gives a QObject a handle for as long as this object lives. Declare it as a member of the
// window so that it unregisters before the QObject part is destroyed; Qt then discards the
// posts still queued for the object.
class CWindowHandle {
public:
    explicit CWindowHandle(QObject* receiver);
    ~CWindowHandle();
    CWindowHandle(const CWindowHandle&) = delete;
    CWindowHandle& operator=(const CWindowHandle&) = delete;

    HWND Get() const { return m_handle; }

private:
    HWND m_handle;
};

// A message map: message number → member function. Every window that receives posted messages
// dispatches through one, with static_assert(HasDistinctMessages(map)) beside the dispatch.
template <class T>
struct CMessageEntry {
    UINT message;
    LRESULT (T::*handler)(WPARAM, LPARAM);
};

// False when a message number appears twice in the map: the second entry could never run.
template <class Map>
constexpr bool HasDistinctMessages(const Map& map) {
    std::size_t i = 0;
    for (const auto& first : map) {
        std::size_t j = 0;
        for (const auto& second : map) {
            if (j > i && first.message == second.message) {
                return false;
            }
            ++j;
        }
        ++i;
    }
    return true;
}

template <class T>
bool DispatchMessage(std::span<const CMessageEntry<T>> map, T& window, UINT message, WPARAM wParam,
                     LPARAM lParam, LRESULT* result = nullptr) {
    for (const CMessageEntry<T>& entry : map) {
        if (entry.message == message) {
            const LRESULT value = (window.*entry.handler)(wParam, lParam);
            if (result != nullptr) {
                *result = value;
            }
            return true;
        }
    }
    return false;
}

// A window without a screen: receives posted messages on the thread it lives in. The probe and
// the tests use it as a notification target.
class CMessageWindow : public QObject {
public:
    CMessageWindow() : m_handle(this) {}
    HWND GetSafeHwnd() const { return m_handle.Get(); }

protected:
    virtual void OnPostedMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    bool event(QEvent* event) override;

private:
    CWindowHandle m_handle;
};
