// A drop-down list of strings. Positions count from 0 in the order added (never sorted); no
// position is selected until the program or the user selects one. Only the user's choice is
// reported to the dialog (CBN_SELCHANGE).
#pragma once

#include "widgets/DialogControl.h"

#include <QComboBox>

inline constexpr int CB_ERR = -1;

class CComboBox : public QComboBox, public CDlgControl {
public:
    CComboBox(QWidget* parent, std::uint32_t style);

    void ResetContent();
    // The position of the new string.
    int AddString(const CString& text);
    int GetCount() const { return count(); }
    // CB_ERR when nothing is selected.
    int GetCurSel() const;
    // CB_ERR for a position outside the list, which also clears the selection.
    int SetCurSel(int index);
    CString GetLBText(int index) const { return itemText(index); }

    // The text shown in the field: the selected string, or empty.
    CString GetWindowText() const override { return currentText(); }
    // The template's height is that of the open list; the field keeps its own height.
    void MoveTo(const RECT& rect) override;

private:
    void SelectQuietly(int index);

    bool m_quiet = false;
};
