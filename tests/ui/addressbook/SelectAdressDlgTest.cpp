/*
 * Checks the dialog that picks a server from the address book and connects to it. The rows come
 * from the global book, and accepting a chosen row starts a session in theApp, which one test
 * follows as far as the login bytes arriving at a scripted server on the local machine. The other
 * tests cover an empty book, the layout of the list and the translated caption, and need no
 * server.
 */
#include "ui/addressbook/SelectAdressDlg.h"

#include "settings/Translation.h"
#include "support/ScriptedServer.h"
#include "ui/addressbook/DialogFixture.h"

namespace {

class SelectAdressDlgTest : public AddressDialogTest {
protected:
    // The session and the dome mode live in theApp and outlast the dialog. They are reset here
    // before the base class restores the book and the screen.
    void TearDown() override {
        theApp.m_commandSender.StopSession();
        theApp.m_domeMode = 0;
        AddressDialogTest::TearDown();
    }
};

TEST_F(SelectAdressDlgTest, EnterInTheListConnectsToTheChosenItemAndLeavesDomeMode) {
    CScriptedServer server;
    // The item points at the port the scripted server listens on, so connecting to it reaches this
    // test.
    const CAddressItem recorder(QStringLiteral("Recorder"), QStringLiteral("operator"),
                                QStringLiteral("secret"), QStringLiteral("127.0.0.1"),
                                QString::number(server.GetDataPort()));
    // The recorder is second on purpose: if Down did not move the selection, Return would choose A
    // and the session check would fail.
    SetBook({Tagged("A", "1"), recorder});
    theApp.m_domeMode = 1;
    CSelectAdressDlg dialog(nullptr);
    WhenRunning<CSelectAdressDlg>(&dialog, [](CSelectAdressDlg& d) {
        auto* list = d.GetDlgItemAs<CListCtrl>(IDC_ADDRESS_LIST);
        EXPECT_EQ(Rows(*list), Titles({"A", "Recorder"}));
        EXPECT_EQ(list->GetItemState(0, LVIS_SELECTED), LVIS_SELECTED);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(theApp.m_domeMode, 0);
    EXPECT_EQ(theApp.m_session.GetServer(), recorder);
    ASSERT_TRUE(server.WaitForMessages(CScriptedServer::kData, 1));
    const Bytes login = server.Received(CScriptedServer::kData).front().payload;
    // The login payload begins with the user name. "operator" has eight characters, so the first
    // eight bytes are compared and what follows is left open.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(login.data()), 8), QByteArray("operator"));
}

TEST_F(SelectAdressDlgTest, WithAnEmptyBookOkClosesWithoutConnecting) {
    SetBook({});
    theApp.m_domeMode = 1;
    CSelectAdressDlg dialog(nullptr);
    WhenRunning<CSelectAdressDlg>(&dialog, [](CSelectAdressDlg& d) {
        EXPECT_EQ(d.GetDlgItemAs<CListCtrl>(IDC_ADDRESS_LIST)->GetItemCount(), 0);
        QTest::keyClick(&d, Qt::Key_Return);
    });
    // OK still ends the dialog with IDOK, so the result alone does not tell a caller that a
    // session was started. The dome mode must also stay as it was.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(theApp.m_commandSender.HasSession());
    EXPECT_EQ(theApp.m_domeMode, 1);
}

TEST_F(SelectAdressDlgTest, TheListFillsTheAreaBelowTheCaptionStripLessFivePixelsOnEachSide) {
    CSelectAdressDlg dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("CSelectAdressDlg"));
    WhenRunning<CSelectAdressDlg>(&dialog, [](CSelectAdressDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Select server"));
        ASSERT_TRUE(ResizeTo(d, 300, 200));
        ASSERT_TRUE(d.HasCaptionStrip());
        const RECT area = d.GetControlArea();
        EXPECT_EQ(area.right, 300);
        EXPECT_LT(area.bottom, 200);
        // With a width of 300 the list runs from 5 to 295. Its lower edge is measured from the
        // control area, which ends above 200 because the caption strip takes part of the height.
        EXPECT_EQ(GeometryOf(d.GetDlgItem(IDC_ADDRESS_LIST)), (RECT{5, 5, 295, area.bottom - 5}));
        d.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_FALSE(theApp.m_commandSender.HasSession());
}

// The selection's caption names it, in every shipped language.
TEST_F(SelectAdressDlgTest, ItsCaptionNamesItInEveryShippedLanguage) {
    const struct {
        int language;
        const char* caption;
    } cases[] = {{0, "Select server"}, {2, "Server w\u00E4hlen"}, {1, "Wybierz serwer"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                     c.language));
        CSelectAdressDlg dialog(nullptr);
        QString caption;
        WhenRunning<CSelectAdressDlg>(&dialog, [&](CSelectAdressDlg& d) {
            caption = d.windowTitle();
            d.EndDialog(IDCANCEL);
        });
        dialog.DoModal();
        // toStdString gives UTF-8, so the umlaut is compared byte by byte with the literal.
        EXPECT_EQ(caption.toStdString(), c.caption);
    }
    // The loaded language is shared by the whole program, and the last row's would otherwise stay
    // for later tests.
    LoadLanguageFile(QString(), 0);
}

}  // namespace
