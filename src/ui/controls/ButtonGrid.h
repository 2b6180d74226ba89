// Up to 32 tappable cells in rows and columns, with an icon and a text each, one cell pressed
// under the stylus, any number highlighted, and two pages of 16 behind "<<" and ">>".
#pragma once

#include "widgets/Window.h"

class CButtonGrid : public CWnd {
public:
    static constexpr int kMaxCells = 32;
    static constexpr int kPageCells = 16;
    static constexpr int kPageBack = -1;  // "<<"
    static constexpr int kPageOn = -2;    // ">>"
    static constexpr int kNone = -3;
    static constexpr unsigned kShown = 0x1;
    static constexpr unsigned kHighlighted = 0x2;
    // A cell's text starts this far in from its left edge and ends this far from its right.
    static constexpr int kTextInset = 5;

    explicit CButtonGrid(QWidget* parent);

    void SetGrid(int rows, int columns);
    int GetCount() const { return m_count; }
    void SetPage(int page);
    int GetPage() const { return m_page; }
    void EnsureVisible(int index);
    RECT GetItemRect(int index) const;
    // What a cell shows, as drawn: its text, and whether it is shown and highlighted.
    struct Cell {
        CString text;
        bool shown = false;
        bool highlighted = false;
    };
    Cell GetCell(int index);
    // The cell's name to assistive technology: its text, or what an icon's cell does.
    virtual CString GetSpokenName(int index) { return GetCell(index).text; }
    // The grid's own name to it: an English text of the language file, translated when read.
    void SetListName(const char* english) { m_listName = english; }
    const char* GetListName() const { return m_listName; }
    bool IsCellOnThisPage(int index) const { return IsOnThisPage(index); }

protected:
    virtual void DrawItem(CDC& dc, RECT rect, int index, bool pressed);
    virtual void OnItemClicked(int index);
    virtual void GetItem(int index, CString* text, int* icon, unsigned* flags);

    void OnPaint(CDC& dc) override;
    void OnLButtonDown(POINT point) override;
    void OnLButtonUp(POINT point) override;
    // Lets go of the pen as if it were lifted: the pressed cell is drawn released.
    void OnCancelMode() override { OnLButtonUp(POINT{}); }

private:
    bool IsOnThisPage(int index) const;
    void DrawPageButton(CDC& dc, int index, bool pressed);

    int m_rows = 1;
    int m_columns = 1;
    int m_count = 1;
    int m_page = 0;
    // Nothing is pressed at the start (the "<<" button would otherwise show pressed on page 1
    // before the first tap).
    int m_pressedIndex = kNone;
    const char* m_listName = nullptr;
};
