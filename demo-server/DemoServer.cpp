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

CDemoServer::CDemoServer(CDemoOptions options, CArchiveHistory::Clock clock, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_log(LogToStderr),
      m_history(CDeviceState::ArchiveMaskFor(m_options.cameras), std::move(clock)),
      m_devices(m_options.cameras, m_history),
      m_context{m_options, m_devices, m_history, m_renderer, m_log} {
    connect(&m_data, &QTcpServer::newConnection, this, [this] { Accept(&m_data, false); });
    connect(&m_control, &QTcpServer::newConnection, this, [this] { Accept(&m_control, true); });
    connect(&m_tick, &QTimer::timeout, this, [this] { m_devices.Tick(m_history.Now()); });
}

CDemoServer::~CDemoServer() {
    Close();
}

bool CDemoServer::Listen() {
    Close();
    const QHostAddress address = m_options.bind;
    if (m_options.port != 0) {
        if (!m_data.listen(address, m_options.port) ||
            !m_control.listen(address, static_cast<quint16>(m_options.port + 1))) {
            m_error = m_data.isListening() ? m_control.errorString() : m_data.errorString();
            Close();
            return false;
        }
    } else {
        // Free neighbours: take any free data port and try the next one for control.
        for (int attempt = 0; attempt < kPortAttempts && !m_control.isListening(); ++attempt) {
            if (!m_data.listen(address, 0)) {
                m_error = m_data.errorString();
                return false;
            }
            const quint16 data = m_data.serverPort();
            if (data == 0xFFFF || !m_control.listen(address, static_cast<quint16>(data + 1))) {
                m_data.close();
            }
        }
        if (!m_control.isListening()) {
            m_error = QStringLiteral("no two neighbouring free ports found");
            Close();
            return false;
        }
    }
    m_devices.Tick(m_history.Now());
    m_tick.start(kTickMs);
    return true;
}

void CDemoServer::Close() {
    m_tick.stop();
    m_data.close();
    m_control.close();
}

void CDemoServer::Accept(QTcpServer* server, bool control) {
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        QObject* session = nullptr;
        if (control) {
            auto* s = new CControlSession(socket, m_context, this);
            connect(s, &CControlSession::Finished, this, [this, s] {
                --m_sessions;
                s->deleteLater();
            });
            session = s;
        } else {
            auto* s = new CDataSession(socket, m_context, this);
            connect(s, &CDataSession::Finished, this, [this, s] {
                --m_sessions;
                s->deleteLater();
            });
            session = s;
        }
        (void)session;
        ++m_sessions;
    }
}

}  // namespace demo
