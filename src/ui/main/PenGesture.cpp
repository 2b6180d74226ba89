#include "ui/main/PenGesture.h"

#include "platform/Keys.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kSwipeTolerance = 15;
constexpr int kMinStroke = 20;       // a stroke must move more than this
constexpr int kMinCirclePoints = 4;  // a circle needs more segments than this
constexpr int kPercent = 100;
constexpr FILETIME kDoubleTap = 1500 * kTicksPerMillisecond;

struct SpotPress {
    HotSpot spot = HotSpot::kNone;
    OverlayPress normal;
    OverlayPress zoomed;
};
using Kind = OverlayPress::Kind;
// The arrows sit on the turned picture's sides: the bottom one means its right, the left one
// down, the right one up and the top one left.
constexpr SpotPress kSpotPresses[] = {
    {HotSpot::kBottomArrow, {Kind::kPtzKey, VK_RIGHT, 0}, {Kind::kPanZoomWindow, VK_RIGHT, 0}},
    {HotSpot::kLeftArrow, {Kind::kPtzKey, VK_DOWN, 0}, {Kind::kPanZoomWindow, VK_DOWN, 0}},
    {HotSpot::kRightArrow, {Kind::kPtzKey, VK_UP, 0}, {Kind::kPanZoomWindow, VK_UP, 0}},
    {HotSpot::kTopArrow, {Kind::kPtzKey, VK_LEFT, 0}, {Kind::kPanZoomWindow, VK_LEFT, 0}},
    {HotSpot::kZoomOut, {Kind::kPtzKey, VK_END, 0}, {}},
    {HotSpot::kZoomIn, {Kind::kPtzKey, VK_HOME, 0}, {}},
    {HotSpot::kSpeedSlow, {Kind::kSpeedLevel, 0, 0}, {}},
    {HotSpot::kSpeedMedium, {Kind::kSpeedLevel, 0, 1}, {}},
    {HotSpot::kSpeedFast, {Kind::kSpeedLevel, 0, 2}, {}},
};

int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Whether the points, all but the stroke's last, lie near a circle around their centre.
bool IsCircle(std::span<const POINT> points) {
    const long long divisor = static_cast<long long>(points.size()) - 1;
    long long sumX = 0;
    long long sumY = 0;
    for (const POINT& p : points) {
        sumX += p.x;
        sumY += p.y;
    }
    const long long cx = sumX / divisor;
    const long long cy = sumY / divisor;
    long long sum = 0;
    for (const POINT& p : points) {
        sum += std::llabs(cx - p.x) + std::llabs(cy - p.y);
    }
    const long long r = sum / divisor;
    return std::none_of(points.begin(), points.end(), [&](const POINT& p) {
        return std::llabs((r - std::llabs(cx - p.x)) + std::llabs(cy - p.y)) > (r * 10) / 2;
    });
}

}  // namespace

PenDown ClassifyPenDown(POINT point, const CVideoLayout& layout, const RECT& video,
                        const PenDownState& state) {
    PenDown result;
    result.restoreBars =
        state.barsHidden && layout.HitTest(point, kRestore) == HotSpot::kRestoreCorner;
    if (!state.buttonsShown) {
        if (PtInRect(FullScreenButtonsCorner(video), point)) {
            result.buttons = ButtonsAction::kShow;
        }
    } else {
        switch (layout.HitTest(point, kFullScreenButtons)) {
            case HotSpot::kClose:
                result.buttons = ButtonsAction::kClose;
                return result;
            case HotSpot::kMinimise:
                result.buttons = ButtonsAction::kMinimise;
                return result;
            default:
                result.buttons = ButtonsAction::kHide;
                break;
        }
    }
    if (state.overlayShown) {
        result.overlay = layout.HitTest(point, kOverlay);
    }
    return result;
}

OverlayPress PressOverlay(HotSpot spot, bool zoomed) {
    for (const SpotPress& press : kSpotPresses) {
        if (press.spot == spot) {
            return zoomed ? press.zoomed : press.normal;
        }
    }
    return OverlayPress{};
}

std::optional<POINT> RubberBandCorner(POINT start, POINT point, const RECT& video, bool rotated) {
    const int w = video.Width();
    const int h = video.Height();
    const int s = Sign(point.y - start.y);
    const int dx = std::abs(point.x - start.x);
    // Integer percentages, as the band was always drawn: the turned picture's width runs down
    // the screen.
    if (rotated) {
        const int ratio = w > 0 ? (h * kPercent) / w : 0;
        return POINT{point.x, start.y + (s * ratio * dx) / kPercent};
    }
    const int ratio = h > 0 ? (w * kPercent) / h : 0;
    if (ratio == 0) {
        return std::nullopt;
    }
    return POINT{point.x, start.y + (s * kPercent * dx) / ratio};
}

StrokeResult ClassifyStroke(const PenStroke& stroke) {
    const std::span<const POINT> trail = stroke.trail;
    if (trail.size() <= 2) {
        return StrokeResult{};
    }
    const std::size_t n = trail.size() - 1;
    const POINT p0 = trail[0];
    const POINT p1 = trail[n / 3];
    const POINT p2 = trail[(2 * n) / 3];
    const POINT p3 = trail[n];
    const POINT c = stroke.bandCorner;
    const RECT& view = stroke.view;
    // Swipes go across the picture's width: along the screen's x upright, its y turned.
    const auto along = stroke.rotated ? &POINT::y : &POINT::x;
    const auto across = stroke.rotated ? &POINT::x : &POINT::y;

    const auto near = [&](const POINT& a, const POINT& b) {
        return std::abs(a.*across - b.*across) < kSwipeTolerance;
    };
    if (near(p3, p2) && near(p2, p1) && near(p1, p0) &&
        std::abs(p3.*along - p0.*along) > kMinStroke) {
        return StrokeResult{p3.*along < p0.*along ? StrokeAction::kNextCamera
                                                  : StrokeAction::kPreviousCamera};
    }
    const int reach = std::abs(stroke.up.*along - p0.*along);
    if (reach < 2 * std::abs(stroke.up.*across - p0.*across) && reach > kMinStroke) {
        if (!stroke.rotated) {
            return StrokeResult{StrokeAction::kZoomToRect,
                                RECT{std::min(p0.x, c.x), std::min(p0.y, c.y) - view.top,
                                     std::max(p0.x, c.x), std::max(p0.y, c.y) - view.top},
                                view};
        }
        // The turned picture: screen rows are picture columns, counted from the right edge.
        return StrokeResult{StrokeAction::kZoomToRect,
                            RECT{std::min(p0.y, c.y) - view.top, view.right - std::max(p0.x, c.x),
                                 std::max(p0.y, c.y) - view.top, view.right - std::min(p0.x, c.x)},
                            RECT{view.top, view.left, view.bottom, view.right}};
    }
    if (stroke.rotated && n > kMinCirclePoints && stroke.domeMode && IsCircle(trail.first(n))) {
        return StrokeResult{trail[n / 4].y - p0.y < 1 ? StrokeAction::kPtzZoomOut
                                                      : StrokeAction::kPtzZoomIn};
    }
    return StrokeResult{};
}

bool IsDoubleTap(std::optional<FILETIME> lastTap, FILETIME now) {
    // Differences of the full time, so that the turn of an hour or a day changes nothing.
    return lastTap.has_value() && now >= *lastTap && now - *lastTap < kDoubleTap;
}
