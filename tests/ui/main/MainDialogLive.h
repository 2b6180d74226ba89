// The main window with a live session to the demo recorder, both in this process on loopback, as
// a person would see it: the window's own pixels.
#pragma once

#include "BuildSettings.h"
#include "DemoServer.h"
#include "MainDialogFixture.h"
#include "platform/Gdi.h"
#include "settings/Translation.h"
#include "ui/controls/SkinColours.h"
#include "ui/main/PenGesture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <string>

class MainDialogLiveTest : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        demo::CDemoOptions options = DemoOptions();
        options.port = 0;
        m_demo = std::make_unique<demo::CDemoServer>(options);
        m_demo->SetLogSink([](const QString&) {});
        ASSERT_TRUE(m_demo->Listen()) << m_demo->GetError().toStdString();
    }
    void TearDown() override {
        MainDialogTest::TearDown();
        m_demo.reset();
    }
    // The demo server's options for a fixture that needs other ones; its port is always free.
    virtual demo::CDemoOptions DemoOptions() const { return {}; }

    // Starts the session in code (the user's way in is the connect dialog); waits until connected.
    void ConnectToDemo() {
        theApp.m_commandSender.StartSession(
            CAddressItem(QStringLiteral("demo"), QString::fromUtf8(build_settings::kDemoLogin),
                         QString::fromUtf8(build_settings::kDemoPassword),
                         QStringLiteral("127.0.0.1"), QString::number(m_demo->GetDataPort())));
        ASSERT_TRUE(PumpUntil([] { return theApp.m_session.IsConnected(); }));
        // And the window's own reaction to it, which selects the first camera.
        ASSERT_TRUE(PumpUntil([this] {
            return m_dialog != nullptr &&
                   m_dialog->GetTitleBar()->GetState() == CTitleBar::kConnected;
        }));
        PumpPosted();
    }

    // Milliseconds until the window shows a new picture of the current camera, or -1. The time is
    // recorded for the report, not bounded: a loaded machine may take seconds.
    static int WaitForPicture(int timeoutMs = 20'000) {
        const std::uint64_t before = theApp.m_videoDisplay.GetPictureSerial();
        QElapsedTimer timer;
        timer.start();
        const bool shown = PumpUntil(
            [&] {
                const CVideoDisplay& video = theApp.m_videoDisplay;
                return video.GetPictureSerial() > before && !video.IsLogoShown() &&
                       video.GetFrameCamera() == theApp.m_cameraList.GetCurrentCamera();
            },
            timeoutMs);
        const int ms = static_cast<int>(timer.elapsed());
        PumpPosted();  // the repaint the drawing thread asked for
        ::testing::Test::RecordProperty("picture_ms", ms);
        return shown ? ms : -1;
    }

    // Whether a pixel is the demo scene's ground (its colour survives the JPEG closely).
    static bool IsGround(QRgb pixel) {
        return std::abs(qRed(pixel) - 70) < 16 && std::abs(qGreen(pixel) - 90) < 16 &&
               std::abs(qBlue(pixel) - 60) < 16;
    }

    // Of count points spread along the segment a..b (the window's pixels, whatever the
    // screen's scale), how many show the ground.
    static int GroundAlong(const QImage& image, QPoint a, QPoint b, int count = 9) {
        const double scale = image.devicePixelRatio();
        int ground = 0;
        for (int i = 0; i < count; ++i) {
            const QPointF p = QPointF(a + (b - a) * i / (count - 1)) * scale;
            ground += IsGround(image.pixel(p.toPoint())) ? 1 : 0;
        }
        return ground;
    }

    // A tap of the pen at a point of a window.
    static void Tap(QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        PumpPosted();
    }
    static QPoint Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // The window's pixel at a point of the layout, whatever the screen's scale.
    static QRgb PixelAt(const QImage& image, int x, int y) {
        return image.pixel((QPointF(x, y) * image.devicePixelRatio()).toPoint());
    }

    static QRect Geometry(const QWidget* widget) {
        return widget->isVisible() ? widget->geometry() : QRect();
    }

    // The points of the window that neither the picture, a bar nor the bottom strip (while the
    // bars are shown) covers and that do not show the dialog's background: what an earlier
    // layout left there.
    static std::vector<QPoint> StalePixels(const QImage& shot, CTestMainDialog& dialog) {
        const RECT v = theApp.m_videoDisplay.GetVideoRect();
        const QRect video(v.left, v.top, v.Width(), v.Height());
        const QRect title = Geometry(dialog.GetTitleBar());
        const QRect tabs = Geometry(dialog.GetTabBar());
        const QRect strip = dialog.GetTabBar()->GetMode() == Page::kHidden
                                ? QRect()
                                : QRect(0, dialog.height() - CPageTabBar::kStripHeight,
                                        dialog.width(), CPageTabBar::kStripHeight);
        const QRgb background = ToQColor(skin::kBackground).rgb();
        std::vector<QPoint> stale;
        for (int y = 0; y < dialog.height(); ++y) {
            for (int x = 0; x < dialog.width(); ++x) {
                const QPoint p(x, y);
                if (!video.contains(p) && !title.contains(p) && !tabs.contains(p) &&
                    !strip.contains(p) && PixelAt(shot, x, y) != background) {
                    stale.push_back(p);
                }
            }
        }
        return stale;
    }
    static std::string Describe(const std::vector<QPoint>& points) {
        std::string text = std::to_string(points.size()) + " points";
        for (std::size_t i = 0; i < points.size() && i < 8; ++i) {
            text +=
                " (" + std::to_string(points[i].x()) + "," + std::to_string(points[i].y()) + ")";
        }
        return text;
    }

    // Opens the status page by its tab: the page sits inside the bar's frame with a ring of
    // the page colour, where the bar's move puts it, and no pixel around the picture keeps what
    // the turned or taller picture left there.
    void OpenAPageAndLookAround(CTestMainDialog& dialog, const char* screenshot) {
        ConnectToDemo();
        ASSERT_GE(WaitForPicture(), 0);
        CPageTabBar* tabs = dialog.GetTabBar();
        Tap(tabs, Centre(tabs->GetTabRect(0)));
        ASSERT_EQ(tabs->GetMode(), Page::kStatus);
        ASSERT_GE(WaitForPicture(), 0);
        const QImage shot = dialog.grab().toImage();
        SaveScreenshot(shot, screenshot);
        CSkinPanel* page = tabs->GetPage();
        ASSERT_NE(page, nullptr);
        const QRect bar = tabs->geometry();
        EXPECT_EQ(page->geometry(), QRect(2, 2, bar.width() - 2 - 4, bar.height() - 2 - 21));
        // The page's own picture is there in the window (its top rows: the rest shows rates).
        const double scale = shot.devicePixelRatio();
        const QRect top(bar.topLeft() + page->pos(), QSize(page->width(), 20));
        const QImage seen = shot.copy(QRect((QPointF(top.topLeft()) * scale).toPoint(),
                                            (QSizeF(top.size()) * scale).toSize()))
                                .convertToFormat(QImage::Format_RGB32);
        const QImage own = page->grab()
                               .toImage()
                               .copy(QRect(QPoint(), seen.size()))
                               .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(seen, own) << "the page is not where it is placed";
        const std::vector<QPoint> stale = StalePixels(shot, dialog);
        EXPECT_TRUE(stale.empty()) << "stale at " << Describe(stale);
    }

    // Without a tray, and with nothing here to minimise the window, the title bar's and the
    // full-screen minimise leave it in sight with the stream off; its next tap brings the
    // pictures back, and means nothing else.
    void MinimiseAndWakeByTap(CTestMainDialog& dialog) {
        ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
        ASSERT_FALSE(dialog.HasTrayIcon());
        ConnectToDemo();
        ASSERT_GE(WaitForPicture(), 0);
        CVideoDisplay& video = theApp.m_videoDisplay;
        const RECT v = video.GetVideoRect();
        const QPoint middle = Centre(v);
        const struct {
            const char* way;
            std::function<void()> minimise;
        } ways[] = {
            {"title bar",
             [&] {
                 Tap(dialog.GetTitleBar(),
                     Centre(dialog.GetTitleBar()->GetButtonRect(CTitleBar::kMinimise)));
             }},
            {"full-screen buttons",
             [&] {
                 Tap(&dialog, QPoint(v.right - 10, v.top + 5));
                 ASSERT_TRUE(video.AreFullScreenButtonsShown());
                 Tap(&dialog, Centre(video.GetHotSpot(HotSpot::kMinimise)));
             }},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.way);
            way.minimise();
            ASSERT_TRUE(dialog.IsPaused());
            EXPECT_FALSE(theApp.m_session.IsStreamEnabled());
            // The window says that it is paused, where it can be read, until it is woken.
            EXPECT_TRUE(dialog.GetTitleBar()->isVisible());
            EXPECT_EQ(dialog.GetTitleBar()->GetShownCaption(), Translate("Paused: tap to resume"));
            const int camera = theApp.m_cameraList.GetCurrentCamera();
            Tap(&dialog, middle);
            EXPECT_NE(dialog.GetTitleBar()->GetShownCaption(), Translate("Paused: tap to resume"));
            EXPECT_FALSE(dialog.IsPaused());
            EXPECT_TRUE(theApp.m_session.IsStreamEnabled());
            EXPECT_FALSE(dialog.isMinimized());
            EXPECT_GE(WaitForPicture(), 0) << "the picture stays frozen";
            EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), camera);
            EXPECT_EQ(dialog.GetTrailCount(), 0) << "the waking tap began a stroke";
        }
        // The buttons the second way brought up go with a tap elsewhere, as always.
        Tap(&dialog, middle);
        EXPECT_FALSE(video.AreFullScreenButtonsShown());
    }

    // Drags the zoom band from p0 to p and holds the pen there while frames arrive: on each new
    // picture the band is in sight, and none of it lies outside the video rectangle.
    void DragBandWhileFramesArrive(CTestMainDialog& dialog, QPoint p0, QPoint p,
                                   const char* screenshot) {
        ConnectToDemo();
        ASSERT_GE(WaitForPicture(), 0);
        const QImage before = dialog.grab().toImage();
        const RECT v = theApp.m_videoDisplay.GetVideoRect();
        const bool rotated = theApp.m_videoDisplay.GetDisplayMode() == CVideoDisplay::kRotated;
        const POINT start{p0.x(), p0.y()};
        const POINT end{p.x(), p.y()};
        const std::optional<POINT> corner = RubberBandCorner(start, end, v, rotated);
        ASSERT_TRUE(corner.has_value());
        // The band's pixels by the platform's line rules, as if nothing clipped it.
        QImage band(dialog.size(), QImage::Format_RGB32);
        band.fill(Qt::white);
        {
            CDC dc(&band);
            const POINT path[] = {start, end, *corner, {start.x, corner->y}, start};
            dc.Polyline(path);
        }
        const QRect video(v.left, v.top, v.Width(), v.Height());
        const QRect title = Geometry(dialog.GetTitleBar());
        const QRect tabs = Geometry(dialog.GetTabBar());

        constexpr int kMoves = 12;
        QTest::mousePress(&dialog, Qt::LeftButton, {}, p0);
        for (int i = 1; i <= kMoves; ++i) {
            QTest::mouseMove(&dialog, p0 + (p - p0) * i / kMoves);
        }
        QImage shot;
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            ASSERT_GE(WaitForPicture(), 0);
            shot = dialog.grab().toImage();
            std::vector<QPoint> missing;
            std::vector<QPoint> outside;
            for (int y = 0; y < band.height(); ++y) {
                for (int x = 0; x < band.width(); ++x) {
                    const QPoint at(x, y);
                    if (band.pixel(at) == qRgb(255, 255, 255)) {
                        continue;
                    }
                    if (video.contains(at)) {
                        if (PixelAt(shot, x, y) != qRgb(0, 0, 0)) {
                            missing.push_back(at);
                        }
                    } else if (!title.contains(at) && !tabs.contains(at) &&
                               PixelAt(shot, x, y) != PixelAt(before, x, y)) {
                        outside.push_back(at);  // on the dialog's own strip or background
                    }
                }
            }
            EXPECT_TRUE(missing.empty()) << "the band is gone at " << Describe(missing);
            EXPECT_TRUE(outside.empty())
                << "the band lies outside the video at " << Describe(outside);
        }
        SaveScreenshot(shot, screenshot);
        QTest::mouseRelease(&dialog, Qt::LeftButton, {}, p);
        PumpPosted();
        EXPECT_NE(theApp.m_zoomedCameras[0].load(), 0) << "the stroke was meant to zoom";
        // With the pen up the band goes at once, frame or no frame.
        shot = dialog.grab().toImage();
        int black = 0;
        int inside = 0;
        for (int y = video.top(); y <= video.bottom(); ++y) {
            for (int x = video.left(); x <= video.right(); ++x) {
                if (band.pixel(x, y) != qRgb(255, 255, 255)) {
                    ++inside;
                    black += PixelAt(shot, x, y) == qRgb(0, 0, 0) ? 1 : 0;
                }
            }
        }
        EXPECT_LT(black, inside / 4) << "the band stayed after the pen-up";
    }

    static void SaveScreenshot(const QImage& image, const char* name) {
        const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/main");
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + QLatin1Char('/') + QString::fromLatin1(name) +
                               QStringLiteral(".png")));
    }

    std::unique_ptr<demo::CDemoServer> m_demo;
};
