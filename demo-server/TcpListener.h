// A listening TCP socket whose accept loop survives running out of descriptors: when accepting
// fails it stops watching the socket for a while and then tries again, rather than spinning on a
// socket that stays readable or giving up on it.
#pragma once

#include "SessionContext.h"

#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace demo {

class CTcpListener : public QObject {
    Q_OBJECT

public:
    static constexpr int kAcceptRetryMs = 100;
    // Connections the kernel holds while the server does not accept: a burst of clients waits
    // here rather than being refused (the kernel caps it at net.core.somaxconn).
    static constexpr int kBacklog = 4096;
    // Connections taken at a time before other events have their turn.
    static constexpr int kAcceptBatch = 64;

    // Failures to accept are logged to log, once each time accepting stops.
    explicit CTcpListener(const LogSink& log, QObject* parent = nullptr);
    ~CTcpListener() override;

    // Port 0 picks a free port. False with GetError() when the address cannot be taken.
    bool Listen(const QHostAddress& address, quint16 port);
    void Close();
    bool IsListening() const { return m_fd >= 0; }
    quint16 GetPort() const { return m_port; }
    QString GetError() const { return m_error; }
    // While held, nothing is accepted: new connections wait in the backlog, and are taken
    // once released.
    void SetHeld(bool held);

Q_SIGNALS:
    // A new connection, owned by the receiver (a child of this listener until it is re-parented).
    void Accepted(QTcpSocket* socket);

private:
    void OnReadable();
    void PauseAccepting(int error);

    const LogSink& m_log;
    int m_fd = -1;
    quint16 m_port = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_retry;
    bool m_paused = false;
    bool m_held = false;
    QString m_error;
};

}  // namespace demo
