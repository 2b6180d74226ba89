// The address book: the list of server titles with New, Edit, Delete and "Set as default item".
// Every accepted action changes the book at once; the opener saves it after the dialog closes.
#pragma once

#include "widgets/Dialog.h"

class CListCtrl;

class CAddressBookDlg : public CDialog {
public:
    explicit CAddressBookDlg(CWnd* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    bool OnCommand(int id, int code) override;
    void OnSize(int width, int height) override;

private:
    struct Command {
        int id;
        void (CAddressBookDlg::*handler)();
    };
    static const Command kCommands[];

    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnSetDefault();
    // The selected position, or -1 after telling the user that none is.
    int TakeSelection();

    CListCtrl* m_list = nullptr;
};
