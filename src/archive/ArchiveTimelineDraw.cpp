#include "archive/ArchiveTimeline.h"

#include "archive/ArchiveTimelineMath.h"
#include "archive/TimeFormat.h"
#include "platform/WindowSurface.h"
#include "settings/Translation.h"

#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

using timeline_math::Wide;

// The timeline's colours, 0x00BBGGRR.
namespace colour {
constexpr COLORREF kUnknown = 0x601010;  // camera absent, or nothing known
constexpr COLORREF kRed = 0x4040FF;
constexpr COLORREF kYellow = 0x80FFFF;
constexpr COLORREF kGreen = 0x40C440;
constexpr COLORREF kCovered = 0x802020;  // a reply reached it, no layer flags the camera
constexpr COLORREF kText = 0xC4C4C4;
constexpr COLORREF kBand = 0x00C4C4;
constexpr COLORREF kMarkerFill = 0xFFFFFF;
constexpr COLORREF kMarkerOutline = 0x6060DF;
constexpr COLORREF kCursorFill = 0xFFFFFF;
constexpr COLORREF kCursorOutline = 0x000000;
constexpr COLORREF kCursorText = 0xFFFFFF;
constexpr COLORREF kCursorTextBack = 0x000000;
}  // namespace colour

// The camera bar's layers, by priority: the first that flags the camera gives the colour.
struct BucketLayer {
    CDwordArray CArchiveTimeline::*buckets;
    COLORREF colour;
};

// A highlighted row is lighter by this much in each component.
constexpr int kHighlightRaise = 64;
constexpr int kComponentMax = 255;

// Geometry of the area, relative to its top left corner.
constexpr int kLabelTop = 32;
constexpr int kCaptionTop = 45;
constexpr int kCursorTextTop = 57;
constexpr int kCursorTextBottom = 72;
// Labels closer than this to either edge are left out.
constexpr int kLabelMargin = 15;
constexpr int kCursorStripWidth = 4;
constexpr int kCursorWidth = 3;
constexpr int kMarkerHalfWidth = 1;
constexpr int kMarkerWidth = 3;
constexpr int kRowGap = 1;

constexpr FILETIME kMonthStep = 26'784'000'000'000;  // 31 days, not a calendar month
constexpr std::array<FILETIME, 20> kTickSteps = {
    100'000,         250'000,         1'000'000,         5'000'000,         10'000'000,
    50'000'000,      150'000'000,     300'000'000,       600'000'000,       3'000'000'000,
    9'000'000'000,   18'000'000'000,  36'000'000'000,    72'000'000'000,    216'000'000'000,
    432'000'000'000, 864'000'000'000, 1'728'000'000'000, 6'048'000'000'000, kMonthStep,
};
constexpr double kLabelsWanted = 5.0;

// The label unit of a tick step: the first whose limit the step does not pass.
struct UnitLimit {
    FILETIME upTo;
    int unit;
};
constexpr std::array<UnitLimit, 5> kUnitLimits = {{
    {5'000'000, time_unit::kMilliseconds},
    {300'000'000, time_unit::kSeconds},
    {18'000'000'000, time_unit::kMinutes},
    {432'000'000'000, time_unit::kHours},
    {kMonthStep - 1, time_unit::kDays},
}};

int UnitOfStep(FILETIME step) {
    for (const UnitLimit& limit : kUnitLimits) {
        if (step <= limit.upTo) {
            return limit.unit;
        }
    }
    return time_unit::kMonths;
}

COLORREF Highlighted(COLORREF c) {
    const auto raise = [](std::uint8_t component) {
        return static_cast<std::uint8_t>(std::min(component + kHighlightRaise, kComponentMax));
    };
    return RGB(raise(GetRValue(c)), raise(GetGValue(c)), raise(GetBValue(c)));
}

}  // namespace

CTimeScale CArchiveTimeline::LayOutTimeScale(FILETIME viewStart, FILETIME viewEnd, int width) {
    CTimeScale scale;
    const Wide span = Wide{viewEnd} - viewStart;
    double best = std::numeric_limits<double>::infinity();
    for (const FILETIME step : kTickSteps) {
        const double distance =
            std::abs(static_cast<double>(span) / static_cast<double>(step) - kLabelsWanted);
        if (distance < best) {  // on a tie the smaller step stays
            best = distance;
            scale.step = step;
        }
    }
    scale.unit = UnitOfStep(scale.step);
    if (span <= 0) {
        return scale;
    }
    // The scale starts at a whole unit of the next larger kind, before or at the view's start.
    FILETIME first = viewStart;
    TruncateTime(&first, scale.unit + 1);
    for (Wide t = first; t <= viewEnd; t += scale.step) {
        const Wide x = (t - viewStart) * width / span;
        if (x >= kLabelMargin && x <= width - kLabelMargin) {
            const auto time = static_cast<FILETIME>(t);
            scale.labels.push_back({time, static_cast<int>(x)});
            if (scale.firstLabel == 0) {
                scale.firstLabel = time;
            }
        }
    }
    return scale;
}

bool CArchiveTimeline::IsShown() const {
    return m_hostWnd != nullptr && !IsRectEmpty(m_area);
}

int CArchiveTimeline::BarHeight() const {
    return m_allCameras ? m_area.Height() : kSingleBarHeight;
}

COLORREF CArchiveTimeline::BucketColour(int camera, std::size_t bucket) const {
    static constexpr std::array<BucketLayer, 4> kLayers = {{
        {&CArchiveTimeline::m_redBuckets, colour::kRed},
        {&CArchiveTimeline::m_yellowBuckets, colour::kYellow},
        {&CArchiveTimeline::m_greenBuckets, colour::kGreen},
        {&CArchiveTimeline::m_coveredBuckets, colour::kCovered},
    }};
    if (camera < 0 || camera >= std::numeric_limits<std::uint32_t>::digits) {
        return colour::kUnknown;
    }
    const std::uint32_t bit = 1U << camera;
    if ((m_cameraMask & bit) == 0) {
        return colour::kUnknown;
    }
    for (const BucketLayer& layer : kLayers) {
        if (((this->*layer.buckets)[bucket] & bit) != 0) {
            return layer.colour;
        }
    }
    return colour::kUnknown;
}

// One pixel per bucket in a one-pixel-high strip, stretched over the bar: one stripe a bucket.
void CArchiveTimeline::DrawCameraBar(CDC& dc, int camera, const RECT& target,
                                     bool highlighted) const {
    const std::size_t count = m_greenBuckets.size();
    CDC strip(std::max(static_cast<int>(count), 1), 1);
    strip.SetPixel(0, 0, colour::kUnknown);
    for (std::size_t i = 0; i < count; ++i) {
        const COLORREF c = BucketColour(camera, i);
        strip.SetPixel(static_cast<int>(i), 0, highlighted ? Highlighted(c) : c);
    }
    dc.StretchBlt(target.left, target.top, m_area.Width(), target.Height(), strip, 0, 0,
                  strip.GetWidth(), 1);
}

void CArchiveTimeline::DrawRows(CDC& dc) const {
    if (m_rowCount <= 0) {
        return;
    }
    const int h = m_area.Height() / m_rowCount - kRowGap;
    for (int c = 0; c < m_rowCount; ++c) {
        const int top = c * (h + kRowGap);
        DrawCameraBar(dc, c, RECT{0, top, m_area.Width(), top + h}, c == m_selectedCamera);
    }
}

void CArchiveTimeline::DrawTimeScale(CDC& dc) const {
    const CTimeScale scale = LayOutTimeScale(m_viewStart, m_viewEnd, m_area.Width());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(colour::kText);
    for (const CTimeScale::Label& label : scale.labels) {
        RECT at{label.x, kLabelTop, label.x + 1, kLabelTop + 1};
        dc.DrawText(FormatTickLabel(label.time, scale.unit), &at, DT_CENTER | DT_NOCLIP);
    }
    const CString caption =
        QStringLiteral("%1 - %2 (%3)")
            .arg(FormatTime(scale.firstLabel), FormatDate(scale.firstLabel), UnitName(scale.unit));
    RECT below{0, kCaptionTop, m_area.Width(), m_area.Height()};
    dc.DrawText(caption, &below, DT_CENTER | DT_NOCLIP);
}

// Drawn by XOR, once per repaint: a second pass would take it away again.
void CArchiveTimeline::DrawSelection(CDC& dc) const {
    if (m_selStart == 0 || m_selEnd == 0) {
        return;
    }
    // A drag to the left ends before it began.
    const int x1 = TimeToX(m_selStart) - m_area.left;
    const int x2 = TimeToX(m_selEnd) - m_area.left;
    const int oldRop = dc.SetROP2(R2_XORPEN);
    const CPen oldPen = dc.SelectPen(CPen(colour::kBand, 1));
    const CBrush oldBrush = dc.SelectBrush(CBrush(colour::kBand));
    dc.Rectangle(std::min(x1, x2), -1, std::max(x1, x2), BarHeight() + 1);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    dc.SetROP2(oldRop);
}

void CArchiveTimeline::DrawMarkers(CDC& dc) const {
    const CPen oldPen = dc.SelectPen(CPen(colour::kMarkerOutline, 1));
    const CBrush oldBrush = dc.SelectBrush(CBrush(colour::kMarkerFill));
    for (const FILETIME m : m_markers) {
        const int x = TimeToX(m) - m_area.left;
        if (x > 0 && x < m_area.Width()) {
            dc.Rectangle(x - kMarkerHalfWidth, 0, x - kMarkerHalfWidth + kMarkerWidth, BarHeight());
        }
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// The strip's bitmap is kept for the next save: the cursor moves with every archive picture.
void CArchiveTimeline::ForgetCursor() {
    m_cursorSaveX = -1;
}

void CArchiveTimeline::Render() {
    const CSingleLock lock(m_lock);
    // A full repaint covers the strip saved under the old cursor: it is stale from here on.
    ForgetCursor();
    if (!IsShown()) {
        return;
    }
    const CClientDC host(m_hostWnd);
    if (host.Get() == nullptr) {
        return;
    }
    // At the host's device pixels, so that text drawn here stays as sharp as on the window; it
    // starts black, the area's background.
    CDC memory(m_area.Width(), m_area.Height(), host.Get()->GetScale());
    m_cursorText.clear();
    if (m_active && !m_greenBuckets.empty()) {
        if (m_allCameras) {
            DrawRows(memory);
        } else {
            DrawCameraBar(memory, m_selectedCamera, RECT{0, 0, m_area.Width(), kSingleBarHeight},
                          false);
            DrawTimeScale(memory);
        }
        DrawSelection(memory);
        DrawMarkers(memory);
        DrawCursor(memory, 0, 0);
    }
    host.Get()->BitBlt(m_area.left, m_area.top, m_area.Width(), m_area.Height(), memory, 0, 0);
}

void CArchiveTimeline::DrawCursor() {
    if (!IsShown()) {
        return;
    }
    const CClientDC host(m_hostWnd);
    if (host.Get() != nullptr) {
        DrawCursor(*host.Get(), m_area.left, m_area.top);
    }
}

void CArchiveTimeline::DrawCursor(CDC& dc, int ox, int oy) {
    if (m_cursorSaveX >= 0) {
        dc.BitBlt(ox + m_cursorSaveX, oy, m_cursorSave->GetWidth(), m_cursorSave->GetHeight(),
                  *m_cursorSave, 0, 0);
        ForgetCursor();
    }
    // Drawn only where a full repaint would draw it, and only when it lies in the view: a cursor
    // elsewhere would land beside the area, over the page's other controls.
    if (m_cursor == 0 || !m_active || m_greenBuckets.empty() || m_cursor < m_viewStart ||
        m_cursor > m_viewEnd || m_area.Width() < kCursorStripWidth) {
        return;
    }
    // Within a pixel of either edge the strip is moved in, so that it never leaves the area.
    const int x =
        std::clamp(TimeToX(m_cursor) - m_area.left - 1, 0, m_area.Width() - kCursorStripWidth);
    const int h = std::min(BarHeight(), m_area.Height());
    if (m_cursorSave == nullptr || m_cursorSave->GetHeight() != h ||
        m_cursorSave->GetScale() != dc.GetScale()) {
        m_cursorSave = std::make_unique<CDC>(kCursorStripWidth, h, dc.GetScale());
    }
    m_cursorSave->BitBlt(0, 0, kCursorStripWidth, h, dc, ox + x, oy);
    m_cursorSaveX = x;

    const CPen oldPen = dc.SelectPen(CPen(colour::kCursorOutline, 1));
    const CBrush oldBrush = dc.SelectBrush(CBrush(colour::kCursorFill));
    dc.Rectangle(ox + x, oy, ox + x + kCursorWidth, oy + h);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);

    // The text line is overdrawn in place; it is cut at the area's bottom.
    const int textBottom = std::min(kCursorTextBottom, m_area.Height());
    if (m_allCameras || textBottom <= kCursorTextTop) {
        return;
    }
    CString text = Translate("          Cursor at ") % FormatTime(m_cursor) % QLatin1String(" - ") %
                   FormatDate(m_cursor) % QLatin1String("          ");
    // Drawing the same line again would change no pixel; most frames of a second keep it.
    if (text == m_cursorText) {
        return;
    }
    m_cursorText = std::move(text);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(colour::kCursorTextBack);
    dc.SetTextColor(colour::kCursorText);
    RECT line{ox, oy + kCursorTextTop, ox + m_area.Width(), oy + textBottom};
    dc.DrawText(m_cursorText, &line, DT_CENTER);
}
