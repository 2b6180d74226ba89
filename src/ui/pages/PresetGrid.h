// The PTZ page's list of presets: fourteen cells numbered 1 to 14. It knows nothing of the
// server's presets; a tap while connected tells the owning page which cell was chosen.
#pragma once

#include "ui/controls/ButtonGrid.h"

#include <utility>

class CPresetGrid : public CButtonGrid {
public:
    static constexpr int kRows = 7;
    static constexpr int kColumns = 2;
    static constexpr int kPresets = kRows * kColumns;

    // Posted to the notify window, with the message it chose, for a tap on a cell while
    // connected: wParam the cell index (the number in the label less one), lParam 0.
    struct Notice {
        int cell = 0;

        static Notice Unpack(WPARAM wParam, LPARAM /*lParam*/) {
            return {static_cast<int>(wParam)};
        }
        std::pair<WPARAM, LPARAM> Pack() const { return {static_cast<WPARAM>(cell), 0}; }
    };

    CPresetGrid(QWidget* parent, HWND notifyWindow, UINT notifyMessage);

    // A cell's label: " Preset %2d" translated and numbered. Once the cells are drawn, the labels
    // take a smaller font where the longest would not fit them whole; only where even the
    // smallest is too wide is the word shortened, so that every number stays whole.
    CString GetLabel(int index) const;
    // The font the labels are drawn in.
    CFont GetLabelFont() const;

protected:
    void DrawItem(CDC& dc, RECT rect, int index, bool pressed) override;
    void OnItemClicked(int index) override;
    void GetItem(int index, CString* text, int* icon, unsigned* flags) override;

private:
    // Chooses the font, splits the pattern around its number and shortens the part before it to
    // the room.
    void FitLabels(CDC& dc, int room);

    HWND m_notifyWindow;
    UINT m_notifyMessage;
    CString m_pattern;  // the translated pattern the labels were fitted for
    int m_room = -1;    // the text room they were fitted to; -1 before the first drawing
    bool m_numbered = false;
    CString m_prefix;
    CString m_suffix;
    int m_fontHeight = 0;  // 0: the device context's own
};
