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

// Steep enough to zoom, and long enough that the band's aspect takes it below the video, past
// the strip right of the tabs.
TEST_F(MainDialogLiveTest, TheZoomBandStaysOverThePictureWhileFramesArriveAndWithinIt) {
    Run([&](CTestMainDialog& dialog) {
        DragBandWhileFramesArrive(dialog, {185, 155}, {305, 219}, Shot("landscape-band").c_str());
    });
}

}  // namespace
