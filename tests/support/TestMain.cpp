// main() of every test binary: an offscreen application, and a feedback sink that records
// instead of showing, so that no test ever waits for a person.
#include "support/RecordingFeedback.h"

#include <gtest/gtest.h>
#include <QByteArray>

#ifdef KESTRO_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// Each test program's own (its generated TestScreen.cpp): the screen description its cases
// run on and Qt's scale factor, empty for the offscreen default. This file is built once for
// all programs.
extern const char* const kTestScreen;
extern const char* const kTestScale;

#if defined(__SANITIZE_THREAD__)
#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>
#include <cstdlib>

// QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): the child runs on the parent's
// memory, its thread state included, until it executes the program. The thread sanitizer's
// clone wrapper updates that state from the child as if it were a copy, and leaves the
// starting thread ignoring every later lock it takes: each lock of ours on that thread then
// looks missing, and reads a model under its lock are reported as races. Such a clone goes to
// the C library's own; any other to the sanitizer's, which knows how to follow a copy.
extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept {
    using Clone = int (*)(int (*)(void*), void*, int, void*, pid_t*, void*, pid_t*);
    va_list rest;
    va_start(rest, arg);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    const auto find = [](void* library) {
        auto* found = reinterpret_cast<Clone>(dlsym(library, "clone"));
        if (found == nullptr) {
            std::abort();
        }
        return found;
    };
    static const Clone library = find(dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD));
    static const Clone sanitizer = find(RTLD_NEXT);
    const bool sharesMemory = (flags & CLONE_VM) != 0 && (flags & CLONE_THREAD) == 0;
    return (sharesMemory ? library : sanitizer)(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif

int main(int argc, char** argv) {
    // Set here rather than by the test runner, so that a test run by hand sees the same: no
    // window on the desktop, and never the user's own configuration.
    const QByteArray screen(kTestScreen);
    qputenv("QT_QPA_PLATFORM", screen.isEmpty() ? QByteArray("offscreen")
                                                : QByteArray("offscreen:configfile=") + screen);
    if (const QByteArray scale(kTestScale); !scale.isEmpty()) {
        qputenv("QT_SCALE_FACTOR", scale);
    }
    qputenv("XDG_CONFIG_HOME", KESTRO_TEST_CONFIG);
    // A first start follows the locale's language: one locale for every run, as in the runner.
    qputenv("LC_ALL", "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    const TestApplication application(argc, argv);
    CRecordingFeedback feedback;
    SetFeedbackSink(&feedback);
    const int result = RUN_ALL_TESTS();
    SetFeedbackSink(nullptr);
    return result;
}
