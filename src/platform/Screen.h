// The screen as the program sees it: its size in pixels and the orientation that follows from it.
// Tests put in a size of their own, so that orientation code runs alike on every machine.
#pragma once

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

// SM_CXSCREEN or SM_CYSCREEN: the width or height of the screen; 0 for any other index.
int GetSystemMetrics(int index);
// Stands in for the real screen until called with 0, 0.
void OverrideScreenSize(int width, int height);

// Landscape when wider than tall, portrait when taller, square otherwise.
enum class Orientation { kLandscape, kPortrait, kSquare };
Orientation OrientationOf(int width, int height);
Orientation GetScreenOrientation();

// Whether the screen is larger than 800 x 600. Smaller ones are handhelds: always full screen,
// with no window manager to decorate a window, so every window brings its own caption and close.
bool IsDesktopScreen();
