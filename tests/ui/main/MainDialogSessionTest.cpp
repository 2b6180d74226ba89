// What the main window says of a session as it comes, goes or fails, over real sockets: the
// boxes a person reads, the title bar behind them, the status page's levels and the keys.
#include "MainDialogLive.h"
#include "link/ErrorText.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxes.h"
#include "support/Tap.h"
#include "ui/pages/StatusPanel.h"

#include <QLabel>
#include <QTcpServer>

namespace {

class MainDialogSessionTest : public MainDialogLiveTest {
protected:
    // A port of this machine that refuses connections: one that was just given up.
    static quint16 RefusingPort() {
        QTcpServer server;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        const quint16 port = server.serverPort();
        server.close();
        return port;
    }
};

// A first connection the server refuses says that it could not connect, and why; the title bar
// no longer animates "Connecting" behind the box.
TEST_F(MainDialogSessionTest, ARefusedFirstConnectionSaysItCouldNotConnectAndStopsConnecting) {
    const CScopedMessageBoxes boxes;
    Run([&](CTestMainDialog& dialog) {
        QString said;
        int titleState = -1;
        bool animating = true;
        WhenBoxShown(&dialog, [&](QMessageBox& box) {
            said = box.text();
            PumpPosted();  // whatever the window does while the box is up
            titleState = dialog.GetTitleBar()->GetState();
            animating = dialog.GetTitleBar()->IsTimerRunning();
            if (!TapButton(&box, Translate("OK"))) {
                box.accept();
            }
        });
        theApp.m_commandSender.StartSession(
            CAddressItem(QStringLiteral("nobody"), QStringLiteral("user"), QStringLiteral("secret"),
                         QStringLiteral("127.0.0.1"), QString::number(RefusingPort())));
        ASSERT_TRUE(PumpUntil([&] { return !said.isEmpty(); }));
        EXPECT_EQ(said.toStdString(),
                  (Translate("Could not connect") + QStringLiteral(" \r\n") + GetErrorText(10061))
                      .toStdString());
        EXPECT_NE(titleState, CTitleBar::kConnecting) << "still connecting behind the box";
        EXPECT_FALSE(animating) << "the title bar still animates behind the box";
        ASSERT_TRUE(PumpUntil([] { return theApp.m_session.GetState() == CSessionState::kIdle; }));
        EXPECT_FALSE(theApp.m_commandSender.HasSession());
    });
}

// In full video (no page open, the bars shown or hidden) the camera keys show their cameras as
// they do over a page; the space bar and the arrows keep their meanings.
TEST_F(MainDialogSessionTest, CameraKeysShowTheirCamerasInFullVideoToo) {
    const struct {
        Qt::Key key;
        int camera;
    } keys[] = {
        {Qt::Key_3, 2},  {Qt::Key_9, 8},  {Qt::Key_0, 9},  {Qt::Key_Q, 10}, {Qt::Key_W, 11},
        {Qt::Key_E, 12}, {Qt::Key_R, 13}, {Qt::Key_T, 14}, {Qt::Key_Y, 15}, {Qt::Key_1, 0},
    };
    Run([&](CTestMainDialog& dialog) {
        Connect(0xFFFF);  // cameras 0 to 15
        CPageTabBar* tabs = dialog.GetTabBar();
        for (const Page mode : {Page::kCollapsed, Page::kHidden}) {
            SCOPED_TRACE(static_cast<int>(mode));
            tabs->SelectPage(mode);
            PumpPosted();
            ASSERT_EQ(tabs->GetMode(), mode);
            for (const auto& k : keys) {
                SCOPED_TRACE(k.camera);
                QTest::keyClick(&dialog, k.key);
                PumpPosted();
                EXPECT_EQ(theApp.m_cameraList.GetCurrentCamera(), k.camera);
                EXPECT_EQ(tabs->GetMode(), mode) << "a camera key changed the page";
            }
            // An arrow still steps from the camera shown to a neighbour.
            QTest::keyClick(&dialog, Qt::Key_Right);
            PumpPosted();
            EXPECT_NE(theApp.m_cameraList.GetCurrentCamera(), 0) << "the arrow did nothing";
        }
        // And the space bar still opens the status page from the strip.
        tabs->SelectPage(Page::kCollapsed);
        PumpPosted();
        QTest::keyClick(&dialog, Qt::Key_Space);
        PumpPosted();
        EXPECT_EQ(tabs->GetMode(), Page::kStatus);
    });
}

// On a handheld's screen a box is as wide as the screen: "Connection broken" and its reason read
// in a line or two each, in every shipped language, and the box lies on the screen.
TEST_F(MainDialogSessionTest, ABoxIsAsWideAsTheHandheldsScreenInEveryLanguage) {
    const CScopedMessageBoxes boxes;
    Run([&](CTestMainDialog& /*dialog*/) {
        for (const int language : {0, 1, 2}) {
            SCOPED_TRACE(language);
            ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                         language));
            Connect(0x1);
            QRect frame;
            int lines = 0;
            WhenBoxShown(m_dialog, [&](QMessageBox& box) {
                frame = box.frameGeometry();
                const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                if (label != nullptr) {
                    lines = label->height() / label->fontMetrics().lineSpacing();
                }
                box.grab().save(
                    QStringLiteral(KESTRO_BINARY_DIR "/screenshots/main/box-%1.png").arg(language));
                if (!TapButton(&box, Translate("OK"))) {
                    box.accept();
                }
            });
            m_server->Close(CScriptedServer::kData);
            ASSERT_TRUE(PumpUntil([&] { return frame.isValid(); }));
            ASSERT_TRUE(PumpUntil([] { return !theApp.m_commandSender.HasSession(); }));
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            EXPECT_TRUE(screen.contains(frame)) << "the box leaves the screen";
            EXPECT_EQ(frame.width(), screen.width()) << "the box is narrower than the screen";
            EXPECT_GE(lines, 2);
            EXPECT_LE(lines, 3) << "the text wraps to " << lines << " lines";
        }
    });
    LoadLanguageFile(QString(), 0);
}

// Ctrl+S with no picture shown says so, in the title bar where a saved one is told of, in every
// shipped language.
TEST_F(MainDialogSessionTest, CtrlSWithNoPictureSaysThereIsNoneToSave) {
    Run([&](CTestMainDialog& dialog) {
        Connect(0x1);  // a camera, but the scripted recorder sends no picture
        for (const int language : {0, 1, 2}) {
            SCOPED_TRACE(language);
            ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                         language));
            m_feedback->Clear();
            QTest::keyClick(&dialog, Qt::Key_S, Qt::ControlModifier);
            PumpPosted();
            EXPECT_TRUE(dialog.GetTitleBar()->IsNoticeShown());
            EXPECT_EQ(dialog.GetTitleBar()->BuildCaption(), Translate("No picture to save"));
            EXPECT_EQ(m_feedback->Beeps(), std::vector<UINT>{MB_OK}) << "the refusal's beep";
        }
    });
    LoadLanguageFile(QString(), 0);
}

// While no session is up the status page shows the levels the next one will ask for (the stored
// ones), and the session's own once connected.
TEST_F(MainDialogSessionTest, TheStatusPageShowsTheStoredLevelsWhileDisconnected) {
    theApp.m_settings.StoreQuality(4);
    theApp.m_settings.StoreMaxFps(2);
    Run([&](CTestMainDialog& dialog) {
        CPageTabBar* tabs = dialog.GetTabBar();
        Tap(tabs, Centre(tabs->GetTabRect(static_cast<int>(Page::kStatus))));
        auto* status = dynamic_cast<CStatusPanel*>(tabs->GetPage());
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->GetChild(CStatusPanel::kQualityValue)->GetText(), QStringLiteral("4"));
        EXPECT_EQ(status->GetChild(CStatusPanel::kMaxFpsValue)->GetText(), QStringLiteral(" 1 "));
        // The session takes them, and after it the page shows them still.
        ConnectToDemo();
        PumpPosted();
        EXPECT_EQ(theApp.m_session.GetQualityLevel(), 4);
        EXPECT_EQ(status->GetChild(CStatusPanel::kQualityValue)->GetText(), QStringLiteral("4"));
        theApp.m_commandSender.StopSession();
        ASSERT_TRUE(PumpUntil([] { return theApp.m_session.GetState() == CSessionState::kIdle; }));
        PumpPosted();
        EXPECT_EQ(status->GetChild(CStatusPanel::kQualityValue)->GetText(), QStringLiteral("4"));
        EXPECT_EQ(status->GetChild(CStatusPanel::kMaxFpsValue)->GetText(), QStringLiteral(" 1 "));
    });
}

// The zoom band dragged over the picture shows on a dark picture and on a light one alike: along
// its whole path a line of it stands out from the picture beneath.
TEST_F(MainDialogSessionTest, TheZoomBandShowsOnADarkAndOnALightPicture) {
    const struct {
        const char* name;
        COLORREF picture;
    } pictures[] = {{"dark", 0x101010}, {"light", 0xF0F0F0}};
    Run([&](CTestMainDialog& dialog) {
        const RECT v = theApp.m_videoDisplay.GetVideoRect();
        const QPoint p0(v.left + 40, v.top + 60);
        const QPoint p(v.left + 180, v.top + 120);
        const std::optional<POINT> corner =
            RubberBandCorner(POINT{p0.x(), p0.y()}, POINT{p.x(), p.y()}, v,
                             theApp.m_videoDisplay.GetDisplayMode() == CVideoDisplay::kRotated);
        ASSERT_TRUE(corner.has_value());
        // The band's path by the platform's line rules.
        QImage path(dialog.size(), QImage::Format_RGB32);
        path.fill(Qt::white);
        {
            CDC dc(&path);
            const POINT points[] = {
                {p0.x(), p0.y()}, {p.x(), p.y()}, *corner, {p0.x(), corner->y}, {p0.x(), p0.y()}};
            dc.Polyline(points);
        }
        for (const auto& picture : pictures) {
            SCOPED_TRACE(picture.name);
            if (const CClientDC dc(dialog.GetSafeHwnd()); dc.Get() != nullptr) {
                dc.Get()->FillRect(v, picture.picture);
            }
            PumpPosted();
            QTest::mousePress(&dialog, Qt::LeftButton, {}, p0);
            for (int i = 1; i <= 8; ++i) {
                QTest::mouseMove(&dialog, p0 + (p - p0) * i / 8);
            }
            PumpPosted();
            const QImage shot = dialog.grab().toImage();
            const int beneath = qGray(ToQColor(picture.picture).rgb());
            // At each point of the path the band stands out by half the scale, there or at a
            // pixel next to it.
            int points = 0;
            int standing = 0;
            for (int y = v.top + 1; y < v.bottom - 1; ++y) {
                for (int x = v.left + 1; x < v.right - 1; ++x) {
                    if (path.pixel(x, y) == qRgb(255, 255, 255)) {
                        continue;
                    }
                    ++points;
                    bool stands = false;
                    for (int dy = -1; dy <= 1 && !stands; ++dy) {
                        for (int dx = -1; dx <= 1 && !stands; ++dx) {
                            stands =
                                std::abs(qGray(PixelAt(shot, x + dx, y + dy)) - beneath) >= 128;
                        }
                    }
                    standing += stands ? 1 : 0;
                }
            }
            ASSERT_GT(points, 100);
            EXPECT_EQ(standing, points) << "the band hides on the " << picture.name << " picture";
            SaveScreenshot(shot, (std::string("band-on-") + picture.name).c_str());
            QTest::mouseRelease(&dialog, Qt::LeftButton, {}, p);
            PumpPosted();
        }
    });
}

}  // namespace
