// On a desktop-sized screen the main window may run as an ordinary window instead of full
// screen; the user's choice, and where the window was, are kept in the registry for the next
// start.
#pragma once

#include <QRect>
#include <optional>

// Whether the screen is larger than 800 x 600: smaller ones are handhelds, always full screen,
// whose broken-session box keeps its single OK.
bool IsDesktopScreen();
// The stored choice; false (full screen) when none was stored or the screen is a handheld's.
bool ReadWindowChoice();
void StoreWindowChoice(bool windowed);
// Where the window last was as a window (its client area), when stored and still on a screen
// enough to be taken hold of.
std::optional<QRect> ReadWindowGeometry();
void StoreWindowGeometry(const QRect& geometry);
