// A bare list of the server titles: confirming one (OK, or Enter in the list) connects to it at
// once and gives the arrow keys back to camera switching.
#pragma once

#include "widgets/Dialog.h"

class CListCtrl;

class CSelectAdressDlg : public CDialog {
public:
    explicit CSelectAdressDlg(CWnd* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    bool OnNotify(int id, int code, unsigned detail) override;
    void OnOK() override;
    void OnSize(int width, int height) override;

private:
    CListCtrl* m_list = nullptr;
};
