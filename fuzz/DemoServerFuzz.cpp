// Whatever a client sends the demo server, over a real connection to either of its ports: the
// framing, the size rules and each session's handlers run on it, and the server ends the
// connection once the client has closed its side, whatever came before.
#include "DemoServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

demo::CDemoServer* g_server = nullptr;

void Pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int Connect(quint16 port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::abort();
    }
    return fd;
}

// Reads and drops what the server sent; false once it has closed.
bool Drain(int fd) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

}  // namespace

// The font library keeps each font it matches for good, the first time a picture needs it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// NOLINTNEXTLINE(readability-non-const-parameter): the signature libFuzzer calls
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the fonts the pictures loaded stay reachable, not leaked at the exit.
    new QGuiApplication(*argc, *argv);
    demo::CDemoOptions options;
    options.port = 0;
    options.accounts = {{QStringLiteral("demo"), QStringLiteral("demo")}};
    options.cameras = 2;
    g_server = new demo::CDemoServer(options);
    g_server->SetLogSink([](const QString&) {});
    if (!g_server->Listen()) {
        std::abort();
    }
    return 0;
}

// The first byte chooses the port (even: data, odd: control); the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool control = (data[0] & 1U) != 0;
    const int fd = Connect(control ? g_server->GetControlPort() : g_server->GetDataPort());
    for (std::size_t sent = 1; sent < size;) {
        const ssize_t n = send(fd, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            break;  // the server has already dropped the connection
        }
        Pump();
        Drain(fd);
    }
    shutdown(fd, SHUT_WR);
    // The server ends every session once its client has closed: one that stays is a hang.
    while (Drain(fd) || g_server->GetSessionCount() > 0) {
        Pump();
    }
    close(fd);
    return 0;
}
