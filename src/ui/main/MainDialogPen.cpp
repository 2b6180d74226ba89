// The pen and the keys of the main window: swipes switch cameras, a dragged rectangle narrows the
// server's picture, a circling stroke zooms a PTZ camera, a double tap widens it again; the
// full-screen buttons and the PTZ overlay's hot-spots repeat while held.
#include "ui/main/MainDialog.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "platform/Keys.h"
#include "platform/WindowSurface.h"
#include "ui/main/MontageView.h"
#include "ui/main/PageTabBar.h"
#include "ui/main/TitleBar.h"

#include <span>

namespace {

constexpr unsigned kHoldRepeatMs = 500;
// How long the full-screen buttons stay up when nothing is pressed; OnTimer then hides them.
constexpr unsigned kFullScreenButtonsMs = 5000;
// A black line with a white one beside it: one of the two shows on any picture.
constexpr COLORREF kRubberBand = 0x000000;
constexpr COLORREF kRubberBandOutline = 0xFFFFFF;

// What an arrow key becomes in each display mode. Left acts as up in the upright mode and as down
// in the rotated one.
struct Turn {
    unsigned from;
    unsigned upright;  // display mode 1
    unsigned rotated;  // display mode 2
};
// Arrow keys follow the picture while the video has the screen.
constexpr Turn kTurns[] = {
    {VK_LEFT, VK_UP, VK_DOWN},
    {VK_UP, VK_RIGHT, VK_LEFT},
    {VK_RIGHT, VK_DOWN, VK_UP},
    {VK_DOWN, VK_LEFT, VK_RIGHT},
};

// Pan and tilt are multiplied by the current speed, while zoom is passed on as it stands.
struct PtzMove {
    unsigned key;
    int pan;  // in units of the speed
    int tilt;
    double zoom;
};
constexpr PtzMove kPtzMoves[] = {
    {VK_END, 0, 0, 1.0}, {VK_HOME, 0, 0, -1.0},  {VK_LEFT, 1, 0, 0.0},
    {VK_UP, 0, -1, 0.0}, {VK_RIGHT, -1, 0, 0.0}, {VK_DOWN, 0, 1, 0.0},
};

bool IsArrowKey(unsigned key) {
    return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

}  // namespace

// Gives -1 when there is no current camera, when its number is out of range, or when it is not
// zoomed. The range is tested first because the number is the index into m_zoomedCameras.
int CMainDialog::ZoomedCurrentCamera() const {
    const int camera = theApp.m_cameraList.GetCurrentCamera();
    if (camera < 0 || camera >= kCameraCount || theApp.m_zoomedCameras[camera] == 0) {
        return -1;
    }
    return camera;
}

// While m_ptzState is busy the key is dropped without a sound. Otherwise the table turns it into a
// move: at a speed of 0.5, VK_UP becomes pan 0, tilt -0.5, zoom 0. The controller is given the
// current camera before each move.
void CMainDialog::OnPtzKey(unsigned virtualKey) {
    CClientApp& app = theApp;
    if (app.m_ptzState.IsBusy()) {
        return;
    }
    const double speed = app.m_ptzState.GetSpeed();
    for (const PtzMove& move : kPtzMoves) {
        if (move.key == virtualKey) {
            app.m_ptzController.SetCamera(app.m_cameraList.GetCurrentCamera());
            app.m_ptzController.Move(move.pan * speed, move.tilt * speed, move.zoom);
            break;
        }
    }
    MessageBeep(MB_ICONHAND);
}

// Reached from the pen and also from OnTimer, which repeats a held press by calling it with the
// first point. Each call starts a new trail, so it must be fit to run again before any pen-up.
void CMainDialog::OnLButtonDown(POINT point) {
    if (m_montage != nullptr && m_montage->IsShown()) {
        m_montage->OnPenDown(point);
        return;
    }
    CVideoDisplay& video = theApp.m_videoDisplay;
    // Kept from the start of the stroke, so that the rubber band is drawn by one mode and one
    // rectangle even if the display changes under the pen. OnLButtonUp judges the stroke by the
    // same mode.
    m_strokeDisplayMode = video.GetDisplayMode();
    m_strokeVideoRect = video.GetVideoRect();
    m_trail[0] = point;
    m_trailCount = 1;
    RemoveRubberBand();  // of a stroke whose pen-up never came

    const PenDownState state{
        m_tabBar != nullptr && m_tabBar->GetMode() == Page::kHidden,
        video.AreFullScreenButtonsShown(),
        video.IsOverlayShown(),
    };
    const PenDown down = ClassifyPenDown(point, video.GetLayout(), m_strokeVideoRect, state);
    if (down.restoreBars) {
        m_tabBar->SelectPage(Page::kCollapsed);
    }
    // Close and minimise return at once, so the same press cannot also reach the overlay. The
    // other cases go on to the hot-spot test below.
    switch (down.buttons) {
        case ButtonsAction::kShow:
            video.SetFullScreenButtonsShown(true);
            video.ShowFullScreenButtons();
            SetTimer(kFullScreenButtonsTimer, kFullScreenButtonsMs);
            break;
        case ButtonsAction::kClose:
            KillTimer(kFullScreenButtonsTimer);
            EndDialog(IDOK);
            return;
        case ButtonsAction::kMinimise:
            KillTimer(kFullScreenButtonsTimer);
            HideAndPause();
            return;
        case ButtonsAction::kHide:
            video.SetFullScreenButtonsShown(false);
            KillTimer(kFullScreenButtonsTimer);
            break;
        case ButtonsAction::kNone:
            break;
    }
    if (down.overlay != HotSpot::kNone) {
        PressHotSpot(down.overlay, point);
    }
}

// The first press starts the timer and notes the point. Each tick comes back through OnLButtonDown
// with m_holdRepeat already set, so the timer is not started again and the repeats stay at the
// first point wherever the pen has moved. OnLButtonUp ends it.
void CMainDialog::PressHotSpot(HotSpot spot, POINT point) {
    CClientApp& app = theApp;
    if (!m_holdRepeat) {
        SetTimer(kHoldRepeatTimer, kHoldRepeatMs);
        m_holdRepeat = true;
        m_holdPoint = point;
    }
    // The same spot can mean different things for a zoomed camera and one that is not, so
    // PressOverlay is told which it is.
    const int zoomed = ZoomedCurrentCamera();
    const OverlayPress press = PressOverlay(spot, zoomed >= 0);
    switch (press.kind) {
        case OverlayPress::Kind::kPanZoomWindow:
            app.m_commandSender.PanZoomWindow(zoomed, press.key);
            break;
        case OverlayPress::Kind::kPtzKey:
            OnPtzKey(press.key);
            break;
        case OverlayPress::Kind::kSpeedLevel:
            app.m_ptzState.SetSpeedLevel(press.speedLevel);
            break;
        case OverlayPress::Kind::kNone:
            break;
    }
}

void CMainDialog::OnMouseMove(POINT point) {
    if (m_trailCount == 0) {
        return;  // a move without a stroke: the pen went down elsewhere
    }
    // Once the trail is full, its last slot is overwritten. The start and the newest point are
    // kept, and m_trailCount never passes kTrailPoints.
    if (m_trailCount < kTrailPoints) {
        m_trail[static_cast<std::size_t>(m_trailCount++)] = point;
    } else {
        m_trail[kTrailPoints - 1] = point;
    }
    const CVideoDisplay& video = theApp.m_videoDisplay;
    // Over a hot-spot the point still joins the trail, but no band is drawn over the controls.
    if (video.IsOverlayShown() && video.GetLayout().HitTest(point, kOverlay) != HotSpot::kNone) {
        return;
    }
    if (m_trailCount >= 2 && point != m_trail[0]) {
        DrawRubberBand(point);
    }
}

// Draws a closed line from the start to the pen, to the computed corner, to the start's column at
// that corner's height, and back. When no corner can be found the last band stays as it was.
void CMainDialog::DrawRubberBand(POINT point) {
    const POINT start = m_trail[0];
    const std::optional<POINT> corner = RubberBandCorner(
        start, point, m_strokeVideoRect, m_strokeDisplayMode == CVideoDisplay::kRotated);
    if (!corner.has_value()) {
        return;
    }
    // Kept for OnLButtonUp, which passes it on with the stroke.
    m_bandCorner = *corner;
    // Over the picture rather than in it, so that the frames arriving meanwhile do not wipe it,
    // and only on the video.
    SetWindowOverlay(GetSafeHwnd(), CSurfaceOverlay{
                                        {start, point, *corner, {start.x, corner->y}, start},
                                        m_strokeVideoRect,
                                        kRubberBand,
                                        kRubberBandOutline,
                                    });
}

void CMainDialog::RemoveRubberBand() {
    SetWindowOverlay(GetSafeHwnd(), CSurfaceOverlay{});
}

// The hold timer is stopped first, so that no repeat starts a new trail. The double tap is dealt
// with next, then the stroke itself is judged and carried out.
void CMainDialog::OnLButtonUp(POINT point) {
    if (m_montage != nullptr && m_montage->IsShown()) {
        m_montage->OnPenUp(point);
        return;
    }
    CClientApp& app = theApp;
    if (m_holdRepeat) {
        KillTimer(kHoldRepeatTimer);
        m_holdRepeat = false;
    }
    const FILETIME now = GetSystemTimeAsFileTime();
    const int zoomed = ZoomedCurrentCamera();
    // Only a zoomed camera is widened. The empty rectangle asks for the whole picture, and the
    // flag is cleared with it so that arrow keys stop moving the zoom window.
    if (IsDoubleTap(m_lastTap, now) && zoomed >= 0) {
        app.m_commandSender.ZoomToRect(zoomed, RECT{0, 0, 0, 0}, app.m_videoDisplay.GetVideoRect());
        app.m_zoomedCameras[zoomed] = 0;
        if (m_titleBar != nullptr) {
            m_titleBar->Paint();
        }
    }
    // Set at every pen-up that gets this far, not only after a tap, so the next one is measured
    // from here.
    m_lastTap = now;
    // The span points into m_trail and copies nothing, so the trail may be emptied only after the
    // stroke has been classified.
    const PenStroke stroke{
        std::span<const POINT>(m_trail.data(), static_cast<std::size_t>(m_trailCount)),
        point,
        m_bandCorner,
        m_strokeDisplayMode == CVideoDisplay::kRotated,
        app.m_videoDisplay.GetVideoRect(),
        app.m_domeMode != 0,
    };
    RemoveRubberBand();
    CarryOut(ClassifyStroke(stroke));
    m_trailCount = 0;
}

void CMainDialog::CarryOut(const StrokeResult& stroke) {
    CClientApp& app = theApp;
    switch (stroke.action) {
        case StrokeAction::kNextCamera:
            app.m_cameraNavigator.SelectNextCamera();
            break;
        case StrokeAction::kPreviousCamera:
            app.m_cameraNavigator.SelectPreviousCamera();
            break;
        case StrokeAction::kZoomToRect:
            ZoomTo(stroke.selection, stroke.view);
            break;
        case StrokeAction::kPtzZoomOut:
        case StrokeAction::kPtzZoomIn: {
            const unsigned key = stroke.action == StrokeAction::kPtzZoomOut ? VK_END : VK_HOME;
            // Sent twice for a larger step. The second is dropped if the first has left m_ptzState
            // busy.
            OnPtzKey(key);
            OnPtzKey(key);
            MessageBeep(MB_OK);
            break;
        }
        case StrokeAction::kNone:
            break;
    }
}

void CMainDialog::ZoomTo(const RECT& selection, const RECT& view) {
    CClientApp& app = theApp;
    const int camera = app.m_cameraList.GetCurrentCamera();
    if (camera < 0 || camera >= kCameraCount) {
        return;
    }
    // Marked here because ZoomedCurrentCamera reads this flag: it decides whether arrow keys and
    // hot-spots move the zoom window, and whether a double tap widens the picture.
    app.m_zoomedCameras[camera] = 1;
    app.m_commandSender.ZoomToRect(camera, selection, view);
    if (m_titleBar != nullptr) {
        m_titleBar->Paint();
    }
}

// The buttons' timer ends itself after one tick. The hold timer runs on until the pen is lifted,
// and the retry timer is left to OnRetryTimer.
void CMainDialog::OnTimer(std::uintptr_t id) {
    if (id == kFullScreenButtonsTimer) {
        theApp.m_videoDisplay.SetFullScreenButtonsShown(false);
        KillTimer(kFullScreenButtonsTimer);
    } else if (id == kHoldRepeatTimer) {
        OnLButtonDown(m_holdPoint);
    } else if (id == kRetryTimer) {
        OnRetryTimer();
    }
}

// True means the key goes no further. An open page gets it first, then the montage, then the
// camera keys, and only what is left acts on the video.
bool CMainDialog::PreTranslateMessage(UINT message, unsigned virtualKey) {
    if (message == WM_KEYUP) {
        return true;
    }
    if (message != WM_KEYDOWN || m_tabBar == nullptr) {
        return false;
    }
    if (CPageTabBar::IsPage(m_tabBar->GetMode())) {
        if (virtualKey == VK_SPACE) {
            return false;  // the window's own key handling toggles the page
        }
        m_tabBar->OnKey(virtualKey);
        return true;
    }
    if (m_montage != nullptr && m_montage->OnKey(virtualKey)) {
        return true;
    }
    // Where a person watching presses them first.
    if (CPageTabBar::SelectCameraByKey(virtualKey)) {
        return true;
    }
    CClientApp& app = theApp;
    unsigned key = virtualKey;
    const bool rotated = app.m_videoDisplay.GetDisplayMode() == CVideoDisplay::kRotated;
    // Compared with the key as pressed, not with the turned one, so a key is turned once at most.
    for (const Turn& turn : kTurns) {
        if (turn.from == virtualKey) {
            key = rotated ? turn.rotated : turn.upright;
            break;
        }
    }
    // With a session, Return switches m_domeMode, which decides what arrow keys do; without one it
    // opens the choice of server.
    if (key == VK_RETURN) {
        if (app.m_session.IsConnected()) {
            app.m_domeMode = app.m_domeMode != 0 ? 0 : 1;
        } else {
            RunServerSelection();
        }
        if (m_titleBar != nullptr) {
            m_titleBar->Paint();
        }
    } else if (key == VK_SPACE) {
        m_tabBar->OnKey(VK_SPACE);
    } else if (IsArrowKey(key)) {
        HandleArrowKey(key);
    }
    return true;  // every key, used or not
}

// Takes the key as already turned. A zoomed camera has its window moved first of all; otherwise
// m_domeMode chooses between changing cameras and moving the camera. With it off, a left key in
// the upright mode arrives as VK_UP and selects the next camera.
void CMainDialog::HandleArrowKey(unsigned key) {
    CClientApp& app = theApp;
    const int zoomed = ZoomedCurrentCamera();
    if (zoomed >= 0) {
        app.m_commandSender.PanZoomWindow(zoomed, key);
    } else if (app.m_domeMode == 0) {
        if (key == VK_LEFT || key == VK_DOWN) {
            app.m_cameraNavigator.SelectPreviousCamera();
        } else {
            app.m_cameraNavigator.SelectNextCamera();
        }
    } else {
        OnPtzKey(key);
    }
}
