// The single place where received pictures live: decodes each payload (a JPEG, a block update,
// a text), keeps the last picture and draws it into the main window's video rectangle.
#pragma once

#include "core/ModelBase.h"
#include "platform/Geometry.h"
#include "platform/Sync.h"
#include "session/SessionModels.h"
#include "video/FrameImage.h"
#include "video/VideoLayout.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

// What a frame's payload holds; the frame router reads it from the frame's flags.
enum class FramePayload : int {
    kJpeg,
    kBlockUpdate,  // changed 8 x 8 blocks of the stored picture
    kText,
};

class CVideoDisplay : public CModelBase {
public:
    static constexpr int kUpright = 1;
    static constexpr int kRotated = 2;
    static constexpr int kMaxText = 99;
    // Payloads kept for the picture target's reader, so that those stored while an earlier
    // notice is still on its way are not lost.
    static constexpr int kKeptPictures = 8;

    // Posted to the picture target after each payload was stored: wParam its serial number (as
    // GetPictureSerial counts), lParam the frame's camera.
    struct PictureNotice {
        std::uint64_t serial = 0;
        int camera = 0;

        static PictureNotice Unpack(WPARAM wParam, LPARAM lParam) {
            return {static_cast<std::uint64_t>(wParam), static_cast<int>(lParam)};
        }
        std::pair<WPARAM, LPARAM> Pack() const {
            return {static_cast<WPARAM>(serial), static_cast<LPARAM>(camera)};
        }
    };
    static_assert(sizeof(WPARAM) >= sizeof(std::uint64_t), "the serial travels whole");

    // One stored payload as kept for the reader: no bitmap when it left no picture (a text, a
    // JPEG that did not decode).
    struct StoredPicture {
        std::uint64_t serial = 0;
        int camera = 0;
        std::shared_ptr<const CDib> bitmap;
    };

    // The session's models (camera list, PTZ, zoom and auto follow flags) outlive the display;
    // without them it draws no overlay and follows nothing.
    explicit CVideoDisplay(const SessionModels* models = nullptr);

    void SetHost(HWND window, const RECT& rect, int displayMode);
    // Null and 0 unregister; the last kKeptPictures payloads are kept only while a target is set.
    void SetPictureTarget(HWND window, UINT message);
    void SetFrame(int camera, bool archive, const std::uint8_t* payload, int length,
                  FramePayload type, bool valid);
    void SetSelectedCamera(int camera);
    void SetArchiveMode(bool on);
    void Reset();
    void Redraw(bool force);
    // The stored picture alone, onto the host rectangle.
    void DrawPicture();
    // The close and minimise buttons of the full-screen view, with their hot-spots.
    void ShowFullScreenButtons();
    // A copy turned 90 degrees clockwise: source (x, y) lands at (H - 1 - y, x).
    static void RotateImage(const FrameImage& source, FrameImage* target);

    int GetDisplayMode() const;
    RECT GetVideoRect() const;
    // The size of picture to ask the server for: the video rectangle's in the host's device
    // pixels, so that a picture of that size is drawn 1:1, turned with the display (a turned
    // picture is drawn across, so it must come landscape to fill it unstretched).
    SIZE GetPictureSize() const;
    RECT GetHotSpot(HotSpot spot) const;
    // The hot-spots as last drawn, for the pen to hit-test.
    CVideoLayout GetLayout() const;

    // Read by tests and the drawing.
    int GetPictureWidth() const;
    int GetPictureHeight() const;
    CString GetText() const;
    // A copy of the stored picture's bitmap rows (empty when there is none).
    bool CopyPicture(CDib* out) const;
    // The same with the camera it shows and whether it came from the archive, taken together so
    // that a frame arriving in between does not mix them.
    bool CopyPicture(CDib* out, int* camera, bool* archive) const;
    // Counts the payloads stored so far, so that a reader can tell a new picture from the last.
    std::uint64_t GetPictureSerial() const;
    // The kept payloads stored after the given serial number, oldest first. A first serial
    // beyond serial + 1 means the ones between were dropped before the reader came.
    std::vector<StoredPicture> GetPicturesAfter(std::uint64_t serial) const;
    int GetChangedBlockCount() const;
    POINT GetChangeCentre() const;
    int GetZoomSteps() const;
    int GetFrameCamera() const;
    bool IsFrameValid() const;
    bool IsLogoShown() const;
    // Set by the main window while the full-screen buttons are up; every redraw repaints them.
    void SetFullScreenButtonsShown(bool shown);
    bool AreFullScreenButtonsShown() const;
    // Whether the last redraw drew the PTZ overlay, whose hot-spots (kOverlay) are then live.
    bool IsOverlayShown() const;

private:
    const SessionModels* m_models;
    // Tells rows, when given, of each band as it is decoded.
    bool DecodeJpeg(const std::uint8_t* payload, int length, FrameImage* target,
                    CDecodedRows* rows = nullptr);
    // Decodes into the stored picture, drawing it as it comes when a redraw would show it; true
    // when the picture was decoded and drawn whole.
    bool DecodeAndDraw(const std::uint8_t* payload, int length);
    // What every redraw draws over the picture: the full-screen buttons and the overlay.
    void DrawOnTop();
    void ApplyBlockUpdate(const std::uint8_t* payload, int length);
    // The blocks the mask flags, from the packed blocks into the stored picture, with the
    // changed areas and the change centre.
    void CopyChangedBlocks(const std::uint8_t* mask, int maskBits);
    // Adds block (bx, by) to the changed areas, joining it to the run it continues.
    void AddChangedBlock(int bx, int by);
    // Joins the last finished run to the area above it that it continues downwards.
    void MergeFinishedRun();
    void AutoFollow();
    // There is a host, and the frame is one it shows (its camera and mode, valid).
    bool ShowsFrame() const;
    // Whether a redraw now would paint the stored picture.
    bool WouldDrawPicture() const;
    // Only the blocks the last block update changed, onto the picture the screen shows.
    void DrawChangedBlocks();
    void DrawTextFrame();
    void DrawLogo();
    void DrawOverlay();
    // The icons of a range of hot-spots, where the layout puts them.
    void DrawIcons(HotSpotRange range);
    void KeepPicture();

    int m_changeCentreX = 0;
    int m_changeCentreY = 0;
    int m_changedBlocks = 0;
    int m_zoomSteps = 0;
    int m_zoomCountdown = 10;
    int m_updateParity = 0;
    bool m_fullScreenButtons = false;
    bool m_overlay = false;
    HWND m_host = nullptr;
    int m_displayMode = kRotated;
    RECT m_hostRect;
    int m_selectedCamera = 0;
    bool m_archiveMode = false;
    int m_frameCamera = 0;
    bool m_frameArchive = false;
    bool m_frameValid = true;
    bool m_logoShown = false;
    FrameImage m_picture;
    // The packed blocks of the last block update, kept so that their bitmap is reused.
    FrameImage m_blocks;
    // The picture pixels of the blocks the last block update changed, as rectangles.
    std::vector<RECT> m_changedAreas;
    bool m_changedAreasComplete = true;
    // The screen shows the stored picture as it is, nothing drawn over it since.
    bool m_pictureShown = false;
    std::uint64_t m_pictureSerial = 0;
    NotifyTarget m_pictureTarget;
    std::deque<StoredPicture> m_keptPictures;
    CVideoLayout m_layout;
};
