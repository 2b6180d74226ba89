/*
 * Runs the connect dialog in its real modal loop and checks what it shows, what it refuses and
 * which address item it hands back. A test registers a body with WhenRunning, then calls DoModal,
 * which blocks until that body has closed the dialog; registering has to come first. Checks inside
 * the body see the live controls, and checks after DoModal see the result code and GetAddressItem.
 * The entries on offer come from the global book in theApp, which the fixture fills with the items
 * A, B and C before a test starts.
 */
#include "ui/addressbook/ConnectDlg.h"

#include "BuildSettings.h"
#include "ui/addressbook/AddressBookDlg.h"
#include "ui/addressbook/DialogFixture.h"

#include <utility>

namespace {

class ConnectDlgTest : public AddressDialogTest {};

CString Text(const char* text) {
    return QString::fromUtf8(text);
}

TEST_F(ConnectDlgTest, FirstStartOffersTheDemoItemsWithTheFirstOneChosen) {
    // The fixture has already put A, B and C into the book. Loading from a fresh configuration has
    // to replace them with the two demo items, or the count below would not be 2.
    theApp.m_addressBook.Load();  // nothing stored yet
    CConnectDlg dialog(nullptr);
    WhenRunning<CConnectDlg>(&dialog, [](CConnectDlg& d) {
        auto* servers = d.GetDlgItemAs<CComboBox>(IDC_SERVER_LIST);
        ASSERT_EQ(servers->GetCount(), 2);
        EXPECT_EQ(servers->GetLBText(0), Text("Tarnwick DEMO HD, EUROPE"));
        EXPECT_EQ(servers->GetLBText(1), Text("Tarnwick DEMO HD, USA"));
        EXPECT_EQ(servers->GetCurSel(), 0);
        EXPECT_EQ(d.GetDlgItemText(IDC_ADDRESS), Text(build_settings::kDemoHostEurope));
        EXPECT_EQ(d.GetDlgItemText(IDC_PORT), Text("9000"));
        EXPECT_EQ(d.GetDlgItemText(IDC_LOGIN), Text(build_settings::kDemoLogin));
        EXPECT_EQ(d.GetDlgItemText(IDC_PASSWORD), Text(build_settings::kDemoPassword));
        EXPECT_EQ(d.GetDlgItemText(IDC_PASSWORD_LABEL), Text("Password :"));
        EXPECT_EQ(d.GetDlgItemText(IDC_CONNECT), Text("Connect"));
        EXPECT_EQ(d.GetDlgItemText(IDC_ADDRESS_BOOK), Text("\u00AB"));
        // Login and password stop at 29 characters, the same limit that the edit form's test meets
        // by typing 35.
        EXPECT_EQ(d.GetDlgItemAs<CEdit>(IDC_LOGIN)->GetLimitText(), 29);
        EXPECT_EQ(d.GetDlgItemAs<CEdit>(IDC_PASSWORD)->GetLimitText(), 29);
        EXPECT_EQ(d.GetDlgItemAs<CEdit>(IDC_ADDRESS)->GetLimitText(), 0);
        // GetDlgItemAs gives null when the control is of another class, so a non-null result
        // proves the class of the edit.
        for (const int id : {IDC_ADDRESS, IDC_PORT, IDC_LOGIN, IDC_PASSWORD}) {
            EXPECT_NE(d.GetDlgItemAs<CSelectAllEdit>(id), nullptr) << id;
        }
        // The body has to end the dialog itself, otherwise DoModal below would not return.
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(ConnectDlgTest, ChoosingTheSecondTitleConnectsWithItsTitleAndValues) {
    CConnectDlg dialog(nullptr);
    WhenRunning<CConnectDlg>(&dialog, [](CConnectDlg& d) {
        // The first item is chosen at the start, so one Down moves the selection from A to B and
        // must refill the fields.
        QTest::keyClick(d.GetDlgItemAs<CComboBox>(IDC_SERVER_LIST), Qt::Key_Down);
        EXPECT_EQ(d.GetDlgItemText(IDC_ADDRESS), Text("B.example"));
        Click(d, IDC_CONNECT);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The comparison covers the title too. The dialog has no field for it, so it has to come from
    // the chosen item.
    EXPECT_EQ(dialog.GetAddressItem(), Tagged("B"));
}

TEST_F(ConnectDlgTest, AChangedPortServesThisConnectionOnly) {
    CConnectDlg dialog(nullptr);
    WhenRunning<CConnectDlg>(&dialog, [](CConnectDlg& d) {
        // The keys arrive one by one and the edit drops the letter, so "91x00" ends up as 9100.
        Type(d, IDC_PORT, Text("91x00"));
        QTest::keyClick(&d, Qt::Key_Return);  // the dialog's OK connects too
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetAddressItem(), Tagged("A", "9100"));
    // The item in the book still has port 9000: the typed port went into the returned item and not
    // into the book.
    EXPECT_EQ(Book().front(), Tagged("A"));
}

TEST_F(ConnectDlgTest, TheFirstEmptyFieldIsReportedAndTheDialogStaysOpen) {
    struct Case {
        std::vector<std::pair<int, const char*>> edits;
        const char* message;  // null: connects
    };
    // The first three rows empty two fields at once to fix which one is reported: login before
    // address, password before port, and address before port. The last row shows that a single
    // space counts as a login.
    const Case cases[] = {
        {{{IDC_LOGIN, ""}, {IDC_ADDRESS, ""}}, "Login must not be empty !"},
        {{{IDC_PASSWORD, ""}, {IDC_PORT, ""}}, "Password must not be empty !"},
        {{{IDC_ADDRESS, ""}, {IDC_PORT, ""}}, "Server address must not be empty !"},
        {{{IDC_PORT, ""}}, "Server port must not be empty !"},
        {{{IDC_LOGIN, " "}}, nullptr},  // not trimmed
    };
    for (const Case& c : cases) {
        m_feedback->Clear();
        CConnectDlg dialog(nullptr);
        bool stayed = false;
        WhenRunning<CConnectDlg>(&dialog, [&](CConnectDlg& d) {
            for (const auto& [id, text] : c.edits) {
                d.SetDlgItemText(id, Text(text));
            }
            Click(d, IDC_CONNECT);
            // The message box is only recorded, so the click returns and the dialog can be asked
            // whether it is still open. If it is, the body must close it to let DoModal finish.
            stayed = d.IsRunning();
            if (stayed) {
                // The password field is empty only in the row that emptied it, and this test
                // recognises that row by its first edit. A new row that empties the password must
                // therefore list it first.
                EXPECT_EQ(d.GetDlgItemText(IDC_PASSWORD),
                          c.edits.front().first == IDC_PASSWORD ? CString() : Text("A-password"))
                    << "the input stays";
                d.EndDialog(IDCANCEL);
            }
        });
        const int result = dialog.DoModal();
        if (c.message != nullptr) {
            EXPECT_TRUE(stayed) << c.message;
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(BoxTexts(), std::vector<CString>{Text(c.message)});
            // The mask keeps the button bits of the box type and drops the icon bits, so the check
            // is for a lone OK button.
            EXPECT_EQ(m_feedback->Boxes().front().type & MB_TYPEMASK, MB_OK);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(BoxTexts().empty());
            EXPECT_EQ(dialog.GetAddressItem().m_login, Text(" "));
        }
    }
}

// The control connection uses the next port, so the highest port of all is refused too.
TEST_F(ConnectDlgTest, APortThatWouldWrapRoundIsRefusedAfterTheEmptyFields) {
    struct Case {
        const char* login;
        const char* port;
        const char* message;  // null: connects
    };
    // The bounds are tested from both sides. With port 65534 the next port is 65535, the highest
    // there is; 65535 would need 65536. Cut to 16 bits, 70000 would turn into 4464 and look valid.
    // The number of 30 digits fits no 64-bit integer, so a failed conversion must be refused as
    // well.
    const Case cases[] = {
        {"A-login", "65536", "Server port must be between 1 and 65534 !"},
        {"A-login", "70000", "Server port must be between 1 and 65534 !"},
        {"A-login", "65535", "Server port must be between 1 and 65534 !"},
        {"A-login", "0", "Server port must be between 1 and 65534 !"},
        {"A-login", "123456789012345678901234567890", "Server port must be between 1 and 65534 !"},
        {"", "70000", "Login must not be empty !"},  // the first problem only
        {"A-login", "65534", nullptr},
        {"A-login", "1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        m_feedback->Clear();
        CConnectDlg dialog(nullptr);
        bool stayed = false;
        WhenRunning<CConnectDlg>(&dialog, [&](CConnectDlg& d) {
            // For an empty string Type clears the field and sends no keys, which is how one row
            // gets its missing login.
            Type(d, IDC_LOGIN, Text(c.login));
            Type(d, IDC_PORT, Text(c.port));
            QTest::mouseClick(d.GetDlgItemAs<CButton>(IDC_CONNECT), Qt::LeftButton);
            stayed = d.IsRunning();
            if (stayed) {
                EXPECT_EQ(d.GetDlgItemText(IDC_PORT), Text(c.port)) << "the input stays";
                d.EndDialog(IDCANCEL);
            }
        });
        const int result = dialog.DoModal();
        if (c.message != nullptr) {
            EXPECT_TRUE(stayed);
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(BoxTexts(), std::vector<CString>{Text(c.message)});
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(BoxTexts().empty());
            EXPECT_EQ(dialog.GetAddressItem().m_port, Text(c.port));
        }
    }
}

TEST_F(ConnectDlgTest, AnEmptyBookLeavesTheFieldsToTheUserAndAnEmptyTitle) {
    SetBook({});
    CConnectDlg dialog(nullptr);
    WhenRunning<CConnectDlg>(&dialog, [](CConnectDlg& d) {
        // Without an item to copy from, the port still starts at 9000. The test leaves it alone
        // and expects it in the result.
        EXPECT_EQ(d.GetDlgItemText(IDC_PORT), Text("9000"));
        Type(d, IDC_ADDRESS, Text("recorder.example"));
        Type(d, IDC_LOGIN, Text("admin"));
        Type(d, IDC_PASSWORD, Text("secret"));
        Click(d, IDC_CONNECT);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetAddressItem(), CAddressItem(CString(), Text("admin"), Text("secret"),
                                                    Text("recorder.example"), Text("9000")));
}

TEST_F(ConnectDlgTest, TheAddressBookButtonSavesTheBookAndChoosesTheFirstItemAgain) {
    CConnectDlg dialog(nullptr);
    WhenRunning<CConnectDlg>(&dialog, [](CConnectDlg& d) {
        auto* servers = d.GetDlgItemAs<CComboBox>(IDC_SERVER_LIST);
        QTest::keyClick(servers, Qt::Key_Down);
        // Both the selection of B and this typed address must be gone after the address book
        // closes.
        Type(d, IDC_ADDRESS, Text("typed.example"));
        // This has to be registered before the click, because the click runs the address book's
        // own modal loop and comes back only when that has ended.
        WhenRunning<CAddressBookDlg>(&d, [](CAddressBookDlg& book) { book.EndDialog(IDCANCEL); });
        Click(d, IDC_ADDRESS_BOOK);
        EXPECT_EQ(servers->GetCount(), 3);
        EXPECT_EQ(servers->GetCurSel(), 0);
        EXPECT_EQ(d.GetDlgItemText(IDC_ADDRESS), Text("A.example"));
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // A second book object reads what was stored, not the copy in memory. The fixture's SetAt
    // calls store nothing, as the first test shows by loading demo items after them, so the three
    // items must have been saved through the button, even though the address book was cancelled.
    CAddressBook stored;
    stored.Load();
    EXPECT_EQ(stored.GetCount(), 3);
    EXPECT_EQ(stored.GetAt(2), Tagged("C"));
}

}  // namespace
