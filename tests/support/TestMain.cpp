// main() of every test binary: an offscreen application, and a feedback sink that records
// instead of showing, so that no test ever waits for a person.
#include "support/RecordingFeedback.h"

#include <gtest/gtest.h>

#ifdef KESTRO_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv) {
    // Set here rather than by the test runner, so that a test run by hand sees the same: no
    // window on the desktop, and never the user's own configuration.
#ifdef KESTRO_TEST_SCREEN
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KESTRO_TEST_SCREEN);
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
#ifdef KESTRO_TEST_SCALE
    qputenv("QT_SCALE_FACTOR", KESTRO_TEST_SCALE);
#endif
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
