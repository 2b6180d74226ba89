/*
 * Checks that a panel fills itself with the background colour and that an arrow key pans the zoom
 * window. The second test works on the global theApp, so it sets the camera's zoomed mark back to
 * 0 at the end.
 */
#include "ui/controls/SkinPanel.h"

#include "app/ClientApp.h"
#include "platform/Keys.h"
#include "ui/controls/SkinColours.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>

namespace {

TEST(SkinPanel, PaintsTheBackground) {
    CSkinPanel panel(nullptr);
    panel.MoveWindow(RECT{0, 0, 40, 30});
    EXPECT_EQ(panel.grab().toImage().pixel(20, 15), ToQColor(skin::kBackground).rgb());
}

TEST(SkinPanel, ArrowsPanTheZoomWindowOfAZoomedCameraTurnedOnALandscapeScreen) {
    CClientApp& app = theApp;
    const int camera = app.m_cameraList.GetCurrentCamera();
    // The lower half of the picture.
    app.m_commandSender.ZoomToRect(camera, RECT{0, 50, 100, 100}, RECT{0, 0, 100, 100});
    // The window is kept in parts of 10000, so 50 of 100 becomes 5000.
    ASSERT_EQ(app.m_commandSender.GetZoomWindow(), (RECT{0, 5000, 10000, 10000}));
    app.m_zoomedCameras[camera] = 1;
    CSkinPanel panel(nullptr);
    panel.OnKey(VK_LEFT);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // On a portrait screen left stays left, and a window already spanning 0 to 10000 across has no
    // room to move.
    if (OrientationOf(screen.width(), screen.height()) == Orientation::kPortrait) {
        EXPECT_EQ(app.m_commandSender.GetZoomWindow(), (RECT{0, 5000, 10000, 10000}));
    } else {
        // Left becomes up: the window moves up by its height.
        EXPECT_EQ(app.m_commandSender.GetZoomWindow(), (RECT{0, 0, 10000, 5000}));
    }
    app.m_zoomedCameras[camera] = 0;
    app.m_commandSender.ZoomToRect(camera, RECT{0, 0, 0, 0}, RECT{0, 0, 100, 100});
}

}  // namespace
