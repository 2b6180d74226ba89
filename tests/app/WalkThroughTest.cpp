// The program as a new user meets it, headless, against the demo recorder in this process: start,
// open the status page, connect through the connect dialog with the preselected demo item, watch
// the pictures, swipe to the next camera, step the quality up, read the rate label, close.
#include "BuildSettings.h"
#include "DemoServer.h"
#include "app/ClientApp.h"
#include "res/DialogTemplates.h"
#include "support/DialogDriver.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"
#include "support/TempConfig.h"
#include "ui/addressbook/ConnectDlg.h"
#include "ui/main/MainDialog.h"
#include "ui/main/PageTabBar.h"
#include "ui/main/TitleBar.h"
#include "ui/pages/StatusPanel.h"
#include "widgets/ComboBox.h"
#include "widgets/Edit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <string>

namespace {

QPoint Centre(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Click(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

void Click(CDlgControl* control) {
    QWidget* widget = control->GetWidget();
    Click(widget, widget->rect().center());
}

// A pen stroke on a window: down, moves along the way, up.
void Swipe(QWidget* window, QPoint from, QPoint to, int points) {
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i < points; ++i) {
        QTest::mouseMove(window, from + (to - from) * i / (points - 1));
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
}

struct Seen {
    bool mainDialog = false;
    CString preselected;
    bool connected = false;
    int firstCamera = -1;
    int cameraAfterSwipe = -1;
    int nextPresent = -1;
    int qualityBefore = -1;
    int qualityAfter = -1;
    CString qualityLabel;
    CString rateLabel;
    int result = 0;
};

TEST(WalkThrough, ConnectWatchSwipeStepAndReadTheRate) {
    const CTempConfig config;
    CScopedFeedback feedback;
    demo::CDemoOptions options;
    options.port = 0;
    demo::CDemoServer server(options);
    server.SetLogSink([](const QString&) {});
    ASSERT_TRUE(server.Listen()) << server.GetError().toStdString();
    const QString port = QString::number(server.GetDataPort());

    Seen seen;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CMainDialog*>(QApplication::activeModalWidget());
        seen.mainDialog = dialog != nullptr;
        if (dialog == nullptr) {
            return;
        }
        CPageTabBar* tabs = dialog->GetTabBar();
        PumpUntil([&] { return tabs->GetMode() == Page::kCollapsed; });
        PumpPosted();

        // The plug tab opens the status page.
        Click(tabs, Centre(tabs->GetTabRect(0)));
        PumpPosted();
        auto* status = dynamic_cast<CStatusPanel*>(tabs->GetPage());
        if (status == nullptr) {
            return;
        }

        // Its connect button: keep the preselected item, but this recorder listens elsewhere.
        WhenRunning<CConnectDlg>(dialog, [&](CConnectDlg& connect) {
            seen.preselected = connect.GetDlgItemAs<CComboBox>(IDC_SERVER_LIST)->GetWindowText();
            auto* portEdit = dynamic_cast<QLineEdit*>(connect.GetDlgItem(IDC_PORT)->GetWidget());
            portEdit->selectAll();
            QTest::keyClicks(portEdit, port);
            Click(connect.GetDlgItem(IDC_CONNECT));
        });
        Click(status->GetChild(CStatusPanel::kConnectButton),
              status->GetChild(CStatusPanel::kConnectButton)->rect().center());

        CClientApp& app = theApp;
        seen.connected = PumpUntil([&] { return app.m_session.IsConnected(); });
        const std::uint64_t pictures = app.m_videoDisplay.GetPictureSerial();
        PumpUntil([&] {
            return app.m_videoDisplay.GetPictureSerial() > pictures &&
                   !app.m_videoDisplay.IsLogoShown();
        });
        seen.firstCamera = app.m_cameraList.GetCurrentCamera();
        for (int c = seen.firstCamera + 1; c < CCameraList::kCameras; ++c) {
            if (app.m_cameraList.IsPresent(c)) {
                seen.nextPresent = c;
                break;
            }
        }

        // A swipe to the left across the upright picture: the next camera.
        const RECT video = app.m_videoDisplay.GetVideoRect();
        const QPoint middle = Centre(video);
        Swipe(dialog, middle + QPoint(40, 0), middle - QPoint(40, 0), 30);
        seen.cameraAfterSwipe = app.m_cameraList.GetCurrentCamera();

        // Quality one step up.
        seen.qualityBefore = app.m_session.GetQualityLevel();
        CSkinButton* up = status->GetChild(CStatusPanel::kQualityUp);
        Click(up, up->rect().center());
        PumpPosted();
        seen.qualityAfter = app.m_session.GetQualityLevel();
        seen.qualityLabel = status->GetChild(CStatusPanel::kQualityValue)->GetText();

        // The rate label fills on the next even tick with a rate over two seconds.
        const CSkinButton* rate = status->GetChild(CStatusPanel::kRateLabel);
        const QRegularExpression someFrames(QStringLiteral("^[1-9][0-9]* fps$"));
        PumpUntil([&] { return someFrames.match(rate->GetText()).hasMatch(); }, 8000);
        seen.rateLabel = rate->GetText();

        // The title bar's close button ends the program.
        CTitleBar* title = dialog->GetTitleBar();
        Click(title, Centre(title->GetButtonRect(CTitleBar::kClose)));
    });
    EXPECT_FALSE(theApp.InitInstance(&RunMainDialog));

    RecordProperty("rate_label", seen.rateLabel.toStdString());
    RecordProperty("cameras", std::to_string(seen.firstCamera) + " then " +
                                  std::to_string(seen.cameraAfterSwipe));
    EXPECT_TRUE(seen.mainDialog);
    EXPECT_EQ(seen.preselected, theApp.m_addressBook.GetAt(0).m_title);
    EXPECT_TRUE(seen.connected);
    EXPECT_EQ(seen.firstCamera, 0);
    ASSERT_GT(seen.nextPresent, 0) << "the demo recorder has more than one camera";
    EXPECT_EQ(seen.cameraAfterSwipe, seen.nextPresent);
    EXPECT_EQ(seen.qualityAfter, seen.qualityBefore + 1);
    EXPECT_EQ(seen.qualityLabel, QString::number(seen.qualityAfter));
    EXPECT_TRUE(seen.rateLabel.endsWith(QStringLiteral(" fps"))) << seen.rateLabel.toStdString();
    EXPECT_NE(seen.rateLabel, QStringLiteral("0 fps"));
    // The port was for that connection only: the book keeps the item as it was.
    EXPECT_EQ(theApp.m_addressBook.GetAt(0).m_port, QString::fromLatin1(build_settings::kDemoPort));
    EXPECT_FALSE(theApp.m_commandSender.HasSession());
    EXPECT_TRUE(feedback->Boxes().empty());
}

}  // namespace
