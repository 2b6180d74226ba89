// Live pictures on a landscape screen (320 x 240): always upright.
#include "MainDialogLive.h"

namespace {

// The screenshots of the scaled screen carry its suffix.
std::string Shot(const char* name) {
#ifdef KESTRO_SCREENSHOT_SUFFIX
    return std::string(name) + KESTRO_SCREENSHOT_SUFFIX;
#else
    return name;
#endif
}

TEST_F(MainDialogLiveTest, TheDemoPictureAppearsUprightWithinASecond) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        ASSERT_EQ(theApp.m_videoDisplay.GetDisplayMode(), CVideoDisplay::kUpright);
        const int ms = WaitForPicture();
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 1000);
        const QImage shot = dialog.grab().toImage();
#ifdef KESTRO_SCREENSHOT_SUFFIX
        SaveScreenshot(shot, "landscape" KESTRO_SCREENSHOT_SUFFIX);
#else
        SaveScreenshot(shot, "landscape");
#endif
        const RECT v = theApp.m_videoDisplay.GetVideoRect();
        EXPECT_GE(GroundAlong(shot, {v.left + 20, v.bottom - 30}, {v.right - 20, v.bottom - 30}),
                  6);
        EXPECT_EQ(GroundAlong(shot, {v.left + 20, v.top + 6}, {v.right - 20, v.top + 6}), 0);
    });
}

TEST_F(MainDialogLiveTest, TheHideFieldHidesTheBarsAndThePictureTakesTheirRoom) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        ASSERT_GE(WaitForPicture(), 0);
        const int w = dialog.width();
        const int h = dialog.height();
        CPageTabBar* tabs = dialog.GetTabBar();
        Tap(tabs, Centre(tabs->GetTabRect(CPageTabBar::kPages)));
        ASSERT_EQ(tabs->GetMode(), Page::kHidden);
        EXPECT_TRUE(dialog.GetTitleBar()->geometry().isEmpty());
        EXPECT_TRUE(tabs->geometry().isEmpty());
        EXPECT_EQ(theApp.m_videoDisplay.GetVideoRect(), (RECT{0, 0, w - 1, h}));
        EXPECT_EQ(theApp.m_videoDisplay.GetDisplayMode(), CVideoDisplay::kUpright);
        ASSERT_GE(WaitForPicture(), 0);
        const QImage shot = dialog.grab().toImage();
        SaveScreenshot(shot, Shot("landscape-hidden").c_str());
        // The ground reaches down where the strip was (a car may be passing over some of it).
        EXPECT_GE(GroundAlong(shot, {w / 2, h - 6}, {w - 10, h - 6}, 17), 9);
        const std::vector<QPoint> stale = StalePixels(shot, dialog);
        EXPECT_TRUE(stale.empty()) << "stale at " << Describe(stale);

        // The restore corner at the bottom right brings them back.
        Tap(&dialog, {w - 8, h - 8});
        EXPECT_EQ(tabs->GetMode(), Page::kCollapsed);
        EXPECT_EQ(theApp.m_videoDisplay.GetVideoRect(), (RECT{0, 17, w - 1, h - 20}));
        EXPECT_EQ(tabs->geometry(), QRect(0, h - 20, 239, 19));
    });
}

TEST_F(MainDialogLiveTest, APageOpensInsideItsFrameAndNothingStaleStaysAroundTheVideo) {
    Run([&](CTestMainDialog& dialog) {
        OpenAPageAndLookAround(dialog, Shot("landscape-page-placed").c_str());
    });
}

TEST_F(MainDialogLiveTest, WithoutATrayTheNextTapWakesAWindowThatStayedInSight) {
    Run([&](CTestMainDialog& dialog) {
        MinimiseAndWakeByTap(dialog);
        ASSERT_GE(WaitForPicture(), 0);  // which paints over the buttons that went
        SaveScreenshot(dialog.grab().toImage(), Shot("landscape-woken").c_str());
    });
}

// Steep enough to zoom, and long enough that the band's aspect takes it below the video, past
// the strip right of the tabs.
TEST_F(MainDialogLiveTest, TheZoomBandStaysOverThePictureWhileFramesArriveAndWithinIt) {
    Run([&](CTestMainDialog& dialog) {
        DragBandWhileFramesArrive(dialog, {185, 155}, {305, 219}, Shot("landscape-band").c_str());
    });
}

}  // namespace
