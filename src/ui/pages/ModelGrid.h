// The base of the grids whose cells stand for a model's entries (cameras, outputs, inputs): the
// cells are drawn from the model whenever they are drawn, and a notice of one entry redraws its
// cell at once.
#pragma once

#include "devices/UnnamedText.h"
#include "platform/Text.h"
#include "ui/controls/ButtonGrid.h"

class CModelGrid : public CButtonGrid {
public:
    static constexpr int kAllCells = -1;

    explicit CModelGrid(QWidget* parent) : CButtonGrid(parent) {}

    // Draws the cell now, as its model is now, pressed while the pen is on it; nothing for a cell
    // of the other page.
    void RedrawItem(int index);

protected:
    // A model's notice of one entry, or of all of them (kAllCells: the grid repaints).
    void OnCellNotice(int index);
    bool IsShownNow(int index) const;
};
