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

TEST_F(MainDialogLiveTest, TheDemoPictureAppearsUpright) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        ASSERT_EQ(theApp.m_videoDisplay.GetDisplayMode(), CVideoDisplay::kUpright);
        const int ms = WaitForPicture();
        EXPECT_GE(ms, 0);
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

TEST_F(MainDialogLiveTest, ThePictureIsShownAtTheScreensDevicePixels) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        const int scale = TestScale();
        const RECT v = theApp.m_videoDisplay.GetVideoRect();
        const QSize device(v.Width() * scale, v.Height() * scale);
        // The first pictures may have been made before the server heard the size.
        ASSERT_TRUE(PumpUntil([&] {
            return theApp.m_videoDisplay.GetPictureWidth() == device.width() &&
                   theApp.m_videoDisplay.GetPictureHeight() == device.height();
        }));
        ASSERT_GE(WaitForPicture(), 0);
        // A grab and the stored picture of one frame: no frame stored between the two.
        QImage shot;
        CDib stored;
        bool same = false;
        for (int attempt = 0; attempt < 100 && !same; ++attempt) {
            const std::uint64_t before = theApp.m_videoDisplay.GetPictureSerial();
            shot = dialog.grab().toImage();
            ASSERT_TRUE(theApp.m_videoDisplay.CopyPicture(&stored));
            same = theApp.m_videoDisplay.GetPictureSerial() == before;
        }
        ASSERT_TRUE(same) << "every grab met a new frame";
#ifdef KESTRO_SCREENSHOT_SUFFIX
        SaveScreenshot(shot, "landscape-picture" KESTRO_SCREENSHOT_SUFFIX);
#else
        SaveScreenshot(shot, "landscape-picture");
#endif
        ASSERT_EQ(shot.size(), dialog.size() * scale);
        ASSERT_EQ(QSize(stored.GetWidth(), stored.GetHeight()), device);
        // Pixel for pixel, and with detail finer than a layout pixel: the stored picture's 2 x 2
        // blocks are not all flat, as a doubled picture's would be.
        int detailed = 0;
        for (int y = 0; y < device.height(); ++y) {
            const std::uint8_t* row =
                stored.GetPixels() + static_cast<std::size_t>(y) * stored.GetStride();
            for (int x = 0; x < device.width(); ++x) {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * CDib::kBytesPerPixel;
                ASSERT_EQ(shot.pixel(v.left * scale + x, v.top * scale + y), qRgb(p[2], p[1], p[0]))
                    << "device pixel " << x << ", " << y << " of the picture";
                if (x % 2 == 1 && y % 2 == 1) {
                    const QRgb corner = shot.pixel(v.left * scale + x, v.top * scale + y);
                    for (const QPoint d : {QPoint(-1, 0), QPoint(0, -1), QPoint(-1, -1)}) {
                        if (shot.pixel(QPoint(v.left * scale + x, v.top * scale + y) + d) !=
                            corner) {
                            ++detailed;
                            break;
                        }
                    }
                }
            }
        }
        const int blocks = (device.width() / 2) * (device.height() / 2);
        EXPECT_GT(detailed, blocks / 20) << detailed << " of " << blocks << " blocks";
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
