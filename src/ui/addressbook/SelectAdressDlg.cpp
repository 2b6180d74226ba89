/*
 * Shows the address book's titles and starts a session with the entry at the selected row. Enter
 * in the list arrives as a key notice, which OnNotify leads to the same OnOK as the button.
 */
#include "ui/addressbook/SelectAdressDlg.h"

#include "app/ClientApp.h"
#include "platform/Keys.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "ui/addressbook/AddressList.h"
#include "widgets/ListCtrl.h"

namespace {
constexpr int kListMargin = 5;
}

CSelectAdressDlg::CSelectAdressDlg(CWnd* parent) : CDialog(IDD_SELECT_ADDRESS, parent) {
    setObjectName(QStringLiteral("CSelectAdressDlg"));
}

void CSelectAdressDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Control(exchange, IDC_ADDRESS_LIST, m_list);
}

bool CSelectAdressDlg::OnInitDialog() {
    // The data exchange sets m_list, so the base call must precede the lines that fill it.
    CDialog::OnInitDialog();
    // Its caption is the one a person reads in its strip: in the chosen language.
    setWindowTitle(Translate(FindDialogTemplate(IDD_SELECT_ADDRESS)->caption));
    SetUpAddressList(*m_list);
    FillAddressList(*m_list);
    // An empty book has no row 0; GetSelectedPosition then returns -1 and OnOK starts no session.
    m_list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    return true;
}

bool CSelectAdressDlg::OnNotify(int id, int code, unsigned detail) {
    if (id == IDC_ADDRESS_LIST && code == LVN_KEYDOWN && detail == VK_RETURN) {
        OnOK();
        return true;
    }
    return CDialog::OnNotify(id, code, detail);
}

void CSelectAdressDlg::OnOK() {
    const int position = GetSelectedPosition(*m_list);
    if (position >= 0) {
        theApp.m_commandSender.StartSession(theApp.m_addressBook.GetAt(position));
        theApp.m_domeMode = 0;  // arrow keys switch cameras again
    }
    // Closes with IDOK even when no row was selected, so the result does not tell the opener
    // whether a session was started.
    EndDialog(IDOK);
}

void CSelectAdressDlg::OnSize(int /*width*/, int /*height*/) {
    if (CDlgControl* list = GetDlgItem(IDC_ADDRESS_LIST)) {
        const RECT area = GetControlArea();  // below the caption strip
        list->MoveTo(RECT{area.left + kListMargin, area.top + kListMargin, area.right - kListMargin,
                          area.bottom - kListMargin});
    }
}
