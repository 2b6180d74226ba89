// kestro-demo-server: the simulated recorder that the client and its end-to-end tests talk to.
#include "DemoOptions.h"
#include "DemoServer.h"

#include <unistd.h>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

namespace {

// Read end, then write end; global because a signal handler is given no context of its own.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int /*signal*/) {
    const char byte = 1;
    // Only async-signal-safe calls here; the event loop reads the pipe.
    [[maybe_unused]] const auto written = write(g_signalPipe[1], &byte, 1);
}

}  // namespace

// Exits with 0 after help, version or a normal stop, 1 when the pipe or the listening sockets
// cannot be set up, and 2 on bad options.
int main(int argc, char** argv) {
    // Pictures are drawn off screen; the server needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Has to precede the QGuiApplication constructor, which loads the platform plugin; a value
        // already set in the environment wins.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    demo::CDemoOptions options;
    QString message;
    switch (demo::ParseDemoOptions(QCoreApplication::arguments(), &options, &message)) {
        case demo::ParseResult::kHelp:
        case demo::ParseResult::kVersion:
            std::printf("%s", message.toLocal8Bit().constData());
            return 0;
        case demo::ParseResult::kError:
            std::fprintf(stderr, "kestro-demo-server: %s\n", message.toLocal8Bit().constData());
            return 2;
        case demo::ParseResult::kRun:
            break;
    }

    if (pipe(g_signalPipe) != 0) {
        std::perror("pipe");
        return 1;
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        // Takes the byte out, as the notifier would keep firing while the pipe stays readable.
        [[maybe_unused]] const auto got = read(g_signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    // Installed once the pipe exists and before the server starts: a signal during start-up leaves
    // its byte in the pipe, and the event loop quits soon after it begins.
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    demo::CDemoServer server(options);
    if (!server.Listen()) {
        std::fprintf(stderr, "kestro-demo-server: cannot listen: %s\n",
                     server.GetError().toLocal8Bit().constData());
        return 1;
    }
    std::printf("listening on %s data port %u control port %u\n",
                server.GetAddress().toString().toLocal8Bit().constData(), server.GetDataPort(),
                server.GetControlPort());
    // stdout is fully buffered when it is not a terminal, and exec() blocks, so without this a
    // process waiting for the line might not see it until exit.
    std::fflush(stdout);
    const int result = QCoreApplication::exec();
    server.Close();
    std::fprintf(stderr, "stopped\n");
    return result;
}
