/*
 * Runs the address book dialog on the application's shared address book. A click is looked up in a
 * command table, and its handler finds the selected row, changes the book and fills the list
 * again. The row number serves directly as the position in the book, so the list must be refilled
 * after a change or later clicks would hit the wrong item.
 */
#include "ui/addressbook/AddressBookDlg.h"

#include "app/ClientApp.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "ui/addressbook/AddressList.h"
#include "ui/addressbook/EditAddressDlg.h"
#include "ui/addressbook/ItemTexts.h"
#include "widgets/ListCtrl.h"

namespace {

constexpr ItemText kTexts[] = {
    {IDC_NEW, "New"},
    {IDC_EDIT, "Edit"},
    {IDC_DELETE, "Delete"},
    {IDC_SET_DEFAULT, "Set as default item"},
};

}  // namespace

// A new button needs an entry here for its click and one in kTexts for its label.
const CAddressBookDlg::Command CAddressBookDlg::kCommands[] = {
    {IDC_NEW, &CAddressBookDlg::OnNew},
    {IDC_EDIT, &CAddressBookDlg::OnEdit},
    {IDC_DELETE, &CAddressBookDlg::OnDelete},
    {IDC_SET_DEFAULT, &CAddressBookDlg::OnSetDefault},
};

CAddressBookDlg::CAddressBookDlg(CWnd* parent) : CDialog(IDD_ADDRESS_BOOK, parent) {}

void CAddressBookDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Control(exchange, IDC_ADDRESS_LIST, m_list);
}

bool CAddressBookDlg::OnInitDialog() {
    // Must come first: m_list is null until the data exchange has bound it, and the lines below
    // dereference it.
    CDialog::OnInitDialog();
    SetTranslatedTexts(*this, kTexts);
    SetUpAddressList(*m_list);
    FillAddressList(*m_list);
    return true;
}

bool CAddressBookDlg::OnCommand(int id, int code) {
    if (code == BN_CLICKED) {
        for (const Command& command : kCommands) {
            if (command.id == id) {
                (this->*command.handler)();
                return true;
            }
        }
    }
    // Clicks without an entry in the table, and notifications other than clicks, are left to the
    // base dialog.
    return CDialog::OnCommand(id, code);
}

// The size itself is not used; the screen's orientation picks one of three templates, and the
// controls are laid out again from it.
void CAddressBookDlg::OnSize(int /*width*/, int /*height*/) {
    RelayoutDialog(TemplateForOrientation(GetScreenOrientation(), IDD_ADDRESS_BOOK,
                                          IDD_ADDRESS_BOOK_LANDSCAPE, IDD_ADDRESS_BOOK_SQUARE));
}

// Callers must test for a negative result before they use it as a position in the book.
int CAddressBookDlg::TakeSelection() {
    const int position = GetSelectedPosition(*m_list);
    if (position < 0) {
        AfxMessageBox(Translate("No item selected"));
    }
    return position;
}

void CAddressBookDlg::OnNew() {
    CEditAddressDlg form(CAddressItem(), Translate("Add item"), this);
    if (form.DoModal() == IDOK) {
        // The item has no row yet, so -1 is passed where OnEdit passes the position.
        theApp.m_addressBook.SetAt(form.GetAddressItem(), -1);
        FillAddressList(*m_list);
    }
}

void CAddressBookDlg::OnEdit() {
    const int position = TakeSelection();
    if (position < 0) {
        return;
    }
    // The form starts from the stored item; the book changes only after OK, so cancelling leaves
    // the entry as it was.
    CEditAddressDlg form(theApp.m_addressBook.GetAt(position), Translate("Change item"), this);
    if (form.DoModal() == IDOK) {
        theApp.m_addressBook.SetAt(form.GetAddressItem(), position);
        FillAddressList(*m_list);
    }
}

void CAddressBookDlg::OnDelete() {
    const int position = TakeSelection();
    if (position < 0) {
        return;
    }
    // The question comes after the check of the selection, so the user is not asked about nothing;
    // any answer but Yes keeps the item.
    if (AfxMessageBox(Translate("Remove item ?"), MB_YESNO) == IDYES) {
        theApp.m_addressBook.RemoveAt(position);
        FillAddressList(*m_list);
    }
}

void CAddressBookDlg::OnSetDefault() {
    const int position = TakeSelection();
    if (position >= 0) {
        // Being the default is a matter of place, with no mark on the item: the chosen one moves
        // to the top, and the refill shows the new order.
        theApp.m_addressBook.MoveToTop(position);
    }
    FillAddressList(*m_list);
}
