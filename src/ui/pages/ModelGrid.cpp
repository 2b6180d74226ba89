/*
 * Turns a model's notice into a repaint of one visible cell or of the whole grid.
 */
#include "ui/pages/ModelGrid.h"

bool CModelGrid::IsShownNow(int index) const {
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    // With more than one page, page 0 shows the indices below kPageCells and any other page the
    // rest.
    return GetCount() <= kPageCells || (index < kPageCells) == (GetPage() == 0);
}

void CModelGrid::RedrawItem(int index) {
    if (!IsShownNow(index)) {
        return;
    }
    const RECT r = GetItemRect(index);
    repaint(QRect(r.left, r.top, r.Width(), r.Height()));
}

void CModelGrid::OnCellNotice(int index) {
    if (index == kAllCells) {
        Invalidate();
    } else {
        RedrawItem(index);
    }
}
