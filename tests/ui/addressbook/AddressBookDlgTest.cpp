/*
 * Drives the address book dialog through its own buttons, checking the rows it shows while open
 * and the stored book once it has closed. A test hands its steps to Run, which queues them before
 * the modal call, so they run inside the open dialog. Steps that open the edit form or a message
 * box queue the handler or the answer before the click, because the click itself brings that
 * window up. The expected rows start from three items, A, B and C. The last two tests look at
 * layout instead, on landscape, square and portrait screens.
 */
#include "ui/addressbook/AddressBookDlg.h"

#include "ui/addressbook/DialogFixture.h"
#include "ui/addressbook/EditAddressDlg.h"

#include <QHeaderView>
#include <functional>

namespace {

class AddressBookDlgTest : public AddressDialogTest {
protected:
    // Runs the dialog, lets act work on it and its list, then closes it.
    void Run(const std::function<void(CAddressBookDlg&, CListCtrl&)>& act) {
        CAddressBookDlg dialog(nullptr);
        // Queued before DoModal, which does not return until the dialog ends; queued after it, the
        // steps would come too late.
        WhenRunning<CAddressBookDlg>(&dialog, [&](CAddressBookDlg& d) {
            act(d, *d.GetDlgItemAs<CListCtrl>(IDC_ADDRESS_LIST));
            // Ends the dialog even when an ASSERT in act fails, since that returns from act alone.
            // The result is IDCANCEL, yet the tests find their changes in the book: the buttons'
            // work does not depend on how the dialog is closed.
            d.EndDialog(IDCANCEL);
        });
        dialog.DoModal();
    }
    static void Select(CListCtrl& list, int row) {
        // The second LVIS_SELECTED is the mask, so the row's other state bits stay as they are.
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    // Also true for an empty list, so callers check the rows as well.
    static bool NoneSelected(const CListCtrl& list) {
        for (int n = 0; n < list.GetItemCount(); ++n) {
            if (list.GetItemState(n, LVIS_SELECTED) != 0) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(AddressBookDlgTest, ShowsTheTitlesUnderItsHeadingWithNothingSelected) {
    Run([](CAddressBookDlg& d, CListCtrl& list) {
        EXPECT_EQ(Rows(list), Titles({"A", "B", "C"}));
        EXPECT_TRUE(NoneSelected(list));
        EXPECT_EQ(list.headerItem()->text(0), QStringLiteral(" Address book "));
        EXPECT_EQ(list.GetColumnWidth(0), list.viewport()->width());
        EXPECT_EQ(d.GetDlgItemText(IDC_SET_DEFAULT), QStringLiteral("Set as default item"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Address book"));
    });
}

TEST_F(AddressBookDlgTest, NewAppendsTheFormsItemEvenUnderATitleThatExists) {
    Run([](CAddressBookDlg& d, CListCtrl& list) {
        // The click on IDC_NEW returns after the form has closed, so the rows can be compared
        // straight after it.
        WhenRunning<CEditAddressDlg>(&d, [](CEditAddressDlg& form) {
            EXPECT_EQ(form.GetDlgItemText(IDC_ACCEPT), QStringLiteral("Add item"));
            EXPECT_TRUE(form.GetDlgItemText(IDC_TITLE).isEmpty());
            Type(form, IDC_TITLE, QStringLiteral("B"));
            Type(form, IDC_ADDRESS, QStringLiteral("second-b.example"));
            Click(form, IDC_ACCEPT);
        });
        Click(d, IDC_NEW);
        EXPECT_EQ(Rows(list), Titles({"A", "B", "C", "B"}));
        EXPECT_TRUE(NoneSelected(list));
    });
    // Fatal, because the next check reads index 3. The new B stands there beside the old one at
    // index 1, with the fields that were not typed left empty.
    ASSERT_EQ(Book().size(), 4u);
    EXPECT_EQ(Book()[3],
              CAddressItem(QStringLiteral("B"), {}, {}, QStringLiteral("second-b.example"), {}));
}

TEST_F(AddressBookDlgTest, EditReplacesTheSelectedItemAndACancelledEditChangesNothing) {
    Run([](CAddressBookDlg& d, CListCtrl& list) {
        Select(list, 1);
        WhenRunning<CEditAddressDlg>(&d, [](CEditAddressDlg& form) {
            EXPECT_EQ(form.GetDlgItemText(IDC_ACCEPT), QStringLiteral("Change item"));
            // The repeated password comes filled in, so the form can be accepted without typing it
            // again.
            EXPECT_EQ(form.GetDlgItemText(IDC_PASSWORD_REPEAT), QStringLiteral("B-password"));
            Type(form, IDC_TITLE, QStringLiteral("Bravo"));
            Type(form, IDC_PORT, QStringLiteral("9100"));
            Click(form, IDC_ACCEPT);
        });
        Click(d, IDC_EDIT);
        EXPECT_EQ(Rows(list), Titles({"A", "Bravo", "C"}));

        Select(list, 2);
        WhenRunning<CEditAddressDlg>(&d, [](CEditAddressDlg& form) {
            Type(form, IDC_TITLE, QStringLiteral("Charlie"));
            Click(form, IDCANCEL);
        });
        Click(d, IDC_EDIT);
        EXPECT_EQ(Rows(list), Titles({"A", "Bravo", "C"}));
    });
    // Whole items are compared, so the fields the form was not asked to change must come through
    // the edit intact.
    CAddressItem bravo = Tagged("B", "9100");
    bravo.m_title = QStringLiteral("Bravo");
    EXPECT_EQ(Book(), (std::vector<CAddressItem>{Tagged("A"), bravo, Tagged("C")}));
}

TEST_F(AddressBookDlgTest, EditDeleteAndSetAsDefaultNeedASelectedItem) {
    for (const int button : {IDC_EDIT, IDC_DELETE, IDC_SET_DEFAULT}) {
        // Leaves only this button's message for the check after the run.
        m_feedback->Clear();
        bool formOpened = false;
        Run([&](CAddressBookDlg& d, CListCtrl& list) {
            // No form should open; if one does, this records it and closes it, so that the click
            // can return.
            WhenRunning<CEditAddressDlg>(&d, [&](CEditAddressDlg& form) {
                formOpened = true;
                form.EndDialog(IDCANCEL);
            });
            Click(d, button);
            EXPECT_EQ(Rows(list), Titles({"A", "B", "C"}));
        });
        EXPECT_FALSE(formOpened) << button;
        EXPECT_EQ(BoxTexts(), std::vector<CString>{QStringLiteral("No item selected")}) << button;
        EXPECT_EQ(Book(), (std::vector<CAddressItem>{Tagged("A"), Tagged("B"), Tagged("C")}));
    }
}

TEST_F(AddressBookDlgTest, DeleteAsksAndRemovesOnlyOnYes) {
    Run([this](CAddressBookDlg& d, CListCtrl& list) {
        Select(list, 1);
        m_feedback->QueueAnswer(IDNO);
        Click(d, IDC_DELETE);
        EXPECT_EQ(Rows(list), Titles({"A", "B", "C"}));
        // There is no new Select: the refused removal must leave row 1 selected, or this click
        // would have nothing to remove.
        m_feedback->QueueAnswer(IDYES);
        Click(d, IDC_DELETE);
        EXPECT_EQ(Rows(list), Titles({"A", "C"}));
    });
    const auto boxes = m_feedback->Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const RecordedBox& box : boxes) {
        EXPECT_EQ(box.text, QStringLiteral("Remove item ?"));
        // The mask keeps the button bits only, so an icon flag would not matter.
        EXPECT_EQ(box.type & MB_TYPEMASK, MB_YESNO);
    }
    EXPECT_EQ(Book(), (std::vector<CAddressItem>{Tagged("A"), Tagged("C")}));
}

TEST_F(AddressBookDlgTest, SetAsDefaultMovesTheSelectedItemToTheTop) {
    Run([](CAddressBookDlg& d, CListCtrl& list) {
        // The top item stays where it is. Then C moves from row 2 to row 0 and the others shift
        // down in order, giving C, A, B; a swap would give C, B, A.
        Select(list, 0);
        Click(d, IDC_SET_DEFAULT);
        EXPECT_EQ(Rows(list), Titles({"A", "B", "C"}));
        Select(list, 2);
        Click(d, IDC_SET_DEFAULT);
        EXPECT_EQ(Rows(list), Titles({"C", "A", "B"}));
        EXPECT_TRUE(NoneSelected(list));
    });
    EXPECT_EQ(Book(), (std::vector<CAddressItem>{Tagged("C"), Tagged("A"), Tagged("B")}));
}

TEST_F(AddressBookDlgTest, TurningTheScreenLaysTheDialogOutFromThatOrientationsTemplate) {
    struct Case {
        int width;
        int height;
        int layout;
    };
    const Case cases[] = {
        {320, 240, IDD_ADDRESS_BOOK_LANDSCAPE},
        {240, 240, IDD_ADDRESS_BOOK_SQUARE},
        {240, 320, IDD_ADDRESS_BOOK},
    };
    Run([&](CAddressBookDlg& d, CListCtrl& list) {
        // The selection must outlast each new layout, while the changed button text must give way
        // to the template's.
        Select(list, 1);
        d.SetDlgItemText(IDC_NEW, QStringLiteral("Neu"));
        for (const Case& c : cases) {
            OverrideScreenSize(c.width, c.height);
            ASSERT_TRUE(ResizeTo(d, c.width, c.height));
            for (const int id :
                 {IDC_ADDRESS_LIST, IDC_NEW, IDC_EDIT, IDC_DELETE, IDC_SET_DEFAULT}) {
                EXPECT_EQ(GeometryOf(d.GetDlgItem(id)), TemplateRect(d, c.layout, id))
                    << c.layout << " " << id;
            }
            EXPECT_EQ(Rows(list), Titles({"A", "B", "C"}));
            EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
            EXPECT_EQ(d.GetDlgItemText(IDC_NEW), QStringLiteral("New")) << "the template's text";
        }
    });
}

TEST_F(AddressBookDlgTest, OpenedOnEveryScreenItsControlsLieInsideItsWindowOverItsOwner) {
    const struct {
        int width;
        int height;
    } screens[] = {{320, 240}, {240, 240}, {240, 320}};
    for (const auto& screen : screens) {
        // Packs both sizes into one number for the failure message: 320 by 240 reads 320240.
        SCOPED_TRACE(screen.width * 1000 + screen.height);
        OverrideScreenSize(screen.width, screen.height);
        CWnd owner;
        owner.setGeometry(0, 0, screen.width, screen.height);
        owner.show();
        ASSERT_TRUE(PumpUntil([&] { return owner.isVisible(); }));
        CAddressBookDlg dialog(&owner);
        // Run opens its dialog without an owner, so this test queues its steps itself.
        WhenRunning<CAddressBookDlg>(&dialog, [&](CAddressBookDlg& d) {
            PumpPosted();
            const QRect inside = d.rect();
            for (const int id :
                 {IDC_ADDRESS_LIST, IDC_NEW, IDC_EDIT, IDC_DELETE, IDC_SET_DEFAULT}) {
                const QRect control = d.GetDlgItem(id)->GetWidget()->geometry();
                EXPECT_TRUE(inside.contains(control)) << id;
            }
            // Centred over the window it was opened from, as far as the screen allows.
            const QPoint offset = d.frameGeometry().center() - owner.frameGeometry().center();
            // Allows for rounding of the two centres: one pixel off on both axes adds up to 2 and
            // passes, two and one make 3 and fail.
            EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
            d.EndDialog(IDCANCEL);
        });
        dialog.DoModal();
    }
}

}  // namespace
