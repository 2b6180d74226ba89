/*
 * Checks the form that adds or changes one address book item: how it shows an item, what it
 * accepts and where it puts the focus when it refuses. The form is built from an item and the
 * caption of its accept button, runs in DoModal with a body set by WhenRunning, and gives the
 * edited item back through GetAddressItem. Refusals are read from the recorded message boxes, so
 * the sink is cleared before each table row. A refused form stays open, and the body then cancels
 * it so that DoModal returns.
 */
#include "ui/addressbook/EditAddressDlg.h"

#include "ui/addressbook/DialogFixture.h"

namespace {

class EditAddressDlgTest : public AddressDialogTest {};

TEST_F(EditAddressDlgTest, ShowsTheItemWithThePasswordTwiceAndGivesItBackWithoutTheRepeat) {
    CEditAddressDlg form(Tagged("A"), QStringLiteral("Change item"));
    WhenRunning<CEditAddressDlg>(&form, [](CEditAddressDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_TITLE), QStringLiteral("A"));
        EXPECT_EQ(d.GetDlgItemText(IDC_ADDRESS), QStringLiteral("A.example"));
        EXPECT_EQ(d.GetDlgItemText(IDC_PORT), QStringLiteral("9000"));
        EXPECT_EQ(d.GetDlgItemText(IDC_LOGIN), QStringLiteral("A-login"));
        EXPECT_EQ(d.GetDlgItemText(IDC_PASSWORD), QStringLiteral("A-password"));
        EXPECT_EQ(d.GetDlgItemText(IDC_PASSWORD_REPEAT), QStringLiteral("A-password"));
        EXPECT_EQ(d.GetDlgItemText(IDC_PASSWORD_REPEAT_LABEL), QStringLiteral("Pass. repeat :"));
        EXPECT_EQ(d.GetDlgItemText(IDC_ACCEPT), QStringLiteral("Change item"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit address"));
        // The letter is dropped as it is typed, which leaves the 8081 expected at the end.
        Type(d, IDC_PORT, QStringLiteral("80a81"));
        // The account fields take 29 characters; the others have no limit.
        const QString typed(35, QLatin1Char('x'));
        // Password and repeat get the same 35 characters and are both cut to 29, so they still
        // match when the form is accepted.
        for (const int id : {IDC_LOGIN, IDC_PASSWORD, IDC_PASSWORD_REPEAT}) {
            Type(d, id, typed);
            EXPECT_EQ(d.GetDlgItemText(id).size(), 29) << id;
        }
        Type(d, IDC_TITLE, typed);
        Click(d, IDC_ACCEPT);
    });
    ASSERT_EQ(form.DoModal(), IDOK);
    const QString limited(29, QLatin1Char('x'));
    // The title keeps all 35 characters, and the address, which was not touched, comes back as it
    // went in.
    EXPECT_EQ(form.GetAddressItem(),
              CAddressItem(QString(35, QLatin1Char('x')), limited, limited,
                           QStringLiteral("A.example"), QStringLiteral("8081")));
}

TEST_F(EditAddressDlgTest, AcceptsOnlyATitledItemWithMatchingPasswordsThatCanBeStored) {
    struct Case {
        const char* title;
        const char* password;
        const char* repeat;
        int addressLength;
        const char* message;  // null: accepted
    };
    // The first row has two problems, and only the title is reported. "one" against "One" shows
    // that the comparison minds upper and lower case. Two empty passwords match. An address of 300
    // characters makes the item too long to store and one of 200 does not; the rows leave the
    // exact limit between them open.
    const Case cases[] = {
        {"", "one", "two", 0, "Item title must not be empty !"},
        {"T", "one", "two", 0, "Passwords don't match !"},
        {"T", "one", "One", 0, "Passwords don't match !"},
        {"T", "", "", 0, nullptr},  // the connect dialog checks the rest
        {"T", "one", "one", 300, "Item is too long !"},
        {"T", "one", "one", 200, nullptr},
    };
    for (const Case& c : cases) {
        m_feedback->Clear();
        CEditAddressDlg form(CAddressItem(), QStringLiteral("Add item"));
        bool stayed = false;
        bool titleFocused = false;
        WhenRunning<CEditAddressDlg>(&form, [&](CEditAddressDlg& d) {
            d.SetDlgItemText(IDC_TITLE, QString::fromLatin1(c.title));
            d.SetDlgItemText(IDC_PASSWORD, QString::fromLatin1(c.password));
            d.SetDlgItemText(IDC_PASSWORD_REPEAT, QString::fromLatin1(c.repeat));
            d.SetDlgItemText(IDC_ADDRESS, QString(c.addressLength, QLatin1Char('a')));
            // The focus starts on the password, so finding it on the title later means that the
            // refusal moved it there.
            d.GetDlgItem(IDC_PASSWORD)->GetWidget()->setFocus();
            QTest::keyClick(&d, Qt::Key_Return);
            stayed = d.IsRunning();
            // Read while the dialog is still open, because closing it may change the focus.
            titleFocused = d.focusWidget() == d.GetDlgItem(IDC_TITLE)->GetWidget();
            if (stayed) {
                d.EndDialog(IDCANCEL);
            }
        });
        const int result = form.DoModal();
        if (c.message == nullptr) {
            EXPECT_EQ(result, IDOK) << c.title << c.password << c.repeat;
            EXPECT_TRUE(BoxTexts().empty());
        } else {
            EXPECT_TRUE(stayed) << c.message;
            EXPECT_EQ(BoxTexts(), std::vector<CString>{QString::fromLatin1(c.message)});
            // Only an empty title draws the focus to the title edit. After the other messages it
            // must be somewhere else.
            EXPECT_EQ(titleFocused, *c.title == '\0') << c.message;
        }
    }
}

TEST_F(EditAddressDlgTest, RefusesAPortThatWouldWrapRoundButAcceptsNone) {
    struct Case {
        const char* title;
        const char* port;
        const char* message;  // null: accepted
        int focused;          // the edit that has the focus after the message
    };
    // A port may be missing but not out of range, and an empty title is reported before a bad
    // port. The accepted rows carry 0 in the last column, which is not compared for them.
    const Case cases[] = {
        {"T", "70000", "Server port must be between 1 and 65534 !", IDC_PORT},
        {"T", "65535", "Server port must be between 1 and 65534 !", IDC_PORT},
        {"T", "0", "Server port must be between 1 and 65534 !", IDC_PORT},
        {"", "70000", "Item title must not be empty !", IDC_TITLE},
        {"T", "", nullptr, 0},  // the connect dialog asks for one
        {"T", "65534", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        m_feedback->Clear();
        // The form starts from a complete item with matching passwords, so only the title and port
        // typed below can cause a refusal.
        CEditAddressDlg form(Tagged("A"), QStringLiteral("Change item"));
        bool stayed = false;
        int focused = 0;
        WhenRunning<CEditAddressDlg>(&form, [&](CEditAddressDlg& d) {
            Type(d, IDC_TITLE, QString::fromLatin1(c.title));
            Type(d, IDC_PORT, QString::fromLatin1(c.port));
            QTest::mouseClick(d.GetDlgItemAs<CButton>(IDC_ACCEPT), Qt::LeftButton);
            stayed = d.IsRunning();
            // If neither edit has the focus the value stays 0, which matches no refused row and so
            // fails the check.
            for (const int id : {IDC_PORT, IDC_TITLE}) {
                if (d.focusWidget() == d.GetDlgItem(id)->GetWidget()) {
                    focused = id;
                }
            }
            if (stayed) {
                d.EndDialog(IDCANCEL);
            }
        });
        const int result = form.DoModal();
        if (c.message == nullptr) {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(BoxTexts().empty());
            // The port comes back as the text that was typed, and an empty one stays empty.
            EXPECT_EQ(form.GetAddressItem().m_port, QString::fromLatin1(c.port));
        } else {
            EXPECT_TRUE(stayed);
            EXPECT_EQ(BoxTexts(), std::vector<CString>{QString::fromLatin1(c.message)});
            EXPECT_EQ(focused, c.focused);
        }
    }
}

}  // namespace
