/*
 * Provides the plain background for panels and the arrow keys that they share. An arrow pans the
 * current camera's picture if it is zoomed, and otherwise steps to the next or previous camera.
 * Both cases correct the key for the way the picture is turned.
 */
#include "ui/controls/SkinPanel.h"

#include "app/ClientApp.h"
#include "platform/Keys.h"
#include "ui/controls/SkinColours.h"

#include <QPalette>

namespace {

constexpr RECT kInitialRect{0, 0, 10, 10};

// The arrow key a zoomed picture pans by when the screen is not portrait: turned a quarter.
unsigned TurnForLandscape(unsigned key) {
    switch (key) {
        case VK_LEFT:
            return VK_UP;
        case VK_UP:
            return VK_RIGHT;
        case VK_RIGHT:
            return VK_DOWN;
        case VK_DOWN:
            return VK_LEFT;
        default:
            return key;
    }
}

bool IsArrow(unsigned key) {
    return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

}  // namespace

CSkinPanel::CSkinPanel(QWidget* parent) : CWnd(parent) {
    // Child controls take the panel's colours: white text on the background.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(skin::kBackground));
    colours.setColor(QPalette::WindowText, ToQColor(skin::kWhite));
    colours.setColor(QPalette::Text, ToQColor(skin::kWhite));
    setPalette(colours);
    MoveWindow(kInitialRect, false);
    show();
}

void CSkinPanel::OnPaint(CDC& dc) {
    dc.FillRect(GetClientRect(), skin::kBackground);
}

void CSkinPanel::OnKey(unsigned virtualKey) {
    if (!IsArrow(virtualKey)) {
        return;
    }
    CClientApp& app = theApp;
    const int camera = app.m_cameraList.GetCurrentCamera();
    // The range is tested before the array is read, so a current camera outside it falls through
    // to the camera change.
    if (camera >= 0 && camera < kCameraCount && app.m_zoomedCameras[camera] != 0) {
        const bool portrait = GetScreenOrientation() == Orientation::kPortrait;
        app.m_commandSender.PanZoomWindow(camera,
                                          portrait ? virtualKey : TurnForLandscape(virtualKey));
        // Leaves here so that one key does not both pan and change the camera.
        return;
    }
    const bool upright = app.m_videoDisplay.GetDisplayMode() == CVideoDisplay::kUpright;
    // Down means next either way, but left and right trade places when the display is not upright.
    // Other keys were turned away above, so whatever is not next is an arrow for previous.
    const bool next = upright ? (virtualKey == VK_RIGHT || virtualKey == VK_DOWN)
                              : (virtualKey == VK_LEFT || virtualKey == VK_DOWN);
    if (next) {
        app.m_cameraNavigator.SelectNextCamera();
    } else {
        app.m_cameraNavigator.SelectPreviousCamera();
    }
}
