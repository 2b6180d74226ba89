#include "platform/Messages.h"

#include <QCoreApplication>
#include <mutex>
#include <unordered_map>

namespace {

// What a merging post looks for among the messages waiting: the window and the message, and the
// parameters that must be equal for the two to merge.
struct WaitingKey {
    std::uintptr_t window = 0;
    UINT message = 0;
    PostMerge merge = PostMerge::kNever;
    WPARAM wParam = 0;  // 0 for kUnion, whose wParam collects
    LPARAM lParam = 0;

    bool operator==(const WaitingKey&) const = default;
};

struct WaitingKeyHash {
    std::size_t operator()(const WaitingKey& key) const {
        std::size_t hash = std::hash<std::uintptr_t>()(key.window);
        for (const std::size_t part :
             {std::size_t{key.message}, static_cast<std::size_t>(key.merge),
              std::size_t{key.wParam}, static_cast<std::size_t>(key.lParam)}) {
            hash = hash * 31 + part;
        }
        return hash;
    }
};

WaitingKey KeyOf(std::uintptr_t window, UINT message, PostMerge merge, WPARAM wParam,
                 LPARAM lParam) {
    return {window, message, merge, merge == PostMerge::kUnion ? 0 : wParam, lParam};
}

// Live handles and the merging messages still waiting. One lock guards both. Posting holds it
// while it hands the event to Qt, and unregistering takes it, so a window cannot be destroyed
// between the check and the post. A window takes a message under it too, so that a merge lands
// either in what the window reads or in a new post. Recursive for one case only: Qt deletes an
// event handed to it during shutdown at once, inside the post, and the event's destructor
// takes the lock to leave the waiting table.
struct HandleTable {
    std::recursive_mutex mutex;
    std::unordered_map<std::uintptr_t, QObject*> receivers;
    std::unordered_map<WaitingKey, CPostedMessage*, WaitingKeyHash> merging;
    std::size_t waiting = 0;  // every posted message alive, merging or not
    std::uintptr_t next = 0x10000;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

// Under the table's lock: the message no longer takes merges.
void LeaveMerging(HandleTable& table, const WaitingKey& key, const CPostedMessage* posted) {
    const auto found = table.merging.find(key);
    if (found != table.merging.end() && found->second == posted) {
        table.merging.erase(found);
    }
}

}  // namespace

QEvent::Type CPostedMessage::Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CPostedMessage::CPostedMessage(UINT message, WPARAM wParam, LPARAM lParam)
    : QEvent(Type()), m_message(message), m_wParam(wParam), m_lParam(lParam) {
    HandleTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    ++table.waiting;
}

CPostedMessage::~CPostedMessage() {
    HandleTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    --table.waiting;
    if (m_merge != PostMerge::kNever) {
        LeaveMerging(table, KeyOf(m_mergeWindow, m_message, m_merge, m_wParam, m_lParam), this);
    }
}

CWindowHandle::CWindowHandle(QObject* receiver) {
    HandleTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    const std::uintptr_t id = table.next;
    table.next += 4;
    table.receivers.emplace(id, receiver);
    m_handle = reinterpret_cast<HWND>(id);
}

CWindowHandle::~CWindowHandle() {
    HandleTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    table.receivers.erase(reinterpret_cast<std::uintptr_t>(m_handle));
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, PostMerge merge) {
    HandleTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    const auto id = reinterpret_cast<std::uintptr_t>(window);
    const auto found = table.receivers.find(id);
    if (found == table.receivers.end() || QCoreApplication::instance() == nullptr) {
        return false;
    }
    const WaitingKey key = KeyOf(id, message, merge, wParam, lParam);
    if (merge != PostMerge::kNever) {
        const auto waiting = table.merging.find(key);
        if (waiting != table.merging.end()) {
            if (merge == PostMerge::kUnion) {
                waiting->second->m_wParam |= wParam;
            }
            return true;
        }
    }
    auto* posted = new CPostedMessage(message, wParam, lParam);
    if (merge != PostMerge::kNever) {
        posted->m_merge = merge;
        posted->m_mergeWindow = id;
        table.merging.emplace(key, posted);
    }
    QCoreApplication::postEvent(found->second, posted);
    return true;
}

std::size_t CountWaitingMessages() {
    HandleTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    return table.waiting;
}

bool IsWindow(HWND window) {
    HandleTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    return table.receivers.contains(reinterpret_cast<std::uintptr_t>(window));
}

bool TakePostedMessage(const QEvent* event, UINT* message, WPARAM* wParam, LPARAM* lParam) {
    if (event->type() != CPostedMessage::Type()) {
        return false;
    }
    // The poster held this lock while it made, queued or merged into the event. Once taken, a
    // change posts anew: the window reads the state after this point.
    HandleTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    const auto* posted = static_cast<const CPostedMessage*>(event);
    if (posted->m_merge != PostMerge::kNever) {
        LeaveMerging(table,
                     KeyOf(posted->m_mergeWindow, posted->m_message, posted->m_merge,
                           posted->m_wParam, posted->m_lParam),
                     posted);
    }
    *message = posted->m_message;
    *wParam = posted->m_wParam;
    *lParam = posted->m_lParam;
    return true;
}

bool CMessageWindow::event(QEvent* event) {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    if (TakePostedMessage(event, &message, &wParam, &lParam)) {
        OnPostedMessage(message, wParam, lParam);
        return true;
    }
    return QObject::event(event);
}
