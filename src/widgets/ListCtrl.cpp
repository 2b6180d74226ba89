/*
 * Shows a flat table on a QTreeWidget, with top-level items as the rows. Keys go to the dialog
 * through Notify first and reach Qt's own handling when it declines them. Qt keeps the selection,
 * while its visibility is a matter of palette: focus changes recolour selected rows from the
 * colours saved in the constructor, without deselecting them.
 */
#include "widgets/ListCtrl.h"

#include "platform/Keys.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

CListCtrl::CListCtrl(QWidget* parent, std::uint32_t style)
    : QTreeWidget(parent), m_showSelectionAlways((style & LVS_SHOWSELALWAYS) != 0) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // A new QTreeWidget has one column already; without this the first InsertColumn would return 1
    // instead of 0.
    setColumnCount(0);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode((style & LVS_SINGLESEL) != 0 ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
    setFrameShape((style & WS_BORDER) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
    header()->setStretchLastSection(false);
    setSortingEnabled(false);
    // setSortingEnabled also sets whether the header is clickable, so the style's choice has to
    // follow it.
    header()->setSectionsClickable((style & LVS_NOSORTHEADER) == 0);
    // Saved before ShowSelection first alters the widget's palette, since later calls restore the
    // highlight from this copy.
    m_palette = palette();
    ShowSelection(m_showSelectionAlways);
}

// Hiding paints the highlight as Base and its text as Text, so a selected row looks unselected but
// GetItemState still reports it.
void CListCtrl::ShowSelection(bool visible) {
    QPalette colours = m_palette;
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        const QColor colour =
            visible
                ? m_palette.color(QPalette::Active, role)
                : m_palette.color(QPalette::Active,
                                  role == QPalette::Highlight ? QPalette::Base : QPalette::Text);
        colours.setColor(QPalette::Active, role, colour);
        colours.setColor(QPalette::Inactive, role, colour);
    }
    setPalette(colours);
}

void CListCtrl::SetExtendedStyle(std::uint32_t style) {
    setAllColumnsShowFocus((style & LVS_EX_FULLROWSELECT) != 0);
}

int CListCtrl::InsertColumn(int /*column*/, const CString& heading, int format, int width) {
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, heading);
    headerItem()->setTextAlignment(
        column, format == LVCFMT_LEFT ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    if (width >= 0) {
        setColumnWidth(column, width);
    }
    return column;
}

bool CListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= columnCount()) {
        return false;
    }
    if (width >= 0) {
        setColumnWidth(column, width);
        return true;
    }
    // Qt's hint is -1 for a list without rows; 0 stands in for it.
    int fit = std::max(sizeHintForColumn(column), 0);
    if (width == LVSCW_AUTOSIZE_USEHEADER) {
        fit = std::max(fit, header()->sectionSizeHint(column));
        if (column == columnCount() - 1) {
            int others = 0;
            for (int c = 0; c < column; ++c) {
                others += columnWidth(c);
            }
            // With a 300 pixel viewport and other columns of 100 and 80, 120 are left: a fit of 90
            // grows to 120, one of 150 stays. The other columns therefore need their widths first.
            fit = std::max(fit, viewport()->width() - others);
        }
    }
    setColumnWidth(column, fit);
    return true;
}

int CListCtrl::InsertItem(int index, const CString& text) {
    if (index < 0) {
        return -1;
    }
    // An index past the end appends: 10 in a list of 3 rows becomes 3.
    const int at = std::min(index, topLevelItemCount());
    auto* row = new QTreeWidgetItem(QStringList{text});
    insertTopLevelItem(at, row);
    return at;
}

bool CListCtrl::DeleteAllItems() {
    clear();
    return true;
}

CString CListCtrl::GetItemText(int item, int subItem) const {
    const QTreeWidgetItem* row = topLevelItem(item);
    return row != nullptr ? row->text(subItem) : CString();
}

unsigned CListCtrl::GetItemState(int item, unsigned mask) const {
    const QTreeWidgetItem* row = topLevelItem(item);
    const unsigned state = row != nullptr && row->isSelected() ? LVIS_SELECTED : 0;
    return state & mask;
}

bool CListCtrl::SetItemState(int item, unsigned state, unsigned mask) {
    QTreeWidgetItem* row = topLevelItem(item);
    if (row == nullptr) {
        return false;
    }
    if ((mask & LVIS_SELECTED) != 0) {
        if ((state & LVIS_SELECTED) == 0) {
            row->setSelected(false);
        } else if (selectionMode() == QAbstractItemView::SingleSelection) {
            // One selected row at most, and the arrow keys go on from it.
            selectionModel()->setCurrentIndex(
                indexFromItem(row),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            // Adds to the rows already selected and leaves the current row where it is.
            row->setSelected(true);
        }
    }
    return true;
}

void CListCtrl::keyPressEvent(QKeyEvent* event) {
    // A handled key stops here, so it neither moves the selection nor travels on to the parent
    // widget.
    if (Notify(LVN_KEYDOWN, VirtualKeyFromQtKey(event->key()))) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CListCtrl::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    if (!m_showSelectionAlways) {
        ShowSelection(true);
    }
}

void CListCtrl::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    if (!m_showSelectionAlways) {
        ShowSelection(false);
    }
}
