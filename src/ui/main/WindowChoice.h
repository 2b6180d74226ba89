// On a desktop-sized screen the main window may run as an ordinary window instead of full
// screen, with its controls larger than a handheld's; the user's choices, and where the window
// was, are kept in the registry for the next start.
#pragma once

#include "platform/Screen.h"  // IsDesktopScreen, which every choice here depends on

#include <QRect>
#include <array>
#include <optional>

// The stored choice; false (full screen) when none was stored or the screen is a handheld's.
bool ReadWindowChoice();
void StoreWindowChoice(bool windowed);
// Where the window last was as a window (its client area), when stored and still on a screen
// enough to be taken hold of.
std::optional<QRect> ReadWindowGeometry();
void StoreWindowGeometry(const QRect& geometry);

// The main window's layout scale, Qt's pixels per layout pixel, as the user chooses it: in
// percent, or automatic (from the window's size).
inline constexpr int kAutomaticScale = 0;
inline constexpr std::array<int, 5> kScaleChoices{100, 150, 200, 250, 300};
// The stored choice; automatic when none (or none offered) was stored.
int ReadScaleChoice();
void StoreScaleChoice(int percent);
// The layout scale of a main window of that size in Qt's pixels. A handheld's screen keeps the
// layout it was made for (1). On a desktop's the choice, or automatically the largest half step
// that leaves 480 x 300 layout pixels (at most 3); never so large that less than a handheld's
// 320 x 240 is left.
double LayoutScaleFor(int width, int height, int choice);
// Whether a window of that size takes the choice as it is.
bool FitsScaleChoice(int width, int height, int percent);
