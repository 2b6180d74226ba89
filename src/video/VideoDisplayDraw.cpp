#include "video/VideoDisplay.h"

#include "platform/Gdi.h"
#include "platform/WindowSurface.h"
#include "res/Resources.h"
#include "session/CameraList.h"
#include "session/PtzState.h"
#include "video/IconDrawing.h"

#include <QImage>

namespace {

constexpr COLORREF kBackground = RGB(0, 0, 0);
constexpr COLORREF kTextColour = RGB(255, 255, 255);
constexpr int kTextMarginX = 20;
constexpr int kTextMarginY = 10;
constexpr int kLogoSize = 100;

// Puts each band of a picture being decoded onto the host rectangle, as the whole picture's
// draw would put it there.
class CBandDrawer final : public CDecodedRows {
public:
    CBandDrawer(CDC& dc, const RECT& dest, EDibTurn turn) : m_dc(dc), m_dest(dest), m_turn(turn) {}

    void OnRows(const CDib& picture, int top, int bottom) override {
        m_dc.StretchDib(m_dest, picture, m_turn, RECT{0, top, picture.GetWidth(), bottom});
        m_drew = true;
    }

    bool Drew() const { return m_drew; }

private:
    CDC& m_dc;
    RECT m_dest;
    EDibTurn m_turn;
    bool m_drew = false;
};

}  // namespace

bool CVideoDisplay::DecodeAndDraw(const std::uint8_t* payload, int length) {
    // A picture that the redraw will show is drawn band by band while the decoder's rows are
    // still in the cache, instead of being read back from memory afterwards.
    const CClientDC dc(ShowsFrame() ? m_host : nullptr);
    if (dc.Get() == nullptr) {
        DecodeJpeg(payload, length, &m_picture);
        return false;
    }
    CBandDrawer drawer(*dc.Get(), m_hostRect,
                       m_displayMode == kUpright ? EDibTurn::Upright : EDibTurn::Clockwise);
    const bool decoded = DecodeJpeg(payload, length, &m_picture, &drawer);
    if (drawer.Drew()) {
        m_logoShown = false;  // a picture that failed half way is no longer the logo
    }
    if (!decoded) {
        return false;
    }
    m_pictureShown = true;
    return true;
}

bool CVideoDisplay::ShowsFrame() const {
    return m_host != nullptr && !IsRectEmpty(m_hostRect) && m_frameCamera == m_selectedCamera &&
           m_frameArchive == m_archiveMode && m_frameValid;
}

bool CVideoDisplay::WouldDrawPicture() const {
    return ShowsFrame() && !m_picture.IsText() && m_picture.IsPicture();
}

void CVideoDisplay::DrawChangedBlocks() {
    const CClientDC dc(m_host);
    if (dc.Get() != nullptr) {
        const EDibTurn turn = m_displayMode == kUpright ? EDibTurn::Upright : EDibTurn::Clockwise;
        for (const RECT& area : m_changedAreas) {
            dc.Get()->StretchDib(m_hostRect, m_picture.bitmap, turn, area);
        }
    }
    m_pictureShown = dc.Get() != nullptr;
    m_logoShown = false;
}

void CVideoDisplay::Redraw(bool force) {
    const CSingleLock lock(m_lock);
    if (m_host == nullptr || IsRectEmpty(m_hostRect)) {
        return;
    }
    bool painted = false;
    if (m_frameCamera == m_selectedCamera && m_frameArchive == m_archiveMode) {
        if (m_picture.IsText() && m_frameValid) {
            DrawTextFrame();
            painted = true;
        } else if (m_picture.IsPicture() && m_frameValid) {
            DrawPicture();
            painted = true;
        } else if (!m_frameValid) {
            // The screen keeps what it shows until a frame of the current request arrives.
            painted = true;
        }
    }
    // A stream of foreign or stale frames must not make the logo flicker.
    if (!painted && (!m_logoShown || force)) {
        DrawLogo();
    }
    DrawOnTop();
}

void CVideoDisplay::DrawOnTop() {
    if (m_fullScreenButtons) {
        ShowFullScreenButtons();
    }
    DrawOverlay();
}

void CVideoDisplay::DrawPicture() {
    const CSingleLock lock(m_lock);
    if (!m_picture.IsPicture()) {
        return;
    }
    const CClientDC dc(m_host);
    if (dc.Get() != nullptr) {
        // Turned, the stretch reads each shown pixel straight from RotateImage's source pixel,
        // so no turned copy is built per frame.
        dc.Get()->StretchDib(m_hostRect, m_picture.bitmap,
                             m_displayMode == kUpright ? EDibTurn::Upright : EDibTurn::Clockwise);
    }
    m_pictureShown = dc.Get() != nullptr;
    m_logoShown = false;
}

void CVideoDisplay::DrawTextFrame() {
    const CClientDC dc(m_host);
    if (CDC* const c = dc.Get(); c != nullptr) {
        c->FillRect(m_hostRect, kBackground);
        RECT box{m_hostRect.left + kTextMarginX, m_hostRect.top + kTextMarginY,
                 m_hostRect.right - kTextMarginX, m_hostRect.bottom - kTextMarginY};
        const int oldMode = c->SetBkMode(TRANSPARENT);
        const COLORREF oldColour = c->SetTextColor(kTextColour);
        c->DrawText(m_picture.text, &box, DT_CENTER | DT_WORDBREAK);
        c->SetTextColor(oldColour);
        c->SetBkMode(oldMode);
    }
    m_pictureShown = false;
    m_logoShown = false;
}

void CVideoDisplay::DrawLogo() {
    const CClientDC dc(m_host);
    if (CDC* const c = dc.Get(); c != nullptr) {
        c->FillRect(m_hostRect, kBackground);
        // Turned, the screen shows only the black area.
        if (m_displayMode == kUpright) {
            // Decoded once: the logo comes back with every session's end and every layout.
            static const QImage logo =
                QImage(ShippedBitmapPath(kLogoBitmap)).convertToFormat(QImage::Format_RGB32);
            if (!logo.isNull()) {
                const CDC source(logo);
                c->BitBlt(m_hostRect.left + (m_hostRect.Width() - kLogoSize) / 2,
                          m_hostRect.top + (m_hostRect.Height() - kLogoSize) / 2, logo.width(),
                          logo.height(), source, 0, 0);
            }
        }
    }
    m_pictureShown = false;
    m_logoShown = true;
}

void CVideoDisplay::ShowFullScreenButtons() {
    const CSingleLock lock(m_lock);
    m_layout.Place(kFullScreenButtons, m_hostRect);
    DrawIcons(kFullScreenButtons);
}

void CVideoDisplay::DrawIcons(HotSpotRange range) {
    const CClientDC dc(m_host);
    for (int i = static_cast<int>(range.first); i <= static_cast<int>(range.last); ++i) {
        const HotSpotIcon icon = HotSpotIconOf(static_cast<HotSpot>(i), m_hostRect);
        if (icon.icon == 0) {
            continue;
        }
        if (icon.size == kIconCell) {
            DrawIcon16(icon.icon, icon.at.x, icon.at.y, dc.Get());
        } else {
            DrawIcon32(icon.icon, icon.at.x, icon.at.y, dc.Get());
        }
    }
}

void CVideoDisplay::DrawOverlay() {
    m_overlay = false;
    if (m_displayMode == kUpright) {
        return;
    }
    if (m_models == nullptr) {
        return;
    }
    const int camera = m_models->cameraList.GetCurrentCamera();
    const bool ptz = m_models->cameraList.GetPtzFlag(camera) != 0;
    const bool zoomed =
        camera >= 0 && camera < kCameraCount && m_models->zoomedCameras[camera] != 0;
    const OverlayParts parts = OverlayFor(ptz, zoomed);
    if (parts.arrows) {
        m_layout.Place(kOverlayArrows, m_hostRect);
        DrawIcons(kOverlayArrows);
        m_overlay = true;
    }
    if (parts.column) {
        m_layout.Place(kOverlayColumn, m_hostRect);
        DrawIcons(kOverlayColumn);
        m_overlay = true;
        const HotSpot speed = SpeedHotSpot(m_models->ptzState.GetSpeedLevel());
        const CClientDC dc(m_host);
        if (dc.Get() != nullptr && speed != HotSpot::kNone) {
            dc.Get()->DrawFocusRect(m_layout.GetRect(speed));
        }
    }
}
