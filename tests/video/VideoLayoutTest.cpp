// The hot-spots of the video rectangle as plain geometry: their rectangles and icons for a video
// rectangle, which parts of the overlay a camera gets, and the hit-test the pen relies on.
#include "video/VideoLayout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// The main window's turned video below its title bar on a 240 x 320 screen.
constexpr RECT kPortraitVideo{0, 17, 239, 300};
// An odd-sized rectangle away from the origin: every offset must follow its edges.
constexpr RECT kOffsetVideo{10, 20, 250, 340};

struct SpotCase {
    HotSpot spot;
    RECT video;
    RECT rect;
    HotSpotIcon icon;
};

void PrintTo(const SpotCase& c, std::ostream* os) {
    *os << "hot-spot " << static_cast<int>(c.spot) << " on (" << c.video.left << ", " << c.video.top
        << ", " << c.video.right << ", " << c.video.bottom << ")";
}

class HotSpotPlacementTest : public ::testing::TestWithParam<SpotCase> {};

TEST_P(HotSpotPlacementTest, RectangleAndIconFollowTheVideoRectangle) {
    const SpotCase& c = GetParam();
    EXPECT_EQ(HotSpotRect(c.spot, c.video), c.rect);
    const HotSpotIcon icon = HotSpotIconOf(c.spot, c.video);
    EXPECT_EQ(icon.icon, c.icon.icon);
    EXPECT_EQ(icon.at, c.icon.at);
    EXPECT_EQ(icon.size, c.icon.size);
}

// Worked out by hand from the layout: buttons 32 x 32 at R - 40 and R - 80, arrows 30 x 23 at the
// edge centres with 16-pixel icons on the edge, the column 24 x 24 stepping 21 down from the
// top-left with its icons 5 in, the restore corner 20 x 20 without an icon.
INSTANTIATE_TEST_SUITE_P(
    Layout, HotSpotPlacementTest,
    ::testing::Values(
        SpotCase{HotSpot::kClose, kPortraitVideo, {199, 27, 231, 59}, {9, {199, 27}, 32}},
        SpotCase{HotSpot::kMinimise, kPortraitVideo, {159, 27, 191, 59}, {23, {159, 27}, 32}},
        SpotCase{HotSpot::kBottomArrow, kPortraitVideo, {104, 277, 134, 300}, {12, {111, 284}, 16}},
        SpotCase{HotSpot::kLeftArrow, kPortraitVideo, {0, 143, 23, 173}, {13, {0, 150}, 16}},
        SpotCase{HotSpot::kRightArrow, kPortraitVideo, {216, 143, 239, 173}, {14, {223, 150}, 16}},
        SpotCase{HotSpot::kTopArrow, kPortraitVideo, {104, 17, 134, 40}, {15, {111, 17}, 16}},
        SpotCase{HotSpot::kZoomOut, kPortraitVideo, {0, 17, 24, 41}, {51, {5, 22}, 16}},
        SpotCase{HotSpot::kZoomIn, kPortraitVideo, {0, 38, 24, 62}, {50, {5, 43}, 16}},
        SpotCase{HotSpot::kSpeedSlow, kPortraitVideo, {0, 59, 24, 83}, {52, {5, 64}, 16}},
        SpotCase{HotSpot::kSpeedMedium, kPortraitVideo, {0, 80, 24, 104}, {53, {5, 85}, 16}},
        SpotCase{HotSpot::kSpeedFast, kPortraitVideo, {0, 101, 24, 125}, {54, {5, 106}, 16}},
        SpotCase{HotSpot::kRestoreCorner, kPortraitVideo, {219, 280, 239, 300}, {}},
        SpotCase{HotSpot::kClose, kOffsetVideo, {210, 30, 242, 62}, {9, {210, 30}, 32}},
        SpotCase{HotSpot::kMinimise, kOffsetVideo, {170, 30, 202, 62}, {23, {170, 30}, 32}},
        SpotCase{HotSpot::kBottomArrow, kOffsetVideo, {115, 317, 145, 340}, {12, {122, 324}, 16}},
        SpotCase{HotSpot::kLeftArrow, kOffsetVideo, {10, 165, 33, 195}, {13, {10, 172}, 16}},
        SpotCase{HotSpot::kRightArrow, kOffsetVideo, {227, 165, 250, 195}, {14, {234, 172}, 16}},
        SpotCase{HotSpot::kTopArrow, kOffsetVideo, {115, 20, 145, 43}, {15, {122, 20}, 16}},
        SpotCase{HotSpot::kZoomOut, kOffsetVideo, {10, 20, 34, 44}, {51, {15, 25}, 16}},
        SpotCase{HotSpot::kSpeedFast, kOffsetVideo, {10, 104, 34, 128}, {54, {15, 109}, 16}},
        SpotCase{HotSpot::kRestoreCorner, kOffsetVideo, {230, 320, 250, 340}, {}},
        SpotCase{HotSpot::kNone, kPortraitVideo, {}, {}}));

TEST(VideoLayoutTest, TheButtonsCornerIsTheTopRight64By16) {
    EXPECT_EQ(FullScreenButtonsCorner(kPortraitVideo), (RECT{175, 17, 239, 33}));
    EXPECT_EQ(FullScreenButtonsCorner(kOffsetVideo), (RECT{186, 20, 250, 36}));
}

TEST(VideoLayoutTest, EachSpeedLevelHasItsColumnSpot) {
    const std::vector<std::pair<int, HotSpot>> cases{
        {-1, HotSpot::kNone},     {0, HotSpot::kSpeedSlow}, {1, HotSpot::kSpeedMedium},
        {2, HotSpot::kSpeedFast}, {3, HotSpot::kNone},
    };
    for (const auto& [level, spot] : cases) {
        EXPECT_EQ(SpeedHotSpot(level), spot) << "level " << level;
    }
}

TEST(VideoLayoutTest, TheOverlayShowsAsTheCameraAllows) {
    struct Case {
        const char* name;
        bool ptz;
        bool zoomed;
        bool arrows;
        bool column;
    };
    const Case cases[] = {
        {"PTZ", true, false, true, true},
        {"zoomed PTZ", true, true, true, false},
        {"zoomed fixed", false, true, true, false},
        {"fixed", false, false, false, false},
    };
    for (const Case& c : cases) {
        const OverlayParts parts = OverlayFor(c.ptz, c.zoomed);
        EXPECT_EQ(parts.arrows, c.arrows) << c.name;
        EXPECT_EQ(parts.column, c.column) << c.name;
    }
}

struct HitCase {
    const char* name;
    POINT point;
    HotSpotRange range;
    HotSpot expected;
};

TEST(VideoLayoutTest, HitTestsFindTheFirstSpotOfTheRangeUnderThePoint) {
    CVideoLayout layout;
    for (const HotSpotRange range : {kFullScreenButtons, kOverlay, kRestore}) {
        layout.Place(range, kPortraitVideo);
    }
    // Right and bottom edges are outside; the column's spots overlap by three rows, where the
    // upper one (whose icon is nearer) takes the tap.
    const HitCase cases[] = {
        {"close", {200, 30}, kFullScreenButtons, HotSpot::kClose},
        {"close's right edge", {231, 30}, kFullScreenButtons, HotSpot::kNone},
        {"minimise", {190, 58}, kFullScreenButtons, HotSpot::kMinimise},
        {"between the buttons", {195, 40}, kFullScreenButtons, HotSpot::kNone},
        {"bottom arrow", {119, 290}, kOverlay, HotSpot::kBottomArrow},
        {"below the video", {119, 300}, kOverlay, HotSpot::kNone},
        {"left arrow", {0, 143}, kOverlay, HotSpot::kLeftArrow},
        {"right arrow", {238, 172}, kOverlay, HotSpot::kRightArrow},
        {"top arrow", {104, 17}, kOverlay, HotSpot::kTopArrow},
        {"zoom out", {10, 20}, kOverlay, HotSpot::kZoomOut},
        {"zoom out over zoom in", {10, 40}, kOverlay, HotSpot::kZoomOut},
        {"zoom in", {10, 41}, kOverlay, HotSpot::kZoomIn},
        {"zoom in over slow", {10, 60}, kOverlay, HotSpot::kZoomIn},
        {"medium", {23, 90}, kOverlay, HotSpot::kSpeedMedium},
        {"fast", {5, 124}, kOverlay, HotSpot::kSpeedFast},
        {"below the column", {5, 125}, kOverlay, HotSpot::kNone},
        {"the middle of the picture", {120, 150}, kOverlay, HotSpot::kNone},
        {"a button is not in the overlay", {200, 30}, kOverlay, HotSpot::kNone},
        {"restore corner", {230, 290}, kRestore, HotSpot::kRestoreCorner},
        {"beside the restore corner", {218, 290}, kRestore, HotSpot::kNone},
    };
    for (const HitCase& c : cases) {
        EXPECT_EQ(layout.HitTest(c.point, c.range), c.expected) << c.name;
    }
}

TEST(VideoLayoutTest, ARangeKeepsItsPlaceUntilItIsPlacedAgain) {
    CVideoLayout layout;
    EXPECT_EQ(layout.HitTest(POINT{5, 20}, kOverlay), HotSpot::kNone);  // nothing placed yet
    layout.Place(kOverlayArrows, kPortraitVideo);
    layout.Place(kOverlayColumn, kPortraitVideo);
    // The video moves (the bars hidden, say) and only the arrows are drawn again.
    layout.Place(kOverlayArrows, kOffsetVideo);
    EXPECT_EQ(layout.GetRect(HotSpot::kTopArrow), HotSpotRect(HotSpot::kTopArrow, kOffsetVideo));
    EXPECT_EQ(layout.GetRect(HotSpot::kZoomOut), HotSpotRect(HotSpot::kZoomOut, kPortraitVideo));
    EXPECT_EQ(layout.HitTest(POINT{5, 20}, kOverlay), HotSpot::kZoomOut);
    EXPECT_EQ(layout.HitTest(POINT{104, 17}, kOverlay), HotSpot::kNone);  // the old top arrow
    EXPECT_EQ(layout.GetRect(HotSpot::kClose), RECT{});
    EXPECT_EQ(layout.GetRect(HotSpot::kNone), RECT{});
}

}  // namespace
