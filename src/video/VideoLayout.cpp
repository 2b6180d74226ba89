/*
 * Turns a video rectangle into the hit areas and icon positions of its touch controls. The free
 * functions compute these afresh from a HotSpot value and the rectangle, while CVideoLayout stores
 * the hit areas so that a later pen test uses what was last placed. Place must therefore run for a
 * range, and again when the video rectangle changes, before HitTest or GetRect gives a current
 * answer for it. Much of the arithmetic relies on the numeric order of HotSpot.
 */
#include "video/VideoLayout.h"

#include <algorithm>
#include <cstddef>

namespace {

// Offsets from the video rectangle's edges.
constexpr int kButtonSize = 32;
constexpr int kButtonTop = 10;
constexpr int kCloseRightInset = 8;
constexpr int kButtonPitch = 40;
constexpr int kArrowReach = 23;      // depth of an arrow's hit area from its edge
constexpr int kArrowHalfWidth = 15;  // half the length of an arrow's hit area along its edge
constexpr int kArrowIcon = 16;
constexpr int kColumnSpotSize = 24;
// Less than the spot size, so neighbouring spots overlap by 3 pixels; HitTest gives the shared
// strip to the upper one.
constexpr int kColumnPitch = 21;
constexpr int kColumnIconInset = 5;
constexpr int kColumnIconSize = 16;
constexpr int kRestoreCornerSize = 20;
constexpr int kButtonsCornerWidth = 64;
constexpr int kButtonsCornerHeight = 16;

constexpr int kCloseIcon = 9;
constexpr int kMinimiseIcon = 23;
constexpr int kDownArrowIcon = 12;
constexpr int kLeftArrowIcon = 13;
constexpr int kRightArrowIcon = 14;
constexpr int kUpArrowIcon = 15;
// The zoom and speed column, top to bottom: zoom out, zoom in, slow, medium, fast, all turned.
constexpr std::array<int, 5> kColumnIcons{51, 50, 52, 53, 54};

int Index(HotSpot spot) {
    return static_cast<int>(spot);
}

// The indexes of a range that name hot-spots.
int First(HotSpotRange range) {
    return std::max(Index(range.first), 0);
}
// The index of kNone equals kHotSpotCount, so this clamp keeps a range ending in kNone inside the
// array. A range whose first exceeds its last yields no iterations.
int Last(HotSpotRange range) {
    return std::min(Index(range.last), kHotSpotCount - 1);
}

// Steps of the column below its top, for a column hot-spot.
int ColumnStep(HotSpot spot) {
    // Counts on the column's enumerators being consecutive: kSpeedFast is four after kZoomOut, so
    // it starts 4 * 21 = 84 below the top.
    return (Index(spot) - Index(HotSpot::kZoomOut)) * kColumnPitch;
}

// Shared by the hit areas and the icons so that they stay aligned: with right = 320 the close
// button starts at 280 and minimise, one pitch further left, at 240.
int CloseLeft(const RECT& video) {
    return video.right - kCloseRightInset - kButtonSize;
}

}  // namespace

RECT HotSpotRect(HotSpot spot, const RECT& video) {
    const int l = video.left;
    const int t = video.top;
    const int r = video.right;
    const int b = video.bottom;
    const int w = video.Width();
    const int h = video.Height();
    const int buttonTop = t + kButtonTop;
    switch (spot) {
        case HotSpot::kClose:
            return RECT{CloseLeft(video), buttonTop, CloseLeft(video) + kButtonSize,
                        buttonTop + kButtonSize};
        case HotSpot::kMinimise: {
            const int left = CloseLeft(video) - kButtonPitch;
            return RECT{left, buttonTop, left + kButtonSize, buttonTop + kButtonSize};
        }
        case HotSpot::kBottomArrow:
            return RECT{l + w / 2 - kArrowHalfWidth, t + h - kArrowReach,
                        l + w / 2 + kArrowHalfWidth, t + h};
        case HotSpot::kLeftArrow:
            return RECT{l, t + h / 2 - kArrowHalfWidth, l + kArrowReach,
                        t + h / 2 + kArrowHalfWidth};
        case HotSpot::kRightArrow:
            return RECT{l + w - kArrowReach, t + h / 2 - kArrowHalfWidth, l + w,
                        t + h / 2 + kArrowHalfWidth};
        case HotSpot::kTopArrow:
            return RECT{l + w / 2 - kArrowHalfWidth, t, l + w / 2 + kArrowHalfWidth,
                        t + kArrowReach};
        case HotSpot::kZoomOut:
        case HotSpot::kZoomIn:
        case HotSpot::kSpeedSlow:
        case HotSpot::kSpeedMedium:
        case HotSpot::kSpeedFast: {
            const int top = t + ColumnStep(spot);
            return RECT{l, top, l + kColumnSpotSize, top + kColumnSpotSize};
        }
        case HotSpot::kRestoreCorner:
            return RECT{r - kRestoreCornerSize, b - kRestoreCornerSize, r, b};
        case HotSpot::kNone:
            break;
    }
    return RECT{};
}

HotSpotIcon HotSpotIconOf(HotSpot spot, const RECT& video) {
    const int l = video.left;
    const int t = video.top;
    const int w = video.Width();
    const int h = video.Height();
    const int buttonTop = t + kButtonTop;
    switch (spot) {
        case HotSpot::kClose:
            return HotSpotIcon{kCloseIcon, POINT{CloseLeft(video), buttonTop}, kButtonSize};
        case HotSpot::kMinimise:
            return HotSpotIcon{kMinimiseIcon, POINT{CloseLeft(video) - kButtonPitch, buttonTop},
                               kButtonSize};
        case HotSpot::kBottomArrow:
            // With l = 0 and w = 240 the icon spans 112 to 128, centred in the hit area's 105 to
            // 135.
            return HotSpotIcon{kDownArrowIcon,
                               POINT{l + w / 2 - kArrowIcon / 2, t + h - kArrowIcon}, kArrowIcon};
        case HotSpot::kLeftArrow:
            return HotSpotIcon{kLeftArrowIcon, POINT{l, t + (h - kArrowIcon) / 2}, kArrowIcon};
        case HotSpot::kRightArrow:
            return HotSpotIcon{kRightArrowIcon, POINT{l + w - kArrowIcon, t + (h - kArrowIcon) / 2},
                               kArrowIcon};
        case HotSpot::kTopArrow:
            return HotSpotIcon{kUpArrowIcon, POINT{l + (w - kArrowIcon) / 2, t}, kArrowIcon};
        case HotSpot::kZoomOut:
        case HotSpot::kZoomIn:
        case HotSpot::kSpeedSlow:
        case HotSpot::kSpeedMedium:
        case HotSpot::kSpeedFast:
            // The icon is picked by distance from kZoomOut, so kColumnIcons must keep the enum's
            // order: kSpeedSlow is 2 along and gets icon 52.
            return HotSpotIcon{
                kColumnIcons[static_cast<std::size_t>(Index(spot) - Index(HotSpot::kZoomOut))],
                POINT{l + kColumnIconInset, t + kColumnIconInset + ColumnStep(spot)},
                kColumnIconSize};
        case HotSpot::kRestoreCorner:  // an unmarked corner
        case HotSpot::kNone:
            break;
    }
    return HotSpotIcon{};
}

HotSpot SpeedHotSpot(int level) {
    if (level < 0 || level >= kSpeedLevelCount) {
        return HotSpot::kNone;
    }
    return static_cast<HotSpot>(Index(HotSpot::kSpeedSlow) + level);
}

// This strip has no HotSpot value, so Place and HitTest do not cover it. It reaches 16 down while
// the buttons start at 10, so the areas overlap and the order in which a caller tests them
// matters.
RECT FullScreenButtonsCorner(const RECT& video) {
    return RECT{video.right - kButtonsCornerWidth, video.top, video.right,
                video.top + kButtonsCornerHeight};
}

OverlayParts OverlayFor(bool ptz, bool zoomed) {
    return OverlayParts{ptz || zoomed, ptz && !zoomed};
}

void CVideoLayout::Place(HotSpotRange range, const RECT& video) {
    for (int i = First(range); i <= Last(range); ++i) {
        m_rects[static_cast<std::size_t>(i)] = HotSpotRect(static_cast<HotSpot>(i), video);
    }
}

RECT CVideoLayout::GetRect(HotSpot spot) const {
    const int i = Index(spot);
    // kNone would index one past the end of the array.
    if (i < 0 || i >= kHotSpotCount) {
        return RECT{};
    }
    return m_rects[static_cast<std::size_t>(i)];
}

HotSpot CVideoLayout::HitTest(POINT point, HotSpotRange range) const {
    // Where rectangles overlap, the lower enum value wins. On a video 240 high the left arrow
    // covers rows 105 to 135 and kSpeedFast 84 to 108, so within kOverlay a point at row 106 near
    // the left edge hits the arrow.
    for (int i = First(range); i <= Last(range); ++i) {
        if (PtInRect(m_rects[static_cast<std::size_t>(i)], point)) {
            return static_cast<HotSpot>(i);
        }
    }
    return HotSpot::kNone;
}
