/*
 * Logs a montage tile in and feeds one camera's frames to the tile's router. An accepted login
 * queues size, quality, rate and camera, opens the router and sends the stream switch last. The
 * thread that calls SetStreaming and the connection's own thread share two atomics, the wanted
 * stream state and the login flag.
 */
#include "link/TileConnection.h"

#include "link/ErrorText.h"
#include "link/FrameRouter.h"
#include "session/CommandValues.h"
#include "session/SessionState.h"
#include "video/DownloadProgress.h"
#include "wire/WireMessages.h"
#include "wire/WireProtocol.h"

CTileConnection::CTileConnection(const CAddressItem& server, CSessionState& state,
                                 const PicturePath& pictures, const TileRequest& request)
    : CPictureConnection(server, state, pictures, kThreadName),
      m_state(state),
      m_request(request) {}

void CTileConnection::SetStreaming(bool on) {
    // Written before the login flag is read: the login's own send covers a change it races with.
    m_streaming = on;
    if (m_loggedIn) {
        Send(wire::StreamEnable{.on = on});
    }
}

void CTileConnection::OnConnectionError(int code) {
    m_state.ReportError(code);
}

bool CTileConnection::OnMessage(std::uint32_t code, const std::uint8_t* payload, int length) {
    // Messages the tile has no use for still need an entry: Dispatch treats a code that is to be
    // handled but has no handler as a bad command.
    static constexpr CMessageHandler<CTileConnection> kHandlers[] = {
        {wire::kDataLoginReply, &CTileConnection::OnLoginReply},
        {wire::kVideoFrame, &CTileConnection::OnVideoFrame},
        {wire::kCameraInfo, &CTileConnection::OnNotForTile},
        {wire::kTableStates, &CTileConnection::OnNotForTile},
        {wire::kAlarmInputText, &CTileConnection::OnNotForTile},
        {wire::kOutputText, &CTileConnection::OnNotForTile},
        {wire::kIndexReply, &CTileConnection::OnNotForTile},
    };
    return Dispatch<CTileConnection>(*this, wire::DataServerRules(), kHandlers, code, payload,
                                     length);
}

bool CTileConnection::OnLoginReply(const std::uint8_t* payload, int length) {
    const auto reply = ReadAcceptedLogin(payload, length);
    if (!reply) {
        return false;
    }
    // Queued ahead of the stream switch, so the server has the tile's size, quality, rate and
    // camera before it is told to stream.
    const auto camera = static_cast<std::uint32_t>(m_request.camera);
    Send(wire::VideoSize{.camera = camera,
                         .width = static_cast<std::uint32_t>(m_request.size.cx),
                         .height = static_cast<std::uint32_t>(m_request.size.cy)});
    Send(wire::SetQuality{.quality = command::QualityForLevel(m_request.qualityLevel)});
    Send(wire::SetMaxFps{.rateCode = static_cast<std::uint8_t>(m_request.rateCode)});
    Send(wire::SelectCameras{.mask = wire::CameraMask(m_request.camera)});
    // Opened whatever m_streaming says: SetStreaming switches the server's stream and leaves the
    // router alone.
    m_pictures.router.SetStreamEnabled(true);
    // Set before m_streaming is read: a SetStreaming call that still found the flag clear has only
    // stored its value, and the send below delivers it.
    m_loggedIn = true;
    Send(wire::StreamEnable{.on = m_streaming});
    return true;
}

bool CTileConnection::OnVideoFrame(const std::uint8_t* payload, int length) {
    // Done before the camera check, so a frame of another camera also resets the progress and
    // counts.
    m_pictures.progress.Reset();
    m_state.CountFrame();
    const auto frame = ReadPayload<wire::VideoFrameHeader>(payload, length);
    if (!frame) {
        return false;
    }
    // A server may stream its first camera until the selection arrives: not this tile's.
    if (frame->camera != m_request.camera) {
        return true;
    }
    m_pictures.router.HandleFrame(frame->request, payload + wire::VideoFrameHeader::kSize,
                                  length - wire::VideoFrameHeader::kSize, frame->camera,
                                  frame->time, frame->flags);
    return true;
}

bool CTileConnection::OnNotForTile(const std::uint8_t* /*payload*/, int /*length*/) {
    return true;
}
