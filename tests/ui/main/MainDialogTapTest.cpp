// The dialogs the main window opens, ended by taps alone, as on a handheld without a window
// manager or a keyboard: every one can be confirmed and closed by a tap on the screen.
#include "MainDialogLive.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxes.h"
#include "support/Tap.h"
#include "ui/addressbook/AddressBookDlg.h"
#include "ui/addressbook/ConnectDlg.h"
#include "ui/addressbook/SelectAdressDlg.h"
#include "ui/alarms/AlarmListDlg.h"
#include "ui/pages/GridPage.h"
#include "ui/pages/StatusPanel.h"

#include <algorithm>
#include <vector>

namespace {

const QString kOk = QStringLiteral("OK");
const QString kClose = QString(QChar(0x00D7));

class MainDialogTapTest : public MainDialogLiveTest {
protected:
    void SetUp() override {
        MainDialogLiveTest::SetUp();
        theApp.m_addressBook.RemoveAll();
        theApp.m_addressBook.SetAt(DemoItem(), -1);
    }
    void TearDown() override {
        MainDialogLiveTest::TearDown();
        theApp.m_addressBook.RemoveAll();
        theApp.m_addressBook.AddDemoItems();
    }
    CAddressItem DemoItem() const {
        return CAddressItem(QStringLiteral("demo"), QString::fromUtf8(build_settings::kDemoLogin),
                            QString::fromUtf8(build_settings::kDemoPassword),
                            QStringLiteral("127.0.0.1"), QString::number(m_demo->GetDataPort()));
    }
    static void OpenPage(CTestMainDialog& dialog, Page page) {
        CPageTabBar* tabs = dialog.GetTabBar();
        Tap(tabs, Centre(tabs->GetTabRect(static_cast<int>(page))));
        ASSERT_EQ(tabs->GetMode(), page);
    }
};

// The alarm list of an input, opened by a tap on its cell, ends by a tap on OK or on the cross.
TEST_F(MainDialogTapTest, TheAlarmListClosesByATapOnOkOrTheCross) {
    Run([&](CTestMainDialog& dialog) {
        ConnectToDemo();
        ASSERT_TRUE(PumpUntil([] { return theApp.m_alarmInputs.IsPresent(0) != 0; }));
        OpenPage(dialog, Page::kInputs);
        auto* page = dynamic_cast<CGridPage*>(dialog.GetTabBar()->GetPage());
        ASSERT_NE(page, nullptr);
        CButtonGrid* grid = page->GetList();
        for (const QString& button : {kOk, kClose}) {
            SCOPED_TRACE(button.toStdString());
            bool tapped = false;
            WhenRunning<CAlarmListDlg>(&dialog, [&](CAlarmListDlg& list) {
                PumpPosted();
                tapped = TapButton(&list, button);
                if (!tapped) {
                    list.EndDialog(IDCANCEL);  // lest the test hang
                }
            });
            Tap(grid, Centre(grid->GetItemRect(0)));  // returns once the list has closed
            EXPECT_TRUE(tapped);
            EXPECT_EQ(FindRunningDialog<CAlarmListDlg>(), nullptr);
            EXPECT_TRUE(dialog.IsRunning());
        }
    });
}

// The address book, opened from the connect dialog by its button, goes by a tap on OK or on the
// cross, and the connect dialog by its Cancel.
TEST_F(MainDialogTapTest, TheAddressBookClosesByATapAndTheConnectDialogByItsCancel) {
    Run([&](CTestMainDialog& dialog) {
        OpenPage(dialog, Page::kStatus);
        auto* status = dynamic_cast<CStatusPanel*>(dialog.GetTabBar()->GetPage());
        ASSERT_NE(status, nullptr);
        std::vector<QString> closedBy;
        WhenRunning<CConnectDlg>(&dialog, [&](CConnectDlg& connect) {
            for (const QString& button : {kOk, kClose}) {
                WhenRunning<CAddressBookDlg>(&connect, [&](CAddressBookDlg& book) {
                    PumpPosted();
                    if (TapButton(&book, button)) {
                        closedBy.push_back(button);
                    } else {
                        book.EndDialog(IDCANCEL);
                    }
                });
                QWidget* bookButton = connect.GetDlgItem(IDC_ADDRESS_BOOK)->GetWidget();
                if (!TapControl(&connect, bookButton, "the address book button")) {
                    break;
                }
                EXPECT_EQ(FindRunningDialog<CAddressBookDlg>(), nullptr);
                EXPECT_TRUE(connect.IsRunning());
            }
            if (!TapButton(&connect, Translate("Cancel"))) {
                connect.EndDialog(IDCANCEL);
            }
        });
        Tap(status->GetChild(CStatusPanel::kConnectButton), QPoint(10, 10));
        PumpPosted();
        EXPECT_EQ(closedBy, (std::vector<QString>{kOk, kClose}));
        EXPECT_EQ(FindRunningDialog<CConnectDlg>(), nullptr);
        EXPECT_FALSE(theApp.m_commandSender.HasSession()) << "Cancel connected";
    });
}

// The server selection (the Enter key's) connects by a tap on OK, and closes without
// connecting by a tap on the cross.
TEST_F(MainDialogTapTest, TheServerSelectionConnectsByATapOnOkAndClosesByTheCross) {
    const struct {
        const QString& button;
        bool connects;
    } cases[] = {{kClose, false}, {kOk, true}};
    Run([&](CTestMainDialog& dialog) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.button.toStdString());
            WhenRunning<CSelectAdressDlg>(&dialog, [&](CSelectAdressDlg& selection) {
                PumpPosted();
                if (!TapButton(&selection, c.button)) {
                    selection.EndDialog(IDCANCEL);
                }
            });
            QTest::keyClick(&dialog, Qt::Key_Return);
            PumpPosted();
            EXPECT_EQ(FindRunningDialog<CSelectAdressDlg>(), nullptr);
            EXPECT_EQ(theApp.m_commandSender.HasSession(), c.connects);
        }
        ASSERT_TRUE(PumpUntil([] { return theApp.m_session.IsConnected(); }));
        EXPECT_EQ(theApp.m_session.GetServer(), DemoItem());
    });
}

// "Disconnect from the server ?" answered Yes by a tap disconnects, and nothing more opens; the
// box's buttons read in the language chosen, as every other word does.
TEST_F(MainDialogTapTest, YesToDisconnectDisconnectsAndOpensNothingElse) {
    const CScopedMessageBoxes boxes;
    const struct {
        int language;
        const char* yes;
        const char* no;
    } languages[] = {{0, "Yes", "No"}, {2, "Ja", "Nein"}, {1, "Tak", "Nie"}};
    Run([&](CTestMainDialog& dialog) {
        for (const auto& l : languages) {
            SCOPED_TRACE(l.yes);
            ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                         l.language));
            ConnectToDemo();
            OpenPage(dialog, Page::kStatus);
            auto* status = dynamic_cast<CStatusPanel*>(dialog.GetTabBar()->GetPage());
            ASSERT_NE(status, nullptr);
            QString asked;
            std::vector<QString> buttons;
            WhenBoxShown(&dialog, [&](QMessageBox& box) {
                asked = box.text();
                for (const QAbstractButton* button : box.buttons()) {
                    buttons.push_back(button->text().remove(QLatin1Char('&')));
                }
                if (!TapButton(&box, QString::fromUtf8(l.yes))) {
                    box.reject();
                }
            });
            bool connectOpened = false;
            WhenRunning<CConnectDlg>(
                &dialog,
                [&](CConnectDlg& connect) {
                    connectOpened = true;
                    connect.EndDialog(IDCANCEL);
                },
                1000);
            Tap(status->GetChild(CStatusPanel::kConnectButton), QPoint(10, 10));
            PumpPosted();  // the tap's notice: the box, and whatever follows it
            EXPECT_EQ(asked, Translate("Disconnect from the server ?"));
            EXPECT_EQ(buttons.size(), 2U);
            EXPECT_NE(std::find(buttons.begin(), buttons.end(), QString::fromUtf8(l.no)),
                      buttons.end())
                << "no button reads " << l.no;
            EXPECT_FALSE(theApp.m_commandSender.HasSession());
            ASSERT_TRUE(
                PumpUntil([] { return theApp.m_session.GetState() == CSessionState::kIdle; }));
            EXPECT_FALSE(connectOpened) << "the connect dialog opened after Yes";
            // Its tab again closes the page for the next language's round.
            Tap(dialog.GetTabBar(), Centre(dialog.GetTabBar()->GetTabRect(0)));
        }
    });
    LoadLanguageFile(QString(), 0);
}

}  // namespace
