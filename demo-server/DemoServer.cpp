/*
 * Puts two TCP listeners, the simulated devices and the archive history together into one server.
 * A socket accepted on either port gets its own session, built on the shared m_context, and the
 * session is deleted once it reports Finished. Until its login the connection also takes a waiting
 * place, and the count of these places decides whether both listeners are held. A timer moves the
 * devices on from the history's clock while the server listens.
 */
#include "DemoServer.h"

#include "ControlSession.h"
#include "DataSession.h"

#include <cstdio>

namespace demo {

namespace {

void LogToStderr(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

// Members are built in the header's order, not in this list's: m_options first, so the later ones
// read it and not the moved-from parameter, and m_history before m_devices, which keeps a
// reference to it.
CDemoServer::CDemoServer(CDemoOptions options, CArchiveHistory::Clock clock, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_log(LogToStderr),
      m_history(CDeviceState::ArchiveMaskFor(m_options.cameras), std::move(clock)),
      m_devices(m_options.cameras, m_history),
      m_context{m_options, m_devices, m_history, m_renderer, m_log, m_dataLogins, m_framesSent},
      m_data(m_log),
      m_control(m_log) {
    connect(&m_data, &CTcpListener::Accepted, this,
            [this](QTcpSocket* socket) { Accept(socket, false); });
    connect(&m_control, &CTcpListener::Accepted, this,
            [this](QTcpSocket* socket) { Accept(socket, true); });
    connect(&m_tick, &QTimer::timeout, this, [this] { m_devices.Tick(m_history.Now()); });
    // For measurements: the frames so far, whose differences give the server's rate.
    connect(&m_stats, &QTimer::timeout, this,
            [this] { m_log(QStringLiteral("frames sent %1").arg(m_framesSent)); });
    // Runs from construction on, whether or not the server listens; Close leaves it alone.
    if (m_options.statsMs > 0) {
        m_stats.start(m_options.statsMs);
    }
}

CDemoServer::~CDemoServer() {
    Close();
}

bool CDemoServer::Listen() {
    Close();
    const QHostAddress address = m_options.bind;
    if (m_options.port != 0) {
        if (!m_data.Listen(address, m_options.port) ||
            !m_control.Listen(address, static_cast<quint16>(m_options.port + 1))) {
            // Read before Close: if the data port is still listening, it was the control port that
            // failed.
            m_error = m_data.IsListening() ? m_control.GetError() : m_data.GetError();
            Close();
            return false;
        }
    } else {
        // Free neighbours: take any free data port and try the next one for control.
        for (int attempt = 0; attempt < kPortAttempts && !m_control.IsListening(); ++attempt) {
            if (!m_data.Listen(address, 0)) {
                m_error = m_data.GetError();
                return false;
            }
            const quint16 data = m_data.GetPort();
            // Port 65535 has no next one. If data got 50000 and 50001 is taken, 50000 is given
            // back and the next attempt asks for another free port.
            if (data == 0xFFFF || !m_control.Listen(address, static_cast<quint16>(data + 1))) {
                m_data.Close();
            }
        }
        if (!m_control.IsListening()) {
            m_error = QStringLiteral("no two neighbouring free ports found");
            Close();
            return false;
        }
    }
    // Ticks once at once, so that the states are current before the timer's first timeout.
    m_devices.Tick(m_history.Now());
    m_tick.start(kTickMs);
    return true;
}

// Ends listening and ticking only; sessions already running are not touched here.
void CDemoServer::Close() {
    m_tick.stop();
    m_data.Close();
    m_control.Close();
}

void CDemoServer::Accept(QTcpSocket* socket, bool control) {
    QObject* session = nullptr;
    if (control) {
        auto* s = new CControlSession(socket, m_context, this);
        connect(s, &CControlSession::Finished, s, &QObject::deleteLater);
        session = s;
    } else {
        auto* s = new CDataSession(socket, m_context, this);
        connect(s, &CDataSession::Finished, s, &QObject::deleteLater);
        session = s;
    }
    ++m_sessions;
    // Counted down on destruction, not on Finished, because deleteLater acts only when control
    // returns to the event loop.
    connect(session, &QObject::destroyed, this, [this] { --m_sessions; });
    CWireSocket* wire = CWireSocket::Of(socket);
    Q_ASSERT(wire != nullptr);
    ChangeWaiting(+1);
    connect(wire, &CWireSocket::LoggedIn, this, [this] { ChangeWaiting(-1); });
    connect(wire, &CWireSocket::Closed, this, [this, wire] {
        // A logged-in connection gave its place back at login; without this test its close would
        // count down twice.
        if (!wire->IsLoggedIn()) {
            ChangeWaiting(-1);
        }
    });
    // Started after the handlers above are connected, so that a close by timeout finds them in
    // place.
    wire->StartTimeouts(m_options.loginTimeoutMs, m_options.messageTimeoutMs);
}

// At the limit neither port accepts: the connections that come meanwhile wait in the kernel's
// backlog and are taken as places free, so a burst of clients is queued, not refused.
void CDemoServer::ChangeWaiting(int change) {
    m_waiting += change;
    const bool full = m_waiting >= m_options.maxWaiting;
    m_data.SetHeld(full);
    m_control.SetHeld(full);
}

}  // namespace demo
