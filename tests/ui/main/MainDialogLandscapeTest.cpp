// The main window on a landscape screen of 320 x 240 pixels (set by the test's environment).
#include "MainDialogFixture.h"

#include "session/CommandSender.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// Checks the main window's layout, video size requests, keys and pen strokes on a screen that is
// wider than high, where the picture is not turned. The test bodies run inside Run with a live
// dialog, drive it with keys, strokes or direct calls, and read the outcome from the dialog or
// from the models in the global theApp. Tests that need cameras first call Connect with a bit mask
// of those present. Expected coordinates are in layout pixels, and many derive from these two
// constants.
constexpr int W = 320;
constexpr int H = 240;

// Right and bottom are one past the last pixel, as usual for a RECT; QRect's own right() and
// bottom() would give one less. A widget at (0, 0) of 320 x 17 gives {0, 0, 320, 17}.
RECT GeometryOf(const QWidget* widget) {
    const QRect g = widget->geometry();
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

TEST_F(MainDialogTest, TheScreenOfThisTestIsLandscape) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(W, H)) << "in the layout's pixels";
}

TEST_F(MainDialogTest, TheVideoStaysUprightInEveryMode) {
    Run([&](CTestMainDialog& dialog) {
        // The collapsed mode comes first and last, so the layout is also checked after a page has
        // been open.
        for (const Page mode : {Page::kCollapsed, Page::kStatus, Page::kInputs, Page::kCollapsed}) {
            dialog.GetTabBar()->SelectPage(mode);
            PumpPosted();
            SCOPED_TRACE(static_cast<int>(mode));
            // The bar's top edge is H - h: 220 while collapsed, 100 with a page open.
            const int h = mode == Page::kCollapsed ? 20 : 140;
            EXPECT_EQ(GeometryOf(dialog.GetTitleBar()), (RECT{0, 0, W, 17}));
            EXPECT_EQ(GeometryOf(dialog.GetTabBar()), (RECT{0, H - h, 239, H - 1}));
            // The same rectangle is expected in every mode: an open page covers the lower part of
            // the video instead of shrinking it.
            EXPECT_EQ(theApp.m_videoDisplay.GetVideoRect(), (RECT{0, 17, W - 1, H - 20}));
            EXPECT_EQ(theApp.m_videoDisplay.GetDisplayMode(), 1);
        }
    });
}

TEST_F(MainDialogTest, TheVideoSizeAsksForTheScreensDevicePixels) {
    Run([&](CTestMainDialog& dialog) {
        ASSERT_EQ(dialog.devicePixelRatio(), TestScale());
        Connect(0b101);  // cameras 0 and 2
        // Two cameras are present, so at least two size messages are awaited.
        ASSERT_TRUE(PumpUntil([&] { return DataMessages(wire::kVideoSize).size() >= 2; }));
        // The upright video rectangle (0, 17, 319, 220) is 319 x 203 layout pixels.
        const auto scale = static_cast<std::uint32_t>(TestScale());
        // At a scale of 2, each message must carry 638 at offset 4 and 406 at offset 8.
        for (const WireMessage& size : DataMessages(wire::kVideoSize)) {
            SCOPED_TRACE(GetU32(size.payload, 0));
            EXPECT_EQ(GetU32(size.payload, 4), 319 * scale);
            EXPECT_EQ(GetU32(size.payload, 8), 203 * scale);
        }
    });
}

TEST_F(MainDialogTest, SpaceOpensAndClosesTheStatusPage) {
    Run([&](CTestMainDialog& dialog) {
        QTest::keyClick(&dialog, Qt::Key_Space);
        PumpPosted();
        EXPECT_EQ(dialog.GetTabBar()->GetMode(), Page::kStatus);
        QTest::keyClick(&dialog, Qt::Key_Space);
        PumpPosted();
        EXPECT_EQ(dialog.GetTabBar()->GetMode(), Page::kCollapsed);
    });
}

TEST_F(MainDialogTest, AHandheldScreenStaysFullScreenWhateverTheDesktopKeys) {
    Run([&](CTestMainDialog& dialog) {
        for (const Qt::Key key : {Qt::Key_F11, Qt::Key_Escape, Qt::Key_F11}) {
            QTest::keyClick(&dialog, key);
            PumpPosted();
            EXPECT_TRUE(dialog.isFullScreen()) << key;
            EXPECT_FALSE(dialog.IsWindowed()) << key;
        }
        // The direct call must be refused as well, not just the keys.
        dialog.SetWindowed(true);
        EXPECT_FALSE(dialog.IsWindowed());
        EXPECT_EQ(dialog.size(), QSize(W, H));
        EXPECT_TRUE(dialog.IsRunning());
    });
}

TEST_F(MainDialogTest, HorizontalStrokesSwitchCamerasOnTheUprightVideo) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0b1101);  // cameras 0, 2 and 3
        // Dividing by 59 puts the last of the 60 points exactly at 160 + dx, while y wavers
        // between 100 and 106.
        const auto swipe = [&](int dx) {
            std::vector<POINT> points;
            for (int i = 0; i < 60; ++i) {
                points.push_back(POINT{160 + dx * i / 59, 100 + (i % 7)});  // within 15 pixels
            }
            Stroke(dialog, points);
            return theApp.m_cameraList.GetCurrentCamera();
        };
        // Each stroke starts from the camera the last one left: 0, 2, 3, then 2 again. Camera 1 is
        // absent and is skipped.
        EXPECT_EQ(swipe(-30), 2);  // to the left: the next present camera
        EXPECT_EQ(swipe(-30), 3);
        EXPECT_EQ(swipe(30), 2);   // to the right: the previous one
        EXPECT_EQ(swipe(-15), 2);  // too short
    });
}

TEST_F(MainDialogTest, WithOneCameraASwipeChangesNothing) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0b1);
        // The same 30 pixels to the left switch cameras when several are present.
        Stroke(dialog, Line({160, 100}, {130, 100}, 60));
        EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), 0);
    });
}

TEST_F(MainDialogTest, ARectangleOnTheUprightVideoZoomsTheServersPicture) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0b1);
        const RECT view = theApp.m_videoDisplay.GetVideoRect();  // (0, 17, 319, 220)
        // dx 50, dy 20: too flat for a rectangle (dx must be below twice dy).
        Stroke(dialog, Line({100, 60}, {150, 80}, 10));
        // Must still be zero here, or the check after the second stroke would prove nothing.
        EXPECT_EQ(theApp.m_zoomedCameras[0].load(), 0);
        // dx 30, dy 20, down and then across (a straight line would be a swipe): a rectangle
        // with the video's aspect ratio.
        const POINT p0{100, 60};
        const POINT up{130, 80};
        std::vector<POINT> points = Line(p0, {100, 80}, 5);
        const std::vector<POINT> across = Line({106, 80}, up, 5);
        points.insert(points.end(), across.begin(), across.end());
        Stroke(dialog, points);
        EXPECT_NE(theApp.m_zoomedCameras[0].load(), 0);
        // 319 * 100 / 203 is 157 in whole numbers, so the corner's y is 60 + 3000 / 157 = 79, not
        // the 80 where the pen was lifted.
        const int ratio = (view.Width() * 100) / view.Height();
        const POINT corner{up.x, p0.y + (100 * (up.x - p0.x)) / ratio};
        CClientApp referenceApp;  // the same arithmetic on models of its own
        CCommandSender& reference = referenceApp.m_commandSender;
        // The rectangle is relative to the video's top edge: y runs from 43 to 62. The video
        // starts at x 0, so x needs no shift.
        reference.ZoomToRect(0, RECT{p0.x, p0.y - view.top, corner.x, corner.y - view.top}, view);
        EXPECT_EQ(theApp.m_commandSender.GetZoomWindow(), reference.GetZoomWindow());
    });
}

TEST_F(MainDialogTest, ArrowKeysFollowTheUprightPictureWhileThePagesAreClosed) {
    Run([&](CTestMainDialog& dialog) {
        // With three cameras, two steps forward and one back end on camera 1, so next and previous
        // can be told apart.
        Connect(0b111);
        QTest::keyClick(&dialog, Qt::Key_Left);  // becomes up: the next camera
        EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), 1);
        QTest::keyClick(&dialog, Qt::Key_Up);  // becomes right: next
        EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), 2);
        QTest::keyClick(&dialog, Qt::Key_Down);  // becomes left: previous
        EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), 1);
    });
}

}  // namespace
