/*
 * Moves bytes from the socket into a queue and takes complete messages off its front. OnReadyRead
 * fills the queue and runs the message timer, while TakeMessages checks and hands on what is
 * complete. Close, the timers and the peer can each end the connection, so m_closed stops further
 * work and m_closedEmitted keeps the Closed signal single. The handler has to be set before the
 * first bytes are read, as a message that finds none counts as accepted.
 */
#include "WireSocket.h"

namespace demo {

namespace {

constexpr qint64 kReadChunk = 64 * 1024;

}  // namespace

CWireSocket::CWireSocket(QTcpSocket* socket, std::span<const wire::SizeRule> rules, QString tag,
                         const LogSink& log, QObject* parent)
    : QObject(parent), m_socket(socket), m_rules(rules), m_tag(std::move(tag)), m_log(log) {
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &CWireSocket::OnReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // After Close the reason is already logged, so only a disconnection that came from
        // elsewhere gets this line.
        if (!m_closed) {
            m_closed = true;
            Log(QStringLiteral("closed by the client"));
        }
        EmitClosed();
    });
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_socket->bytesToWrite() == 0) {
            Q_EMIT Drained();
        }
    });
}

CWireSocket* CWireSocket::Of(const QTcpSocket* socket) {
    // Relies on the parent set in the constructor, so re-parenting the socket would break the
    // lookup.
    return qobject_cast<CWireSocket*>(socket->parent());
}

// Call this once for a connection, since each call connects the timeouts again.
void CWireSocket::StartTimeouts(int loginMs, int messageMs) {
    m_loginTimer.setSingleShot(true);
    m_messageTimer.setSingleShot(true);
    m_messageTimer.setInterval(messageMs);
    connect(&m_loginTimer, &QTimer::timeout, this,
            [this, loginMs] { Close(QStringLiteral("no login within %1 ms").arg(loginMs)); });
    connect(&m_messageTimer, &QTimer::timeout, this, [this, messageMs] {
        wire::Header header;
        const bool known = wire::PeekHeader(m_received, &header);
        Close(QStringLiteral("message %1 incomplete after %2 ms, %3 bytes of it came")
                  .arg(known ? QString::number(header.code) : QStringLiteral("header"))
                  .arg(messageMs)
                  .arg(m_received.GetCount()));
    });
    if (loginMs > 0 && !m_loggedIn) {
        m_loginTimer.start(loginMs);
    }
}

void CWireSocket::EmitClosed() {
    m_loginTimer.stop();
    m_messageTimer.stop();
    if (!m_closedEmitted) {
        m_closedEmitted = true;
        Q_EMIT Closed();
    }
}

void CWireSocket::Log(const QString& text) const {
    if (m_log) {
        m_log(m_tag + QLatin1Char(' ') + text);
    }
}

void CWireSocket::Send(const wire::Outgoing& message) {
    if (m_closed) {
        return;
    }
    const int length = message.GetLength();
    const auto header = wire::Header{.code = message.GetCode(), .length = length}.Build();
    m_socket->write(reinterpret_cast<const char*>(header.data()), wire::kHeaderSize);
    if (length > 0) {
        m_socket->write(reinterpret_cast<const char*>(message.GetPayload().data()), length);
    }
}

void CWireSocket::Close(const QString& reason, bool flush) {
    if (m_closed) {
        return;
    }
    // Set before abort(), which can report the disconnection from inside the call; the
    // constructor's lambda would then also log a close by the client.
    m_closed = true;
    m_loginTimer.stop();
    m_messageTimer.stop();
    Log(QStringLiteral("disconnected: ") + reason);
    if (flush) {
        m_socket->disconnectFromHost();
    } else {
        m_socket->abort();
        // abort() does not always report the disconnection; the session ends either way.
        QMetaObject::invokeMethod(this, &CWireSocket::EmitClosed, Qt::QueuedConnection);
    }
}

void CWireSocket::OnReadyRead() {
    while (!m_closed) {
        const QByteArray chunk = m_socket->read(kReadChunk);
        if (chunk.isEmpty()) {
            break;
        }
        if (!m_received.Append(chunk.constData(), static_cast<int>(chunk.size()))) {
            Close(QStringLiteral("receive queue full"));
            return;
        }
        const bool tookAny = TakeMessages();
        // The time limit runs from a message's first byte, so that dripping bytes does not
        // keep an unfinished message alive.
        if (m_closed || m_received.GetCount() == 0) {
            m_messageTimer.stop();
        } else if (m_messageTimer.interval() > 0 && (tookAny || !m_messageTimer.isActive())) {
            // If a header comes at 0 ms and part of its payload at 400, no message was taken and
            // the timer is active, so it keeps counting from 0. If the bytes at 400 complete that
            // message and begin another, tookAny restarts it at 400.
            m_messageTimer.start();
        }
    }
    if (m_closed && m_socket->isOpen()) {
        m_socket->readAll();  // whatever a dropped client still sends is not read
    }
}

bool CWireSocket::TakeMessages() {
    bool tookAny = false;
    wire::Header header;
    while (!m_closed && wire::PeekHeader(m_received, &header)) {
        // Checked before the length is used: -1 would pass for a complete message in the test
        // below, and a length beyond kMaxPayload would be waited for.
        if (header.length < 0 || header.length > wire::kMaxPayload) {
            Close(QStringLiteral("bad length %1 of code %2").arg(header.length).arg(header.code));
            return tookAny;
        }
        if (m_received.GetCount() - wire::kHeaderSize < header.length) {
            return tookAny;  // the rest of the payload is still on its way
        }
        const std::uint8_t* payload = m_received.GetData() + wire::kHeaderSize;
        switch (wire::CheckMessage(m_rules, header.code, payload, header.length)) {
            case wire::RuleResult::kBad:
                Close(QStringLiteral("bad command %1 size %2").arg(header.code).arg(header.length));
                return tookAny;
            // Skipped but still consumed below; it does not count as a login.
            case wire::RuleResult::kIgnore:
                break;
            case wire::RuleResult::kHandle:
                if (m_handler && !m_handler(header.code, payload, header.length)) {
                    return tookAny;
                }
                if (!m_loggedIn) {
                    m_loggedIn = true;
                    m_loginTimer.stop();
                    Q_EMIT LoggedIn();
                }
                break;
        }
        // Consumed only now, since payload points into the queue: a handler that needs the bytes
        // later has to copy them.
        m_received.Consume(wire::kHeaderSize + header.length);
        tookAny = true;
    }
    return tookAny;
}

}  // namespace demo
