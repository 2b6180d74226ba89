#include "platform/Messages.h"

#include <QCoreApplication>
#include <mutex>
#include <unordered_map>

namespace {

// Live handles. Posting holds the lock while it hands the event to Qt, and unregistering takes
// the same lock, so a window cannot be destroyed between the check and the post.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, QObject*> receivers;
    std::uintptr_t next = 0x10000;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

QEvent::Type CPostedMessage::Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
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

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HandleTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    const auto found = table.receivers.find(reinterpret_cast<std::uintptr_t>(window));
    if (found == table.receivers.end() || QCoreApplication::instance() == nullptr) {
        return false;
    }
    QCoreApplication::postEvent(found->second, new CPostedMessage(message, wParam, lParam));
    return true;
}

bool IsWindow(HWND window) {
    HandleTable& table = Table();
    const std::scoped_lock lock(table.mutex);
    return table.receivers.contains(reinterpret_cast<std::uintptr_t>(window));
}

bool TakePostedMessage(const QEvent* event, UINT* message, WPARAM* wParam, LPARAM* lParam) {
    {
        // The poster held this lock while it made and queued the event.
        const std::scoped_lock lock(Table().mutex);
    }
    if (event->type() != CPostedMessage::Type()) {
        return false;
    }
    const auto* posted = static_cast<const CPostedMessage*>(event);
    *message = posted->GetMessage();
    *wParam = posted->GetWParam();
    *lParam = posted->GetLParam();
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
