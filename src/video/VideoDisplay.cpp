#include "video/VideoDisplay.h"

#include "core/LittleEndian.h"
#include "platform/Feedback.h"
#include "platform/Gdi.h"
#include "platform/WindowSurface.h"
#include "res/Resources.h"
#include "session/CameraList.h"
#include "session/PtzController.h"
#include "session/PtzState.h"
#include "video/IconDrawing.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace {

constexpr int kBlock = 8;  // blocks are 8 x 8 pixels
constexpr int kBytesPerPixel = 3;
constexpr int kBlockRowBytes = kBlock * kBytesPerPixel;
constexpr int kMaskAt = 2;  // the mask follows its 16-bit size in bits
constexpr int kTextBuffer = CVideoDisplay::kMaxText + 1;
// A block update that changes more separate areas than this is drawn whole: each area costs a
// draw call and a rectangle to repaint.
constexpr int kMaxChangedAreas = 64;

constexpr COLORREF kBackground = RGB(0, 0, 0);
constexpr COLORREF kTextColour = RGB(255, 255, 255);
constexpr int kTextMarginX = 20;
constexpr int kTextMarginY = 10;
constexpr int kLogoSize = 100;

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

CDib CopyOf(const CDib& dib) {
    CDib copy(dib.GetWidth(), dib.GetHeight());
    std::memcpy(copy.GetPixels(), dib.GetPixels(), copy.GetSize());
    return copy;
}

}  // namespace

CVideoDisplay::CVideoDisplay(const SessionModels* models) : m_models(models) {
    Reset();
}

void CVideoDisplay::SetHost(HWND window, const RECT& rect, int displayMode) {
    const CSingleLock lock(m_lock);
    m_host = window;
    m_hostRect = rect;
    m_displayMode = displayMode;
    m_pictureShown = false;
    m_layout.Place(kRestore, rect);
}

void CVideoDisplay::SetPictureTarget(HWND window, UINT message) {
    const CSingleLock lock(m_lock);
    Register(m_pictureTarget, window, message);
    if (window == nullptr) {
        m_keptPictures.clear();
    }
}

void CVideoDisplay::SetFrame(int camera, bool archive, const std::uint8_t* payload, int length,
                             FramePayload type, bool valid) {
    const CSingleLock lock(m_lock);
    m_frameCamera = camera;
    m_frameArchive = archive;
    m_frameValid = valid;
    // A block update onto the picture on screen needs only its blocks drawn; anything else
    // stored leaves the screen behind until the redraw.
    const bool screenHadPicture = m_pictureShown;
    bool blocksOnly = false;
    bool pictureDrawn = false;
    if (payload != nullptr && length >= 1) {
        m_pictureShown = false;
        switch (type) {
            case FramePayload::kJpeg:
                pictureDrawn = DecodeAndDraw(payload, length);
                break;
            case FramePayload::kBlockUpdate:
                ApplyBlockUpdate(payload, length);
                // Over the overlay or the buttons, the whole redraw paints them afresh.
                blocksOnly = screenHadPicture && m_changedAreasComplete && !m_overlay &&
                             !m_fullScreenButtons && WouldDrawPicture();
                break;
            case FramePayload::kText: {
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
        KeepPicture();
        // A post does not wait for the reader: it takes the kept copy when the notice arrives.
        m_pictureTarget.Post(PictureNotice{m_pictureSerial, camera});
    }
    if (blocksOnly) {
        DrawChangedBlocks();
        DrawOverlay();
    } else if (pictureDrawn) {
        DrawOnTop();
    } else {
        Redraw(false);
    }
}

namespace {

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

void CVideoDisplay::KeepPicture() {
    if (m_pictureTarget.window == nullptr) {
        return;
    }
    StoredPicture kept{m_pictureSerial, m_frameCamera, nullptr};
    if (m_picture.IsPicture()) {
        kept.bitmap = std::make_shared<const CDib>(CopyOf(m_picture.bitmap));
    }
    m_keptPictures.push_back(std::move(kept));
    if (m_keptPictures.size() > static_cast<std::size_t>(kKeptPictures)) {
        m_keptPictures.pop_front();
    }
}

std::vector<CVideoDisplay::StoredPicture> CVideoDisplay::GetPicturesAfter(
    std::uint64_t serial) const {
    const CSingleLock lock(m_lock);
    std::vector<StoredPicture> after;
    for (const StoredPicture& kept : m_keptPictures) {
        if (kept.serial > serial) {
            after.push_back(kept);
        }
    }
    return after;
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
    m_keptPictures.clear();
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

void CVideoDisplay::SetFullScreenButtonsShown(bool shown) {
    const CSingleLock lock(m_lock);
    if (m_fullScreenButtons && !shown) {
        m_pictureShown = false;  // the buttons stay on screen until the picture is drawn whole
    }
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

SIZE CVideoDisplay::GetPictureSize() const {
    const CSingleLock lock(m_lock);
    // The rectangle StretchDib fills: whole device pixels of the surface.
    const RECT device = ToDevicePixels(m_hostRect, GetDeviceScale(m_host));
    const int width = device.Width();
    const int height = device.Height();
    return m_displayMode == kRotated ? SIZE{height, width} : SIZE{width, height};
}

RECT CVideoDisplay::GetHotSpot(HotSpot spot) const {
    const CSingleLock lock(m_lock);
    return m_layout.GetRect(spot);
}

CVideoLayout CVideoDisplay::GetLayout() const {
    const CSingleLock lock(m_lock);
    return m_layout;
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
    *out = CopyOf(m_picture.bitmap);
    return true;
}

bool CVideoDisplay::CopyPicture(CDib* out, int* camera, bool* archive) const {
    const CSingleLock lock(m_lock);
    *camera = m_frameCamera;
    *archive = m_frameArchive;
    return CopyPicture(out);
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

bool CVideoDisplay::DecodeJpeg(const std::uint8_t* payload, int length, FrameImage* target,
                               CDecodedRows* rows) {
    // The bitmap stays for the decoder to reuse while the size stays; a failure empties it.
    target->text.clear();
    if (length < 1) {
        target->Free();
        return false;
    }
    const auto size = static_cast<std::size_t>(length);
    return rows != nullptr ? ::DecodeJpeg(payload, size, &target->bitmap, *rows)
                           : ::DecodeJpeg(payload, size, &target->bitmap);
}

void CVideoDisplay::ApplyBlockUpdate(const std::uint8_t* payload, int length) {
    FrameImage& blocks = m_blocks;
    bool decoded = false;
    int maskBytes = 0;
    if (length >= kMaskAt) {
        // The mask size in bits, shifted arithmetically: a negative size leaves no room for a
        // mask at all, and such a payload carries no blocks.
        maskBytes = (static_cast<std::int16_t>(ReadU16(payload)) >> 3) + 1;
        const int jpegAt = kMaskAt + maskBytes;
        if (maskBytes >= 0 && jpegAt < length) {
            decoded = DecodeJpeg(payload + jpegAt, length - jpegAt, &blocks);
        }
    }
    m_changeCentreX = 0;
    m_changeCentreY = 0;
    m_changedBlocks = 0;
    m_changedAreas.clear();
    m_changedAreasComplete = true;

    if (m_picture.IsPicture() && decoded && blocks.IsPicture()) {
        CDib& stored = m_picture.bitmap;
        const CDib& source = blocks.bitmap;
        const int columns = stored.GetWidth() / kBlock;
        const int rows = stored.GetHeight() / kBlock;
        const int sourceColumns = source.GetWidth() / kBlock;
        const int sourceRows = source.GetHeight() / kBlock;
        const std::uint8_t* mask = payload + kMaskAt;
        const int maskBits = maskBytes * 8;
        // In locals: the copies write through byte pointers, which might be any field, and each
        // field would be read again after every row copied.
        std::uint8_t* const storedBits = stored.GetPixels();
        const std::ptrdiff_t storedStride = stored.GetStride();
        const int storedHeight = stored.GetHeight();
        const std::uint8_t* const sourceBits = source.GetPixels();
        const std::ptrdiff_t sourceStride = source.GetStride();
        const int sourceHeight = source.GetHeight();
        int sourceX = 0;
        int sourceY = 0;
        int changed = 0;
        std::int64_t sumX = 0;
        std::int64_t sumY = 0;
        const int lastBit = std::min(maskBits, columns * rows);
        for (int k = 0; k < lastBit && sourceY < sourceRows && sourceColumns > 0; ++k) {
            if ((mask[k / 8] & (1u << (k % 8))) == 0) {
                continue;
            }
            const int bx = k % columns;
            const int by = k / columns;
            // From each block's top row down, which runs towards lower addresses bottom-up.
            std::uint8_t* to =
                storedBits +
                static_cast<std::ptrdiff_t>(storedHeight - 1 - by * kBlock) * storedStride +
                static_cast<std::ptrdiff_t>(bx) * kBlockRowBytes;
            const std::uint8_t* from =
                sourceBits +
                static_cast<std::ptrdiff_t>(sourceHeight - 1 - sourceY * kBlock) * sourceStride +
                static_cast<std::ptrdiff_t>(sourceX) * kBlockRowBytes;
            for (int r = 0; r < kBlock; ++r) {
                std::memcpy(to, from, kBlockRowBytes);
                to -= storedStride;
                from -= sourceStride;
            }
            if (++sourceX == sourceColumns) {
                sourceX = 0;
                ++sourceY;
            }
            AddChangedBlock(bx, by);
            sumX += bx;
            sumY += by;
            ++changed;
        }
        m_changedBlocks = changed;
        MergeFinishedRun();
        if (m_changedBlocks > 0) {
            m_changeCentreX = static_cast<int>(sumX / m_changedBlocks) - columns / 2;
            m_changeCentreY = static_cast<int>(sumY / m_changedBlocks) - rows / 2;
        }
    }
    if (m_models != nullptr && m_models->autoFollow != 0) {
        AutoFollow();
    }
    m_picture.text.clear();
}

void CVideoDisplay::AddChangedBlock(int bx, int by) {
    const RECT block{bx * kBlock, by * kBlock, (bx + 1) * kBlock, (by + 1) * kBlock};
    // Blocks come row by row: one that continues the last run widens it; a run that ends
    // where one of the row above ends, under it, deepens that one instead.
    if (!m_changedAreas.empty()) {
        RECT& last = m_changedAreas.back();
        if (last.top == block.top && last.bottom == block.bottom && last.right == block.left) {
            last.right = block.right;
            return;
        }
    }
    MergeFinishedRun();
    if (m_changedAreas.size() < static_cast<std::size_t>(kMaxChangedAreas)) {
        m_changedAreas.push_back(block);
    } else {
        m_changedAreasComplete = false;  // so scattered a change is drawn whole
    }
}

void CVideoDisplay::MergeFinishedRun() {
    if (m_changedAreas.size() < 2) {
        return;
    }
    const RECT run = m_changedAreas.back();
    for (auto above = m_changedAreas.rbegin() + 1; above != m_changedAreas.rend(); ++above) {
        if (above->bottom == run.top && above->left == run.left && above->right == run.right) {
            above->bottom = run.bottom;
            m_changedAreas.pop_back();
            return;
        }
    }
}

void CVideoDisplay::AutoFollow() {
    if (++m_updateParity <= 1) {
        return;
    }
    m_updateParity = 0;
    const double speed = m_models->ptzState.GetSpeed();
    // One move carries pan, tilt and zoom: the PTZ gate lets one command through at a time, so
    // separate moves would lose all but the first.
    double pan = 0;
    double tilt = 0;
    if (m_changeCentreX < -kOffCentre) {
        pan = speed;
    } else if (m_changeCentreX > kOffCentre) {
        pan = -speed;
    }
    if (m_changeCentreY < -kOffCentre) {
        tilt = -speed;
    } else if (m_changeCentreY > kOffCentre) {
        tilt = speed;
    }
    const bool moved = pan != 0 || tilt != 0;
    const bool object = m_changedBlocks > kFewBlocks && m_changedBlocks < kManyBlocks;
    int zoomStep = 0;  // +1 in, -1 out
    if (!moved && m_zoomSteps > 0 && object) {
        zoomStep = -1;
    }
    if (moved && object) {
        MessageBeep(MB_ICONHAND);
        if (--m_zoomCountdown < 0 && m_zoomSteps < kMaxZoomSteps) {
            zoomStep = 1;
        }
    }
    if (!moved && zoomStep == 0) {
        return;
    }
    const double zoom = zoomStep > 0 ? kZoomIn : zoomStep < 0 ? kZoomOut : 0.0;
    // A zoom step counts only when its move went out; a refused one is tried at the next turn.
    if (m_models->ptzController.Move(pan, tilt, zoom) && zoomStep != 0) {
        m_zoomSteps += zoomStep;
        if (zoomStep > 0) {
            m_zoomCountdown = kZoomCountdown;
        }
    }
}
