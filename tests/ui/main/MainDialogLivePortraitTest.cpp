// Live pictures on a portrait screen (240 x 320): rotated with the pages closed, upright with a
// page open.
#include "MainDialogLive.h"

#include <QTest>

namespace {

TEST_F(MainDialogLiveTest, TheDemoPictureAppearsRotatedAndUpright) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        ASSERT_EQ(theApp.m_videoDisplay.GetDisplayMode(), CVideoDisplay::kRotated);
        const int rotatedMs = WaitForPicture();
        EXPECT_GE(rotatedMs, 0);
        // The server is asked for the turned size, so the picture fills the rectangle 1:1.
        const RECT turned = theApp.m_videoDisplay.GetVideoRect();
        EXPECT_TRUE(PumpUntil([&] {
            CDib stored;
            theApp.m_videoDisplay.CopyPicture(&stored);
            return stored.GetWidth() == turned.Height() && stored.GetHeight() == turned.Width();
        })) << "the picture is not "
            << turned.Height() << " x " << turned.Width();
        QImage shot = dialog.grab().toImage();
        SaveScreenshot(shot, "portrait-collapsed");
        // Turned clockwise: the picture's ground is along the left edge (between the time stamp
        // and the cars), its houses and sky at the right.
        const RECT v = theApp.m_videoDisplay.GetVideoRect();
        EXPECT_GE(GroundAlong(shot, {v.left + 45, v.top + 40}, {v.left + 45, v.bottom - 40}), 6);
        EXPECT_EQ(GroundAlong(shot, {v.right - 8, v.top + 40}, {v.right - 8, v.bottom - 40}), 0);

        dialog.GetTabBar()->SelectPage(Page::kStatus);
        PumpPosted();
        ASSERT_EQ(theApp.m_videoDisplay.GetDisplayMode(), CVideoDisplay::kUpright);
        const int uprightMs = WaitForPicture();
        EXPECT_GE(uprightMs, 0);
        shot = dialog.grab().toImage();
        SaveScreenshot(shot, "portrait-page-open");
        const RECT u = theApp.m_videoDisplay.GetVideoRect();
        EXPECT_GE(GroundAlong(shot, {u.left + 20, u.bottom - 30}, {u.right - 20, u.bottom - 30}),
                  6);
        EXPECT_EQ(GroundAlong(shot, {u.left + 20, u.top + 6}, {u.right - 20, u.top + 6}), 0);

        dialog.GetTabBar()->SelectPage(Page::kHidden);
        PumpPosted();
        ASSERT_GE(WaitForPicture(), 0);
        shot = dialog.grab().toImage();
        SaveScreenshot(shot, "portrait-hidden");
        EXPECT_EQ(theApp.m_videoDisplay.GetVideoRect(), (RECT{0, 0, 239, 320}));
        EXPECT_GE(GroundAlong(shot, {45, 40}, {45, 280}), 6);
    });
}

TEST_F(MainDialogLiveTest, APageOpensInsideItsFrameAndNothingStaleStaysAroundTheVideo) {
    Run([&](CTestMainDialog& dialog) { OpenAPageAndLookAround(dialog, "portrait-page-placed"); });
}

TEST_F(MainDialogLiveTest, WithoutATrayTheNextTapWakesAWindowThatStayedInSight) {
    Run([&](CTestMainDialog& dialog) {
        MinimiseAndWakeByTap(dialog);
        ASSERT_GE(WaitForPicture(), 0);  // which paints over the buttons that went
        SaveScreenshot(dialog.grab().toImage(), "portrait-woken");
    });
}

TEST_F(MainDialogLiveTest, TheZoomBandStaysOverTheTurnedPictureWhileFramesArrive) {
    Run([&](CTestMainDialog& dialog) {
        DragBandWhileFramesArrive(dialog, {60, 120}, {200, 160}, "portrait-band");
    });
}

}  // namespace

namespace {

// The caption part of the title bar as it is on the screen.
QImage Caption(CTestMainDialog& dialog) {
    return dialog.GetTitleBar()->grab().toImage().copy(0, 0, 150, CTitleBar::kHeight);
}

TEST_F(MainDialogLiveTest, EnterTurnsDomeModeOnAndOffAndTheTitleBarShowsIt) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        CClientApp& app = theApp;
        int ptz = -1;
        // The cameras' names and PTZ flags follow the login in messages of their own.
        PumpUntil([&] {
            for (int c = 0; c < CCameraList::kCameras && ptz < 0; ++c) {
                if (app.m_cameraList.IsPresent(c) && app.m_cameraList.GetPtzFlag(c) != 0) {
                    ptz = c;
                }
            }
            return ptz >= 0;
        });
        ASSERT_GE(ptz, 0) << "the demo recorder has a PTZ camera";
        app.m_cameraNavigator.SelectCameraAt(ptz, 0);
        ASSERT_TRUE(PumpUntil([&] {
            return dialog.GetTitleBar()->BuildCaption().endsWith(QStringLiteral(" (dome:off)"));
        }));
        PumpPosted();
        const QImage off = Caption(dialog);

        QTest::keyClick(&dialog, Qt::Key_Return);
        PumpPosted();
        EXPECT_EQ(app.m_domeMode, 1);
        EXPECT_TRUE(dialog.GetTitleBar()->BuildCaption().endsWith(QStringLiteral(" (dome:on)")));
        const QImage on = Caption(dialog);
        EXPECT_NE(on, off) << "the caption on the screen did not change";

        QTest::keyClick(&dialog, Qt::Key_Return);
        PumpPosted();
        EXPECT_EQ(app.m_domeMode, 0);
        EXPECT_EQ(Caption(dialog), off);
    });
}

}  // namespace
