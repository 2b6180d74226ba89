#include "session/CommandSender.h"

#include "archive/ArchiveState.h"
#include "archive/ArchiveTimeline.h"
#include "devices/AlarmInputTable.h"
#include "devices/RelayOutputTable.h"
#include "platform/Feedback.h"
#include "platform/Keys.h"
#include "session/CameraList.h"
#include "session/CommandPayloads.h"
#include "session/PtzState.h"
#include "session/SessionState.h"
#include "settings/Settings.h"
#include "wire/WireProtocol.h"

#include <algorithm>

namespace {

// value × size / view in 64 bits, truncated toward zero.
std::int32_t Scale(std::int32_t value, std::int32_t size, std::int32_t view) {
    return static_cast<std::int32_t>(std::int64_t{value} * size / view);
}

template <std::size_t N>
int Length(const std::array<std::uint8_t, N>& /*payload*/) {
    return static_cast<int>(N);
}

}  // namespace

CCommandSender::~CCommandSender() {
    // Only the threads: the models they write are still alive, and the data thread may still
    // send PTZ commands through this object (auto follow).
    m_link.Close();
}

void CCommandSender::StartSession(const CAddressItem& server) {
    StopSession();
    m_models.session.BeginConnecting();
    m_models.session.SetServer(server);
    m_link.Open(server);
}

void CCommandSender::StopSession() {
    m_models.alarmInputs.Reset();
    m_models.relayOutputs.Reset();
    m_models.cameraList.Reset();
    m_link.ResetDisplay();
    m_models.ptzState.Reset();
    m_models.ptzController.Reset();
    m_models.archiveState.Reset();
    m_models.archiveTimeline.Reset();
    m_link.ResetFrameRouter();
    m_models.session.EndSession();
    m_link.Close();
}

void CCommandSender::QueueData(std::uint32_t code, const std::uint8_t* payload, int length) {
    m_link.QueueData(code, payload, length);
}

void CCommandSender::QueueControl(std::uint32_t code, const std::uint8_t* payload, int length) {
    m_link.QueueControl(code, payload, length);
}

void CCommandSender::SetStreamEnabled(bool on) {
    const auto p = payload::BuildStreamEnable(on);
    QueueData(wire::kStreamEnable, p.data(), Length(p));
    m_models.session.SetStreamEnabled(on);
    m_link.SetStreamEnabled(on);
}

void CCommandSender::SelectCamera(int camera) {
    const auto p = payload::BuildSelectCameras(camera);
    QueueData(wire::kSelectCameras, p.data(), Length(p));
    m_models.cameraList.SetCurrentCamera(camera);
    m_link.SetSelectedCamera(camera);
    m_models.ptzController.SetCamera(camera);
    m_models.archiveTimeline.SelectCamera(camera);
}

void CCommandSender::SetQuality(int level) {
    const auto p = payload::BuildSetQuality(payload::QualityForLevel(level));
    QueueData(wire::kSetQuality, p.data(), Length(p));
    m_models.session.SetQualityLevel(level);
}

void CCommandSender::SetMaxFps(int level) {
    const auto p =
        payload::BuildSetMaxFps(static_cast<std::uint8_t>(CSessionState::GetMaxFpsRateCode(level)));
    QueueData(wire::kSetMaxFps, p.data(), Length(p));
    m_models.session.SetMaxFpsLevel(level);
    m_models.settings.StoreMaxFps(level);
}

void CCommandSender::SendVideoSizes() {
    const SIZE picture = m_link.GetPictureSize();
    for (int c = 0; c < CCameraList::kCameras; ++c) {
        if (m_models.cameraList.IsPresent(c)) {
            const auto p = payload::BuildVideoSize(static_cast<std::uint32_t>(c),
                                                   static_cast<std::uint32_t>(picture.cx),
                                                   static_cast<std::uint32_t>(picture.cy));
            QueueData(wire::kVideoSize, p.data(), Length(p));
        }
    }
}

void CCommandSender::SetArchiveMode(bool on) {
    const auto p = payload::BuildSetArchiveMode(on);
    QueueData(wire::kSetArchiveMode, p.data(), Length(p));
    m_models.archiveState.SetArchiveMode(on);
    m_models.archiveTimeline.SetActive(on);
    m_models.cameraList.SetArchiveMode(on);
    m_link.SetArchiveMode(on);
    m_models.archiveTimeline.SelectCamera(m_models.cameraList.GetCurrentCamera());
    m_models.archiveTimeline.SetCameraMask(m_models.cameraList.GetPresentMask());
    if (!on) {
        m_link.SetCurrentRequest(0);
    }
}

void CCommandSender::RequestIndex(FILETIME start, FILETIME end, std::uint32_t bucketCount) {
    const auto p = payload::BuildIndexRequest(bucketCount, start, end);
    QueueData(wire::kIndexRequest, p.data(), Length(p));
}

void CCommandSender::SendPlayback(std::uint8_t subCode, int camera, std::uint32_t amount,
                                  FILETIME time) {
    ++m_requestCounter;
    // Before the request goes out, so that its first frame is already recognised as current.
    m_link.SetCurrentRequest(m_requestCounter);
    const auto p = payload::BuildPlayback(subCode, m_requestCounter, payload::CameraMask(camera),
                                          amount, time);
    QueueData(wire::kPlayback, p.data(), Length(p));
}

void CCommandSender::PlayGoTo(int camera, FILETIME time) {
    SendPlayback(wire::kPlayGoTo, camera, static_cast<std::uint32_t>(camera), time);
}

void CCommandSender::PlayBackward(int camera, std::uint32_t amount, FILETIME time) {
    SendPlayback(wire::kPlayBackward, camera, amount, time);
}

void CCommandSender::PlayForward(int camera, std::uint32_t amount, FILETIME time) {
    SendPlayback(wire::kPlayForward, camera, amount, time);
}

void CCommandSender::JumpForward(int camera, FILETIME time) {
    SendPlayback(wire::kJumpForward, camera, 0, time);
}

void CCommandSender::JumpBackward(int camera, FILETIME time) {
    SendPlayback(wire::kJumpBackward, camera, 0, time);
}

void CCommandSender::PlayStop() {
    const auto p = payload::BuildPlayback(wire::kPlayStop, 0, 0, 0, 0);
    QueueData(wire::kPlayback, p.data(), Length(p));
    m_link.SetCurrentRequest(0);
}

void CCommandSender::ZoomToRect(int camera, const RECT& selection, const RECT& view) {
    // The caller passes the video rectangle, which is never empty; a degenerate view changes
    // and sends nothing.
    if (view.Width() == 0 || view.Height() == 0) {
        return;
    }
    if (selection.left == 0 && selection.right == 0) {
        m_zoomX = 0;
        m_zoomY = 0;
        m_zoomWidth = kZoomFull;
        m_zoomHeight = kZoomFull;
    }
    const std::int32_t width = Scale(selection.Width(), m_zoomWidth, view.Width());
    const std::int32_t height = Scale(selection.Height(), m_zoomHeight, view.Height());
    std::int32_t x = m_zoomX + Scale(selection.left, m_zoomWidth, view.Width());
    std::int32_t y = m_zoomY + Scale(selection.top, m_zoomHeight, view.Height());
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x + width > kZoomFull) {
        x = kZoomFull - width;
    }
    if (y + height > kZoomFull) {
        y = kZoomFull - height;
    }
    const auto p =
        payload::BuildZoomWindow(static_cast<std::uint32_t>(camera), x, y, width, height);
    QueueData(wire::kZoomWindow, p.data(), Length(p));
    if (width == 0 && height == 0) {
        // The server took a zero-sized window as "no zoom".
        m_zoomX = 0;
        m_zoomY = 0;
        m_zoomWidth = kZoomFull;
        m_zoomHeight = kZoomFull;
    } else {
        m_zoomX = x;
        m_zoomY = y;
        m_zoomWidth = width;
        m_zoomHeight = height;
    }
    MessageBeep(MB_ICONHAND);
}

void CCommandSender::PanZoomWindow(int camera, unsigned key) {
    switch (key) {
        case VK_LEFT:
            m_zoomX = std::max(m_zoomX - m_zoomWidth, 0);
            break;
        case VK_UP:
            m_zoomY = std::max(m_zoomY - m_zoomHeight, 0);
            break;
        case VK_RIGHT:
            m_zoomX += m_zoomWidth;
            if (m_zoomX + m_zoomWidth > kZoomFull) {
                m_zoomX = kZoomFull - m_zoomWidth;
            }
            break;
        case VK_DOWN:
            m_zoomY += m_zoomHeight;
            if (m_zoomY + m_zoomHeight > kZoomFull) {
                m_zoomY = kZoomFull - m_zoomHeight;
            }
            break;
        default:
            break;
    }
    SendZoomWindow(camera);
    MessageBeep(MB_ICONHAND);
}

void CCommandSender::SendZoomWindow(int camera) {
    const auto p = payload::BuildZoomWindow(static_cast<std::uint32_t>(camera), m_zoomX, m_zoomY,
                                            m_zoomWidth, m_zoomHeight);
    QueueData(wire::kZoomWindow, p.data(), Length(p));
}

RECT CCommandSender::GetZoomWindow() const {
    return RECT{m_zoomX, m_zoomY, m_zoomX + m_zoomWidth, m_zoomY + m_zoomHeight};
}

void CCommandSender::WatchActivity(bool on) {
    const auto p = payload::BuildWatchActivity(on);
    QueueControl(wire::kWatchActivity, p.data(), Length(p));
    m_models.cameraList.ClearActiveMask();
}

void CCommandSender::SetOutput(int index, bool on) {
    const auto p = payload::BuildSetOutput(static_cast<std::uint8_t>(index), on);
    QueueControl(wire::kSetOutput, p.data(), Length(p));
}

void CCommandSender::RequestAlarmList(int input) {
    const auto p = payload::BuildAlarmListRequest(static_cast<std::uint8_t>(input));
    QueueControl(wire::kAlarmListRequest, p.data(), Length(p));
}

bool CCommandSender::SendPtzRecord(const CPtzRecord& record) {
    if (record.kind == 0) {
        return false;
    }
    // One command in flight: the gate opens again on PTZ_DONE or when the session stops.
    if (!m_models.ptzState.TryAcquire()) {
        return false;
    }
    const auto p = payload::BuildPtzMove(record);
    QueueControl(wire::kPtzMove, p.data(), Length(p));
    return true;
}
