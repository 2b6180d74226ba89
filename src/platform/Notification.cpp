/*
 * Routes each notification to the first sink set among three process-wide slots, which the setters
 * swap atomically.
 */
#include "platform/Notification.h"

#include <atomic>

namespace {

// The slots do not own their sinks: a replaced one is handed back, not deleted.
std::atomic<INotificationSink*> g_sink{nullptr};
std::atomic<INotificationSink*> g_serviceSink{nullptr};
std::atomic<INotificationSink*> g_defaultSink{nullptr};

}  // namespace

INotificationSink* SetNotificationSink(INotificationSink* sink) {
    return g_sink.exchange(sink);
}

INotificationSink* SetServiceNotificationSink(INotificationSink* sink) {
    return g_serviceSink.exchange(sink);
}

INotificationSink* SetDefaultNotificationSink(INotificationSink* sink) {
    return g_defaultSink.exchange(sink);
}

void ShowNotification(const CString& title, const CString& text, HWND target, UINT clickMessage) {
    // Loaded once into a local, so the null test and the call use the same sink even if a setter
    // runs between them.
    INotificationSink* sink = g_sink.load();
    if (sink == nullptr) {
        sink = g_serviceSink.load();
    }
    if (sink != nullptr) {
        sink->ShowNotification(title, text, target, clickMessage);
    } else {
        ShowDefaultNotification(title, text, target, clickMessage);
    }
}

void ShowDefaultNotification(const CString& title, const CString& text, HWND target,
                             UINT clickMessage) {
    // Reads the default slot alone, so a service sink handing on to here is not called again in a
    // loop.
    if (INotificationSink* sink = g_defaultSink.load(); sink != nullptr) {
        sink->ShowNotification(title, text, target, clickMessage);
    }
}
