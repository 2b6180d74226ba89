#include "platform/Feedback.h"

#include "platform/Sync.h"

#include <poll.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

class StderrSink : public IFeedbackSink {
public:
    void Beep(UINT /*type*/) override {}
    int ShowMessageBox(const CString& text, UINT type) override {
        std::fprintf(stderr, "%s: %s\n", kProgramCaption, text.toLocal8Bit().constData());
        return DefaultAnswer(type);
    }
};

StderrSink g_stderrSink;
// Held while a box request is queued for the user-interface thread, and taken there before the
// request is read, so that the thread sanitizer sees the hand-over (Qt's queue lock it cannot).
std::mutex g_handOff;
std::atomic<IFeedbackSink*> g_sink{&g_stderrSink};

// A box requested by another thread: the answer and an event that says it is there.
struct PendingBox {
    CEvent answered;
    std::atomic<int> answer{IDCANCEL};
    std::atomic<bool> abandoned{false};  // the caller stopped waiting before the box came up
};

bool WaitForEither(const CEvent& first, const CEvent* second) {
    pollfd entries[2] = {{first.GetDescriptor(), POLLIN, 0}, {-1, POLLIN, 0}};
    if (second != nullptr) {
        entries[1].fd = second->GetDescriptor();
    }
    for (;;) {
        if (poll(entries, second != nullptr ? 2 : 1, -1) > 0) {
            return (entries[0].revents & POLLIN) != 0;
        }
    }
}

}  // namespace

int DefaultAnswer(UINT type) {
    return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

IFeedbackSink* SetFeedbackSink(IFeedbackSink* sink) {
    return g_sink.exchange(sink != nullptr ? sink : &g_stderrSink);
}

bool MessageBeep(UINT type) {
    g_sink.load()->Beep(type);
    return true;
}

int AfxMessageBox(const CString& text, UINT type, const CEvent* cancel) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        return g_sink.load()->ShowMessageBox(text, type);
    }
    auto pending = std::make_shared<PendingBox>();
    std::unique_lock handOff(g_handOff);
    QMetaObject::invokeMethod(
        app,
        [pending, text, type] {
            { const std::scoped_lock received(g_handOff); }
            if (pending->abandoned.load()) {
                return;
            }
            pending->answer.store(g_sink.load()->ShowMessageBox(text, type));
            pending->answered.Set();
        },
        Qt::QueuedConnection);
    handOff.unlock();
    if (!WaitForEither(pending->answered, cancel)) {
        pending->abandoned.store(true);
        return IDCANCEL;
    }
    return pending->answer.load();
}
