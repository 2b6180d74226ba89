// The pen's meaning worked out from points alone: pen-down on the buttons and the overlay, the
// rubber band's corner, stroke classification and the double tap, without a window or a server.
#include "ui/main/PenGesture.h"

#include "platform/Keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// The turned video of a portrait screen, and the upright video of a landscape one (320 x 240).
constexpr RECT kPortraitVideo{0, 17, 239, 300};
// Both rectangles start at y 17, so a case that expects coordinates inside the picture shows the
// offset taken off. Read as right minus left and bottom minus top, this one is 319 x 203 and the
// portrait one 239 x 283.
constexpr RECT kLandscapeVideo{0, 17, 319, 220};
// A video so small that the close and minimise buttons lie over the top arrow.
constexpr RECT kTinyVideo{0, 0, 100, 100};

// Places all three ranges of hot-spots whatever is drawn at the moment. Which of them counts is
// left to the PenDownState handed to ClassifyPenDown: {119, 290} is the bottom arrow with the
// overlay up and nothing in the plain state.
CVideoLayout LayoutOf(const RECT& video) {
    CVideoLayout layout;
    for (const HotSpotRange range : {kFullScreenButtons, kOverlay, kRestore}) {
        layout.Place(range, video);
    }
    return layout;
}

// count points on the straight line from a to b, both included.
std::vector<POINT> Line(POINT a, POINT b, int count) {
    // The product is divided last, so rounding does not add up from point to point and the last
    // one is exactly b. From {100, 60} to {130, 80} in 10 points, i = 3 gives x = 100 + 90 / 9 =
    // 110 and y = 60 + 60 / 9 = 66. The divisor is count - 1, so count must be at least 2.
    std::vector<POINT> points;
    for (int i = 0; i < count; ++i) {
        points.push_back(
            POINT{a.x + (b.x - a.x) * i / (count - 1), a.y + (b.y - a.y) * i / (count - 1)});
    }
    return points;
}

// Takes the first part by value and appends to that copy. A point shared by the two ends would
// stay in twice, so the box trails below start their second leg a step past the corner.
std::vector<POINT> Joined(std::vector<POINT> first, const std::vector<POINT>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// 41 points once round a circle of radius 40 about (120, 150), from its top (clockwise) or from
// its bottom (anticlockwise).
std::vector<POINT> Circle(bool clockwise) {
    // Step 40 lands on step 0 again, so the trail is closed. The second set is the first turned
    // half round the centre. With true it starts at (120, 110) and reaches (160, 150) after ten
    // steps, with y growing; with false it starts at (120, 190) and reaches (80, 150), with y
    // shrinking. The two dome mode cases differ in nothing but this.
    std::vector<POINT> points;
    for (int i = 0; i <= 40; ++i) {
        const double a = 2 * std::numbers::pi * i / 40;
        const int x = static_cast<int>(40 * std::sin(a));
        const int y = static_cast<int>(40 * std::cos(a));
        points.push_back(clockwise ? POINT{120 + x, 150 - y} : POINT{120 - x, 150 + y});
    }
    return points;
}

// --- pen-down ---

struct PenDownCase {
    // The name is what a failure shows. The expected value lists restoreBars, buttons and overlay
    // in that order, and the three are independent: one tap can change the buttons and press the
    // overlay as well.
    const char* name;
    RECT video;
    POINT point;
    PenDownState state;
    PenDown expected;
};

// GoogleTest finds this overload through the argument's namespace and uses it wherever it prints
// the parameter. Without it the report would show the raw bytes of the struct, pointer included.
void PrintTo(const PenDownCase& c, std::ostream* os) {
    *os << c.name;
}

class PenDownTest : public ::testing::TestWithParam<PenDownCase> {};

// Each field has its own check that does not stop the test, so a wrong case shows at once which of
// the three answers went wrong.
TEST_P(PenDownTest, FindsTheButtonsAndTheOverlayUnderThePen) {
    const PenDownCase& c = GetParam();
    const PenDown down = ClassifyPenDown(c.point, LayoutOf(c.video), c.video, c.state);
    EXPECT_EQ(down.restoreBars, c.expected.restoreBars);
    EXPECT_EQ(down.buttons, c.expected.buttons);
    EXPECT_EQ(down.overlay, c.expected.overlay);
}

// The flags stand in the order bars hidden, buttons up, overlay up. The last constant has two of
// them set, for the taps where buttons and overlay compete for the same point.
constexpr PenDownState kPlain{};
constexpr PenDownState kBarsHidden{true, false, false};
constexpr PenDownState kButtonsUp{false, true, false};
constexpr PenDownState kOverlayUp{false, false, true};
constexpr PenDownState kButtonsAndOverlayUp{false, true, true};

// The near misses bracket the top-right corner: x 174 lies 65 pixels in from the right edge at
// 239, and y 33 lies 16 below the top edge at 17. While the buttons are up, the same corner hides
// them instead of showing them. Close and minimise use up the tap, so no overlay spot comes with
// them, whereas a tap that just hides the buttons still reaches the overlay, as {10, 20} does with
// zoom-out.
INSTANTIATE_TEST_SUITE_P(
    Cases, PenDownTest,
    ::testing::Values(
        PenDownCase{"the restore corner with the bars hidden",
                    kPortraitVideo,
                    {230, 290},
                    kBarsHidden,
                    {true, ButtonsAction::kNone, HotSpot::kNone}},
        PenDownCase{
            "the restore corner with the bars shown", kPortraitVideo, {230, 290}, kPlain, {}},
        PenDownCase{"the top-right corner shows the buttons",
                    kPortraitVideo,
                    {230, 20},
                    kPlain,
                    {false, ButtonsAction::kShow, HotSpot::kNone}},
        PenDownCase{"just left of the corner", kPortraitVideo, {174, 20}, kPlain, {}},
        PenDownCase{"just below the corner", kPortraitVideo, {230, 33}, kPlain, {}},
        PenDownCase{"close",
                    kPortraitVideo,
                    {200, 30},
                    kButtonsUp,
                    {false, ButtonsAction::kClose, HotSpot::kNone}},
        PenDownCase{"minimise",
                    kPortraitVideo,
                    {160, 58},
                    kButtonsUp,
                    {false, ButtonsAction::kMinimise, HotSpot::kNone}},
        PenDownCase{"elsewhere the buttons go",
                    kPortraitVideo,
                    {100, 200},
                    kButtonsUp,
                    {false, ButtonsAction::kHide, HotSpot::kNone}},
        PenDownCase{"the corner while they are up hides them",
                    kPortraitVideo,
                    {235, 20},
                    kButtonsUp,
                    {false, ButtonsAction::kHide, HotSpot::kNone}},
        PenDownCase{"hiding them still presses the overlay",
                    kPortraitVideo,
                    {10, 20},
                    kButtonsAndOverlayUp,
                    {false, ButtonsAction::kHide, HotSpot::kZoomOut}},
        PenDownCase{"an overlay arrow",
                    kPortraitVideo,
                    {119, 290},
                    kOverlayUp,
                    {false, ButtonsAction::kNone, HotSpot::kBottomArrow}},
        PenDownCase{"no overlay drawn, nothing pressed", kPortraitVideo, {119, 290}, kPlain, {}},
        PenDownCase{"close takes the tap from the arrow below it",
                    kTinyVideo,
                    {62, 15},
                    {false, true, true},
                    {false, ButtonsAction::kClose, HotSpot::kNone}},
        PenDownCase{"minimise takes the tap from the arrow below it",
                    kTinyVideo,
                    {40, 15},
                    {false, true, true},
                    {false, ButtonsAction::kMinimise, HotSpot::kNone}},
        // There the top-right corner covers the arrow: the tap brings the buttons up and presses
        // the arrow as well.
        PenDownCase{"without the buttons the arrow has it",
                    kTinyVideo,
                    {62, 15},
                    kOverlayUp,
                    {false, ButtonsAction::kShow, HotSpot::kTopArrow}}));

// On the turned picture each arrow sends the key of the direction a quarter turn away: the bottom
// arrow is right, the left one down, the top one left and the right one up. Zooming keeps the key
// but moves the zoomed window instead of the camera, and the zoom and speed spots then do nothing.
TEST(PenGestureTest, OverlayPressesFollowTheTurnedPictureAndTheZoom) {
    using Kind = OverlayPress::Kind;
    struct Case {
        HotSpot spot;
        OverlayPress normal;
        OverlayPress zoomed;
    };
    // An empty entry expects Kind::kNone. Close, the restore corner and kNone are listed to pin
    // down that PressOverlay answers nothing for spots outside the overlay's own.
    const Case cases[] = {
        {HotSpot::kBottomArrow, {Kind::kPtzKey, VK_RIGHT, 0}, {Kind::kPanZoomWindow, VK_RIGHT, 0}},
        {HotSpot::kLeftArrow, {Kind::kPtzKey, VK_DOWN, 0}, {Kind::kPanZoomWindow, VK_DOWN, 0}},
        {HotSpot::kRightArrow, {Kind::kPtzKey, VK_UP, 0}, {Kind::kPanZoomWindow, VK_UP, 0}},
        {HotSpot::kTopArrow, {Kind::kPtzKey, VK_LEFT, 0}, {Kind::kPanZoomWindow, VK_LEFT, 0}},
        {HotSpot::kZoomOut, {Kind::kPtzKey, VK_END, 0}, {}},
        {HotSpot::kZoomIn, {Kind::kPtzKey, VK_HOME, 0}, {}},
        {HotSpot::kSpeedSlow, {Kind::kSpeedLevel, 0, 0}, {}},
        {HotSpot::kSpeedMedium, {Kind::kSpeedLevel, 0, 1}, {}},
        {HotSpot::kSpeedFast, {Kind::kSpeedLevel, 0, 2}, {}},
        {HotSpot::kClose, {}, {}},
        {HotSpot::kRestoreCorner, {}, {}},
        {HotSpot::kNone, {}, {}},
    };
    for (const Case& c : cases) {
        for (const bool zoomed : {false, true}) {
            const OverlayPress expected = zoomed ? c.zoomed : c.normal;
            const OverlayPress press = PressOverlay(c.spot, zoomed);
            SCOPED_TRACE(::testing::Message()
                         << "hot-spot " << static_cast<int>(c.spot) << (zoomed ? ", zoomed" : ""));
            EXPECT_EQ(press.kind, expected.kind);
            // Only the member that belongs to the kind is compared: the level for a speed spot,
            // the key for the others. For kNone neither is checked, so their values are left open.
            if (expected.kind == Kind::kSpeedLevel) {
                EXPECT_EQ(press.speedLevel, expected.speedLevel);
            } else if (expected.kind != Kind::kNone) {
                EXPECT_EQ(press.key, expected.key);
            }
        }
    }
}

// --- the rubber band ---

TEST(PenGestureTest, TheRubberBandKeepsTheVideosAspect) {
    // The pen's x sets the width of the band, while its y merely picks the side: above the start,
    // the same 19 or 70 pixels are taken off, as in 60 - 19 = 41 and 100 - 70 = 30. A pen level
    // with the start gives a band without height.
    struct Case {
        const char* name;
        POINT start;
        POINT point;
        RECT video;
        bool rotated;
        // Empty where no band can be worked out. Upright, a video without height makes the inner
        // divisor zero, and one without width makes the inner quotient zero, which is the outer
        // divisor. Turned, a video without width still gives a corner, at the pen's x and the
        // start's y.
        std::optional<POINT> corner;
    };
    // Upright 319 x 203: 100 * 30 / (31900 / 203 = 157) = 19 below. Turned 239 x 283:
    // (28300 / 239 = 118) * 60 / 100 = 70 below.
    const Case cases[] = {
        {"upright, below", {100, 60}, {130, 80}, kLandscapeVideo, false, POINT{130, 79}},
        {"upright, above", {100, 60}, {130, 40}, kLandscapeVideo, false, POINT{130, 41}},
        {"upright, leftwards", {100, 60}, {70, 80}, kLandscapeVideo, false, POINT{70, 79}},
        {"upright, level", {100, 60}, {130, 60}, kLandscapeVideo, false, POINT{130, 60}},
        {"turned, below", {60, 100}, {120, 140}, kPortraitVideo, true, POINT{120, 170}},
        {"turned, above", {60, 100}, {120, 90}, kPortraitVideo, true, POINT{120, 30}},
        {"upright without height", {10, 10}, {40, 30}, RECT{0, 0, 100, 0}, false, std::nullopt},
        {"upright without width", {10, 10}, {40, 30}, RECT{0, 0, 0, 100}, false, std::nullopt},
        {"turned without width", {10, 10}, {40, 30}, RECT{0, 0, 0, 100}, true, POINT{40, 10}},
    };
    // An empty optional equals nothing but another empty one, so a corner returned for a video
    // without area fails here just as a wrong corner does.
    for (const Case& c : cases) {
        EXPECT_EQ(RubberBandCorner(c.start, c.point, c.video, c.rotated), c.corner) << c.name;
    }
}

// --- strokes ---

struct StrokeCase {
    // The trail holds the points in the order drawn and must not be empty, since the test takes
    // its front and back. The expected result can carry, after the action, the rectangle to zoom
    // to and the view it is measured in.
    const char* name;
    std::vector<POINT> trail;
    bool rotated;
    bool domeMode;
    StrokeResult expected;
};

void PrintTo(const StrokeCase& c, std::ostream* os) {
    *os << c.name;
}

class StrokeTest : public ::testing::TestWithParam<StrokeCase> {};

// The stroke as the window collects it: the band's corner is where the last move drew it.
TEST_P(StrokeTest, IsClassifiedAsThePenDrewIt) {
    const StrokeCase& c = GetParam();
    // The view follows from the rotated flag, so a case cannot pair a turned stroke with the
    // landscape video by mistake.
    const RECT view = c.rotated ? kPortraitVideo : kLandscapeVideo;
    const POINT start = c.trail.front();
    // Neither of the two videos has a side of zero, so the fallback point is there to satisfy the
    // type and does not decide a case.
    const POINT corner = RubberBandCorner(start, c.trail.back(), view, c.rotated).value_or(POINT{});
    const PenStroke stroke{c.trail, c.trail.back(), corner, c.rotated, view, c.domeMode};
    EXPECT_EQ(ClassifyStroke(stroke), c.expected);
}

// 60 points that wander within 7 pixels across the swipe while moving dx along it.
std::vector<POINT> Swipe(POINT from, int dx, bool alongY) {
    // At i = 59 the distance along is exactly dx, while across runs 0 to 6 over and over.
    // Swipe({160, 100}, -30, false) therefore ends at (130, 103). A negative dx goes left, or up
    // with alongY.
    std::vector<POINT> points;
    for (int i = 0; i < 60; ++i) {
        const int along = dx * i / 59;
        const int across = i % 7;
        points.push_back(alongY ? POINT{from.x + across, from.y + along}
                                : POINT{from.x + along, from.y + across});
    }
    return points;
}

// Down, then across: no swipe, since the first third already leaves the tolerance.
const std::vector<POINT> kUprightBox =
    Joined(Line({100, 60}, {100, 80}, 5), Line({106, 80}, {130, 80}, 5));
// Here the pen goes 50 across for 20 down, against 30 for 20 in the box above. The band cannot
// tell the two apart, because it keeps the video's aspect: its corner would be (150, 91). So the
// flatness has to come from the pen's own points.
const std::vector<POINT> kFlatBox =
    Joined(Line({100, 60}, {100, 80}, 5), Line({110, 80}, {150, 80}, 5));
// Screen y has become x and screen x has become y, so the portrait video's top and bottom, 17 and
// 300, stand here as left and right.
constexpr RECT kTurnedView{17, 0, 300, 239};  // the portrait video as the turned picture sees it

// The zoom rectangles come from the band's corner, not from the pen. Upright, start {100, 60} and
// corner {130, 79} less the video's top of 17 give y 43 to 62. Turned, start {60, 100} and corner
// {120, 170} give x 100 - 17 = 83 to 170 - 17 = 153, and y 239 - 120 = 119 to 239 - 60 = 179. The
// straight line and the upright box share both end points, so it is the path between them that
// makes one a swipe and the other a zoom.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrokeTest,
    ::testing::Values(
        StrokeCase{"upright swipe left: the next camera",
                   Swipe({160, 100}, -30, false),
                   false,
                   false,
                   {StrokeAction::kNextCamera}},
        StrokeCase{"upright swipe right: the previous one",
                   Swipe({160, 100}, 30, false),
                   false,
                   false,
                   {StrokeAction::kPreviousCamera}},
        StrokeCase{"upright swipe too short", Swipe({160, 100}, -20, false), false, false, {}},
        StrokeCase{"a vertical swipe means nothing upright",
                   Swipe({100, 100}, -30, true),
                   false,
                   false,
                   {}},
        StrokeCase{"turned swipe up: the next camera",
                   Swipe({100, 200}, -30, true),
                   true,
                   false,
                   {StrokeAction::kNextCamera}},
        StrokeCase{"turned swipe down: the previous one",
                   Swipe({100, 170}, 30, true),
                   true,
                   false,
                   {StrokeAction::kPreviousCamera}},
        StrokeCase{"a horizontal swipe means nothing turned",
                   Swipe({150, 100}, -30, false),
                   true,
                   false,
                   {}},
        StrokeCase{"three points are enough",
                   {{100, 100}, {115, 100}, {130, 100}},
                   false,
                   false,
                   {StrokeAction::kPreviousCamera}},
        StrokeCase{"two points are not", {{100, 100}, {130, 100}}, false, false, {}},
        StrokeCase{"upright box dx 30, dy 20",
                   kUprightBox,
                   false,
                   false,
                   {StrokeAction::kZoomToRect, {100, 43, 130, 62}, kLandscapeVideo}},
        StrokeCase{"upright box dx 50, dy 20 is too flat", kFlatBox, false, false, {}},
        StrokeCase{"a straight line of dx 30, dy 20 is a swipe",
                   Line({100, 60}, {130, 80}, 10),
                   false,
                   false,
                   {StrokeAction::kPreviousCamera}},
        StrokeCase{"turned box, in the picture's coordinates",
                   Line({60, 100}, {120, 140}, 10),
                   true,
                   false,
                   {StrokeAction::kZoomToRect, {83, 119, 153, 179}, kTurnedView}},
        StrokeCase{
            "a circle from the top zooms in", Circle(true), true, true, {StrokeAction::kPtzZoomIn}},
        StrokeCase{"a circle from the bottom zooms out",
                   Circle(false),
                   true,
                   true,
                   {StrokeAction::kPtzZoomOut}},
        StrokeCase{"no circles without dome mode", Circle(true), true, false, {}},
        StrokeCase{"no circles upright", Circle(true), false, true, {}},
        StrokeCase{"a swipe in dome mode still switches",
                   Swipe({100, 200}, -30, true),
                   true,
                   true,
                   {StrokeAction::kNextCamera}}));

TEST(PenGestureTest, AStrokeWithOnePointFarOutIsNoCircle) {
    // 19 points at one place and one 1000 pixels below: the far one lies more than five mean
    // distances off the centre.
    std::vector<POINT> trail(21, POINT{100, 100});
    // Index 10 is the middle of the trail, so the first quarter and both ends stay at {100, 100}.
    // The start and the end being equal, the stroke has no length that could make it a swipe.
    trail[10] = POINT{100, 1100};
    const PenStroke stroke{trail, trail.back(), POINT{}, true, kPortraitVideo, true};
    EXPECT_EQ(ClassifyStroke(stroke).action, StrokeAction::kNone);
    // Nearer, it passes for one; its first quarter stays level, so it zooms out.
    trail[10] = POINT{100, 140};
    // A second stroke is built after the trail has changed, so the check holds whether or not
    // PenStroke keeps its own copy of the points.
    const PenStroke round{trail, trail.back(), POINT{}, true, kPortraitVideo, true};
    EXPECT_EQ(ClassifyStroke(round).action, StrokeAction::kPtzZoomOut);
}

// --- the double tap ---

TEST(PenGestureTest, ADoubleTapIsASecondPenUpWithinOneAndAHalfSeconds) {
    // Far enough from zero that the case with the clock set back can take a second off and still
    // have a valid time.
    constexpr FILETIME kFirst = 1000 * kTicksPerSecond;
    struct Case {
        const char* name;
        std::optional<FILETIME> last;
        FILETIME now;
        bool expected;
    };
    // The limit itself no longer counts: 1499 ms is a double tap and 1500 ms is not. The taps
    // across midnight are 200 + 300 = 500 ms apart and count, so the date plays no part. A second
    // tap that seems to come before the first is not one, although the distance is below the
    // limit.
    const Case cases[] = {
        {"the first pen-up", std::nullopt, kFirst, false},
        {"at once", kFirst, kFirst, true},
        {"1000 ms", kFirst, kFirst + 1000 * kTicksPerMillisecond, true},
        {"1499 ms", kFirst, kFirst + 1499 * kTicksPerMillisecond, true},
        {"1500 ms", kFirst, kFirst + 1500 * kTicksPerMillisecond, false},
        {"2000 ms", kFirst, kFirst + 2000 * kTicksPerMillisecond, false},
        {"across a day", kTicksPerDay - 200 * kTicksPerMillisecond,
         kTicksPerDay + 300 * kTicksPerMillisecond, true},
        {"clock set back", kFirst, kFirst - 1000 * kTicksPerMillisecond, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDoubleTap(c.last, c.now), c.expected) << c.name;
    }
}

}  // namespace
