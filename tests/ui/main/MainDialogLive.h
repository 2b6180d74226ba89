// The main window with a live session to the demo recorder, both in this process on loopback, as
// a person would see it: the window's own pixels.
#pragma once

#include "BuildSettings.h"
#include "DemoServer.h"
#include "MainDialogFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <cstdlib>

class MainDialogLiveTest : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        demo::CDemoOptions options;
        options.port = 0;
        m_demo = std::make_unique<demo::CDemoServer>(options);
        m_demo->SetLogSink([](const QString&) {});
        ASSERT_TRUE(m_demo->Listen()) << m_demo->GetError().toStdString();
    }
    void TearDown() override {
        MainDialogTest::TearDown();
        m_demo.reset();
    }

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

    // Milliseconds until the window shows a new picture of the current camera, or -1.
    static int WaitForPicture(int timeoutMs = 3000) {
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
        PumpPosted();  // the repaint the drawing thread asked for
        return shown ? static_cast<int>(timer.elapsed()) : -1;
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

    static void SaveScreenshot(const QImage& image, const char* name) {
        const QString folder = QStringLiteral(KESTRO_BINARY_DIR "/screenshots/main");
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + QLatin1Char('/') + QString::fromLatin1(name) +
                               QStringLiteral(".png")));
    }

    std::unique_ptr<demo::CDemoServer> m_demo;
};
