/*
 * Brackets the client's run with a message box sink, unregistered before it is destroyed; the exit
 * code stays 0.
 */
#include "app/ClientApp.h"
#include "platform/widgets/MessageBoxSink.h"
#include "ui/main/MainDialog.h"

#include <QApplication>

int main(int argc, char** argv) {
    const QApplication application(argc, argv);
    CMessageBoxSink sink;
    SetFeedbackSink(&sink);
    theApp.InitInstance(&RunMainDialog);
    SetFeedbackSink(nullptr);
    return 0;
}
