// One control connection: login, the events of inputs, outputs and activity, output switching,
// alarm lists and PTZ commands.
#pragma once

#include "SessionContext.h"
#include "WireSocket.h"
#include "wire/WireMessages.h"

#include <QObject>

namespace demo {

class CControlSession : public QObject {
    Q_OBJECT

public:
    CControlSession(QTcpSocket* socket, const CSessionContext& context, QObject* parent);

Q_SIGNALS:
    void Finished();

private:
    bool OnMessage(std::uint32_t code, const std::uint8_t* p, int length);
    bool OnLogin(const wire::ControlLogin& login);
    void OnPtz(const wire::PtzMove& move);
    void SendEvent(std::uint32_t kind, std::uint32_t value);

    const CSessionContext& m_context;
    CWireSocket* m_wire;
    bool m_loggedIn = false;
    bool m_watchActivity = false;
};

}  // namespace demo
