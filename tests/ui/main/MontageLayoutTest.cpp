// The montage's geometry alone: which grid a choice gives, and tiles whose pictures are whole
// blocks of device pixels inside their tiles at every scale.
#include "ui/main/MontageLayout.h"

#include <gtest/gtest.h>

namespace {

using montage::GridChoice;

// Left to itself the grid takes the smallest side whose square holds the cameras: four fit 2 x 2,
// a fifth needs 3 x 3, a tenth 4 x 4, and 32 stay at 4. A fixed choice ignores the number of
// cameras, but a small screen cuts even kFour to 3.
TEST(MontageLayoutTest, TheGridFollowsTheChoiceTheCamerasAndTheScreen) {
    struct Case {
        GridChoice choice;
        int cameras;
        bool largeScreen;
        int side;
    };
    const Case cases[] = {
        {GridChoice::kAuto, 1, true, 2},   {GridChoice::kAuto, 4, true, 2},
        {GridChoice::kAuto, 5, true, 3},   {GridChoice::kAuto, 9, true, 3},
        {GridChoice::kAuto, 10, true, 4},  {GridChoice::kAuto, 32, true, 4},
        {GridChoice::kAuto, 16, false, 3},  // a handheld never gets 4 x 4
        {GridChoice::kTwo, 16, true, 2},   {GridChoice::kThree, 2, true, 3},
        {GridChoice::kFour, 4, true, 4},   {GridChoice::kFour, 16, false, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(montage::GridSide(c.choice, c.cameras, c.largeScreen), c.side)
            << static_cast<int>(c.choice) << " " << c.cameras << " " << c.largeScreen;
    }
    // Eight fill two pages of four and nine one page of nine, with no empty page after an exact
    // fit; zero still gives one page.
    EXPECT_EQ(montage::PageCount(8, 2), 2);
    EXPECT_EQ(montage::PageCount(9, 3), 1);
    EXPECT_EQ(montage::PageCount(0, 3), 1);
}

// On a small screen the step after kThree wraps to kAuto, since GridSide would give kFour the same
// side of 3.
TEST(MontageLayoutTest, TheGridKeyStepsThroughTheChoicesTheScreenAllows) {
    EXPECT_EQ(montage::NextChoice(GridChoice::kAuto, true), GridChoice::kTwo);
    EXPECT_EQ(montage::NextChoice(GridChoice::kThree, true), GridChoice::kFour);
    EXPECT_EQ(montage::NextChoice(GridChoice::kFour, true), GridChoice::kAuto);
    EXPECT_EQ(montage::NextChoice(GridChoice::kThree, false), GridChoice::kAuto);
}

TEST(MontageLayoutTest, PicturesAreWholeBlocksInsideTheirTilesAtEveryScale) {
    // The widths 239, 1279 and 319 divide by none of the sides, so the tiles cannot all be equally
    // wide and still fill the area.
    const RECT areas[] = {{0, 17, 239, 300}, {0, 17, 1279, 777}, {0, 17, 319, 220}};
    for (const RECT& area : areas) {
        for (const double scale : {1.0, 1.5, 2.0, 2.5}) {
            for (const int side : {2, 3, 4}) {
                const auto tiles = montage::LayOutTiles(area, side, scale);
                ASSERT_EQ(tiles.size(), static_cast<std::size_t>(side * side));
                for (const montage::Tile& tile : tiles) {
                    EXPECT_EQ(tile.size.cx % montage::kBlock, 0);
                    EXPECT_EQ(tile.size.cy % montage::kBlock, 0);
                    // Zero is a multiple of a block too, so a picture rounded away to nothing
                    // would pass the two checks above.
                    EXPECT_GT(tile.size.cx, 0);
                    // Drawn one to one: no more device pixels than the picture's rectangle has.
                    EXPECT_LE(tile.size.cx, static_cast<int>(tile.picture.Width() * scale + 1));
                    // The 1 allows for rounding up: 45 high at scale 1.5 is 67.5 device pixels,
                    // and 68 still passes.
                    EXPECT_LE(tile.size.cy, static_cast<int>(tile.picture.Height() * scale + 1));
                    EXPECT_GE(tile.picture.left, tile.whole.left);
                    EXPECT_LE(tile.picture.right, tile.whole.right);
                    EXPECT_GE(tile.picture.top, tile.caption.bottom);
                    EXPECT_LE(tile.picture.bottom, tile.whole.bottom);
                }
                // The tiles meet edge to edge and fill the area.
                EXPECT_EQ(tiles.front().whole.left, area.left);
                EXPECT_EQ(tiles.back().whole.right, area.right);
                EXPECT_EQ(tiles.back().whole.bottom, area.bottom);
                // An area's right and bottom lie just outside it: with the first area at side 2,
                // the point (238, 299) is in tile 3 and (239, 300) in none.
                EXPECT_EQ(montage::TileAt(tiles, POINT{area.right - 1, area.bottom - 1}),
                          side * side - 1);
                EXPECT_EQ(montage::TileAt(tiles, POINT{area.right, area.bottom}), -1);
            }
        }
    }
}

}  // namespace
