#include "platform/Process.h"
#include "probe/Probe.h"
#include "settings/Translation.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    // A command-line tool: it needs fonts and images, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    ProbeOptions options;
    QString error;
    switch (ParseProbeOptions(QCoreApplication::arguments(), &options, &error)) {
        case 1:
            out << ProbeUsage();
            return 0;
        case 2:
            err << "kestro-probe: " << error << "\n\n" << ProbeUsage();
            return 2;
        default:
            break;
    }
    if (!AfxSocketInit()) {
        err << "kestro-probe: sockets cannot be used" << Qt::endl;
        return 2;
    }
    LoadLanguageSetting();
    int code = 0;
    {
        CProbe probe(options, out, err);
        probe.Start();
        code = QCoreApplication::exec();
    }
    return code;
}
