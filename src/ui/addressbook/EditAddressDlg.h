// The form for one server entry: title, address, port, login and the password twice. It changes
// nothing by itself; its opener takes GetAddressItem after IDOK.
#pragma once

#include "addressbook/AddressItem.h"
#include "widgets/Dialog.h"

class CEditAddressDlg : public CDialog {
public:
    // caption: the accept button's text, already translated.
    CEditAddressDlg(const CAddressItem& item, const CString& caption, CWnd* parent = nullptr);

    CAddressItem GetAddressItem() const;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    void OnSize(int width, int height) override;

private:
    CString m_address;
    CString m_title;
    CString m_login;
    CString m_password;
    CString m_port;
    CString m_passwordRepeat;
    CString m_caption;
};
