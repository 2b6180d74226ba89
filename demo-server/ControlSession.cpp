#include "ControlSession.h"

#include "core/LittleEndian.h"
#include "platform/Text.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace demo {

namespace {

constexpr int kAlarmTimesAt = 5;
constexpr std::uint32_t kPtzMoveKind = 2;
constexpr std::uint32_t kPtzPresetKind = 11;
constexpr int kPtzWordsAt = 4;
constexpr int kMaxIndex = 31;

}  // namespace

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
    std::uint8_t event[8];
    WriteU32(event, kind);
    WriteU32(event + 4, value);
    m_wire->Send(wire::kEvent, event, sizeof event);
}

bool CControlSession::OnMessage(std::uint32_t code, const std::uint8_t* p, int length) {
    (void)length;  // the size rules fixed every length before this runs
    if (code == wire::kControlLogin) {
        return OnLogin(p);
    }
    if (!m_loggedIn) {
        m_wire->Close(QStringLiteral("command %1 before login").arg(code));
        return false;
    }
    switch (code) {
        case wire::kSetOutput:
            if (p[0] < CDeviceState::kOutputs) {
                m_wire->Log(QStringLiteral("output %1 %2")
                                .arg(p[0])
                                .arg(p[1] != 0 ? QStringLiteral("on") : QStringLiteral("off")));
                m_context.devices.SetOutput(p[0], p[1] != 0);
            }
            break;
        case wire::kPtzMove:
            OnPtz(p);
            break;
        case wire::kWatchActivity:
            m_watchActivity = p[0] != 0;
            if (m_watchActivity) {
                SendEvent(CDeviceState::kActivity, m_context.devices.GetActivityMask());
            }
            break;
        case wire::kAlarmListRequest: {
            if (p[0] > kMaxIndex) {
                break;  // no such input; an answer could not name it
            }
            std::uint8_t list[wire::kAlarmListSize] = {};
            list[0] = p[0];
            if (p[0] < CDeviceState::kInputs) {
                const auto times = CDeviceState::GetAlarmTimes(p[0], GetSystemTimeAsFileTime());
                for (std::size_t k = 0; k < times.size(); ++k) {
                    WriteI64(list + kAlarmTimesAt + 8 * k, times[k]);
                }
            }
            m_wire->Send(wire::kAlarmList, list, sizeof list);
            break;
        }
        default:
            break;
    }
    return true;
}

bool CControlSession::OnLogin(const std::uint8_t* p) {
    const QString login = ReadTextField({p, wire::kTextFieldSize});
    const QString password = ReadTextField({p + wire::kTextFieldSize, wire::kTextFieldSize});
    const bool accepted = m_context.AcceptsAccount(login, password);
    std::uint8_t reply[wire::kLoginReplySize] = {};
    WriteU32(reply, accepted ? 1 : 0);
    WriteU32(reply + 4, wire::kProtocolVersion);
    m_wire->Send(wire::kControlLoginReply, reply, sizeof reply);
    if (!accepted) {
        m_wire->Close(QStringLiteral("login \"%1\" refused").arg(login), true);
        return false;
    }
    m_loggedIn = true;
    m_wire->Log(QStringLiteral("login \"%1\" accepted").arg(login));
    return true;
}

void CControlSession::OnPtz(const std::uint8_t* p) {
    const int camera = ReadU16(p);
    const std::uint32_t kind = ReadU16(p + 2);
    const std::uint8_t* words = p + kPtzWordsAt;
    if (kind == kPtzMoveKind) {
        m_context.devices.MovePtz(camera, ReadF64(words), ReadF64(words + 8), ReadF64(words + 16));
    } else if (kind == kPtzPresetKind) {
        const double preset = ReadF64(words);
        if (std::isfinite(preset)) {
            m_context.devices.GotoPreset(
                camera, static_cast<int>(std::lround(std::clamp(preset, -1e6, 1e6))));
        }
    }
    // Every command is acknowledged, or the client's PTZ gate would stay shut.
    QTimer::singleShot(kPtzDoneDelayMs, this, [this] {
        const std::uint8_t done = 0;
        m_wire->Send(wire::kPtzDone, &done, 1);
    });
}

}  // namespace demo
