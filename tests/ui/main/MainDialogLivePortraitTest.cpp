// Live pictures on a portrait screen (240 x 320): rotated with the pages closed, upright with a
// page open.
#include "MainDialogLive.h"

namespace {

TEST_F(MainDialogLiveTest, TheDemoPictureAppearsWithinASecondRotatedAndUpright) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        ASSERT_EQ(theApp.m_videoDisplay.GetDisplayMode(), CVideoDisplay::kRotated);
        const int rotatedMs = WaitForPicture();
        EXPECT_GE(rotatedMs, 0);
        EXPECT_LT(rotatedMs, 1000);
        QImage shot = dialog.grab().toImage();
        SaveScreenshot(shot, "portrait-collapsed");
        // Turned clockwise: the picture's ground is along the left edge (between the time stamp
        // and the cars), its houses and sky at the right.
        const RECT v = theApp.m_videoDisplay.GetVideoRect();
        EXPECT_GE(GroundAlong(shot, {v.left + 45, v.top + 40}, {v.left + 45, v.bottom - 40}), 6);
        EXPECT_EQ(GroundAlong(shot, {v.right - 8, v.top + 40}, {v.right - 8, v.bottom - 40}), 0);

        dialog.GetTabBar()->SelectPage(0);
        PumpPosted();
        ASSERT_EQ(theApp.m_videoDisplay.GetDisplayMode(), CVideoDisplay::kUpright);
        const int uprightMs = WaitForPicture();
        EXPECT_GE(uprightMs, 0);
        EXPECT_LT(uprightMs, 1000);
        shot = dialog.grab().toImage();
        SaveScreenshot(shot, "portrait-page-open");
        const RECT u = theApp.m_videoDisplay.GetVideoRect();
        EXPECT_GE(GroundAlong(shot, {u.left + 20, u.bottom - 30}, {u.right - 20, u.bottom - 30}),
                  6);
        EXPECT_EQ(GroundAlong(shot, {u.left + 20, u.top + 6}, {u.right - 20, u.top + 6}), 0);

        dialog.GetTabBar()->SelectPage(CPageTabBar::kHidden);
        PumpPosted();
        ASSERT_GE(WaitForPicture(), 0);
        shot = dialog.grab().toImage();
        SaveScreenshot(shot, "portrait-hidden");
        EXPECT_EQ(theApp.m_videoDisplay.GetVideoRect(), (RECT{0, 0, 239, 320}));
        EXPECT_GE(GroundAlong(shot, {45, 40}, {45, 280}), 6);
    });
}

}  // namespace
