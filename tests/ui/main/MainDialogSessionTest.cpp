// What the main window says of a session as it comes, goes or fails, over real sockets: the
// boxes a person reads, the title bar behind them, the status page's levels and the keys.
#include "MainDialogLive.h"
#include "link/ErrorText.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxes.h"
#include "support/Tap.h"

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

}  // namespace
