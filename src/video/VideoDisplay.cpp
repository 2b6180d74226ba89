#include "video/VideoDisplay.h"

#include "app/ClientApp.h"
#include "core/LittleEndian.h"
#include "platform/Feedback.h"
#include "platform/Gdi.h"
#include "platform/WindowSurface.h"
#include "res/Resources.h"
#include "video/IconDrawing.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace {

constexpr int kJpegPayload = 0;
constexpr int kBlockPayload = 1;
constexpr int kTextPayload = 2;

constexpr int kBlock = 8;  // blocks are 8 x 8 pixels
constexpr int kBytesPerPixel = 3;
constexpr int kBlockRowBytes = kBlock * kBytesPerPixel;
constexpr int kMaskAt = 2;  // the mask follows its 16-bit size in bits
constexpr int kRestoreCorner = 11;
constexpr int kRestoreCornerSize = 20;
constexpr int kTextBuffer = CVideoDisplay::kMaxText + 1;

constexpr COLORREF kBackground = RGB(0, 0, 0);
constexpr COLORREF kTextColour = RGB(255, 255, 255);
constexpr int kTextMarginX = 20;
constexpr int kTextMarginY = 10;
constexpr int kLogoSize = 100;

// Hot-spots and icons of the drawing; offsets from the host rectangle's edges.
constexpr int kCloseSpot = 0;
constexpr int kMinimiseSpot = 1;
constexpr int kDownArrowSpot = 2;
constexpr int kLeftArrowSpot = 3;
constexpr int kRightArrowSpot = 4;
constexpr int kUpArrowSpot = 5;
constexpr int kZoomOutSpot = 6;
constexpr int kSlowSpot = 8;
constexpr int kColumnSpots = 5;
constexpr int kSpeedLevels = 3;

constexpr int kCloseIcon = 9;
constexpr int kMinimiseIcon = 23;
constexpr int kDownArrowIcon = 12;
constexpr int kLeftArrowIcon = 13;
constexpr int kRightArrowIcon = 14;
constexpr int kUpArrowIcon = 15;
// The zoom and speed column, top to bottom: zoom out, zoom in, slow, medium, fast, all turned.
constexpr int kColumnIcons[kColumnSpots] = {51, 50, 52, 53, 54};

constexpr int kButtonSize = 32;
constexpr int kButtonTop = 10;
constexpr int kCloseRightInset = 8;
constexpr int kButtonPitch = 40;
constexpr int kArrowReach = 23;      // depth of an arrow's hit area from its edge
constexpr int kArrowHalfWidth = 15;  // half the length of an arrow's hit area along its edge
constexpr int kColumnInset = 5;
constexpr int kColumnSpotSize = 24;
constexpr int kColumnPitch = 21;

// Auto follow: a change centre this many blocks off centre steers the camera; a change of more
// than kFewBlocks and fewer than kManyBlocks blocks is a moving object worth zooming on.
constexpr int kOffCentre = 5;
constexpr int kFewBlocks = 4;
constexpr int kManyBlocks = 20;
constexpr int kMaxZoomSteps = 5;
constexpr int kZoomCountdown = 10;
constexpr double kZoomIn = -1.0;
constexpr double kZoomOut = 1.0;

// Row y of a bottom-up bitmap, counted from the top.
std::uint8_t* RowFromTop(CDib& dib, int y) {
    return dib.GetPixels() + static_cast<std::size_t>(dib.GetHeight() - 1 - y) * dib.GetStride();
}

const std::uint8_t* RowFromTop(const CDib& dib, int y) {
    return dib.GetPixels() + static_cast<std::size_t>(dib.GetHeight() - 1 - y) * dib.GetStride();
}

}  // namespace

CVideoDisplay::CVideoDisplay() {
    Reset();
}

void CVideoDisplay::SetHost(HWND window, const RECT& rect, int displayMode) {
    const CSingleLock lock(m_lock);
    m_host = window;
    m_hostRect = rect;
    m_displayMode = displayMode;
    m_hotSpots[kRestoreCorner] = RECT{rect.right - kRestoreCornerSize,
                                      rect.bottom - kRestoreCornerSize, rect.right, rect.bottom};
}

void CVideoDisplay::SetFrame(int camera, bool archive, const std::uint8_t* payload, int length,
                             int type, bool valid) {
    const CSingleLock lock(m_lock);
    m_frameCamera = camera;
    m_frameArchive = archive;
    m_frameValid = valid;
    if (payload != nullptr && length >= 1) {
        switch (type) {
            case kJpegPayload:
                DecodeJpeg(payload, length, &m_picture);
                break;
            case kBlockPayload:
                ApplyBlockUpdate(payload, length);
                break;
            case kTextPayload: {
                std::array<std::uint8_t, kTextBuffer> text{};
                std::memcpy(text.data(), payload,
                            static_cast<std::size_t>(std::min(length, kMaxText)));
                m_picture.Free();
                m_picture.text = AnsiToCString(text);
                break;
            }
            default:
                break;
        }
        ++m_pictureSerial;
    }
    Redraw(false);
}

std::uint64_t CVideoDisplay::GetPictureSerial() const {
    const CSingleLock lock(m_lock);
    return m_pictureSerial;
}

void CVideoDisplay::SetSelectedCamera(int camera) {
    const CSingleLock lock(m_lock);
    m_selectedCamera = camera;
    Redraw(false);
}

void CVideoDisplay::SetArchiveMode(bool on) {
    const CSingleLock lock(m_lock);
    m_archiveMode = on;
    Redraw(false);
}

void CVideoDisplay::Reset() {
    const CSingleLock lock(m_lock);
    m_frameCamera = 0;
    m_frameArchive = false;
    m_frameValid = true;
    m_selectedCamera = 0;
    m_archiveMode = false;
    m_picture.Free();
    Redraw(false);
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
    m_logoShown = false;
}

void CVideoDisplay::RotateImage(const FrameImage& source, FrameImage* target) {
    target->Free();
    target->text = source.text;
    if (!source.IsPicture()) {
        return;
    }
    const CDib& from = source.bitmap;
    const int width = from.GetWidth();
    const int height = from.GetHeight();
    CDib turned(height, width);
    // Destination column x is source row H - 1 - x from the top, which is stored row x.
    const std::uint8_t* bits = from.GetPixels();
    const auto stride = static_cast<std::size_t>(from.GetStride());
    for (int y = 0; y < width; ++y) {
        std::uint8_t* to = RowFromTop(turned, y);
        const std::uint8_t* column = bits + static_cast<std::size_t>(y) * kBytesPerPixel;
        for (int x = 0; x < height; ++x) {
            const std::uint8_t* p = column + static_cast<std::size_t>(x) * stride;
            to[0] = p[0];
            to[1] = p[1];
            to[2] = p[2];
            to += kBytesPerPixel;
        }
    }
    target->bitmap = std::move(turned);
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
    m_logoShown = true;
}

void CVideoDisplay::ShowFullScreenButtons() {
    const CSingleLock lock(m_lock);
    const RECT& r = m_hostRect;
    const int top = r.top + kButtonTop;
    const int closeLeft = r.right - kCloseRightInset - kButtonSize;
    const int minimiseLeft = closeLeft - kButtonPitch;
    m_hotSpots[kCloseSpot] = RECT{closeLeft, top, closeLeft + kButtonSize, top + kButtonSize};
    m_hotSpots[kMinimiseSpot] =
        RECT{minimiseLeft, top, minimiseLeft + kButtonSize, top + kButtonSize};
    const CClientDC dc(m_host);
    DrawIcon32(kCloseIcon, closeLeft, top, dc.Get());
    DrawIcon32(kMinimiseIcon, minimiseLeft, top, dc.Get());
}

void CVideoDisplay::DrawOverlay() {
    m_overlay = false;
    if (m_displayMode == kUpright) {
        return;
    }
    const int camera = theApp.m_cameraList.GetCurrentCamera();
    const bool ptz = theApp.m_cameraList.GetPtzFlag(camera) != 0;
    const bool zoomed = camera >= 0 && camera < kCameraCount && theApp.m_zoomedCameras[camera] != 0;
    if (!ptz && !zoomed) {
        return;
    }
    const CClientDC dc(m_host);
    const int l = m_hostRect.left;
    const int t = m_hostRect.top;
    const int w = m_hostRect.Width();
    const int h = m_hostRect.Height();

    DrawIcon16(kLeftArrowIcon, l, t + (h - kIconCell) / 2, dc.Get());
    DrawIcon16(kDownArrowIcon, l + w / 2 - kIconCell / 2, t + h - kIconCell, dc.Get());
    DrawIcon16(kRightArrowIcon, l + w - kIconCell, t + (h - kIconCell) / 2, dc.Get());
    DrawIcon16(kUpArrowIcon, l + (w - kIconCell) / 2, t, dc.Get());
    m_hotSpots[kDownArrowSpot] =
        RECT{l + w / 2 - kArrowHalfWidth, t + h - kArrowReach, l + w / 2 + kArrowHalfWidth, t + h};
    m_hotSpots[kLeftArrowSpot] =
        RECT{l, t + h / 2 - kArrowHalfWidth, l + kArrowReach, t + h / 2 + kArrowHalfWidth};
    m_hotSpots[kRightArrowSpot] =
        RECT{l + w - kArrowReach, t + h / 2 - kArrowHalfWidth, l + w, t + h / 2 + kArrowHalfWidth};
    m_hotSpots[kUpArrowSpot] =
        RECT{l + w / 2 - kArrowHalfWidth, t, l + w / 2 + kArrowHalfWidth, t + kArrowReach};
    m_overlay = true;

    // A zoomed camera's arrows pan the zoom window; the column steers the PTZ head only.
    if (!ptz || zoomed) {
        return;
    }
    for (int i = 0; i < kColumnSpots; ++i) {
        const int down = i * kColumnPitch;
        DrawIcon16(kColumnIcons[i], l + kColumnInset, t + kColumnInset + down, dc.Get());
        m_hotSpots[kZoomOutSpot + i] =
            RECT{l, t + down, l + kColumnSpotSize, t + kColumnSpotSize + down};
    }
    const int level = theApp.m_ptzState.GetSpeedLevel();
    if (dc.Get() != nullptr && level >= 0 && level < kSpeedLevels) {
        dc.Get()->DrawFocusRect(m_hotSpots[kSlowSpot + level]);
    }
}

void CVideoDisplay::SetFullScreenButtonsShown(bool shown) {
    const CSingleLock lock(m_lock);
    m_fullScreenButtons = shown;
}

bool CVideoDisplay::AreFullScreenButtonsShown() const {
    const CSingleLock lock(m_lock);
    return m_fullScreenButtons;
}

bool CVideoDisplay::IsOverlayShown() const {
    const CSingleLock lock(m_lock);
    return m_overlay;
}

int CVideoDisplay::GetDisplayMode() const {
    const CSingleLock lock(m_lock);
    return m_displayMode;
}

RECT CVideoDisplay::GetVideoRect() const {
    const CSingleLock lock(m_lock);
    return m_hostRect;
}

RECT CVideoDisplay::GetHotSpot(int index) const {
    const CSingleLock lock(m_lock);
    if (index < 0 || index >= kHotSpots) {
        return RECT{};
    }
    return m_hotSpots[index];
}

int CVideoDisplay::GetPictureWidth() const {
    const CSingleLock lock(m_lock);
    return m_picture.IsPicture() ? m_picture.bitmap.GetWidth() : 0;
}

int CVideoDisplay::GetPictureHeight() const {
    const CSingleLock lock(m_lock);
    return m_picture.IsPicture() ? m_picture.bitmap.GetHeight() : 0;
}

CString CVideoDisplay::GetText() const {
    const CSingleLock lock(m_lock);
    return m_picture.text;
}

bool CVideoDisplay::CopyPicture(CDib* out) const {
    const CSingleLock lock(m_lock);
    if (!m_picture.IsPicture()) {
        *out = CDib();
        return false;
    }
    CDib copy(m_picture.bitmap.GetWidth(), m_picture.bitmap.GetHeight());
    std::memcpy(copy.GetPixels(), m_picture.bitmap.GetPixels(), copy.GetSize());
    *out = std::move(copy);
    return true;
}

int CVideoDisplay::GetChangedBlockCount() const {
    const CSingleLock lock(m_lock);
    return m_changedBlocks;
}

POINT CVideoDisplay::GetChangeCentre() const {
    const CSingleLock lock(m_lock);
    return POINT{m_changeCentreX, m_changeCentreY};
}

int CVideoDisplay::GetZoomSteps() const {
    const CSingleLock lock(m_lock);
    return m_zoomSteps;
}

int CVideoDisplay::GetFrameCamera() const {
    const CSingleLock lock(m_lock);
    return m_frameCamera;
}

bool CVideoDisplay::IsFrameValid() const {
    const CSingleLock lock(m_lock);
    return m_frameValid;
}

bool CVideoDisplay::IsLogoShown() const {
    const CSingleLock lock(m_lock);
    return m_logoShown;
}

bool CVideoDisplay::DecodeJpeg(const std::uint8_t* payload, int length, FrameImage* target) {
    target->Free();
    if (length < 1) {
        return false;
    }
    return ::DecodeJpeg(payload, static_cast<std::size_t>(length), &target->bitmap);
}

void CVideoDisplay::ApplyBlockUpdate(const std::uint8_t* payload, int length) {
    FrameImage blocks;
    int maskBytes = 0;
    if (length >= kMaskAt) {
        // The mask size in bits, shifted arithmetically: a negative size leaves no room for a
        // mask at all, and such a payload carries no blocks.
        maskBytes = (static_cast<std::int16_t>(ReadU16(payload)) >> 3) + 1;
        const int jpegAt = kMaskAt + maskBytes;
        if (maskBytes >= 0 && jpegAt < length) {
            DecodeJpeg(payload + jpegAt, length - jpegAt, &blocks);
        }
    }
    m_changeCentreX = 0;
    m_changeCentreY = 0;
    m_changedBlocks = 0;

    if (m_picture.IsPicture() && blocks.IsPicture()) {
        CDib& stored = m_picture.bitmap;
        const CDib& source = blocks.bitmap;
        const int columns = stored.GetWidth() / kBlock;
        const int rows = stored.GetHeight() / kBlock;
        const int sourceColumns = source.GetWidth() / kBlock;
        const int sourceRows = source.GetHeight() / kBlock;
        const std::uint8_t* mask = payload + kMaskAt;
        const int maskBits = maskBytes * 8;
        int sourceX = 0;
        int sourceY = 0;
        std::int64_t sumX = 0;
        std::int64_t sumY = 0;
        const int lastBit = std::min(maskBits, columns * rows);
        for (int k = 0; k < lastBit && sourceY < sourceRows && sourceColumns > 0; ++k) {
            if ((mask[k / 8] & (1u << (k % 8))) == 0) {
                continue;
            }
            const int bx = k % columns;
            const int by = k / columns;
            for (int r = 0; r < kBlock; ++r) {
                std::memcpy(RowFromTop(stored, by * kBlock + r) + bx * kBlockRowBytes,
                            RowFromTop(source, sourceY * kBlock + r) + sourceX * kBlockRowBytes,
                            kBlockRowBytes);
            }
            if (++sourceX == sourceColumns) {
                sourceX = 0;
                ++sourceY;
            }
            sumX += bx;
            sumY += by;
            ++m_changedBlocks;
        }
        if (m_changedBlocks > 0) {
            m_changeCentreX = static_cast<int>(sumX / m_changedBlocks) - columns / 2;
            m_changeCentreY = static_cast<int>(sumY / m_changedBlocks) - rows / 2;
        }
    }
    if (theApp.m_autoFollow != 0) {
        AutoFollow();
    }
    m_picture.text.clear();
}

void CVideoDisplay::AutoFollow() {
    if (++m_updateParity <= 1) {
        return;
    }
    m_updateParity = 0;
    const double speed = theApp.m_ptzState.GetSpeed();
    CPtzController& ptz = theApp.m_ptzController;
    bool moved = false;
    if (m_changeCentreX < -kOffCentre) {
        ptz.Move(speed, 0, 0);
        moved = true;
    }
    if (m_changeCentreX > kOffCentre) {
        ptz.Move(-speed, 0, 0);
        moved = true;
    }
    if (m_changeCentreY < -kOffCentre) {
        ptz.Move(0, -speed, 0);
        moved = true;
    }
    if (m_changeCentreY > kOffCentre) {
        ptz.Move(0, speed, 0);
        moved = true;
    }
    const bool object = m_changedBlocks > kFewBlocks && m_changedBlocks < kManyBlocks;
    if (!moved && m_zoomSteps > 0 && object) {
        --m_zoomSteps;
        ptz.Move(0, 0, kZoomOut);
    }
    if (moved && object) {
        MessageBeep(MB_ICONHAND);
        if (--m_zoomCountdown < 0 && m_zoomSteps < kMaxZoomSteps) {
            m_zoomCountdown = kZoomCountdown;
            ++m_zoomSteps;
            ptz.Move(0, 0, kZoomIn);
        }
    }
}
