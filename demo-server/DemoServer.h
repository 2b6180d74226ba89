// The simulated recorder: listens on a data port and the next port for control, and runs one
// session per accepted connection. Connections that have not logged in are limited in number
// (beyond the limit, new ones wait unaccepted) and in time. Usable in-process (tests) and from
// main.
#pragma once

#include "ArchiveHistory.h"
#include "DemoOptions.h"
#include "DeviceState.h"
#include "SceneRenderer.h"
#include "SessionContext.h"
#include "TcpListener.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace demo {

class CDemoServer : public QObject {
    Q_OBJECT

public:
    static constexpr int kTickMs = 250;
    static constexpr int kPortAttempts = 64;

    // clock: the archive's "now" (the system time when empty).
    explicit CDemoServer(CDemoOptions options, CArchiveHistory::Clock clock = {},
                         QObject* parent = nullptr);
    ~CDemoServer() override;

    // Listens on the options' address and ports; port 0 finds two free neighbours.
    bool Listen();
    void Close();
    quint16 GetDataPort() const { return m_data.GetPort(); }
    quint16 GetControlPort() const { return m_control.GetPort(); }
    QHostAddress GetAddress() const { return m_options.bind; }
    QString GetError() const { return m_error; }
    int GetSessionCount() const { return m_sessions; }
    std::uint64_t GetFramesSent() const { return m_framesSent; }
    // Sessions that have not logged in yet.
    int GetWaitingCount() const { return m_waiting; }

    // Log lines go here; stderr when never set.
    void SetLogSink(LogSink sink) { m_log = std::move(sink); }
    CDeviceState& GetDevices() { return m_devices; }
    const CArchiveHistory& GetHistory() const { return m_history; }

private:
    void Accept(QTcpSocket* socket, bool control);
    void ChangeWaiting(int change);

    CDemoOptions m_options;
    LogSink m_log;
    CArchiveHistory m_history;
    CDeviceState m_devices;
    CSceneRenderer m_renderer;
    int m_dataLogins = 0;
    std::uint64_t m_framesSent = 0;
    QTimer m_stats;
    CSessionContext m_context;
    CTcpListener m_data;
    CTcpListener m_control;
    QTimer m_tick;
    QString m_error;
    int m_sessions = 0;
    int m_waiting = 0;
};

}  // namespace demo
