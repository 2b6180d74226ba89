// The pen and the keys of the main window: swipes switch cameras, a dragged rectangle narrows the
// server's picture, a circling stroke zooms a PTZ camera, a double tap widens it again; the
// full-screen buttons and the PTZ overlay's hot-spots repeat while held.
#include "ui/main/MainDialog.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "platform/Keys.h"
#include "platform/WindowSurface.h"
#include "ui/main/PageTabBar.h"
#include "ui/main/TitleBar.h"

#include <QThread>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kSwipeTolerance = 15;
constexpr int kMinStroke = 20;  // a stroke must move more than this
constexpr FILETIME kDoubleTap = 1500 * kTicksPerMillisecond;
constexpr unsigned kHoldRepeatMs = 500;
constexpr unsigned kFullScreenButtonsMs = 5000;
constexpr int kCornerWidth = 64;
constexpr int kCornerHeight = 16;

constexpr int kCloseSpot = 0;
constexpr int kMinimiseSpot = 1;
constexpr int kFirstPtzSpot = 2;
constexpr int kLastPtzSpot = 10;
constexpr int kRestoreSpot = 11;

// The PTZ overlay's arrows, bottom, left, right, top: the picture's right, down, up and left.
constexpr unsigned kSpotKeys[] = {VK_RIGHT, VK_DOWN, VK_UP, VK_LEFT, VK_END, VK_HOME};
constexpr int kArrowSpots = 4;
constexpr int kFirstSpeedSpot = 8;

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

int Sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

int CMainDialog::ZoomedCurrentCamera() const {
    const int camera = theApp.m_cameraList.GetCurrentCamera();
    if (camera < 0 || camera >= kCameraCount || theApp.m_zoomedCameras[camera] == 0) {
        return -1;
    }
    return camera;
}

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

void CMainDialog::OnLButtonDown(POINT point) {
    CClientApp& app = theApp;
    CVideoDisplay& video = app.m_videoDisplay;
    m_strokeDisplayMode = video.GetDisplayMode();
    m_strokeVideoRect = video.GetVideoRect();
    m_trail[0] = point;
    m_trailCount = 1;

    if (m_tabBar != nullptr && m_tabBar->GetMode() == Page::kHidden &&
        PtInRect(video.GetHotSpot(kRestoreSpot), point)) {
        m_tabBar->SelectPage(Page::kCollapsed);
    }

    if (!video.AreFullScreenButtonsShown()) {
        const RECT corner{m_strokeVideoRect.right - kCornerWidth, m_strokeVideoRect.top,
                          m_strokeVideoRect.right, m_strokeVideoRect.top + kCornerHeight};
        if (PtInRect(corner, point)) {
            video.SetFullScreenButtonsShown(true);
            video.ShowFullScreenButtons();
            SetTimer(kFullScreenButtonsTimer, kFullScreenButtonsMs);
        }
    } else if (PtInRect(video.GetHotSpot(kCloseSpot), point)) {
        KillTimer(kFullScreenButtonsTimer);
        EndDialog(IDOK);
        return;
    } else if (PtInRect(video.GetHotSpot(kMinimiseSpot), point)) {
        KillTimer(kFullScreenButtonsTimer);
        HideAndPause();
        return;
    } else {
        video.SetFullScreenButtonsShown(false);
        KillTimer(kFullScreenButtonsTimer);
    }

    if (video.IsOverlayShown()) {
        PressHotSpots(point);
    }
}

void CMainDialog::PressHotSpots(POINT point) {
    CClientApp& app = theApp;
    for (int spot = kFirstPtzSpot; spot <= kLastPtzSpot; ++spot) {
        if (!PtInRect(app.m_videoDisplay.GetHotSpot(spot), point)) {
            continue;
        }
        if (!m_holdRepeat) {
            SetTimer(kHoldRepeatTimer, kHoldRepeatMs);
            m_holdRepeat = true;
            m_holdPoint = point;
        }
        const int index = spot - kFirstPtzSpot;
        const int zoomed = ZoomedCurrentCamera();
        if (zoomed >= 0) {
            if (index < kArrowSpots) {
                app.m_commandSender.PanZoomWindow(zoomed, kSpotKeys[index]);
            }
        } else if (spot < kFirstSpeedSpot) {
            OnPtzKey(kSpotKeys[index]);
        } else {
            app.m_ptzState.SetSpeedLevel(spot - kFirstSpeedSpot);
        }
    }
}

void CMainDialog::OnMouseMove(POINT point) {
    if (m_trailCount == 0) {
        return;  // a move without a stroke: the pen went down elsewhere
    }
    if (m_trailCount < kTrailPoints) {
        m_trail[static_cast<std::size_t>(m_trailCount++)] = point;
    } else {
        m_trail[kTrailPoints - 1] = point;
    }
    const CVideoDisplay& video = theApp.m_videoDisplay;
    if (video.IsOverlayShown()) {
        for (int spot = kFirstPtzSpot; spot <= kLastPtzSpot; ++spot) {
            if (PtInRect(video.GetHotSpot(spot), point)) {
                return;
            }
        }
    }
    if (m_trailCount >= 2 && point != m_trail[0]) {
        DrawRubberBand(point);
    }
}

void CMainDialog::DrawRubberBand(POINT point) {
    const POINT start = m_trail[0];
    const int w = m_strokeVideoRect.Width();
    const int h = m_strokeVideoRect.Height();
    const int s = Sign(point.y - start.y);
    const int dx = std::abs(point.x - start.x);
    int bandY = 0;
    if (m_strokeDisplayMode == CVideoDisplay::kRotated) {
        const int ratio = w > 0 ? (h * 100) / w : 0;
        bandY = start.y + (s * ratio * dx) / 100;
    } else {
        const int ratio = h > 0 ? (w * 100) / h : 0;
        if (ratio == 0) {
            return;  // no video rectangle to keep the aspect of
        }
        bandY = start.y + (s * 100 * dx) / ratio;
    }
    theApp.m_videoDisplay.DrawPicture();
    const CClientDC scope(GetSafeHwnd());
    CDC* dc = scope.Get();
    if (dc == nullptr) {
        return;
    }
    dc->MoveTo(start.x, start.y);
    dc->LineTo(point.x, point.y);
    dc->LineTo(point.x, bandY);
    m_bandCorner = POINT{point.x, bandY};
    dc->LineTo(start.x, bandY);
    dc->LineTo(start.x, start.y);
}

void CMainDialog::OnLButtonUp(POINT point) {
    CClientApp& app = theApp;
    if (m_holdRepeat) {
        KillTimer(kHoldRepeatTimer);
        m_holdRepeat = false;
    }
    // Differences of the full time, so that the turn of an hour or a day changes nothing.
    const FILETIME now = GetSystemTimeAsFileTime();
    const int zoomed = ZoomedCurrentCamera();
    if (m_hasLastTap && now >= m_lastTap && now - m_lastTap < kDoubleTap && zoomed >= 0) {
        app.m_commandSender.ZoomToRect(zoomed, RECT{0, 0, 0, 0}, app.m_videoDisplay.GetVideoRect());
        app.m_zoomedCameras[zoomed] = 0;
        if (m_titleBar != nullptr) {
            m_titleBar->Paint();
        }
    }
    m_lastTap = now;
    m_hasLastTap = true;
    if (m_trailCount > 2) {
        ClassifyStroke(point);
    }
    m_trailCount = 0;
}

void CMainDialog::ClassifyStroke(POINT up) {
    CClientApp& app = theApp;
    const int n = m_trailCount - 1;
    const POINT p0 = m_trail[0];
    const POINT p1 = m_trail[static_cast<std::size_t>(n / 3)];
    const POINT p2 = m_trail[static_cast<std::size_t>((2 * n) / 3)];
    const POINT p3 = m_trail[static_cast<std::size_t>(n)];
    const POINT c = m_bandCorner;
    const RECT view = app.m_videoDisplay.GetVideoRect();
    // Swipes go across the picture's width: along the screen's x upright, its y turned.
    const bool rotated = m_strokeDisplayMode == CVideoDisplay::kRotated;
    const auto along = rotated ? &POINT::y : &POINT::x;
    const auto across = rotated ? &POINT::x : &POINT::y;

    const auto near = [&](const POINT& a, const POINT& b) {
        return std::abs(a.*across - b.*across) < kSwipeTolerance;
    };
    if (near(p3, p2) && near(p2, p1) && near(p1, p0) &&
        std::abs(p3.*along - p0.*along) > kMinStroke) {
        if (p3.*along < p0.*along) {
            app.m_cameraNavigator.SelectNextCamera();
        } else {
            app.m_cameraNavigator.SelectPreviousCamera();
        }
        return;
    }
    const int reach = std::abs(up.*along - p0.*along);
    if (reach < 2 * std::abs(up.*across - p0.*across) && reach > kMinStroke) {
        if (!rotated) {
            ZoomTo(RECT{std::min(p0.x, c.x), std::min(p0.y, c.y) - view.top, std::max(p0.x, c.x),
                        std::max(p0.y, c.y) - view.top},
                   view);
        } else {
            // The turned picture: screen rows are picture columns, counted from the right edge.
            ZoomTo(RECT{std::min(p0.y, c.y) - view.top, view.right - std::max(p0.x, c.x),
                        std::max(p0.y, c.y) - view.top, view.right - std::min(p0.x, c.x)},
                   RECT{view.top, view.left, view.bottom, view.right});
        }
        return;
    }
    if (rotated && n > 4 && app.m_domeMode != 0 && IsCircle(n)) {
        const unsigned key =
            m_trail[static_cast<std::size_t>(n / 4)].y - p0.y < 1 ? VK_END : VK_HOME;
        OnPtzKey(key);
        OnPtzKey(key);
        MessageBeep(MB_OK);
    }
}

bool CMainDialog::IsCircle(int n) const {
    long long sumX = 0;
    long long sumY = 0;
    for (int i = 0; i < n; ++i) {
        sumX += m_trail[static_cast<std::size_t>(i)].x;
        sumY += m_trail[static_cast<std::size_t>(i)].y;
    }
    const long long cx = sumX / (n - 1);
    const long long cy = sumY / (n - 1);
    long long sum = 0;
    for (int i = 0; i < n; ++i) {
        const POINT& p = m_trail[static_cast<std::size_t>(i)];
        sum += std::llabs(cx - p.x) + std::llabs(cy - p.y);
    }
    const long long r = sum / (n - 1);
    for (int i = 0; i < n; ++i) {
        const POINT& p = m_trail[static_cast<std::size_t>(i)];
        if (std::llabs((r - std::llabs(cx - p.x)) + std::llabs(cy - p.y)) > (r * 10) / 2) {
            return false;
        }
    }
    return true;
}

void CMainDialog::ZoomTo(const RECT& selection, const RECT& view) {
    CClientApp& app = theApp;
    const int camera = app.m_cameraList.GetCurrentCamera();
    if (camera < 0 || camera >= kCameraCount) {
        return;
    }
    app.m_zoomedCameras[camera] = 1;
    app.m_commandSender.ZoomToRect(camera, selection, view);
    if (m_titleBar != nullptr) {
        m_titleBar->Paint();
    }
}

void CMainDialog::OnTimer(std::uintptr_t id) {
    if (id == kFullScreenButtonsTimer) {
        theApp.m_videoDisplay.SetFullScreenButtonsShown(false);
        KillTimer(kFullScreenButtonsTimer);
    } else if (id == kHoldRepeatTimer) {
        OnLButtonDown(m_holdPoint);
    }
}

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
    CClientApp& app = theApp;
    unsigned key = virtualKey;
    const bool rotated = app.m_videoDisplay.GetDisplayMode() == CVideoDisplay::kRotated;
    for (const Turn& turn : kTurns) {
        if (turn.from == virtualKey) {
            key = rotated ? turn.rotated : turn.upright;
            break;
        }
    }
    if (key == VK_RETURN) {
        if (app.m_session.IsConnected()) {
            app.m_domeMode = app.m_domeMode != 0 ? 0 : 1;
        } else {
            RunServerSelection();
        }
        if (m_titleBar != nullptr) {
            m_titleBar->Paint();
        }
        QThread::msleep(100);
    } else if (key == VK_SPACE) {
        m_tabBar->OnKey(VK_SPACE);
    } else if (IsArrowKey(key)) {
        HandleArrowKey(key);
    }
    return true;  // every key, used or not
}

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
