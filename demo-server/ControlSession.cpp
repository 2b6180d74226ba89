/*
 * Serves one control client. OnMessage takes each message from the socket wrapper and lets nothing
 * but a login through until OnLogin has accepted one; after that it hands commands to the shared
 * device state or answers them from that state and the history clock. In the other direction,
 * signals of the device state leave as events through SendEvent. m_loggedIn gates both directions,
 * and m_watchActivity gates the activity events on top of it.
 */
#include "ControlSession.h"

#include "platform/Text.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// The highest index that a bit of a wire mask can name.
constexpr int kMaxIndex = wire::kMaskBits - 1;

}  // namespace

// Keeps a reference to the context, so the context must outlive the session. The device
// connections name this session as their receiver, which makes Qt drop them when the session is
// destroyed.
CControlSession::CControlSession(QTcpSocket* socket, const CSessionContext& context,
                                 QObject* parent)
    : QObject(parent), m_context(context) {
    const QString tag = QStringLiteral("control %1:%2")
                            .arg(socket->peerAddress().toString())
                            .arg(socket->peerPort());
    m_wire = new CWireSocket(socket, wire::ControlClientRules(), tag, context.log, this);
    m_wire->SetHandler([this](std::uint32_t code, const std::uint8_t* p, int length) {
        return OnMessage(code, p, length);
    });
    connect(m_wire, &CWireSocket::Closed, this, &CControlSession::Finished);
    connect(&context.devices, &CDeviceState::EventRaised, this,
            [this](quint32 kind, quint32 value) {
                // The device state is shared, so it can raise events before this client has logged
                // in; those are dropped, not kept for later.
                if (m_loggedIn) {
                    SendEvent(kind, value);
                }
            });
    connect(&context.devices, &CDeviceState::ActivityChanged, this, [this](quint32 mask) {
        if (m_loggedIn && m_watchActivity) {
            SendEvent(CDeviceState::kActivity, mask);
        }
    });
    m_wire->Log(QStringLiteral("connected"));
}

void CControlSession::SendEvent(std::uint32_t kind, std::uint32_t value) {
    m_wire->Send(wire::Event{.kind = kind, .value = value});
}

// Returns false for a failed login or a command before login, and true otherwise, even for a
// command that was ignored.
bool CControlSession::OnMessage(std::uint32_t code, const std::uint8_t* p, int length) {
    // The size rules fixed every length before this runs, so no Parse below refuses its payload.
    const wire::ByteView payload(p, static_cast<std::size_t>(length));
    if (code == wire::kControlLogin) {
        const auto login = wire::ControlLogin::Parse(payload);
        return login && OnLogin(*login);
    }
    if (!m_loggedIn) {
        m_wire->Close(QStringLiteral("command %1 before login").arg(code));
        return false;
    }
    switch (code) {
        case wire::kSetOutput:
            if (const auto m = wire::SetOutput::Parse(payload);
                m && m->index < CDeviceState::kOutputs) {
                m_wire->Log(QStringLiteral("output %1 %2")
                                .arg(m->index)
                                .arg(m->on ? QStringLiteral("on") : QStringLiteral("off")));
                m_context.devices.SetOutput(m->index, m->on);
            }
            break;
        case wire::kPtzMove:
            if (const auto m = wire::PtzMove::Parse(payload)) {
                OnPtz(*m);
            }
            break;
        case wire::kWatchActivity:
            if (const auto m = wire::WatchActivity::Parse(payload)) {
                m_watchActivity = m->on;
                // The current mask goes out at once, because the ActivityChanged connection passes
                // on only what is emitted from now on.
                if (m_watchActivity) {
                    SendEvent(CDeviceState::kActivity, m_context.devices.GetActivityMask());
                }
            }
            break;
        case wire::kAlarmListRequest: {
            const auto m = wire::AlarmListRequest::Parse(payload);
            if (!m || m->input > kMaxIndex) {
                break;  // no such input; an answer could not name it
            }
            wire::AlarmList list{.input = m->input};
            // An index that the wire allows but the device lacks still gets its reply, with no
            // times filled in.
            if (m->input < CDeviceState::kInputs) {
                list.times = CDeviceState::GetAlarmTimes(m->input, m_context.history.Now());
            }
            m_wire->Send(list);
            break;
        }
        default:
            break;
    }
    return true;
}

bool CControlSession::OnLogin(const wire::ControlLogin& login) {
    const bool accepted = m_context.AcceptsAccount(login.login, login.password);
    // Both results are answered, and a refusal is sent ahead of the Close below.
    m_wire->Send(wire::ControlLoginReply{.accepted = accepted ? wire::ControlLoginReply::kAccepted
                                                              : wire::ControlLoginReply::kRefused});
    if (!accepted) {
        m_wire->Close(QStringLiteral("login \"%1\" refused").arg(login.login), true);
        return false;
    }
    m_loggedIn = true;
    m_wire->Log(QStringLiteral("login \"%1\" accepted").arg(login.login));
    return true;
}

// An unknown kind or a preset that is not finite moves nothing but still gets its PtzDone. The
// timer has this session as its context, so it does not fire once the session is gone.
void CControlSession::OnPtz(const wire::PtzMove& move) {
    const int camera = move.camera;
    using Ptz = wire::PtzMove;
    if (move.kind == Ptz::kMove) {
        m_context.devices.MovePtz(camera, Ptz::GetDouble(move.words, Ptz::kPanWord),
                                  Ptz::GetDouble(move.words, Ptz::kTiltWord),
                                  Ptz::GetDouble(move.words, Ptz::kZoomWord));
    } else if (move.kind == Ptz::kGotoPreset) {
        const double preset = Ptz::GetDouble(move.words, Ptz::kPresetWord);
        // NaN would pass through the clamp and has no integer value. The clamp then keeps the
        // rounded number within int: 2.6 becomes 3, and 1e9 becomes 1000000.
        if (std::isfinite(preset)) {
            m_context.devices.GotoPreset(
                camera, static_cast<int>(std::lround(std::clamp(preset, -1e6, 1e6))));
        }
    }
    // Every command is acknowledged, or the client's PTZ gate would stay shut.
    QTimer::singleShot(kPtzDoneDelayMs, this, [this] { m_wire->Send(wire::PtzDone{}); });
}

}  // namespace demo
