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
        if (!m_closed) {
            m_closed = true;
            Log(QStringLiteral("closed by the client"));
        }
        Q_EMIT Closed();
    });
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_socket->bytesToWrite() == 0) {
            Q_EMIT Drained();
        }
    });
}

void CWireSocket::Log(const QString& text) const {
    if (m_log) {
        m_log(m_tag + QLatin1Char(' ') + text);
    }
}

void CWireSocket::Send(std::uint32_t code, const void* payload, int length) {
    if (m_closed) {
        return;
    }
    const auto header = wire::Header{.code = code, .length = length}.Build();
    m_socket->write(reinterpret_cast<const char*>(header.data()), wire::kHeaderSize);
    if (length > 0) {
        m_socket->write(static_cast<const char*>(payload), length);
    }
}

void CWireSocket::Close(const QString& reason, bool flush) {
    if (m_closed) {
        return;
    }
    m_closed = true;
    Log(QStringLiteral("disconnected: ") + reason);
    if (flush) {
        m_socket->disconnectFromHost();
    } else {
        m_socket->abort();
        // abort() does not always report the disconnection; the session ends either way.
        QMetaObject::invokeMethod(this, &CWireSocket::Closed, Qt::QueuedConnection);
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
        TakeMessages();
    }
    if (m_closed && m_socket->isOpen()) {
        m_socket->readAll();  // whatever a dropped client still sends is not read
    }
}

void CWireSocket::TakeMessages() {
    wire::Header header;
    while (!m_closed && wire::PeekHeader(m_received, &header)) {
        if (header.length < 0 || header.length > wire::kMaxPayload) {
            Close(QStringLiteral("bad length %1 of code %2").arg(header.length).arg(header.code));
            return;
        }
        if (m_received.GetCount() - wire::kHeaderSize < header.length) {
            return;  // the rest of the payload is still on its way
        }
        const std::uint8_t* payload = m_received.GetData() + wire::kHeaderSize;
        switch (wire::CheckMessage(m_rules, header.code, payload, header.length)) {
            case wire::RuleResult::kBad:
                Close(QStringLiteral("bad command %1 size %2").arg(header.code).arg(header.length));
                return;
            case wire::RuleResult::kIgnore:
                break;
            case wire::RuleResult::kHandle:
                if (m_handler && !m_handler(header.code, payload, header.length)) {
                    return;
                }
                break;
        }
        m_received.Consume(wire::kHeaderSize + header.length);
    }
}

}  // namespace demo
