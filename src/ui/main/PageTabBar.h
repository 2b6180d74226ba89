// The bar along the bottom of the main window: seven icon tabs that open their page in an area
// above the strip, the open tab closes it again, a field at the right end hides the bars. At
// most one page exists at a time.
#pragma once

#include "platform/widgets/Window.h"
#include "ui/controls/SkinPanel.h"

#include <array>
#include <memory>
#include <utility>

class CPageTabBar : public CWnd {
public:
    static constexpr int kPages = 7;
    static constexpr int kHidden = -2;
    static constexpr int kCollapsed = -1;
    static constexpr int kStripHeight = 20;
    static constexpr int kOpenHeight = 140;
    static constexpr int kTabWidth = 27;

    // Posted to the notify target when the mode changed: wParam the new mode (a page 0..6,
    // kCollapsed or kHidden), lParam the mode before; hiding reports kHidden in both.
    struct Notice {
        int mode = kCollapsed;
        int previous = kCollapsed;

        static Notice Unpack(WPARAM wParam, LPARAM lParam) {
            return {static_cast<int>(wParam), static_cast<int>(lParam)};
        }
        std::pair<WPARAM, LPARAM> Pack() const {
            return {static_cast<WPARAM>(mode), static_cast<LPARAM>(previous)};
        }
    };

    explicit CPageTabBar(CWnd* parent);
    ~CPageTabBar() override;

    void SetNotifyTarget(HWND window, UINT message);
    int GetMode() const { return m_mode; }
    int GetHeight() const { return m_mode == kCollapsed ? kStripHeight : kOpenHeight; }
    void SelectPage(int mode);
    void SetCollapsible(bool collapsible);
    void MarkAttention(int page);
    void ClearAttention();
    bool HasAttention(int page) const { return m_attention[static_cast<std::size_t>(page)]; }
    void OnKey(unsigned virtualKey);
    RECT GetTabRect(int index) const { return m_tabs[static_cast<std::size_t>(index)]; }
    CSkinPanel* GetPage() const { return m_page.get(); }

protected:
    void OnPaint(CDC& dc) override;
    void OnSize(int width, int height) override;
    void OnLButtonDown(POINT point) override;

private:
    void LayOutTabs();
    void PlacePage();
    void DrawTab(CDC& dc, int index, bool selected);
    // The page window of a mode; plain panels until the pages exist.
    std::unique_ptr<CSkinPanel> CreatePage(int mode);

    HWND m_targetWindow = nullptr;
    UINT m_targetMessage = 0;
    std::unique_ptr<CSkinPanel> m_page;
    bool m_collapsible = false;
    int m_mode = kCollapsed;
    std::array<RECT, kPages + 1> m_tabs{};  // the seven tabs, then the hide field
    std::array<bool, kPages> m_attention{};
};
