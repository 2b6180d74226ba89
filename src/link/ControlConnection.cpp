/*
 * Logs in to the control port and turns each received message into a change of the session's
 * models. OnMessage pairs message codes with handlers. A handler that returns false ends the
 * connection, and the socket error it leaves behind is what OnConnectionError then gets. All of
 * this runs on the connection's own thread.
 */
#include "link/ControlConnection.h"

#include "devices/AlarmInputTable.h"
#include "devices/RelayOutputTable.h"
#include "link/ErrorText.h"
#include "platform/Feedback.h"
#include "platform/Socket.h"
#include "session/CameraList.h"
#include "session/PtzState.h"
#include "session/SessionState.h"
#include "wire/WireMessages.h"

#include <type_traits>

namespace {

// The base class adds this to the entry's port: 5000 there means 5001 here.
constexpr std::uint32_t kControlPortOffset = 1;

}  // namespace

CControlConnection::CControlConnection(const CAddressItem& server, const SessionModels& models)
    : CServerConnection(server, kControlPortOffset, models.session, kThreadName),
      m_models(models) {}

bool CControlConnection::OnConnected() {
    Send(wire::ControlLogin{.login = GetServer().m_login, .password = GetServer().m_password});
    return true;
}

// Called once the loop has failed; a loop ended by Stop reports nothing.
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

bool CControlConnection::OnLoginReply(const std::uint8_t* payload, int length) {
    const auto reply = ReadPayload<wire::ControlLoginReply>(payload, length);
    if (!reply) {
        return false;
    }
    // Refusal is tested before the version, so a refused login reads as "Access denied." whatever
    // version the reply names.
    if (reply->accepted == wire::ControlLoginReply::kRefused) {
        WSASetLastError(kErrorLoginRefused);
        return false;
    }
    const int version = reply->version;
    if (version != wire::kProtocolVersion) {
        ShowMessage(FormatText(QString::fromUtf8("Nieprawidłowa wersja protokołu %d "), version));
        // Set after the box, so nothing done while it is open can replace the code that gets
        // reported.
        WSASetLastError(kErrorBadProtocol);
        return false;
    }
    m_models.session.SetLoggedIn(1);
    return true;
}

// The kind decides what the value means: an index for outputs and inputs, a whole mask for the
// active cameras. An unknown kind is ignored and the connection goes on.
bool CControlConnection::OnEvent(const std::uint8_t* payload, int length) {
    const auto event = ReadPayload<wire::Event>(payload, length);
    if (!event) {
        return false;
    }
    const std::uint32_t kind = event->kind;
    const std::uint32_t value = event->value;
    const int index = static_cast<int>(value);
    switch (kind) {
        case wire::kEventOutputOn:
        case wire::kEventOutputOff:
            // This also covers an index out of range: the value 0xFFFFFFFF becomes -1, which the
            // table reports as not present.
            if (m_models.relayOutputs.IsPresent(index) != 0) {
                m_models.relayOutputs.SetState(index, kind == wire::kEventOutputOn ? 1 : 0);
            }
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
        default:
            break;
    }
    return true;
}

bool CControlConnection::OnPtzDone(const std::uint8_t* /*payload*/, int /*length*/) {
    // The message's arrival is the whole signal, so its payload is not read.
    m_models.ptzState.SetBusy(false);
    return true;
}

bool CControlConnection::OnAlarmList(const std::uint8_t* payload, int length) {
    const auto list = ReadPayload<wire::AlarmList>(payload, length);
    if (!list) {
        return false;
    }
    const int input = list->input;
    // The number comes from the server and selects a record, so 32 and above end the connection
    // before the table is touched.
    if (input >= CAlarmInputTable::kInputs) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    // With one type on both sides the reference below binds to the message's own array, and a
    // change of the number of times on one side alone stops the build.
    static_assert(std::is_same_v<CAlarmInputTable::AlarmTimes, wire::AlarmList::Times>);
    const CAlarmInputTable::AlarmTimes& times = list->times;
    m_models.alarmInputs.SetAlarmTimes(input, times);
    return true;
}
