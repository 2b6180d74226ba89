// Live pictures on a landscape screen (320 x 240): always upright.
#include "MainDialogLive.h"

namespace {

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

}  // namespace
