#include "TcpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace demo {

namespace {

// Failures of one connection that leave the listening socket usable: accept the next one.
bool IsConnectionError(int error) {
    switch (error) {
        case ECONNABORTED:
        case EINTR:
        case EPROTO:
        case EPERM:
            return true;
        default:
            return false;
    }
}

}  // namespace

CTcpListener::CTcpListener(const LogSink& log, QObject* parent) : QObject(parent), m_log(log) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(kAcceptRetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_notifier && !m_held) {
            // Connections that arrived meanwhile wait in the backlog: look at once.
            m_notifier->setEnabled(true);
            OnReadable();
        }
    });
}

CTcpListener::~CTcpListener() {
    Close();
}

bool CTcpListener::Listen(const QHostAddress& address, quint16 port) {
    Close();
    sockaddr_storage storage = {};
    socklen_t length = 0;
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = qt_error_string(errno);
        return false;
    }
    // A restarted server takes its port back while old connections linger in TIME_WAIT.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0 ||
        ::listen(fd, kBacklog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        m_error = qt_error_string(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_port = ntohs(v6 ? reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port
                      : reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CTcpListener::OnReadable);
    m_error.clear();
    return true;
}

void CTcpListener::Close() {
    m_retry.stop();
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_port = 0;
    m_paused = false;
    m_held = false;
}

void CTcpListener::SetHeld(bool held) {
    if (held == m_held) {
        return;
    }
    m_held = held;
    if (!m_notifier || m_retry.isActive()) {
        return;  // the retry looks again when it is due
    }
    m_notifier->setEnabled(!held);
    if (!held) {
        // Connections that waited in the backlog: taken from the event loop, not from inside
        // the login that freed the place.
        QMetaObject::invokeMethod(this, &CTcpListener::OnReadable, Qt::QueuedConnection);
    }
}

void CTcpListener::OnReadable() {
    // A batch at a time; the notifier calls again for the rest, after other events.
    for (int taken = 0; taken < kAcceptBatch && m_fd >= 0 && !m_held; ++taken) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                return;
            }
            if (IsConnectionError(error)) {
                continue;
            }
            // Out of descriptors or memory: the socket stays readable, so watching it now would
            // only spin.
            PauseAccepting(error);
            return;
        }
        if (m_paused) {
            m_paused = false;
            if (m_log) {
                m_log(QStringLiteral("accepting on port %1 again").arg(m_port));
            }
        }
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        Q_EMIT Accepted(socket);
    }
}

void CTcpListener::PauseAccepting(int error) {
    m_notifier->setEnabled(false);
    m_retry.start();
    if (!m_paused && m_log) {
        m_log(QStringLiteral("cannot accept on port %1: %2; trying again every %3 ms")
                  .arg(m_port)
                  .arg(qt_error_string(error))
                  .arg(kAcceptRetryMs));
    }
    m_paused = true;
}

}  // namespace demo
