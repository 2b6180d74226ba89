// What the pen means on the video rectangle, worked out from points alone: where a pen-down
// lands among the buttons and hot-spots, where the rubber band's far corner goes, and what a
// finished stroke asks for. The main window carries the answers out.
#pragma once

#include "platform/Geometry.h"
#include "platform/Time.h"
#include "video/VideoLayout.h"

#include <optional>
#include <span>

// What the video display showed when the pen went down.
struct PenDownState {
    bool barsHidden = false;    // the tab bar's hidden mode: the restore corner is live
    bool buttonsShown = false;  // the full-screen buttons are up
    bool overlayShown = false;  // the last redraw drew the PTZ overlay
};

enum class ButtonsAction {
    kNone,
    kShow,      // the top-right corner: bring the buttons up
    kHide,      // a tap elsewhere while they are up
    kClose,     // end the program
    kMinimise,  // hide the window
};

struct PenDown {
    bool restoreBars = false;
    ButtonsAction buttons = ButtonsAction::kNone;
    // The overlay's hot-spot under the pen, kNone when there is none (or the buttons took it).
    HotSpot overlay = HotSpot::kNone;
};

// layout: the display's hot-spots as last drawn; video: the video rectangle at pen-down.
PenDown ClassifyPenDown(POINT point, const CVideoLayout& layout, const RECT& video,
                        const PenDownState& state);

// What a press on an overlay hot-spot does: a zoomed camera's arrows pan its zoom window (its
// column does nothing), otherwise the arrows and the zoom spots move the PTZ head and the speed
// spots choose its speed.
struct OverlayPress {
    enum class Kind { kNone, kPanZoomWindow, kPtzKey, kSpeedLevel };
    Kind kind = Kind::kNone;
    unsigned key = 0;  // a virtual key, for kPanZoomWindow and kPtzKey
    int speedLevel = 0;
};
OverlayPress PressOverlay(HotSpot spot, bool zoomed);

// The far corner of the rubber band from start to the pen at point: the band keeps the aspect
// ratio of the video rectangle at pen-down, whose picture is upright or turned. No corner when
// an upright video rectangle is too narrow or flat to give a ratio.
std::optional<POINT> RubberBandCorner(POINT start, POINT point, const RECT& video, bool rotated);

enum class StrokeAction {
    kNone,
    kNextCamera,
    kPreviousCamera,
    kZoomToRect,  // narrow the server's picture to selection within view
    kPtzZoomOut,  // a circle that starts upwards or level
    kPtzZoomIn,   // a circle that starts downwards
};

struct StrokeResult {
    StrokeAction action = StrokeAction::kNone;
    RECT selection{};
    RECT view{};  // the video rectangle as the picture sees it: transposed when turned
    bool operator==(const StrokeResult&) const = default;
};

struct PenStroke {
    std::span<const POINT> trail;  // the pen's points, the pen-down point first
    POINT up{};                    // where the pen left the screen
    POINT bandCorner{};            // the rubber band's far corner as last drawn
    bool rotated = false;          // the picture was turned at pen-down
    RECT view{};                   // the video rectangle now
    bool domeMode = false;         // circles steer the PTZ camera
};

// Swipes across the picture's width switch cameras, a stroke steeper than half its width opens
// a zoom rectangle, and in dome mode a circle on the turned picture zooms the PTZ camera.
StrokeResult ClassifyStroke(const PenStroke& stroke);

// A second pen-up within the double-tap interval of the first; a clock set back is no tap.
bool IsDoubleTap(std::optional<FILETIME> lastTap, FILETIME now);
