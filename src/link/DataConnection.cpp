/*
 * Fills the session's models from the server's data port and passes on its pictures and archive
 * index. OnMessage pairs message codes with handlers; each handler checks its payload before it
 * writes to the models, and returns false to end the connection with the reason left as the socket
 * error. The login reply has to be handled first, because it sets the presence masks from which
 * SendAfterLogin chooses its subscriptions. Names, states and frames then arrive as separate
 * messages and update the same models.
 */
#include "link/DataConnection.h"

#include "archive/ArchiveTimeline.h"
#include "devices/AlarmInputTable.h"
#include "devices/RelayOutputTable.h"
#include "link/ErrorText.h"
#include "link/FrameRouter.h"
#include "platform/Socket.h"
#include "session/CameraList.h"
#include "session/CommandValues.h"
#include "session/PtzController.h"
#include "session/SessionState.h"
#include "settings/Settings.h"
#include "video/DownloadProgress.h"
#include "video/VideoDisplay.h"
#include "wire/RunLength.h"
#include "wire/WireMessages.h"
#include "wire/WireProtocol.h"

CDataConnection::CDataConnection(const CAddressItem& server, const SessionModels& models,
                                 const PicturePath& pictures)
    : CPictureConnection(server, models.session, pictures, kThreadName), m_models(models) {}

void CDataConnection::OnConnectionError(int code) {
    m_models.session.ReportError(code);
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

bool CDataConnection::OnLoginReply(const std::uint8_t* payload, int length) {
    const auto reply = ReadAcceptedLogin(payload, length);
    if (!reply) {
        return false;
    }
    m_models.session.SetServerName(reply->serverName);
    m_models.cameraList.SetMasks(reply->liveMask, reply->archiveMask);
    m_models.relayOutputs.SetPresentMask(reply->outputMask);
    m_models.alarmInputs.SetPresentMask(reply->inputMask);
    // The masks must be in place by now, as the batch reads them back through IsPresent. The
    // session is marked as logged in only after the batch is queued.
    SendAfterLogin();
    m_models.session.SetLoggedIn(0);
    return true;
}

// Queues everything the server is to know after a login: subscriptions, quality, frame rate,
// camera and stream. Send only appends to the send queue, so the messages go out in this order
// once the login reply has been handled.
void CDataConnection::SendAfterLogin() {
    const auto subscribe = [this](std::uint8_t kind, int index) {
        // The index travels in one byte, which is enough for the 0 to 31 of inputs and outputs.
        Send(wire::Subscribe{.kind = kind, .index = static_cast<std::uint8_t>(index)});
    };
    for (int c = 0; c < CCameraList::kCameras; ++c) {
        if (m_models.cameraList.IsPresent(c)) {
            subscribe(wire::kSubscribeCamera, c);
        }
    }
    // Sent once after the last camera, even when no camera is present.
    subscribe(wire::kSubscribeCamerasDone, 0);
    for (int i = 0; i < CRelayOutputTable::kOutputs; ++i) {
        if (m_models.relayOutputs.IsPresent(i) != 0) {
            subscribe(wire::kSubscribeOutput, i);
        }
    }
    for (int i = 0; i < CAlarmInputTable::kInputs; ++i) {
        if (m_models.alarmInputs.IsPresent(i) != 0) {
            subscribe(wire::kSubscribeInput, i);
        }
    }
    // The server gets the converted quality, while the session keeps the level as stored. The
    // frame rate below is split the same way, into a rate code and a level.
    const int quality = m_models.settings.GetStoredQuality();
    Send(wire::SetQuality{.quality = command::QualityForLevel(quality)});
    m_models.session.SetQualityLevel(quality);
    const int maxFps = m_models.settings.GetStoredMaxFps();
    Send(wire::SetMaxFps{.rateCode =
                             static_cast<std::uint8_t>(CSessionState::GetMaxFpsRateCode(maxFps))});
    m_models.session.SetMaxFpsLevel(maxFps);
    // The server, the camera list, the display, the PTZ controller and the timeline are all put on
    // camera 0 together. One left out would keep its earlier camera and disagree with the rest.
    Send(wire::SelectCameras{.mask = wire::CameraMask(0)});
    m_models.cameraList.SetCurrentCamera(0);
    m_pictures.display.SetSelectedCamera(0);
    m_models.ptzController.SetCamera(0);
    m_models.archiveTimeline.SelectCamera(0);
    Send(wire::ClientMode{});
    Send(wire::StreamEnable{.on = true});
    m_models.session.SetStreamEnabled(true);
    // The router needs this as well as the session: while its own flag is off it treats no frame
    // as current, so the timeline cursor would not move and no end of a request would be posted.
    m_pictures.router.SetStreamEnabled(true);
}

bool CDataConnection::OnCameraInfo(const std::uint8_t* payload, int length) {
    const auto info = ReadPayload<wire::CameraInfo>(payload, length);
    if (!info) {
        return false;
    }
    const int camera = info->camera;
    // The number selects a camera's record, so one past the end ends the connection instead of
    // reaching the list.
    if (camera >= CCameraList::kCameras) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    m_models.cameraList.SetCameraInfo(camera, info->name, info->ptz);
    return true;
}

// Bit i of each mask belongs to index i, and every slot is written, present or not. When two of
// these messages of equal length wait in the receive queue, the base class skips the first, so a
// state that changed only briefly may never be seen here.
bool CDataConnection::OnTableStates(const std::uint8_t* payload, int length) {
    const auto states = ReadPayload<wire::TableStates>(payload, length);
    if (!states) {
        return false;
    }
    const std::uint32_t inputs = states->inputStates;
    const std::uint32_t outputs = states->outputStates;
    for (int i = 0; i < CRelayOutputTable::kOutputs; ++i) {
        m_models.relayOutputs.SetState(i, static_cast<int>(outputs & (1U << i)));
    }
    for (int i = 0; i < CAlarmInputTable::kInputs; ++i) {
        m_models.alarmInputs.SetState(i, static_cast<int>(inputs & (1U << i)));
        m_models.alarmInputs.Acknowledge(i);
    }
    return true;
}

bool CDataConnection::OnInputText(const std::uint8_t* payload, int length) {
    const auto text = ReadPayload<wire::AlarmInputText>(payload, length);
    if (!text) {
        return false;
    }
    const int index = text->index;
    // Index 31 is the last one accepted; a larger one ends the connection rather than just losing
    // the text.
    if (index >= CAlarmInputTable::kInputs) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    m_models.alarmInputs.SetName(index, text->text);
    return true;
}

bool CDataConnection::OnOutputText(const std::uint8_t* payload, int length) {
    const auto text = ReadPayload<wire::OutputText>(payload, length);
    if (!text) {
        return false;
    }
    const int index = text->index;
    if (index >= CRelayOutputTable::kOutputs) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    m_models.relayOutputs.SetName(index, text->text);
    return true;
}

bool CDataConnection::OnVideoFrame(const std::uint8_t* payload, int length) {
    // OnReceiving advanced the progress while this frame came in; now that the frame is complete
    // it starts over. Both this and the count come before the header is read, so a frame refused
    // below is counted too.
    m_pictures.progress.Reset();
    m_models.session.CountFrame();
    const auto frame = ReadPayload<wire::VideoFrameHeader>(payload, length);
    if (!frame) {
        return false;
    }
    const int camera = frame->camera;
    // Tested before routing, since the router hands the camera number on to the display unchecked.
    if (camera >= CCameraList::kCameras) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    // The size rule made the picture exactly the rest of the payload.
    m_pictures.router.HandleFrame(frame->request, payload + wire::VideoFrameHeader::kSize,
                                  length - wire::VideoFrameHeader::kSize, camera, frame->time,
                                  frame->flags);
    return true;
}

bool CDataConnection::OnIndexReply(const std::uint8_t* payload, int length) {
    // A reply whose counts reach past its payload, or whose arrays do not decode to the same
    // length, comes from a broken server: the connection ends with "Bad command.".
    const auto reply = ReadPayload<wire::IndexReply>(payload, length);
    if (!reply) {
        return false;
    }
    // Decoded into locals, so the timeline is not touched until all three series have passed the
    // checks.
    wire::Samples green;
    wire::Samples red;
    wire::Samples yellow;
    // The sizes are compared only after all three have decoded. Green sets the length the others
    // must reach: with 100 green samples, 99 red ones are refused.
    if (!wire::DecodeRleDwords(reply->green, &green) || !wire::DecodeRleDwords(reply->red, &red) ||
        !wire::DecodeRleDwords(reply->yellow, &yellow) || red.size() < green.size() ||
        yellow.size() < green.size()) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    // A reply to an earlier range is dropped.
    m_models.archiveTimeline.ApplyIndexOfRange(reply->requestedStart, reply->requestedEnd,
                                               reply->dataStart, reply->dataEnd, green, red, yellow,
                                               reply->markers);
    return true;
}
