/*
 * Runs the data side of a session: the login, the names and states of cameras, outputs and inputs,
 * the archive index and the pictures. OnLoginReply stores the server's masks in the models, and
 * SendAfterLogin reads them back to choose its subscriptions, then sends the settings and switches
 * the stream on. After that OnMessage gives each message to a handler that updates a model or
 * passes a frame to the router. A handler that rejects its message sets the socket error and
 * returns false, which ends the connection.
 */
#include "net/DataConnection.h"

#include "archive/ArchiveTimeline.h"
#include "archive/IndexReply.h"
#include "core/LittleEndian.h"
#include "devices/AlarmInputTable.h"
#include "devices/RelayOutputTable.h"
#include "net/ErrorText.h"
#include "net/FrameRouter.h"
#include "net/wire/WireProtocol.h"
#include "platform/Socket.h"
#include "session/CameraList.h"
#include "session/CommandPayloads.h"
#include "session/PtzController.h"
#include "session/SessionState.h"
#include "settings/Settings.h"
#include "video/DownloadProgress.h"
#include "video/VideoDisplay.h"

#include <array>

namespace {

constexpr std::uint32_t kDataPortOffset = 0;
constexpr std::uint8_t kLoginFlags = 0x41;
constexpr int kServerNameOffset = 36;
constexpr int kServerNameBytes = 29;  // byte 65 is taken as 0, so the name ends there
// One index byte and a four-byte word come before the name: 1 + 4 = 5.
constexpr int kCameraNameOffset = 5;
constexpr int kEntryTextOffset = 1;

template <std::size_t N>
void Queue(CDataConnection* connection, std::uint32_t code, const std::array<std::uint8_t, N>& p);

// Reads the text from offset to the end of the payload. The length must be at least offset: a
// shorter one would make the difference negative and the cast would turn it into a huge size.
// Equal values give an empty span.
CString TextFrom(const std::uint8_t* payload, int length, int offset) {
    return ReadTextField(std::span(payload + offset, static_cast<std::size_t>(length - offset)));
}

}  // namespace

CDataConnection::CDataConnection(const CAddressItem& server, const SessionModels& models,
                                 const PicturePath& pictures)
    : CServerConnection(server, kDataPortOffset, models.session),
      m_models(models),
      m_pictures(pictures) {}

bool CDataConnection::OnConnected() {
    std::array<std::uint8_t, wire::kDataLoginSize> login{};
    WriteCredentials(login);
    // The flag byte goes right behind the space of two text fields; the rest of the array starts
    // as 0.
    login[2 * wire::kTextFieldSize] = kLoginFlags;
    QueueMessage(wire::kDataLogin, login.data(), static_cast<int>(login.size()));
    return true;
}

void CDataConnection::OnConnectionError(int code) {
    m_models.session.ReportError(code);
}

void CDataConnection::OnReceiving(std::uint32_t code, int length, int queued) {
    // The length is the divisor, so an empty message must not get through. The product is widened
    // because 100 times a count above about 21 million bytes would overflow an int. With 30000 of
    // 40000 bytes queued the progress is 75.
    if (code == wire::kVideoFrame && length > 0) {
        m_pictures.progress.SetProgress(
            static_cast<int>(static_cast<std::int64_t>(queued) * 100 / length));
    }
}

bool CDataConnection::OnMessage(std::uint32_t code, const std::uint8_t* payload, int length) {
    static constexpr CMessageHandler<CDataConnection> kHandlers[] = {
        {wire::kDataLoginReply, &CDataConnection::OnLoginReply},
        {wire::kCameraInfo, &CDataConnection::OnCameraInfo},
        {wire::kTableStates, &CDataConnection::OnTableStates},
        {wire::kAlarmInputText, &CDataConnection::OnInputText},
        {wire::kOutputText, &CDataConnection::OnOutputText},
        {wire::kVideoFrame, &CDataConnection::OnVideoFrame},
        {wire::kIndexReply, &CDataConnection::OnIndexReply},
    };
    return Dispatch<CDataConnection>(*this, wire::DataServerRules(), kHandlers, code, payload,
                                     length);
}

bool CDataConnection::OnLoginReply(const std::uint8_t* payload, int /*length*/) {
    // Both checks come before the first write to a model, so a refused login or a wrong version
    // leaves the models as they were.
    if (ReadU32(payload + 28) != 0) {
        WSASetLastError(kErrorLoginRefused);
        return false;
    }
    if (ReadI32(payload + 4) != wire::kProtocolVersion) {
        WSASetLastError(kErrorBadProtocol);
        return false;
    }
    m_models.session.SetServerName(
        ReadTextField(std::span(payload + kServerNameOffset, kServerNameBytes)));
    // The masks must be in the models before SendAfterLogin, which asks them what is present. Mind
    // the offsets: the inputs' mask is at 16 and the outputs' at 20, the reverse of the order of
    // these calls.
    m_models.cameraList.SetMasks(ReadU32(payload + 8), ReadU32(payload + 12));
    m_models.relayOutputs.SetPresentMask(ReadU32(payload + 20));
    m_models.alarmInputs.SetPresentMask(ReadU32(payload + 16));
    SendAfterLogin();
    // Reported last, when the masks are stored and the opening messages are already queued.
    m_models.session.SetLoggedIn(0);
    return true;
}

void CDataConnection::SendAfterLogin() {
    for (int c = 0; c < CCameraList::kCameras; ++c) {
        if (m_models.cameraList.IsPresent(c)) {
            Queue(this, wire::kSubscribe,
                  payload::BuildSubscribe(wire::kSubscribeCamera, static_cast<std::uint8_t>(c)));
        }
    }
    // Closes the run of camera subscriptions, and is sent even if no camera is present.
    Queue(this, wire::kSubscribe, payload::BuildSubscribe(wire::kSubscribeCamerasDone, 0));
    for (int i = 0; i < CRelayOutputTable::kOutputs; ++i) {
        if (m_models.relayOutputs.IsPresent(i) != 0) {
            Queue(this, wire::kSubscribe,
                  payload::BuildSubscribe(wire::kSubscribeOutput, static_cast<std::uint8_t>(i)));
        }
    }
    for (int i = 0; i < CAlarmInputTable::kInputs; ++i) {
        if (m_models.alarmInputs.IsPresent(i) != 0) {
            Queue(this, wire::kSubscribe,
                  payload::BuildSubscribe(wire::kSubscribeInput, static_cast<std::uint8_t>(i)));
        }
    }
    // The server gets a value computed from the stored level, 10 for level 0 and 40 for level 2,
    // while the session keeps the level itself. The frame rate below is split the same way: a rate
    // code for the server, the level for the session.
    const int quality = m_models.settings.GetStoredQuality();
    Queue(this, wire::kSetQuality,
          payload::BuildSetQuality(static_cast<std::uint32_t>(10 + 15 * quality)));
    m_models.session.SetQualityLevel(quality);
    const int maxFps = m_models.settings.GetStoredMaxFps();
    Queue(this, wire::kSetMaxFps,
          payload::BuildSetMaxFps(
              static_cast<std::uint8_t>(CSessionState::GetMaxFpsRateCode(maxFps))));
    m_models.session.SetMaxFpsLevel(maxFps);
    // Server, camera list, display, PTZ controller and timeline each hold their own selection. All
    // are set to camera 0 together, since one left out could still point at the camera of an
    // earlier connection.
    Queue(this, wire::kSelectCameras, payload::BuildSelectCameras(0));
    m_models.cameraList.SetCurrentCamera(0);
    m_pictures.display.SetSelectedCamera(0);
    m_models.ptzController.SetCamera(0);
    m_models.archiveTimeline.SelectCamera(0);
    Queue(this, wire::kClientMode, payload::BuildClientMode());
    // Follows the settings and the camera choice in the queue, so they reach the server before the
    // stream is switched on. The session and the router are then given the same state.
    Queue(this, wire::kStreamEnable, payload::BuildStreamEnable(true));
    m_models.session.SetStreamEnabled(true);
    m_pictures.router.SetStreamEnabled(true);
}

bool CDataConnection::OnCameraInfo(const std::uint8_t* payload, int length) {
    const int camera = payload[0];
    // A byte can hold up to 255, so the index is checked before it reaches the list.
    if (camera >= CCameraList::kCameras) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    m_models.cameraList.SetCameraInfo(camera, TextFrom(payload, length, kCameraNameOffset),
                                      ReadU32(payload + 1));
    return true;
}

bool CDataConnection::OnTableStates(const std::uint8_t* payload, int /*length*/) {
    const std::uint32_t inputs = ReadU32(payload);
    const std::uint32_t outputs = ReadU32(payload + 4);
    for (int i = 0; i < CRelayOutputTable::kOutputs; ++i) {
        // The state passed is the masked bit itself: output 3 gives 8 or 0, where the control
        // connection's events give 1 or 0.
        m_models.relayOutputs.SetState(i, static_cast<int>(outputs & (1U << i)));
    }
    for (int i = 0; i < CAlarmInputTable::kInputs; ++i) {
        m_models.alarmInputs.SetState(i, static_cast<int>(inputs & (1U << i)));
        // Each input is acknowledged once its state is set, raised or not; a single event on the
        // control connection does not do this.
        m_models.alarmInputs.Acknowledge(i);
    }
    return true;
}

bool CDataConnection::OnInputText(const std::uint8_t* payload, int length) {
    const int index = payload[0];
    if (index >= CAlarmInputTable::kInputs) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    m_models.alarmInputs.SetName(index, TextFrom(payload, length, kEntryTextOffset));
    return true;
}

bool CDataConnection::OnOutputText(const std::uint8_t* payload, int length) {
    const int index = payload[0];
    if (index >= CRelayOutputTable::kOutputs) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    m_models.relayOutputs.SetName(index, TextFrom(payload, length, kEntryTextOffset));
    return true;
}

bool CDataConnection::OnVideoFrame(const std::uint8_t* payload, int length) {
    // The progress and the frame count are updated before the camera is checked, so a frame that
    // is then rejected has been counted.
    m_pictures.progress.Reset();
    m_models.session.CountFrame();
    const int camera = payload[14];
    if (camera >= CCameraList::kCameras) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    // Header fields by offset: time in bytes 0 to 7, request in 10 to 13, camera in 14, flags in
    // 15 and 16. The picture data starts after the fixed header, whose size is therefore taken off
    // the length.
    m_pictures.router.HandleFrame(ReadU32(payload + 10), payload + wire::kVideoFrameHeaderSize,
                                  length - wire::kVideoFrameHeaderSize, camera, ReadI64(payload),
                                  ReadU16(payload + 15));
    return true;
}

bool CDataConnection::OnIndexReply(const std::uint8_t* payload, int length) {
    // The tests below stop at the first failure, so nothing is decoded from a reply that did not
    // parse. The second and third arrays may be longer than the first but not shorter: against 100
    // entries, 99 end the connection and 101 pass.
    CIndexReply reply;
    CDwordArray first;
    CDwordArray second;
    CDwordArray third;
    // A reply whose counts reach past its payload, or whose arrays do not decode to the same
    // length, comes from a broken server: the connection ends with "Bad command.".
    if (!ParseIndexReply(payload, length, &reply) || !DecodeRleDwords(reply.first, &first) ||
        !DecodeRleDwords(reply.second, &second) || !DecodeRleDwords(reply.third, &third) ||
        second.size() < first.size() || third.size() < first.size()) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    // A reply to an earlier range is dropped.
    m_models.archiveTimeline.ApplyIndexOfRange(reply.requestedStart, reply.requestedEnd,
                                               reply.dataStart, reply.dataEnd, first, second, third,
                                               reply.markers);
    return true;
}

namespace {

// N comes from the array's type, so the queued length cannot differ from the size of the payload
// that was built.
template <std::size_t N>
void Queue(CDataConnection* connection, std::uint32_t code, const std::array<std::uint8_t, N>& p) {
    connection->QueueMessage(code, p.data(), static_cast<int>(N));
}

}  // namespace
