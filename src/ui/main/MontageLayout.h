// Where the montage's tiles go: the grid's side for a choice and a number of cameras, each
// tile's rectangle within the video area, and the picture's within its tile at a size the server
// can update block by block.
#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace montage {

// The grid choices, in the order the grid key steps through them.
enum class GridChoice : int { kAuto = 0, kTwo = 2, kThree = 3, kFour = 4 };

inline constexpr int kCaptionHeight = 14;  // the name and the lamp, above the picture
inline constexpr int kFrameWidth = 2;      // the red frame of a raised alarm, round the picture
inline constexpr int kBlock = 8;           // pictures are a whole number of blocks each way

// The choice after this one; 4 x 4 only where the screen is larger than a handheld's.
GridChoice NextChoice(GridChoice choice, bool largeScreen);
// Tiles along each side: the choice, or for kAuto the smallest grid that holds every camera.
int GridSide(GridChoice choice, int cameras, bool largeScreen);
int PageCount(int cameras, int side);

struct Tile {
    RECT whole;    // caption, frame and picture
    RECT caption;  // the name and the lamp
    RECT picture;  // layout pixels that hold exactly size device pixels, 1:1
    SIZE size;     // the picture asked for, device pixels, whole blocks
};

// The tiles of a side x side grid over area, row by row; scale is device pixels per layout
// pixel. A tile too small for a block of picture has an empty picture and size.
std::vector<Tile> LayOutTiles(const RECT& area, int side, double scale);
// The tile under point, or -1.
int TileAt(const std::vector<Tile>& tiles, POINT point);

}  // namespace montage
