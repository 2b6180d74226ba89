#include "app/ClientApp.h"
#include "platform/widgets/MessageBoxSink.h"

#include <QApplication>

int main(int argc, char** argv) {
    const QApplication application(argc, argv);
    CMessageBoxSink sink;
    SetFeedbackSink(&sink);
    theApp.InitInstance();
    SetFeedbackSink(nullptr);
    return 0;
}
