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
