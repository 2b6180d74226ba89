// Chooses the server to connect to: the address book's titles in a drop-down list, and the chosen
// entry's address, port, login and password, which the user may change for this connection only.
// The opener connects to GetAddressItem after IDOK.
#pragma once

#include "addressbook/AddressItem.h"
#include "widgets/Dialog.h"

class CComboBox;

class CConnectDlg : public CDialog {
public:
    explicit CConnectDlg(CWnd* parent = nullptr);

    // The chosen title with the four texts as they passed ValidateItem.
    CAddressItem GetAddressItem() const;
    // Reports the first empty field of login, password, address and port, then a port out of
    // range; false then.
    virtual bool ValidateItem(const CAddressItem& item);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    bool OnCommand(int id, int code) override;
    // Connect.
    void OnOK() override;

private:
    void FillServerList();
    void OnSelectServer();
    void OpenAddressBook();

    CComboBox* m_serverList = nullptr;
    CString m_address;
    CString m_login;
    CString m_password;
    CString m_port;
    CString m_title;
};
