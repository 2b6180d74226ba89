/*
 * Draws a grid of cells and hit-tests the pen against the same rectangles, all computed by
 * GetItemRect from the current size and page. A derived class supplies the content through GetItem
 * and reacts in OnItemClicked, which runs when the pen goes down, not when it lifts. More than 16
 * cells are split over two pages, and the page buttons travel through the same code as cells under
 * negative indices. SetGrid comes first, since the layout divides by its rows and columns.
 */
#include "ui/controls/ButtonGrid.h"

#include "platform/Feedback.h"
#include "ui/controls/ControlsAccessible.h"
#include "ui/controls/SkinColours.h"
#include "video/IconDrawing.h"

#include <algorithm>

namespace {

constexpr RECT kInitialRect{0, 0, 10, 10};
constexpr int kPageButtonWidth = 15;
constexpr int kIconShift = 15;

struct CellColours {
    COLORREF fill;
    COLORREF text;
};
constexpr CellColours kHidden{skin::kDarkField, skin::kLight};
constexpr CellColours kNormal{skin::kFill, skin::kLight};
constexpr CellColours kPressed{skin::kWhite, skin::kBackground};
constexpr CellColours kPageNormal{skin::kDarkField, skin::kLight};

RECT Offset(RECT rect, int dx, int dy) {
    return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

}  // namespace

CButtonGrid::CButtonGrid(QWidget* parent) : CWnd(parent) {
    InstallControlsAccessibility();
    MoveWindow(kInitialRect, false);
    show();
}

void CButtonGrid::SetGrid(int rows, int columns) {
    m_rows = rows;
    m_columns = columns;
    // A grid of 5 by 8 asks for 40 cells and gets 32.
    m_count = std::min(rows * columns, kMaxCells);
}

void CButtonGrid::SetPage(int page) {
    m_page = page != 0 ? 1 : 0;
    UpdateWindow();
    Invalidate();
    MessageBeep(MB_ICONHAND);
}

// Turns the page only if the cell is on the other one, so a visible cell causes no repaint and no
// beep. Negative indices change nothing.
void CButtonGrid::EnsureVisible(int index) {
    if (index >= kPageCells && m_page == 0) {
        SetPage(1);
    } else if (index >= 0 && index < kPageCells && m_page == 1) {
        SetPage(0);
    }
}

RECT CButtonGrid::GetItemRect(int index) const {
    const int w = width();
    const int h = height();
    if (m_count <= kPageCells) {
        if (index < 0 || m_rows <= 0 || m_columns <= 0) {
            // The press handler asks for the page buttons on a one-page grid too; this empty
            // rectangle never matches a point.
            return RECT{-1, -1, -1, -1};  // no page buttons: outside the control
        }
        const int cellW = w / m_columns;
        const int cellH = h / m_rows;
        // Cells fill a column from top to bottom before the next one starts: with 4 rows, index 6
        // is in column 1, row 2.
        const int left = index / m_rows * cellW;
        const int top = index % m_rows * cellH;
        return RECT{left, top, left + cellW - 1, top + cellH - 1};
    }
    if (index == kPageBack) {
        return m_page == 1 ? RECT{0, 0, kPageButtonWidth - 1, h} : RECT{};
    }
    if (index == kPageOn) {
        return m_page == 0 ? RECT{w - kPageButtonWidth, 0, w, h} : RECT{};
    }
    const int j = index % kPageCells;
    // The layout of a paged grid is for two columns beside one page button. At a width of 240 a
    // cell gets 113 pixels, and two of them end where the 15 pixels of ">>" begin, at 225.
    const int cellW = w / 2 - 7;
    const int cellH = h / m_rows;
    // The cells move right on page 1 because "<<" takes the left edge there, while ">>" takes the
    // right edge on page 0.
    const int left = j / m_rows * cellW + (m_page == 1 ? kPageButtonWidth : 0);
    const int top = j % m_rows * cellH;
    return RECT{left, top, left + cellW - 1, top + cellH - 1};
}

bool CButtonGrid::IsOnThisPage(int index) const {
    return m_page == 0 ? index < kPageCells : index >= kPageCells;
}

// With no flags set the cells stay hidden, until a derived class overrides this.
void CButtonGrid::GetItem(int /*index*/, CString* text, int* icon, unsigned* flags) {
    text->clear();
    *icon = 0;
    *flags = 0;
}

CButtonGrid::Cell CButtonGrid::GetCell(int index) {
    Cell cell;
    int icon = 0;
    unsigned flags = 0;
    GetItem(index, &cell.text, &icon, &flags);
    cell.shown = (flags & kShown) != 0;
    cell.highlighted = (flags & kHighlighted) != 0;
    return cell;
}

void CButtonGrid::DrawItem(CDC& dc, RECT rect, int index, bool pressed) {
    if (!IsOnThisPage(index)) {
        return;
    }
    CString text;
    int icon = 0;
    unsigned flags = 0;
    GetItem(index, &text, &icon, &flags);
    const bool shown = (flags & kShown) != 0;
    // Hidden wins over pressed and highlighted, so a press on an unused cell leaves its look as it
    // was.
    const CellColours colours =
        !shown ? kHidden : (pressed || (flags & kHighlighted) != 0 ? kPressed : kNormal);
    dc.FillRect(rect, colours.fill);
    if (!shown) {
        return;
    }
    if (icon != 0) {
        DrawIcon16(icon, rect.left, rect.top, &dc);
        rect.left += kIconShift;
    }
    rect = Offset(RECT{rect.left + kTextInset, rect.top, rect.right - kTextInset, rect.bottom}, -1,
                  -1);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(colours.text);
    dc.DrawText(text, &rect, DT_VCENTER);
}

void CButtonGrid::DrawPageButton(CDC& dc, int index, bool pressed) {
    const CellColours colours = pressed ? kPressed : kPageNormal;
    const RECT rect = GetItemRect(index);
    dc.FillRect(rect, colours.fill);
    RECT text = Offset(rect, -1, -1);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(colours.text);
    dc.DrawText(index == kPageBack ? QStringLiteral("<<") : QStringLiteral(">>"), &text,
                DT_VCENTER);
}

void CButtonGrid::OnPaint(CDC& dc) {
    dc.FillRect(GetClientRect(), skin::kBackground);
    const int first = m_count <= kPageCells || m_page == 0 ? 0 : kPageCells;
    // With 24 cells, page 0 draws 0 to 15 and page 1 draws 16 to 23.
    const int last = m_count <= kPageCells ? m_count : (m_page == 0 ? kPageCells : m_count);
    for (int i = first; i < last; ++i) {
        DrawItem(dc, GetItemRect(i), i, i == m_pressedIndex);
    }
    if (m_count > kPageCells) {
        const int button = m_page == 0 ? kPageOn : kPageBack;
        DrawPageButton(dc, button, button == m_pressedIndex);
    }
}

void CButtonGrid::OnItemClicked(int index) {
    if (index == kPageOn) {
        SetPage(1);
    } else if (index == kPageBack) {
        SetPage(0);
    }
}

void CButtonGrid::OnLButtonDown(POINT point) {
    SetCapture();
    // Starting at kPageOn (-2) tests both page buttons before the cells. Negative indices skip the
    // page test; the button that is not on this page has an empty rectangle.
    for (int index = kPageOn; index < m_count; ++index) {
        const bool eligible = index < 0 || IsOnThisPage(index);
        if (eligible && PtInRect(GetItemRect(index), point)) {
            // Set before the repaint, so the cell already shows pressed while OnItemClicked runs.
            m_pressedIndex = index;
            UpdateWindow();
            OnItemClicked(index);
            return;
        }
    }
}

void CButtonGrid::OnLButtonUp(POINT /*point*/) {
    ReleaseCapture();
    const bool wasCell = m_pressedIndex >= 0;
    m_pressedIndex = kNone;
    // A page button needs no repaint here: a tap on ">>" has turned to page 1, which draws "<<" in
    // its place.
    if (wasCell) {
        UpdateWindow();
    }
}
