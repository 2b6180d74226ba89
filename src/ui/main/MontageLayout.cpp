/*
 * Divides an area into a square grid of camera tiles and finds the tile under a point. A grid
 * choice and the number of cameras give a side, and that side then sets both the page count and
 * the tiles, so the same value must go to both. Nothing is kept between calls. Tiles are placed in
 * layout pixels, while picture sizes are in device pixels, with the scale linking the two.
 */
#include "ui/main/MontageLayout.h"

#include "platform/Gdi.h"

#include <algorithm>
#include <cmath>

namespace montage {

namespace {

constexpr GridChoice kChoices[] = {GridChoice::kAuto, GridChoice::kTwo, GridChoice::kThree,
                                   GridChoice::kFour};
constexpr int kSmallestSide = 2;
constexpr int kHandheldLargestSide = 3;
constexpr int kLargestSide = 4;

int LargestSide(bool largeScreen) {
    return largeScreen ? kLargestSide : kHandheldLargestSide;
}

}  // namespace

// Goes round the list and passes over choices larger than the screen allows. The given choice must
// be in kChoices, as the search result is not tested.
GridChoice NextChoice(GridChoice choice, bool largeScreen) {
    const auto* at = std::find(std::begin(kChoices), std::end(kChoices), choice);
    for (const auto* next = at + 1;; ++next) {
        if (next >= std::end(kChoices)) {
            next = std::begin(kChoices);
        }
        if (static_cast<int>(*next) <= LargestSide(largeScreen)) {
            return *next;
        }
    }
}

// A fixed choice is cut to the screen's limit. Automatic takes the smallest grid that holds all
// cameras: 5 are too many for 2 by 2, so the side is 3. At the limit it stops, and the rest go to
// further pages.
int GridSide(GridChoice choice, int cameras, bool largeScreen) {
    const int largest = LargestSide(largeScreen);
    if (choice != GridChoice::kAuto) {
        return std::min(static_cast<int>(choice), largest);
    }
    int side = kSmallestSide;
    while (side < largest && side * side < cameras) {
        ++side;
    }
    return side;
}

// Rounds up: 10 cameras at side 3 give 18 / 9 = 2 pages. No cameras still give one page. The side
// must not be 0.
int PageCount(int cameras, int side) {
    const int perPage = side * side;
    return std::max(1, (cameras + perPage - 1) / perPage);
}

// Tiles come row by row, so a tile's index is row times side plus column. An empty area or a side
// below 1 gives no tiles.
std::vector<Tile> LayOutTiles(const RECT& area, int side, double scale) {
    std::vector<Tile> tiles;
    if (side <= 0 || IsRectEmpty(area)) {
        return tiles;
    }
    const int width = area.Width();
    const int height = area.Height();
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            Tile tile{};
            // Neighbours share their edges, so that the grid fills the area whatever its size.
            tile.whole =
                RECT{area.left + width * column / side, area.top + height * row / side,
                     area.left + width * (column + 1) / side, area.top + height * (row + 1) / side};
            tile.caption = RECT{tile.whole.left + kFrameWidth, tile.whole.top,
                                tile.whole.right - kFrameWidth, tile.whole.top + kCaptionHeight};
            const RECT room{tile.whole.left + kFrameWidth, tile.caption.bottom + kFrameWidth,
                            tile.whole.right - kFrameWidth, tile.whole.bottom - kFrameWidth};
            // Whole blocks of device pixels, and the layout pixels that hold just that many.
            const int deviceWidth = std::max(0, ToDevicePixels(room.Width(), scale));
            const int deviceHeight = std::max(0, ToDevicePixels(room.Height(), scale));
            const int blocksWide = deviceWidth / kBlock * kBlock;
            const int blocksHigh = deviceHeight / kBlock * kBlock;
            // Rounded down so that the picture does not outgrow its blocks; what is left over is
            // shared between both sides to centre it.
            const int layoutWidth = static_cast<int>(std::floor(blocksWide / scale));
            const int layoutHeight = static_cast<int>(std::floor(blocksHigh / scale));
            const int left = room.left + (room.Width() - layoutWidth) / 2;
            const int top = room.top + (room.Height() - layoutHeight) / 2;
            // A tile too small for a single block keeps its empty picture but stays in the list,
            // so indexes do not shift.
            if (blocksWide > 0 && blocksHigh > 0) {
                tile.picture = RECT{left, top, left + layoutWidth, top + layoutHeight};
                tile.size =
                    SIZE{ToDevicePixels(layoutWidth, scale), ToDevicePixels(layoutHeight, scale)};
                // Turning layout pixels back into device pixels may lose a few, so the size is cut
                // to whole blocks again.
                tile.size.cx = tile.size.cx / kBlock * kBlock;
                tile.size.cy = tile.size.cy / kBlock * kBlock;
            }
            tiles.push_back(tile);
        }
    }
    return tiles;
}

// The right and bottom edges are left out, so a point on a shared edge belongs to one tile only.
// Outside the grid the result is -1.
int TileAt(const std::vector<Tile>& tiles, POINT point) {
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const RECT& r = tiles[i].whole;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace montage
