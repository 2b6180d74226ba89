// The archive timeline: the range on screen, the per-bucket index of recordings and events,
// the playback cursor, the drag selection and the event markers.
#pragma once

#include "core/ModelBase.h"
#include "platform/Gdi.h"
#include "platform/Geometry.h"
#include "platform/Sync.h"
#include "platform/Time.h"

#include <cstdint>
#include <memory>
#include <vector>

// Per bucket, one 32-bit sample with a bit per camera, as the index reply's run-length code
// decodes (wire/RunLength.h).
using CDwordArray = std::vector<std::uint32_t>;

// Where the time scale of the single-camera layout puts its labels: the tick step, the unit the
// labels count in, each drawn label's time and x (relative to the area), and the first of them
// (0 when none is drawn), which the caption names.
struct CTimeScale {
    struct Label {
        FILETIME time = 0;
        int x = 0;
    };
    FILETIME step = 0;
    int unit = 0;
    std::vector<Label> labels;
    FILETIME firstLabel = 0;
};

class CArchiveTimeline : public CModelBase {
public:
    static constexpr FILETIME kMinSpan = 1'000'000;  // 100 ms
    static constexpr FILETIME kDaySpan = 863'999'999'999;
    static constexpr int kSingleBarHeight = 30;

    // Posted to the notify target when the range on screen changed while active, so that its
    // index is asked for; both parameters 0 (the target's parameter is not sent).
    using Notice = EmptyNotice;

    CArchiveTimeline();
    ~CArchiveTimeline() override;
    CArchiveTimeline(const CArchiveTimeline&) = delete;
    CArchiveTimeline& operator=(const CArchiveTimeline&) = delete;

    void SetBucketCount(int count);
    int GetBucketCount() const;
    void SetNotifyTarget(HWND window, UINT message, std::uint32_t parameter);
    void SetHost(HWND window, const RECT& area);
    void SetActive(bool on);
    bool IsActive() const;
    void SetCameraMask(std::uint32_t mask);
    void SelectCamera(int camera);
    int GetSelectedCamera() const;
    void SetAllCameras(bool all);
    bool GetAllCameras() const;
    void SetRange(FILETIME start, FILETIME end);
    void ShowDay(FILETIME time);
    void ShiftEarlier();
    void ShiftLater();
    void ZoomOut();
    FILETIME GetViewStart() const;
    FILETIME GetViewEnd() const;
    FILETIME GetSelStart() const;
    FILETIME GetSelEnd() const;
    FILETIME GetCursor() const;
    void SetSelection(FILETIME start, FILETIME end);
    void SetCursor(FILETIME time);
    int TimeToX(FILETIME time) const;
    FILETIME XToTime(int x) const;
    int HitTest(int x, int y) const;
    void ApplyIndex(FILETIME dataStart, FILETIME dataEnd, const CDwordArray& green,
                    const CDwordArray& red, const CDwordArray& yellow,
                    const std::vector<FILETIME>& markers);
    // The data thread's way in: applies the index only when it answers the range shown now,
    // compared and applied under one lock so that a range change cannot come in between.
    bool ApplyIndexOfRange(FILETIME requestedStart, FILETIME requestedEnd, FILETIME dataStart,
                           FILETIME dataEnd, const CDwordArray& green, const CDwordArray& red,
                           const CDwordArray& yellow, const std::vector<FILETIME>& markers);
    void Reset();

    // Copies of the index, for the drawing and the tests.
    CDwordArray GetGreenBuckets() const;
    CDwordArray GetRedBuckets() const;
    CDwordArray GetYellowBuckets() const;
    CDwordArray GetCoveredBuckets() const;
    std::vector<FILETIME> GetMarkers() const;

    // The full repaint of the area, through one off-screen bitmap (also the host's paint).
    void Render();
    // The labels of a view of the given span over an area of the given width.
    static CTimeScale LayOutTimeScale(FILETIME viewStart, FILETIME viewEnd, int width);

private:
    void RangeChanged();
    bool IsShown() const;
    int BarHeight() const;
    COLORREF BucketColour(int camera, std::size_t bucket) const;
    void DrawCameraBar(CDC& dc, int camera, const RECT& target, bool highlighted) const;
    void DrawRows(CDC& dc) const;
    void DrawTimeScale(CDC& dc) const;
    void DrawSelection(CDC& dc) const;
    void DrawMarkers(CDC& dc) const;
    void ForgetCursor();
    // The cursor alone, into the host window.
    void DrawCursor();
    // The cursor alone, with the area's origin at (ox, oy) of dc.
    void DrawCursor(CDC& dc, int ox, int oy);

    HWND m_notifyWnd = nullptr;
    UINT m_notifyMsg = 0;
    std::uint32_t m_notifyParam = 0;
    HWND m_hostWnd = nullptr;
    RECT m_area;
    bool m_active = false;
    bool m_allCameras = false;
    int m_selectedCamera = 0;
    std::uint32_t m_cameraMask = 0;
    int m_rowCount = 0;
    FILETIME m_viewStart = 0;
    FILETIME m_viewEnd = 0;
    FILETIME m_selStart = 0;
    FILETIME m_selEnd = 0;
    FILETIME m_cursor = 0;
    CDwordArray m_greenBuckets;
    CDwordArray m_yellowBuckets;
    CDwordArray m_redBuckets;
    CDwordArray m_coveredBuckets;
    std::vector<FILETIME> m_markers;
    int m_cursorSaveX = -1;
    std::unique_ptr<CDC> m_cursorSave;
    // The cursor's text line as the host shows it now; empty when not known.
    CString m_cursorText;
};
