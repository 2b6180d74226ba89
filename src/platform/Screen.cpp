/*
 * Answers questions about the screen from one source: a size set by OverrideScreenSize, or else
 * Qt's primary screen. Orientation and the desktop test both go through GetSystemMetrics, so an
 * override changes them all together.
 */
#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// User-interface thread only.
QSize g_override;

// The largest handheld screen: anything larger in either direction is a desktop's.
constexpr int kHandheldWidth = 800;
constexpr int kHandheldHeight = 600;

QSize ScreenSize() {
    // isEmpty is true when either side is 0 or less, so an override counts only with both sides
    // positive.
    if (!g_override.isEmpty()) {
        return g_override;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->size() : QSize();
}
}  // namespace

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return ScreenSize().width();
        case SM_CYSCREEN:
            return ScreenSize().height();
        default:
            return 0;
    }
}

void OverrideScreenSize(int width, int height) {
    g_override = QSize(width, height);
}

Orientation OrientationOf(int width, int height) {
    if (width > height) {
        return Orientation::kLandscape;
    }
    return width < height ? Orientation::kPortrait : Orientation::kSquare;
}

Orientation GetScreenOrientation() {
    return OrientationOf(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

bool IsDesktopScreen() {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // 800 x 600 itself is no desktop, nor is 1024 x 500; 1024 x 600 is.
    return width >= kHandheldWidth && height >= kHandheldHeight &&
           (width > kHandheldWidth || height > kHandheldHeight);
}
