// The bar along the bottom of the main window: seven icon tabs that open their page in an area
// above the strip, the open tab closes it again, a field at the right end hides the bars. At
// most one page exists at a time.
#pragma once

#include "ui/controls/SkinPanel.h"
#include "widgets/Window.h"

#include <array>
#include <memory>
#include <utility>

// The bar's modes: one of the seven pages open above the strip, in tab order, or no page. The
// numbers are the ones the bar's notification carries.
enum class Page : int {
    kHidden = -2,     // the bars are hidden and the picture has the screen
    kCollapsed = -1,  // the strip alone
    kStatus = 0,
    kCameras,
    kOutputs,
    kInputs,
    kPtz,
    kArchive,
    kAbout,
};

class CPageTabBar : public CWnd {
public:
    static constexpr int kPages = 7;
    static constexpr int kStripHeight = 20;
    static constexpr int kOpenHeight = 140;
    static constexpr int kTabWidth = 27;

    // Posted to the notify target when the mode changed: wParam the new mode (a page 0..6,
    // kCollapsed or kHidden), lParam the mode before; hiding reports kHidden in both.
    struct Notice {
        int mode = static_cast<int>(Page::kCollapsed);
        int previous = static_cast<int>(Page::kCollapsed);

        static Notice Unpack(WPARAM wParam, LPARAM lParam) {
            return {static_cast<int>(wParam), static_cast<int>(lParam)};
        }
        std::pair<WPARAM, LPARAM> Pack() const {
            return {static_cast<WPARAM>(mode), static_cast<LPARAM>(previous)};
        }
    };

    explicit CPageTabBar(CWnd* parent);
    ~CPageTabBar() override;

    // The page of tab index 0..6.
    static Page PageAt(int index) { return static_cast<Page>(index); }
    // Whether the mode is one of the seven pages.
    static bool IsPage(Page mode) { return mode >= Page::kStatus && mode <= Page::kAbout; }

    void SetNotifyTarget(HWND window, UINT message);
    Page GetMode() const { return m_mode; }
    int GetHeight() const { return m_mode == Page::kCollapsed ? kStripHeight : kOpenHeight; }
    void SelectPage(Page mode);
    void SetCollapsible(bool collapsible);
    void MarkAttention(Page page);
    void ClearAttention();
    bool HasAttention(Page page) const { return IsPage(page) && m_attention[TabIndex(page)]; }
    void OnKey(unsigned virtualKey);
    // The keys that show a camera directly ('1'..'9', '0', Q..Y), over a page or in full video;
    // true when the key was one of them.
    static bool SelectCameraByKey(unsigned virtualKey);
    RECT GetTabRect(int index) const { return m_tabs[static_cast<std::size_t>(index)]; }
    CSkinPanel* GetPage() const { return m_page.get(); }

protected:
    void OnPaint(CDC& dc) override;
    void OnSize(int width, int height) override;
    void OnWindowPosChanged() override;
    void OnLButtonDown(POINT point) override;

private:
    static std::size_t TabIndex(Page page) { return static_cast<std::size_t>(page); }
    struct Inset {
        int left;
        int top;
        int right;
        int bottom;
    };
    // Where the open page sits in the bar: as it opens or the bar is sized, and once the bar's
    // move or sizing is over (the final place, inside the frame).
    static constexpr Inset kSizedInset{1, 1, 1, kStripHeight};
    static constexpr Inset kMovedInset{2, 2, 4, kStripHeight + 1};
    void LayOutTabs();
    // The open page over the bar's client area less the inset.
    void PlacePage(const Inset& inset);
    void DrawTab(CDC& dc, int index, bool selected);
    // The page window of a mode; plain panels until the pages exist.
    std::unique_ptr<CSkinPanel> CreatePage(Page mode);

    HWND m_targetWindow = nullptr;
    UINT m_targetMessage = 0;
    std::unique_ptr<CSkinPanel> m_page;
    bool m_collapsible = false;
    Page m_mode = Page::kCollapsed;
    std::array<RECT, kPages + 1> m_tabs{};  // the seven tabs, then the hide field
    std::array<bool, kPages> m_attention{};
};
