#include "BuildSettings.h"
#include "app/ClientApp.h"
#include "notify/DBusNotificationSink.h"
#include "settings/Translation.h"
#include "ui/main/MainDialog.h"
#include "widgets/Dialog.h"
#include "widgets/MessageBoxSink.h"

#include <sys/prctl.h>
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

int main(int argc, char** argv) {
    // The address book's passwords are in memory: no core file, and no other program of the
    // user may read it.
    prctl(PR_SET_DUMPABLE, 0);
    const QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromUtf8(build_settings::kVersion));
    // Lets the desktop match the window with the installed .desktop file and its icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(build_settings::kDesktopId));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Pocket Kestro-C, a touch client for networked video recorder servers.\n"
                       "It takes no arguments: the servers come from its address book."));
    parser.addHelpOption();
    parser.addVersionOption();
    // --help, --version and unknown options end the program here, as in every Qt program.
    parser.process(application);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s: unexpected argument %s\n",
                     qPrintable(QCoreApplication::applicationName()),
                     qPrintable(parser.positionalArguments().constFirst()));
        return 1;
    }
    CMessageBoxSink sink(&Translate);
    SetFeedbackSink(&sink);
    CDBusNotificationSink notifier(QDBusConnection::sessionBus(),
                                   QString::fromUtf8(build_settings::kDesktopId), &Translate);
    SetServiceNotificationSink(&notifier);
    CDialog::SetButtonText(&Translate);
    theApp.InitInstance(&RunMainDialog);
    SetServiceNotificationSink(nullptr);
    SetFeedbackSink(nullptr);
    return 0;
}
