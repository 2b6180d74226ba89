#include "addressbook/dialogs/SelectAdressDlg.h"
#include "app/ClientApp.h"

#include "support/DialogDriver.h"
#include "support/RecordingFeedback.h"
#include "support/TempConfig.h"
#include "ui/main/MainDialog.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

namespace {

TEST(ClientApp, FailingSocketStartUpShowsItsMessageAndOpensNoWindow) {
    CScopedFeedback feedback;
    bool windowOpened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != nullptr) {
            windowOpened = true;
            QApplication::activeModalWidget()->close();
        }
    });
    watch.start(0);
    EXPECT_FALSE(theApp.InitInstance(&RunMainDialog, [] { return false; }));
    ASSERT_EQ(feedback->Boxes().size(), 1u);
    EXPECT_EQ(feedback->Boxes()[0].text,
              QStringLiteral("Windows CE sockets initialization failed."));
    EXPECT_FALSE(windowOpened);
}

TEST(ClientApp, RunsTheMainDialogUntilItIsClosed) {
    const CTempConfig config;
    CScopedFeedback feedback;
    struct Seen {
        bool mainDialog = false;
        bool fullScreen = false;
        bool survivedKeys = false;
        bool selection = false;
        QRgb band = 0;
    } seen;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CMainDialog*>(QApplication::activeModalWidget());
        seen.mainDialog = dialog != nullptr;
        if (dialog == nullptr) {
            return;
        }
        seen.fullScreen = dialog->isFullScreen();
        // Right of the tab bar, the band along the bottom of the window.
        seen.band = dialog->grab().toImage().pixel(dialog->width() - 5, dialog->height() - 10);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Enter while not connected asks for a server: that dialog is cancelled.
        WhenRunning<CSelectAdressDlg>(dialog, [&](CSelectAdressDlg& selection) {
            seen.selection = true;
            selection.EndDialog(IDCANCEL);
        });
        QTest::keyClick(dialog, Qt::Key_Return);
        seen.survivedKeys = dialog->isVisible();
        dialog->close();  // as the window manager does
    });
    EXPECT_FALSE(theApp.InitInstance(&RunMainDialog));
    EXPECT_TRUE(seen.mainDialog);
    EXPECT_TRUE(seen.fullScreen);
    EXPECT_TRUE(seen.survivedKeys) << "Escape or Enter closed the main window";
    EXPECT_TRUE(seen.selection);
    EXPECT_EQ(seen.band, qRgb(0x6F, 0x76, 0x7F));
    // A first start: the address book holds the two demo items.
    EXPECT_EQ(theApp.m_addressBook.GetCount(), 2);
    EXPECT_TRUE(feedback->Boxes().empty());
}

}  // namespace
