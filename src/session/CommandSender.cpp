/*
 * Carries the user's requests to the server and, where a local model mirrors the setting, changes
 * it in the same call without waiting for a reply. Video, camera, archive and zoom commands go
 * through SendData; activity, outputs, alarm lists and PTZ go through SendControl. Playback
 * requests are numbered, and the link is told which number is current. Zooming keeps a window that
 * the next selection or arrow key starts from, and PTZ records must first pass a gate that admits
 * one at a time.
 */
#include "session/CommandSender.h"

#include "archive/ArchiveState.h"
#include "archive/ArchiveTimeline.h"
#include "devices/AlarmInputTable.h"
#include "devices/RelayOutputTable.h"
#include "platform/Feedback.h"
#include "platform/Keys.h"
#include "session/CameraList.h"
#include "session/CommandValues.h"
#include "session/PtzState.h"
#include "session/SessionState.h"
#include "settings/Settings.h"
#include "wire/WireMessages.h"

#include <algorithm>

namespace {

// value × size / view in 64 bits, truncated toward zero.
std::int32_t Scale(std::int32_t value, std::int32_t size, std::int32_t view) {
    // Widening the first factor makes the whole product 64-bit. Pixel 200 of an 800-pixel view, at
    // size 10,000, gives 2,500. The view must not be zero; ZoomToRect checks that before calling.
    return static_cast<std::int32_t>(std::int64_t{value} * size / view);
}

}  // namespace

CCommandSender::~CCommandSender() {
    // Only the threads: the models they write are still alive, and the data thread may still
    // send PTZ commands through this object (auto follow).
    m_link.Close();
}

void CCommandSender::StartSession(const CAddressItem& server) {
    // Runs even when no session is open, so a new one starts from reset models. The connecting
    // state and the server are set before the link opens, so they are in place for whatever the
    // link starts.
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

void CCommandSender::SetStreamEnabled(bool on) {
    m_link.SendData(wire::StreamEnable{.on = on});
    m_models.session.SetStreamEnabled(on);
    m_link.SetStreamEnabled(on);
}

// The one place where the camera number reaches the server, the camera list, the link, the PTZ
// controller and the timeline together. Setting it in just one of them would let the picture, the
// PTZ commands and the timeline refer to different cameras. Presence is not checked here;
// CCameraNavigator does that before it calls.
void CCommandSender::SelectCamera(int camera) {
    m_link.SendData(wire::SelectCameras{.mask = wire::CameraMask(camera)});
    m_models.cameraList.SetCurrentCamera(camera);
    m_link.SetSelectedCamera(camera);
    m_models.ptzController.SetCamera(camera);
    m_models.archiveTimeline.SelectCamera(camera);
}

void CCommandSender::SetQuality(int level) {
    m_link.SendData(wire::SetQuality{.quality = command::QualityForLevel(level)});
    m_models.session.SetQualityLevel(level);
}

// The server gets a rate code looked up from the level, while the session and the settings keep
// the level itself. Unlike the quality level, this one is also stored in the settings here.
void CCommandSender::SetMaxFps(int level) {
    m_link.SendData(wire::SetMaxFps{
        .rateCode = static_cast<std::uint8_t>(CSessionState::GetMaxFpsRateCode(level))});
    m_models.session.SetMaxFpsLevel(level);
    m_models.settings.StoreMaxFps(level);
}

void CCommandSender::SendVideoSizes() {
    // Read once before the loop, so that all present cameras are given the same size.
    const SIZE picture = m_link.GetPictureSize();
    for (int c = 0; c < CCameraList::kCameras; ++c) {
        if (m_models.cameraList.IsPresent(c)) {
            m_link.SendData(wire::VideoSize{.camera = static_cast<std::uint32_t>(c),
                                            .width = static_cast<std::uint32_t>(picture.cx),
                                            .height = static_cast<std::uint32_t>(picture.cy)});
        }
    }
}

void CCommandSender::SendVideoSize(int camera, SIZE size) {
    m_link.SendData(wire::VideoSize{.camera = static_cast<std::uint32_t>(camera),
                                    .width = static_cast<std::uint32_t>(size.cx),
                                    .height = static_cast<std::uint32_t>(size.cy)});
}

void CCommandSender::SetArchiveMode(bool on) {
    m_link.SendData(wire::SetArchiveMode{.on = on});
    m_models.archiveState.SetArchiveMode(on);
    m_models.archiveTimeline.SetActive(on);
    m_models.cameraList.SetArchiveMode(on);
    m_link.SetArchiveMode(on);
    // Read after the camera list has changed mode, so the timeline gets the current camera and the
    // present mask as they stand in the new mode.
    m_models.archiveTimeline.SelectCamera(m_models.cameraList.GetCurrentCamera());
    m_models.archiveTimeline.SetCameraMask(m_models.cameraList.GetPresentMask());
    if (!on) {
        // 0 means that no playback request is current, as after PlayStop.
        m_link.SetCurrentRequest(0);
    }
}

void CCommandSender::RequestIndex(FILETIME start, FILETIME end, std::uint32_t bucketCount) {
    m_link.SendData(wire::IndexRequest{.bucketCount = bucketCount, .start = start, .end = end});
}

void CCommandSender::SendPlayback(std::uint8_t subCode, int camera, std::uint32_t amount,
                                  FILETIME time) {
    // The counter starts at 1 and is raised before use, so the first request carries 2 and does
    // not clash with the 0 that stands for none.
    ++m_requestCounter;
    // Before the request goes out, so that its first frame is already recognised as current.
    m_link.SetCurrentRequest(m_requestCounter);
    m_link.SendData(wire::Playback{.subCode = subCode,
                                   .request = m_requestCounter,
                                   .cameraMask = wire::CameraMask(camera),
                                   .amount = amount,
                                   .time = time});
}

void CCommandSender::PlayGoTo(int camera, FILETIME time) {
    // For this sub code the amount field repeats the camera number, beside the mask that already
    // names it.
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
    // A stop takes no new request number: only the sub code is filled in and the counter stays as
    // it is.
    m_link.SendData(wire::Playback{.subCode = wire::kPlayStop});
    m_link.SetCurrentRequest(0);
}

// The selection is in view pixels and lies within the window now shown, so it is scaled by that
// window's size and added to its origin; repeated zooms nest. In an 800 × 600 view at full
// picture, selecting 200,150 to 600,450 gives x 2,500, y 2,500 and size 5,000 × 5,000. The same
// selection again gives 3,750, 3,750 and 2,500 × 2,500.
void CCommandSender::ZoomToRect(int camera, const RECT& selection, const RECT& view) {
    // The caller passes the video rectangle, which is never empty; a degenerate view changes
    // and sends nothing.
    if (view.Width() == 0 || view.Height() == 0) {
        return;
    }
    // An all-zero selection is the way back to the full picture: its width and height come out as
    // 0, are sent like that, and the full window is remembered below.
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
    // The window is shifted back inside the picture, not shrunk: x 9,000 with width 2,500 becomes
    // 7,500.
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x + width > kZoomFull) {
        x = kZoomFull - width;
    }
    if (y + height > kZoomFull) {
        y = kZoomFull - height;
    }
    m_link.SendData(wire::ZoomWindow{.camera = static_cast<std::uint32_t>(camera),
                                     .x = x,
                                     .y = y,
                                     .width = width,
                                     .height = height});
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

// Moves by one whole window and stops at the picture's edge. With width 2,500 at x 6,000, right
// gives 8,500, which would end at 11,000, so x becomes 7,500. At full size the window stays at 0.
// Any other key leaves the window as it is but still sends it.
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
    m_link.SendData(wire::ZoomWindow{.camera = static_cast<std::uint32_t>(camera),
                                     .x = m_zoomX,
                                     .y = m_zoomY,
                                     .width = m_zoomWidth,
                                     .height = m_zoomHeight});
}

RECT CCommandSender::GetZoomWindow() const {
    // The stored width and height become right and bottom edges here, so the full picture is 0, 0,
    // 10,000, 10,000.
    return RECT{m_zoomX, m_zoomY, m_zoomX + m_zoomWidth, m_zoomY + m_zoomHeight};
}

void CCommandSender::WatchActivity(bool on) {
    m_link.SendControl(wire::WatchActivity{.on = on});
    // Cleared when switching on as well as off, so bits from before the change do not linger.
    m_models.cameraList.ClearActiveMask();
}

void CCommandSender::SetOutput(int index, bool on) {
    // No local output state changes here, unlike the settings above that are mirrored at once.
    m_link.SendControl(wire::SetOutput{.index = static_cast<std::uint8_t>(index), .on = on});
}

void CCommandSender::RequestAlarmList(int input) {
    m_link.SendControl(wire::AlarmListRequest{.input = static_cast<std::uint8_t>(input)});
}

bool CCommandSender::SendPtzRecord(const CPtzRecord& record) {
    // Checked before the gate: a record without a kind would otherwise take the gate with no
    // command sent whose completion could open it again.
    if (record.kind == 0) {
        return false;
    }
    // One command in flight: the gate opens again on PTZ_DONE or when the session stops.
    if (!m_models.ptzState.TryAcquire()) {
        return false;
    }
    // The gate stays taken after sending, so further records are turned down, not queued, until it
    // opens.
    m_link.SendControl(command::PtzMoveOf(record));
    return true;
}
