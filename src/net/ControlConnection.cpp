/*
 * Runs the control side of a session: logs in, then turns the server's events into changes of the
 * output, input, camera and PTZ models. OnConnected queues the credentials, and OnMessage finds
 * the handler for each code that arrives. A handler that returns false ends the connection, and
 * the socket error it set beforehand gives the reason. The present masks that OnEvent relies on
 * come from the data connection's login reply.
 */
#include "net/ControlConnection.h"

#include "core/LittleEndian.h"
#include "devices/AlarmInputTable.h"
#include "devices/RelayOutputTable.h"
#include "net/ErrorText.h"
#include "net/wire/WireProtocol.h"
#include "platform/Feedback.h"
#include "platform/Socket.h"
#include "session/CameraList.h"
#include "session/PtzState.h"
#include "session/SessionState.h"

#include <array>

namespace {

constexpr std::uint32_t kControlPortOffset = 1;

}  // namespace

CControlConnection::CControlConnection(const CAddressItem& server, const SessionModels& models)
    : CServerConnection(server, kControlPortOffset, models.session), m_models(models) {}

bool CControlConnection::OnConnected() {
    // Zeroed, so bytes that WriteCredentials does not fill go out as 0.
    std::array<std::uint8_t, wire::kControlLoginSize> login{};
    WriteCredentials(login);
    QueueMessage(wire::kControlLogin, login.data(), static_cast<int>(login.size()));
    return true;
}

void CControlConnection::OnConnectionError(int code) {
    m_models.session.ReportError(code);
}

bool CControlConnection::OnMessage(std::uint32_t code, const std::uint8_t* payload, int length) {
    static constexpr CMessageHandler<CControlConnection> kHandlers[] = {
        {wire::kControlLoginReply, &CControlConnection::OnLoginReply},
        {wire::kEvent, &CControlConnection::OnEvent},
        {wire::kPtzDone, &CControlConnection::OnPtzDone},
        {wire::kAlarmList, &CControlConnection::OnAlarmList},
    };
    return Dispatch<CControlConnection>(*this, wire::ControlServerRules(), kHandlers, code, payload,
                                        length);
}

bool CControlConnection::OnLoginReply(const std::uint8_t* payload, int /*length*/) {
    // Zero means refused here, the reverse of the data login, where a nonzero word is the refusal.
    if (ReadU32(payload) == 0) {
        WSASetLastError(kErrorLoginRefused);
        return false;
    }
    const int version = ReadI32(payload + 4);
    if (version != wire::kProtocolVersion) {
        ShowMessage(FormatText(QString::fromUtf8("Nieprawidłowa wersja protokołu %d "), version));
        // Set after the box, because calls made while it is up could replace the thread's last
        // error.
        WSASetLastError(kErrorBadProtocol);
        return false;
    }
    // The data connection passes 0 here, which keeps the two logins apart.
    m_models.session.SetLoggedIn(1);
    return true;
}

bool CControlConnection::OnEvent(const std::uint8_t* payload, int /*length*/) {
    const std::uint32_t kind = ReadU32(payload);
    const std::uint32_t value = ReadU32(payload + 4);
    // The second word is an index for output and input events but a bit mask for the active
    // cameras, hence both forms.
    const int index = static_cast<int>(value);
    switch (kind) {
        case wire::kEventOutputOn:
        case wire::kEventOutputOff:
            if (m_models.relayOutputs.IsPresent(index) != 0) {
                m_models.relayOutputs.SetState(index, kind == wire::kEventOutputOn ? 1 : 0);
            }
            // Outside the presence test: an event for an absent output changes no state but still
            // beeps. A cleared input makes no sound.
            MessageBeep(MB_ICONHAND);
            break;
        case wire::kEventInputRaised:
            if (m_models.alarmInputs.IsPresent(index) != 0) {
                m_models.alarmInputs.SetState(index, 1);
            }
            MessageBeep(MB_ICONHAND);
            break;
        case wire::kEventInputCleared:
            if (m_models.alarmInputs.IsPresent(index) != 0) {
                m_models.alarmInputs.SetState(index, 0);
            }
            break;
        case wire::kEventActiveCameras:
            m_models.cameraList.SetActiveMask(value);
            break;
        // An unknown kind is skipped and the connection goes on.
        default:
            break;
    }
    return true;
}

bool CControlConnection::OnPtzDone(const std::uint8_t* /*payload*/, int /*length*/) {
    m_models.ptzState.SetBusy(false);
    return true;
}

bool CControlConnection::OnAlarmList(const std::uint8_t* payload, int /*length*/) {
    const int input = payload[0];
    // The index comes from an unsigned byte, so only the upper bound needs a test.
    if (input >= CAlarmInputTable::kInputs) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    CAlarmInputTable::AlarmTimes times{};
    for (int k = 0; k < CAlarmInputTable::kAlarmTimes; ++k) {
        // The times are 64-bit values from byte 5 on: k = 0 reads bytes 5 to 12, k = 1 bytes 13 to
        // 20.
        times[static_cast<std::size_t>(k)] = ReadI64(payload + 5 + 8 * k);
    }
    m_models.alarmInputs.SetAlarmTimes(input, times);
    return true;
}
