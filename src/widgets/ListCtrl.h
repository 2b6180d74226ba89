// A report-view list: rows of texts under a header of columns. Its style chooses single
// selection, a selection that stays visible when the list has no focus, and a header that does
// not sort. Key presses are offered to the dialog first (LVN_KEYDOWN with the virtual key).
#pragma once

#include "widgets/DialogControl.h"

#include <QTreeWidget>

inline constexpr unsigned LVIS_SELECTED = 0x0002;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
inline constexpr std::uint32_t LVS_EX_FULLROWSELECT = 0x0020;

class CListCtrl : public QTreeWidget, public CDlgControl {
public:
    CListCtrl(QWidget* parent, std::uint32_t style);

    void SetExtendedStyle(std::uint32_t style);
    // Columns are added after the last one; returns the new column's position.
    int InsertColumn(int column, const CString& heading, int format = LVCFMT_LEFT, int width = -1);
    // A width in pixels, LVSCW_AUTOSIZE (the widest text) or LVSCW_AUTOSIZE_USEHEADER (the
    // widest text or the heading; the last column also fills what is left of the list).
    bool SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const { return columnWidth(column); }

    // Returns the row's position, -1 when index is negative.
    int InsertItem(int index, const CString& text);
    bool DeleteAllItems();
    int GetItemCount() const { return topLevelItemCount(); }
    CString GetItemText(int item, int subItem) const;
    unsigned GetItemState(int item, unsigned mask) const;
    bool SetItemState(int item, unsigned state, unsigned mask);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowSelection(bool visible);

    bool m_showSelectionAlways = false;
    QPalette m_palette;  // as the style gave it, selection colours included
};
