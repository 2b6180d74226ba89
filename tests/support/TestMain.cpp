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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    const TestApplication application(argc, argv);
    CRecordingFeedback feedback;
    SetFeedbackSink(&feedback);
    const int result = RUN_ALL_TESTS();
    SetFeedbackSink(nullptr);
    return result;
}
