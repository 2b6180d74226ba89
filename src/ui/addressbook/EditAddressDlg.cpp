/*
 * Edits one server entry in string members of its own, which the opener reads back as a new item.
 * The texts go into the controls when the form opens and come back in OnOK. There the checks run
 * one after another, and the first that fails shows its message and leaves the form open.
 */
#include "ui/addressbook/EditAddressDlg.h"

#include "app/ClientApp.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "ui/addressbook/ItemTexts.h"
#include "ui/addressbook/PortCheck.h"
#include "widgets/Edit.h"

namespace {

constexpr int kMaxAccountChars = 29;

constexpr ItemText kTexts[] = {
    {IDC_ADDRESS_LABEL, "Address :"},
    {IDC_PORT_LABEL, "Port :"},
    {IDC_LOGIN_LABEL, "Login :"},
    {IDC_PASSWORD_LABEL, "Password :"},
    {IDC_PASSWORD_REPEAT_LABEL, "Pass. repeat :"},
    {IDC_ACCEPT, "Change"},
    {IDCANCEL, "Cancel"},
};

// Both password fields need the same limit: if only one had it, a longer password could never be
// typed alike in both.
constexpr int kLimitedEdits[] = {IDC_LOGIN, IDC_PASSWORD, IDC_PASSWORD_REPEAT};

}  // namespace

// The repeated password starts equal to the password, so an entry can be accepted without typing
// it again when only other fields change.
CEditAddressDlg::CEditAddressDlg(const CAddressItem& item, const CString& caption, CWnd* parent)
    : CDialog(IDD_EDIT_ADDRESS, parent),
      m_address(item.m_address),
      m_title(item.m_title),
      m_login(item.m_login),
      m_password(item.m_password),
      m_port(item.m_port),
      m_passwordRepeat(item.m_password),
      m_caption(caption) {}

CAddressItem CEditAddressDlg::GetAddressItem() const {
    return CAddressItem(m_title, m_login, m_password, m_address, m_port);
}

void CEditAddressDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Text(exchange, IDC_ADDRESS, m_address);
    DDX_Text(exchange, IDC_TITLE, m_title);
    DDX_Text(exchange, IDC_LOGIN, m_login);
    DDX_Text(exchange, IDC_PASSWORD, m_password);
    DDX_Text(exchange, IDC_PORT, m_port);
    DDX_Text(exchange, IDC_PASSWORD_REPEAT, m_passwordRepeat);
    DDX_Text(exchange, IDC_ACCEPT, m_caption);
}

bool CEditAddressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetTranslatedTexts(*this, kTexts);
    // The texts above have just put "Change" on this button, over the caption from the data
    // exchange, so the opener's caption has to be set after them.
    SetDlgItemText(IDC_ACCEPT, m_caption);
    for (const int id : kLimitedEdits) {
        if (auto* edit = GetDlgItemAs<CEdit>(id)) {
            edit->LimitText(kMaxAccountChars);
        }
    }
    if (GetScreenOrientation() == Orientation::kPortrait) {
        theApp.ShowInputPanel(GetSafeHwnd(), true);
    }
    return true;
}

bool CEditAddressDlg::OnCommand(int id, int code) {
    if (id == IDC_ACCEPT && code == BN_CLICKED) {
        OnOK();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CEditAddressDlg::OnOK() {
    // The checks below read the members, so the controls' texts must be fetched first.
    UpdateData(true);
    if (m_title.isEmpty()) {
        AfxMessageBox(Translate("Item title must not be empty !"));
        if (CDlgControl* title = GetDlgItem(IDC_TITLE)) {
            title->GetWidget()->setFocus();
        }
        return;
    }
    // The port may stay empty here (the connect dialog asks for one), but not be wrong.
    if (!m_port.isEmpty() && !CheckServerPort(m_port)) {
        // CheckServerPort has already shown its message; only the focus is left to set.
        if (CDlgControl* port = GetDlgItem(IDC_PORT)) {
            port->GetWidget()->setFocus();
        }
        return;
    }
    if (m_password != m_passwordRepeat) {
        AfxMessageBox(Translate("Passwords don't match !"));
        return;
    }
    // The book could not store it: saving would drop it.
    if (GetAddressItem().GetRecordLength() > CAddressItem::kMaxRecord) {
        // Only a longer record gets here; one of exactly kMaxRecord is accepted.
        AfxMessageBox(Translate("Item is too long !"));
        return;
    }
    EndDialog(IDOK);
}

void CEditAddressDlg::OnSize(int /*width*/, int /*height*/) {
    RelayoutDialog(IDD_EDIT_ADDRESS);
}
