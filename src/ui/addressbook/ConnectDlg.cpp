/*
 * Lets the user pick a server, adjust its fields for one connection and accept them. Selecting
 * copies a book entry into the string members and from there into the controls; accepting reads
 * the controls back, validates, and only then keeps the title. Drop-down positions are used as
 * address book positions, so the list has to be refilled whenever the book may have changed.
 */
#include "ui/addressbook/ConnectDlg.h"

#include "app/ClientApp.h"
#include "res/DialogTemplates.h"
#include "settings/Translation.h"
#include "ui/addressbook/AddressBookDlg.h"
#include "ui/addressbook/ItemTexts.h"
#include "ui/addressbook/PortCheck.h"
#include "widgets/ComboBox.h"
#include "widgets/Edit.h"

#include <cstdint>

namespace {

// Fills the port until a server is selected. As soon as the book has an entry, FillServerList
// selects the first one and its port replaces this, even when that port is empty.
constexpr const char* kDefaultPort = "9000";
constexpr int kMaxAccountChars = 29;
// The address book button shows this one character of the code page: a left guillemet in the
// European ones.
constexpr std::uint8_t kBookSign = 0xAB;
constexpr const char* kBookSignFallback = "<<";

constexpr ItemText kTexts[] = {
    {IDC_ADDRESS_LABEL, "Address :"},   {IDC_PORT_LABEL, "Port :"}, {IDC_LOGIN_LABEL, "Login :"},
    {IDC_PASSWORD_LABEL, "Password :"}, {IDC_CONNECT, "Connect"},   {IDCANCEL, "Cancel"},
};

constexpr int kEdits[] = {IDC_ADDRESS, IDC_PORT, IDC_LOGIN, IDC_PASSWORD};
constexpr int kLimitedEdits[] = {IDC_LOGIN, IDC_PASSWORD};

// The pointer to member lets one loop in ValidateItem test different fields of an item.
struct FieldCheck {
    CString CAddressItem::*field;
    const char* message;
};

const FieldCheck kChecks[] = {
    {&CAddressItem::m_login, "Login must not be empty !"},
    {&CAddressItem::m_password, "Password must not be empty !"},
    {&CAddressItem::m_address, "Server address must not be empty !"},
    {&CAddressItem::m_port, "Server port must not be empty !"},
};

CString BookSign() {
    const std::uint8_t sign[] = {kBookSign};
    const CString text = AnsiToCString(sign);
    // A code page without a character for this byte yields the replacement character; the plain
    // ASCII sign is shown then.
    return text == QString(QChar::ReplacementCharacter) ? QString::fromLatin1(kBookSignFallback)
                                                        : text;
}

}  // namespace

CConnectDlg::CConnectDlg(CWnd* parent)
    : CDialog(IDD_CONNECT, parent), m_port(QString::fromLatin1(kDefaultPort)) {
    for (const int id : kEdits) {
        SubclassDlgItem<CSelectAllEdit>(id);
    }
}

CAddressItem CConnectDlg::GetAddressItem() const {
    return CAddressItem(m_title, m_login, m_password, m_address, m_port);
}

void CConnectDlg::DoDataExchange(CDataExchange* exchange) {
    DDX_Control(exchange, IDC_SERVER_LIST, m_serverList);
    DDX_Text(exchange, IDC_ADDRESS, m_address);
    DDX_Text(exchange, IDC_LOGIN, m_login);
    DDX_Text(exchange, IDC_PASSWORD, m_password);
    DDX_Text(exchange, IDC_PORT, m_port);
}

bool CConnectDlg::OnInitDialog() {
    // The first data exchange sets m_serverList, which FillServerList dereferences, so the base
    // call has to come first.
    CDialog::OnInitDialog();
    SetTranslatedTexts(*this, kTexts);
    SetDlgItemText(IDC_ADDRESS_BOOK, BookSign());
    for (const int id : kLimitedEdits) {
        if (auto* edit = GetDlgItemAs<CEdit>(id)) {
            edit->LimitText(kMaxAccountChars);
        }
    }
    FillServerList();
    return true;
}

bool CConnectDlg::OnCommand(int id, int code) {
    if (id == IDC_SERVER_LIST && code == CBN_SELCHANGE) {
        OnSelectServer();
        return true;
    }
    if (id == IDC_CONNECT && code == BN_CLICKED) {
        OnOK();
        return true;
    }
    if (id == IDC_ADDRESS_BOOK && code == BN_CLICKED) {
        OpenAddressBook();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CConnectDlg::FillServerList() {
    m_serverList->ResetContent();
    const CAddressBook& book = theApp.m_addressBook;
    for (int n = 0; n < book.GetCount(); ++n) {
        m_serverList->AddString(book.GetAt(n).m_title);
    }
    if (m_serverList->GetCount() > 0) {
        // Selecting from code sends no CBN_SELCHANGE, so the fields are filled by a direct call.
        // With an empty book neither happens and the fields keep their texts.
        m_serverList->SetCurSel(0);
        OnSelectServer();
    }
}

void CConnectDlg::OnSelectServer() {
    const int position = m_serverList->GetCurSel();
    if (position == CB_ERR) {
        return;
    }
    const CAddressItem item = theApp.m_addressBook.GetAt(position);
    m_address = item.m_address;
    m_port = item.m_port;
    m_login = item.m_login;
    m_password = item.m_password;
    // Without this the controls would go on showing the previous server, and OnOK would read those
    // old texts back into the members.
    UpdateData(false);
}

void CConnectDlg::OnOK() {
    UpdateData(true);
    // The title stays empty here because the checks look only at the other four fields.
    if (!ValidateItem(CAddressItem(CString(), m_login, m_password, m_address, m_port))) {
        return;
    }
    m_title = m_serverList->GetWindowText();
    EndDialog(IDOK);
}

bool CConnectDlg::ValidateItem(const CAddressItem& item) {
    for (const FieldCheck& check : kChecks) {
        if ((item.*check.field).isEmpty()) {
            AfxMessageBox(Translate(check.message));
            return false;
        }
    }
    return CheckServerPort(item.m_port);
}

void CConnectDlg::OpenAddressBook() {
    {
        CAddressBookDlg book(this);
        // The result is ignored: however the dialog closes, the book is saved and the list
        // rebuilt. That selects the first server again and overwrites what was typed into the
        // fields.
        book.DoModal();
    }
    theApp.m_addressBook.Save();
    FillServerList();
}
