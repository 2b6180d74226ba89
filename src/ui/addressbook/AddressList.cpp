/*
 * Fills and reads a one-column list whose row numbers equal the address book's positions, so a
 * selected row can index the book directly.
 */
#include "ui/addressbook/AddressList.h"

#include "app/ClientApp.h"
#include "settings/Translation.h"
#include "widgets/ListCtrl.h"

void SetUpAddressList(CListCtrl& list) {
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, Translate(" Address book "), LVCFMT_LEFT);
    list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
}

void FillAddressList(CListCtrl& list) {
    list.DeleteAllItems();
    const CAddressBook& book = theApp.m_addressBook;
    for (int n = 0; n < book.GetCount(); ++n) {
        list.InsertItem(n, book.GetAt(n).m_title);
    }
}

int GetSelectedPosition(const CListCtrl& list) {
    for (int n = 0; n < list.GetItemCount(); ++n) {
        if (list.GetItemState(n, LVIS_SELECTED) != 0) {
            return n;
        }
    }
    // No row has this number, so a result must be tested before it indexes the book.
    return -1;
}
