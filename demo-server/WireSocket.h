// One accepted connection's framing: cuts the received bytes into messages, checks each against
// the size rules of its direction and drops the connection on the first one that breaks them,
// on a login that does not come in time and on a message that does not complete in time.
#pragma once

#include "SessionContext.h"
#include "core/ByteQueue.h"
#include "wire/WireMessages.h"
#include "wire/WireProtocol.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <span>

namespace demo {

class CWireSocket : public QObject {
    Q_OBJECT

public:
    // Returns false after calling Close with the reason.
    using Handler =
        std::function<bool(std::uint32_t code, const std::uint8_t* payload, int length)>;

    // Takes ownership of socket. tag names the connection in log lines.
    CWireSocket(QTcpSocket* socket, std::span<const wire::SizeRule> rules, QString tag,
                const LogSink& log, QObject* parent);

    // The framing that took ownership of socket, or null.
    static CWireSocket* Of(const QTcpSocket* socket);

    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    // Drops the connection when no login was accepted within loginMs of this call, and when a
    // message is still incomplete messageMs after its first byte came. 0 turns a limit off.
    void StartTimeouts(int loginMs, int messageMs);
    // The first message the handler accepts is the login: the sessions end the connection on
    // anything else that comes before it.
    bool IsLoggedIn() const { return m_loggedIn; }
    // One message of the codec under its own code; nothing once the connection is closed.
    void Send(const wire::Outgoing& message);
    // Bytes handed to the socket and not yet written.
    qint64 GetBacklog() const { return m_socket->bytesToWrite(); }
    const QString& GetTag() const { return m_tag; }
    bool IsClosed() const { return m_closed; }
    void Log(const QString& text) const;
    // Logs one line and ends the connection; flush lets queued replies go out first.
    void Close(const QString& reason, bool flush = false);

Q_SIGNALS:
    void Closed();  // once, however the connection ended
    void LoggedIn();
    void Drained();  // everything queued was written

private:
    void OnReadyRead();
    // Handles the complete messages queued; true when it took at least one.
    bool TakeMessages();
    void EmitClosed();

    QTcpSocket* m_socket;
    std::span<const wire::SizeRule> m_rules;
    QString m_tag;
    const LogSink& m_log;
    Handler m_handler;
    CByteQueue m_received;
    QTimer m_loginTimer;
    QTimer m_messageTimer;
    bool m_closed = false;
    bool m_closedEmitted = false;
    bool m_loggedIn = false;
};

}  // namespace demo
