/*
 * Turns received payloads into one stored picture or text and decides how much of the screen to
 * repaint for each. SetFrame is the main path: it decodes, numbers the result, keeps a copy for
 * the picture target, posts the notice, and then draws the changed blocks, the parts over an
 * already drawn picture, or everything. The public methods that touch the state take m_lock and
 * call one another while holding it, so the same thread must be able to take it again. The private
 * helpers here take no lock and count on their caller's.
 */
#include "video/VideoDisplay.h"

#include "core/LittleEndian.h"
#include "platform/Gdi.h"
#include "platform/PixelTurn.h"
#include "platform/WindowSurface.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kBlock = 8;  // blocks are 8 x 8 pixels
constexpr std::size_t kBlockRowBytes = kBlock * sizeof(std::uint32_t);
constexpr int kMaskAt = 2;  // the mask follows its 16-bit size in bits
// Room for the longest text and its terminating zero.
constexpr int kTextBuffer = CVideoDisplay::kMaxText + 1;
// A block update that changes more separate areas than this is drawn whole: each area costs a
// draw call and a rectangle to repaint.
constexpr int kMaxChangedAreas = 64;

CDib CopyOf(const CDib& dib) {
    CDib copy(dib.GetWidth(), dib.GetHeight());
    std::memcpy(copy.GetPixels(), dib.GetPixels(), copy.GetSize());
    return copy;
}

}  // namespace

CVideoDisplay::CVideoDisplay(const SessionModels* models) : m_models(models) {
    Reset();
}

// Draws nothing itself. Clearing m_pictureShown makes the next block update repaint the whole
// picture, since the new rectangle does not hold it yet.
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
    // A null or empty payload changes only the frame's camera, archive and valid marks. The stored
    // picture and its serial stay, and the redraw below acts on the new marks.
    if (payload != nullptr && length >= 1) {
        // From here the stored picture may differ from the screen. Only a drawing step sets this
        // again, so after a frame that was stored but not shown, the next block update is drawn
        // whole.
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
                // At most 99 bytes go into the zero-filled 100, so the text stays terminated; a
                // payload of 250 bytes is cut to its first 99.
                std::memcpy(text.data(), payload,
                            static_cast<std::size_t>(std::min(length, kMaxText)));
                m_picture.Free();
                m_picture.text = AnsiToCString(text);
                break;
            }
            default:
                break;
        }
        // Counted before the copy is kept, so that copy and notice carry the same number, and kept
        // before the post, so that the reader finds it. A payload that failed to decode counts
        // too.
        ++m_pictureSerial;
        KeepPicture();
        // A post does not wait for the reader: it takes the kept copy when the notice arrives.
        m_pictureTarget.Post(PictureNotice{m_pictureSerial, camera});
    }
    if (blocksOnly) {
        DrawChangedBlocks();
        // No overlay was up before this update, but the camera's PTZ or zoom flags may have
        // changed since and call for one now.
        DrawOverlay();
    } else if (pictureDrawn) {
        DrawOnTop();
    } else {
        Redraw(false);
    }
}

void CVideoDisplay::KeepPicture() {
    if (m_pictureTarget.window == nullptr) {
        return;
    }
    // A payload without a picture is still queued, with a null bitmap, so that its serial does not
    // look like a dropped one to the reader.
    StoredPicture kept{m_pictureSerial, m_frameCamera, nullptr};
    if (m_picture.IsPicture()) {
        kept.bitmap = std::make_shared<const CDib>(CopyOf(m_picture.bitmap));
    }
    m_keptPictures.push_back(std::move(kept));
    // With serials 1 to 8 kept, storing 9 drops 1 and leaves 2 to 9.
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
            // The copied entry shares its bitmap, so the reader can use it without the lock and
            // even after the queue has dropped it.
            after.push_back(kept);
        }
    }
    return after;
}

std::uint64_t CVideoDisplay::GetPictureSerial() const {
    const CSingleLock lock(m_lock);
    return m_pictureSerial;
}

// The stored frame stays even when it is of another camera: Redraw then shows the logo, and
// selecting the frame's camera again can bring the picture back.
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
    // An invalid frame would make Redraw leave the old picture on screen. Marked valid and
    // emptied, it falls through to the logo. The serial is not set back, so a number a reader
    // remembers keeps its meaning.
    m_frameValid = true;
    m_selectedCamera = 0;
    m_archiveMode = false;
    m_picture.Free();
    m_keptPictures.clear();
    Redraw(false);
}

void CVideoDisplay::RotateImage(const FrameImage& source, FrameImage* target) {
    // The target is emptied before the source is read, so the two must be different objects.
    target->Free();
    target->text = source.text;
    if (!source.IsPicture()) {
        return;
    }
    const CDib& from = source.bitmap;
    // Width and height change places: a 640 x 480 source gives a 480 x 640 result.
    CDib turned(from.GetHeight(), from.GetWidth());
    TurnClockwise(from.Row(0), from.GetWidth(), from.GetWidth(), from.GetHeight(), turned.Row(0),
                  turned.GetWidth());
    target->bitmap = std::move(turned);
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
    // On a rotated display, a rectangle of 480 x 640 device pixels asks for a picture of 640 x
    // 480.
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

// In blocks from the picture's middle, not pixels. It is (0, 0) also when nothing changed, so
// GetChangedBlockCount has to tell the two apart.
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
    // Tested before the cast below, which would turn a negative length into a huge size.
    if (length < 1) {
        target->Free();
        return false;
    }
    const auto size = static_cast<std::size_t>(length);
    // A picture far larger than the one asked for (GetPictureSize) is refused unread.
    const RECT asked = ToDevicePixels(m_hostRect, GetDeviceScale(m_host));
    const std::int64_t limit = PicturePixelLimit(asked.Width(), asked.Height());
    return rows != nullptr ? ::DecodeJpeg(payload, size, &target->bitmap, *rows, limit)
                           : ::DecodeJpeg(payload, size, &target->bitmap, limit);
}

void CVideoDisplay::ApplyBlockUpdate(const std::uint8_t* payload, int length) {
    bool decoded = false;
    int maskBytes = 0;
    if (length >= kMaskAt) {
        // The mask size in bits, shifted arithmetically: a negative size leaves no room for a
        // mask at all, and such a payload carries no blocks.
        maskBytes = (static_cast<std::int16_t>(ReadU16(payload)) >> 3) + 1;
        // A size of 4800 bits gives 601 mask bytes, so the JPEG starts at byte 603; the extra byte
        // is there even when the size divides by eight. Sizes from -1 to -8 give no mask bytes:
        // the JPEG may still decode, but no block is copied.
        const int jpegAt = kMaskAt + maskBytes;
        if (maskBytes >= 0 && jpegAt < length) {
            decoded = DecodeJpeg(payload + jpegAt, length - jpegAt, &m_blocks);
        }
    }
    // Cleared before anything can fail, so an update that does not decode reports no change
    // instead of the previous one's.
    m_changeCentreX = 0;
    m_changeCentreY = 0;
    m_changedBlocks = 0;
    m_changedAreas.clear();
    m_changedAreasComplete = true;

    if (m_picture.IsPicture() && decoded && m_blocks.IsPicture()) {
        // This passes one to eight bits more than the stated size; CopyChangedBlocks cuts them off
        // at the picture's own block count.
        CopyChangedBlocks(payload + kMaskAt, maskBytes * 8);
    }
    if (m_models != nullptr && m_models->autoFollow != 0) {
        AutoFollow();
    }
    // A text frame freed the picture, so an update right after one leaves neither, and a redraw
    // shows the logo until a JPEG arrives.
    m_picture.text.clear();
}

void CVideoDisplay::CopyChangedBlocks(const std::uint8_t* mask, int maskBits) {
    CDib& stored = m_picture.bitmap;
    const CDib& source = m_blocks.bitmap;
    // Rounded down, so a partial block at the right or bottom edge is never written and a copy
    // cannot run past the bitmap.
    const int columns = stored.GetWidth() / kBlock;
    const int rows = stored.GetHeight() / kBlock;
    const int sourceColumns = source.GetWidth() / kBlock;
    const int sourceRows = source.GetHeight() / kBlock;
    // In locals: the copies write through byte pointers, which might be any field, and each
    // field would be read again after every row copied.
    const CPixelRows<std::uint32_t> storedLines = DibRows(stored);
    const CPixelRows<const std::uint32_t> sourceLines = DibRows(source);
    int sourceX = 0;
    int sourceY = 0;
    int changed = 0;
    std::int64_t sumX = 0;
    std::int64_t sumY = 0;
    const int lastBit = std::min(maskBits, columns * rows);
    // Ends when mask, stored picture or packed blocks run out. A packed picture narrower than one
    // block has no columns, and sourceX would then never meet the wrap test below.
    for (int k = 0; k < lastBit && sourceY < sourceRows && sourceColumns > 0; ++k) {
        if ((mask[k / 8] & (1u << (k % 8))) == 0) {
            continue;
        }
        // With 80 columns, bit 165 is bit 5 of mask byte 20 and means block (5, 2), whose top left
        // pixel is (40, 16). The source position advances only on set bits, because the changed
        // blocks are packed without gaps.
        const int bx = k % columns;
        const int by = k / columns;
        // From each block's top row down.
        std::uint32_t* to = storedLines[by * kBlock] + static_cast<std::ptrdiff_t>(bx) * kBlock;
        const std::uint32_t* from =
            sourceLines[sourceY * kBlock] + static_cast<std::ptrdiff_t>(sourceX) * kBlock;
        for (int r = 0; r < kBlock; ++r) {
            std::memcpy(to, from, kBlockRowBytes);
            to += storedLines.pitch;
            from += sourceLines.pitch;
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
    // A run is otherwise merged only when the next one starts, so the last needs this call.
    MergeFinishedRun();
    if (m_changedBlocks > 0) {
        // Changed blocks in columns 50 and 53 of 80 average to 51, which gives 11, right of the
        // middle; a negative value lies left of it or, for Y, above.
        m_changeCentreX = static_cast<int>(sumX / m_changedBlocks) - columns / 2;
        m_changeCentreY = static_cast<int>(sumY / m_changedBlocks) - rows / 2;
    }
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
    // The previous run can grow no further, so it is merged now, before the new block becomes the
    // last entry. A merge also frees a place before the limit is tested.
    MergeFinishedRun();
    if (m_changedAreas.size() < static_cast<std::size_t>(kMaxChangedAreas)) {
        m_changedAreas.push_back(block);
    } else {
        m_changedAreasComplete = false;  // so scattered a change is drawn whole
    }
}

// Blocks (2, 1), (3, 1), (2, 2) and (3, 2) form two runs, both from x 16 to 32, with y 8 to 16 and
// 16 to 24. The second is removed and the first deepened to y 8 to 24, which leaves one area to
// draw. Runs of different width stay separate, so an area covers only changed blocks.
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
