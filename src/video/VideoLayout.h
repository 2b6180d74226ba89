// The touch areas on the video rectangle: where the drawing puts the full-screen buttons, the PTZ
// arrows and the zoom and speed column, and which of them a pen point falls on. The display lays
// them out as it draws and the main window's pen code hit-tests the same rectangles.
#pragma once

#include "platform/Geometry.h"

#include <array>

// In the order the pen tests them. The arrows are named by the screen side they sit on; on the
// turned picture the bottom arrow means the picture's right, the left one down, the right one up
// and the top one left.
enum class HotSpot : int {
    kClose,
    kMinimise,
    kBottomArrow,
    kLeftArrow,
    kRightArrow,
    kTopArrow,
    kZoomOut,
    kZoomIn,
    kSpeedSlow,
    kSpeedMedium,
    kSpeedFast,
    kRestoreCorner,  // brings the bars back while they are hidden
    kNone,
};
inline constexpr int kHotSpotCount = static_cast<int>(HotSpot::kNone);
inline constexpr int kSpeedLevelCount = 3;

// Hot-spots that are drawn, and therefore live, together; both ends included.
struct HotSpotRange {
    HotSpot first;
    HotSpot last;
};
inline constexpr HotSpotRange kFullScreenButtons{HotSpot::kClose, HotSpot::kMinimise};
inline constexpr HotSpotRange kOverlayArrows{HotSpot::kBottomArrow, HotSpot::kTopArrow};
inline constexpr HotSpotRange kOverlayColumn{HotSpot::kZoomOut, HotSpot::kSpeedFast};
// What the pen tests while the overlay is up: the arrows and the column.
inline constexpr HotSpotRange kOverlay{HotSpot::kBottomArrow, HotSpot::kSpeedFast};
inline constexpr HotSpotRange kRestore{HotSpot::kRestoreCorner, HotSpot::kRestoreCorner};

// The rectangle of a hot-spot on a video rectangle; empty for kNone.
RECT HotSpotRect(HotSpot spot, const RECT& video);

// The icon drawn for a hot-spot: its cell of the icon sheet (0 for none), where its top-left
// goes and its size on the screen.
struct HotSpotIcon {
    int icon = 0;
    POINT at{};
    int size = 0;
};
HotSpotIcon HotSpotIconOf(HotSpot spot, const RECT& video);

// The column's hot-spot of a PTZ speed level (0 slow .. 2 fast); kNone for any other level.
HotSpot SpeedHotSpot(int level);

// The strip at the top-right of the video whose tap brings up the full-screen buttons.
RECT FullScreenButtonsCorner(const RECT& video);

// Which parts of the overlay a camera gets on the turned picture (the upright one has none):
// arrows for a PTZ or digitally zoomed camera, the column only for a PTZ camera that is not
// zoomed, whose arrows then pan the zoom window.
struct OverlayParts {
    bool arrows = false;
    bool column = false;
};
OverlayParts OverlayFor(bool ptz, bool zoomed);

// The hot-spot rectangles as last laid out. Each range keeps its place until it is laid out
// again, so a part that is not drawn keeps its last rectangles (the owner knows which are live).
class CVideoLayout {
public:
    void Place(HotSpotRange range, const RECT& video);
    RECT GetRect(HotSpot spot) const;
    // The first hot-spot of the range that contains the point, else kNone.
    HotSpot HitTest(POINT point, HotSpotRange range) const;

private:
    std::array<RECT, kHotSpotCount> m_rects{};
};
