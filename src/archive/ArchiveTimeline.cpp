/*
 * Holds the archive range on screen and the index placed on it, and maps times to pixels and
 * buckets. Navigation ends in SetRange, which settles the limits and, if they differ, lets
 * RangeChanged empty the index, post a notice and repaint. The reply returns through
 * ApplyIndexOfRange or ApplyIndex, which fill the buckets and repaint. Range changes and replies
 * are ignored until SetActive(true). Public methods call one another with m_lock held, so the lock
 * has to be re-entrant.
 */
#include "archive/ArchiveTimeline.h"

#include "archive/ArchiveTimelineMath.h"
#include "archive/TimeFormat.h"

#include <algorithm>
#include <bit>

namespace {

using timeline_math::ClampTime;
using timeline_math::ClampX;
using timeline_math::Wide;

constexpr FILETIME kMaxSpan = 178 * kTicksPerDay;
constexpr FILETIME kWidenedSpan = 356 * kTicksPerDay;
constexpr FILETIME kEarliestTime = 1;  // 0 means no time
// Sets the bits of cameras 0 to 15 at once, since a reply covers them whether or not it flags
// them.
constexpr std::uint32_t kCovered = 65535;

}  // namespace

CArchiveTimeline::CArchiveTimeline() {
    Reset();
}

CArchiveTimeline::~CArchiveTimeline() = default;

void CArchiveTimeline::SetBucketCount(int count) {
    const CSingleLock lock(m_lock);
    const auto size = static_cast<std::size_t>(std::max(count, 0));
    if (size == m_greenBuckets.size()) {
        return;
    }
    // The four layers keep one common length, because ApplyIndex and the drawing use a single
    // bucket number for all of them.
    for (CDwordArray* buckets :
         {&m_greenBuckets, &m_yellowBuckets, &m_redBuckets, &m_coveredBuckets}) {
        buckets->resize(size);
    }
    RangeChanged();
}

int CArchiveTimeline::GetBucketCount() const {
    const CSingleLock lock(m_lock);
    return static_cast<int>(m_greenBuckets.size());
}

void CArchiveTimeline::SetNotifyTarget(HWND window, UINT message, std::uint32_t parameter) {
    const CSingleLock lock(m_lock);
    m_notifyWnd = window;
    m_notifyMsg = message;
    m_notifyParam = parameter;
}

void CArchiveTimeline::SetHost(HWND window, const RECT& area) {
    const CSingleLock lock(m_lock);
    m_hostWnd = window;
    m_area = area;
    // The strip under the cursor belongs to the old place: put back there, it would paint over
    // whatever lies there now.
    ForgetCursor();
    m_cursorText.clear();
}

void CArchiveTimeline::SetActive(bool on) {
    const CSingleLock lock(m_lock);
    if (on == m_active) {
        return;
    }
    // Set before ShowDay, because SetRange does nothing while the timeline is inactive.
    m_active = on;
    if (on) {
        ShowDay(GetNowTime());
    } else {
        // Reset does not draw; the Render below blanks the area.
        Reset();
    }
    Render();
}

bool CArchiveTimeline::IsActive() const {
    const CSingleLock lock(m_lock);
    return m_active;
}

void CArchiveTimeline::SetCameraMask(std::uint32_t mask) {
    const CSingleLock lock(m_lock);
    m_cameraMask = mask;
    // Rows reach up to the highest camera present: mask 0b1001 gives 4 rows, with cameras 1 and 2
    // keeping empty places. A mask of 0 leaves the former count.
    if (mask != 0) {
        m_rowCount = static_cast<int>(std::bit_width(mask));
    }
}

void CArchiveTimeline::SelectCamera(int camera) {
    const CSingleLock lock(m_lock);
    if (!m_active || camera == m_selectedCamera) {
        return;
    }
    m_selectedCamera = camera;
    Render();
}

int CArchiveTimeline::GetSelectedCamera() const {
    const CSingleLock lock(m_lock);
    return m_selectedCamera;
}

void CArchiveTimeline::SetAllCameras(bool all) {
    const CSingleLock lock(m_lock);
    if (all == m_allCameras) {
        return;
    }
    m_allCameras = all;
    Render();
}

bool CArchiveTimeline::GetAllCameras() const {
    const CSingleLock lock(m_lock);
    return m_allCameras;
}

void CArchiveTimeline::SetRange(FILETIME start, FILETIME end) {
    const CSingleLock lock(m_lock);
    if (!m_active) {
        return;
    }
    m_selStart = 0;
    m_selEnd = 0;
    start = std::max(start, kEarliestTime);
    end = std::max(end, kEarliestTime);
    // Reversed ends are swapped before the span is checked: 100 to 50 becomes 50 to 100, then 50
    // to 1,000,050 through the minimum span.
    if (end < start) {
        std::swap(start, end);
    }
    if (Wide{start} + kMinSpan > end) {
        end = ClampTime(Wide{start} + kMinSpan);
    }
    // Any span beyond 178 days becomes 356 days.
    if (Wide{start} + kMaxSpan < end) {
        end = ClampTime(Wide{start} + kWidenedSpan);
    }
    // An unchanged range keeps its index; RangeChanged would empty it and ask for it again.
    if (start == m_viewStart && end == m_viewEnd) {
        return;
    }
    m_viewStart = start;
    m_viewEnd = end;
    RangeChanged();
}

void CArchiveTimeline::ShowDay(FILETIME time) {
    const CSingleLock lock(m_lock);
    TruncateTime(&time, time_unit::kDays);
    // kDaySpan is one tick short of 24 hours, so the view ends on the last tick of the same day.
    SetRange(time, ClampTime(Wide{time} + kDaySpan));
}

void CArchiveTimeline::ShiftEarlier() {
    const CSingleLock lock(m_lock);
    // A third of the span: a one-day view moves by about 8 hours and two thirds of it stay on
    // screen.
    const FILETIME d = (m_viewEnd - m_viewStart) / 3;
    SetRange(ClampTime(Wide{m_viewStart} - d), ClampTime(Wide{m_viewEnd} - d));
}

void CArchiveTimeline::ShiftLater() {
    const CSingleLock lock(m_lock);
    const FILETIME d = (m_viewEnd - m_viewStart) / 3;
    SetRange(ClampTime(Wide{m_viewStart} + d), ClampTime(Wide{m_viewEnd} + d));
}

void CArchiveTimeline::ZoomOut() {
    const CSingleLock lock(m_lock);
    // A quarter is added at each end, so 24 hours become 36. A view of 120 days would become 180,
    // which SetRange then widens to 356 days, counted from the new start.
    const FILETIME d = (m_viewEnd - m_viewStart) / 4;
    SetRange(ClampTime(Wide{m_viewStart} - d), ClampTime(Wide{m_viewEnd} + d));
}

FILETIME CArchiveTimeline::GetViewStart() const {
    const CSingleLock lock(m_lock);
    return m_viewStart;
}

FILETIME CArchiveTimeline::GetViewEnd() const {
    const CSingleLock lock(m_lock);
    return m_viewEnd;
}

FILETIME CArchiveTimeline::GetSelStart() const {
    const CSingleLock lock(m_lock);
    return m_selStart;
}

FILETIME CArchiveTimeline::GetSelEnd() const {
    const CSingleLock lock(m_lock);
    return m_selEnd;
}

FILETIME CArchiveTimeline::GetCursor() const {
    const CSingleLock lock(m_lock);
    return m_cursor;
}

// The ends are stored in the order given; DrawSelection sorts them and draws nothing while either
// is 0.
void CArchiveTimeline::SetSelection(FILETIME start, FILETIME end) {
    const CSingleLock lock(m_lock);
    if (start == m_selStart && end == m_selEnd) {
        return;
    }
    m_selStart = start;
    m_selEnd = end;
    Render();
}

void CArchiveTimeline::SetCursor(FILETIME time) {
    const CSingleLock lock(m_lock);
    if (time == m_cursor) {
        return;
    }
    // Stored before the range moves, so that the repaint inside SetRange already shows the new
    // cursor.
    m_cursor = time;
    // A cursor on or beyond an edge recentres the view with its span kept: at 14:00 in a view from
    // 10:00 to 14:00, the view becomes 12:00 to 16:00. Time 0 means no cursor and does not pull
    // the view back.
    if ((time != 0 && time <= m_viewStart) || time >= m_viewEnd) {
        const FILETIME half = (m_viewEnd - m_viewStart) / 2;
        SetRange(ClampTime(Wide{time} - half), ClampTime(Wide{time} + half));
    }
    DrawCursor();
}

int CArchiveTimeline::TimeToX(FILETIME time) const {
    const CSingleLock lock(m_lock);
    if (m_viewStart == m_viewEnd) {
        return 0;
    }
    // The result is in host window coordinates, so drawing into a bitmap subtracts m_area.left.
    // With left 10 and width 600, a time a quarter into the view gives 160.
    return ClampX(m_area.left +
                  (Wide{time} - m_viewStart) * m_area.Width() / (Wide{m_viewEnd} - m_viewStart));
}

FILETIME CArchiveTimeline::XToTime(int x) const {
    const CSingleLock lock(m_lock);
    if (m_area.right == m_area.left) {
        return 0;
    }
    // Multiplying before dividing keeps the fraction of a pixel's time. At 600 pixels a day,
    // neighbouring x values lie 144 seconds apart.
    return ClampTime(m_viewStart +
                     (Wide{x} - m_area.left) * (Wide{m_viewEnd} - m_viewStart) / m_area.Width());
}

int CArchiveTimeline::HitTest(int x, int y) const {
    const CSingleLock lock(m_lock);
    if (!m_active || IsRectEmpty(m_area) || !PtInRect(m_area, POINT{x, y})) {
        return -1;
    }
    const int dy = y - m_area.top;
    if (!m_allCameras) {
        return dy <= kSingleBarHeight ? m_selectedCamera : -1;
    }
    if (m_rowCount == 0) {
        return -1;
    }
    // Rows thinner than a pixel are not drawn, so none of them can be hit.
    const int rowHeight = m_area.Height() / m_rowCount;
    if (rowHeight == 0) {
        return -1;
    }
    // Pixels left over by the division count towards the last row: with height 100 and 16 rows,
    // each row has 6 pixels, and dy 98 gives 16, clamped to 15.
    return std::clamp(dy / rowHeight, 0, m_rowCount - 1);
}

bool CArchiveTimeline::ApplyIndexOfRange(FILETIME requestedStart, FILETIME requestedEnd,
                                         FILETIME dataStart, FILETIME dataEnd,
                                         const CDwordArray& green, const CDwordArray& red,
                                         const CDwordArray& yellow,
                                         const std::vector<FILETIME>& markers) {
    const CSingleLock lock(m_lock);
    // False tells the caller that the view has moved on and the reply was dropped.
    if (requestedStart != m_viewStart || requestedEnd != m_viewEnd) {
        return false;
    }
    ApplyIndex(dataStart, dataEnd, green, red, yellow, markers);
    return true;
}

void CArchiveTimeline::ApplyIndex(FILETIME dataStart, FILETIME dataEnd, const CDwordArray& green,
                                  const CDwordArray& red, const CDwordArray& yellow,
                                  const std::vector<FILETIME>& markers) {
    const CSingleLock lock(m_lock);
    if (!m_active) {
        return;
    }
    const Wide samples = static_cast<Wide>(green.size());
    const Wide buckets = static_cast<Wide>(m_greenBuckets.size());
    const Wide span = Wide{m_viewEnd} - m_viewStart;
    // The first layer's length sets the sample count; an empty one skips the loop and with it the
    // division by samples.
    for (std::size_t i = 0; i < green.size() && span != 0; ++i) {
        const Wide t = dataStart + static_cast<Wide>(i) * (Wide{dataEnd} - dataStart) / samples;
        // Each sample goes by its start time. For a view and data of 1000 to 2000, 20 samples and
        // 10 buckets, sample 7 has time 1350 and lands in bucket 3. Sample 6 lands there too, and
        // the later one replaces it.
        const Wide j = (t - m_viewStart) * buckets / span;
        if (j < 0 || j >= buckets) {
            continue;
        }
        const auto bucket = static_cast<std::size_t>(j);
        // A reply whose other layers are shorter than the first has no alarm or motion there.
        m_greenBuckets[bucket] = green[i];
        m_yellowBuckets[bucket] = i < yellow.size() ? yellow[i] : 0;
        m_redBuckets[bucket] = i < red.size() ? red[i] : 0;
        m_coveredBuckets[bucket] = kCovered;
    }
    // Markers of successive replies add up until the range changes or Reset clears them.
    m_markers.insert(m_markers.end(), markers.begin(), markers.end());
    Render();
}

// The bucket count, host and notify target survive, so the timeline can be activated again without
// them. The camera mask does not: until it is set again, every bar shows the unknown colour.
void CArchiveTimeline::Reset() {
    const CSingleLock lock(m_lock);
    m_active = false;
    m_allCameras = false;
    for (CDwordArray* buckets :
         {&m_greenBuckets, &m_yellowBuckets, &m_redBuckets, &m_coveredBuckets}) {
        std::fill(buckets->begin(), buckets->end(), 0);
    }
    m_cursor = 0;
    m_viewStart = 0;
    m_viewEnd = 0;
    m_selectedCamera = 0;
    m_rowCount = 0;
    m_cameraMask = 0;
    m_markers.clear();
    ForgetCursor();
    m_cursorText.clear();
}

CDwordArray CArchiveTimeline::GetGreenBuckets() const {
    const CSingleLock lock(m_lock);
    return m_greenBuckets;
}

CDwordArray CArchiveTimeline::GetRedBuckets() const {
    const CSingleLock lock(m_lock);
    return m_redBuckets;
}

CDwordArray CArchiveTimeline::GetYellowBuckets() const {
    const CSingleLock lock(m_lock);
    return m_yellowBuckets;
}

CDwordArray CArchiveTimeline::GetCoveredBuckets() const {
    const CSingleLock lock(m_lock);
    return m_coveredBuckets;
}

std::vector<FILETIME> CArchiveTimeline::GetMarkers() const {
    const CSingleLock lock(m_lock);
    return m_markers;
}

// Runs with m_lock held by its callers. The old samples were placed for the former range or bucket
// count, so they are cleared before the repaint, which shows an empty index until a reply arrives.
void CArchiveTimeline::RangeChanged() {
    if (!m_active) {
        return;
    }
    for (CDwordArray* buckets :
         {&m_greenBuckets, &m_yellowBuckets, &m_redBuckets, &m_coveredBuckets}) {
        std::fill(buckets->begin(), buckets->end(), 0);
    }
    m_markers.clear();
    if (m_notifyMsg != 0) {
        PostNotice(m_notifyWnd, m_notifyMsg, Notice{});  // dropped for a window that is gone
    }
    Render();
}
