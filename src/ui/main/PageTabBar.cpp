/*
 * Runs a strip of tabs along the bottom edge with at most one page window above it. Clicks, keys
 * and SetCollapsible all go through SelectPage, which tells the target window, destroys the old
 * page and builds the new one from a table indexed by Page. Resizing or moving lays out the tabs
 * and then places the page with its inset. Attention marks are kept for each tab and colour it
 * until its page is selected or the marks are cleared.
 */
#include "ui/main/PageTabBar.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"
#include "platform/Keys.h"
#include "ui/archive/ArchivePanel.h"
#include "ui/controls/SkinColours.h"
#include "ui/main/BarsAccessible.h"
#include "ui/pages/AboutPanel.h"
#include "ui/pages/GridPage.h"
#include "ui/pages/PtzPanel.h"
#include "ui/pages/StatusPanel.h"
#include "video/IconDrawing.h"

#include <array>

namespace {

// The tables below are indexed by the number of a Page, so a new page needs an entry in each. A
// missing one would not stop the build: std::array fills the rest with zeros, which for a page
// maker is a null pointer.
static_assert(static_cast<int>(Page::kAbout) + 1 == CPageTabBar::kPages, "a tab for every page");

constexpr RECT kInitialRect{0, 0, 10, 10};
constexpr std::array<int, CPageTabBar::kPages> kTabIcons{11, 8, 27, 22, 18, 5, 37};

// Gives each panel class the same function type, so that the classes can share one table and a
// page is built only when its tab is chosen.
template <typename Panel>
std::unique_ptr<CSkinPanel> MakePage(QWidget* parent) {
    return std::make_unique<Panel>(parent);
}

// The window behind each tab, in the order of Page.
using PageMaker = std::unique_ptr<CSkinPanel> (*)(QWidget* parent);
constexpr std::array<PageMaker, CPageTabBar::kPages> kPageMakers{
    MakePage<CStatusPanel>,    MakePage<CCameraPage>, MakePage<CRelayOutputPage>,
    MakePage<CAlarmInputPage>, MakePage<CPtzPanel>,   MakePage<CArchivePanel>,
    MakePage<CAboutPanel>,
};
constexpr COLORREF kStrip = 0x000000;
constexpr COLORREF kAttention = 0x20A0FF;
constexpr int kHideFieldWidth = 13;
constexpr int kHideFieldFrom = 216;  // the field exists only on a bar wider than this

// Keys that show a camera directly: '1'..'9', '0', then Q W E R T Y.
struct CameraKey {
    unsigned key;
    int camera;
};
constexpr std::array kCameraKeys{
    CameraKey{0x31, 0},  CameraKey{0x32, 1},  CameraKey{0x33, 2},  CameraKey{0x34, 3},
    CameraKey{0x35, 4},  CameraKey{0x36, 5},  CameraKey{0x37, 6},  CameraKey{0x38, 7},
    CameraKey{0x39, 8},  CameraKey{0x30, 9},  CameraKey{0x51, 10}, CameraKey{0x57, 11},
    CameraKey{0x45, 12}, CameraKey{0x52, 13}, CameraKey{0x54, 14}, CameraKey{0x59, 15},
};

}  // namespace

CPageTabBar::CPageTabBar(CWnd* parent) : CWnd(parent) {
    InstallBarsAccessibility();
    MoveWindow(kInitialRect, false);
    show();
    // SelectPage does nothing for the mode already set, so m_mode has to start as something other
    // than kStatus for this call to build the page.
    SelectPage(Page::kStatus);  // the status page exists from the start; nobody is told yet
}

CPageTabBar::~CPageTabBar() = default;

void CPageTabBar::SetNotifyTarget(HWND window, UINT message) {
    m_targetWindow = window;
    m_targetMessage = message;
}

// Hiding is handled apart: it posts its notice, even when repeated, and keeps the page object. Any
// other change of mode destroys the page, so a page's own state does not outlast a switch of tabs.
void CPageTabBar::SelectPage(Page mode) {
    const bool targetSet = m_targetWindow != nullptr && m_targetMessage != 0;
    const auto number = [](Page m) { return static_cast<int>(m); };
    if (mode == Page::kHidden) {
        m_mode = Page::kHidden;
        if (targetSet) {
            PostNotice(m_targetWindow, m_targetMessage,
                       Notice{number(Page::kHidden), number(Page::kHidden)});
        }
        return;
    }
    if (mode == Page::kCollapsed && !m_collapsible) {
        return;
    }
    // Done before the test for an unchanged mode, so selecting the open page again still clears
    // its mark.
    if (IsPage(mode)) {
        m_attention[TabIndex(mode)] = false;
    }
    if (mode == m_mode) {
        return;
    }
    MessageBeep(MB_OK);
    if (targetSet) {
        // The notice carries the new mode and the old one, so it has to be made before m_mode is
        // overwritten.
        PostNotice(m_targetWindow, m_targetMessage, Notice{number(mode), number(m_mode)});
    }
    m_mode = mode;
    // Destroys the old page first; the assignment alone would have both pages alive while the new
    // one is being built.
    m_page.reset();
    m_page = CreatePage(mode);
    if (m_page != nullptr) {
        m_page->ShowWindow(SW_SHOW);
        PlacePage(kSizedInset);
    }
    UpdateWindow();
}

// Modes without a tab, such as kCollapsed, give null, which leaves the bar with no page window.
std::unique_ptr<CSkinPanel> CPageTabBar::CreatePage(Page mode) {
    if (!IsPage(mode)) {
        return nullptr;
    }
    return kPageMakers[static_cast<std::size_t>(mode)](this);
}

void CPageTabBar::PlacePage(const Inset& inset) {
    if (m_page != nullptr) {
        const RECT r = GetClientRect();
        m_page->MoveWindow(RECT{r.left + inset.left, r.top + inset.top, r.right - inset.right,
                                r.bottom - inset.bottom},
                           true);
    }
}

void CPageTabBar::SetCollapsible(bool collapsible) {
    if (collapsible == m_collapsible) {
        return;
    }
    // Set before SelectPage, which would otherwise refuse kCollapsed. Turning the option on folds
    // the page away at once; turning it off opens the status page.
    m_collapsible = collapsible;
    SelectPage(collapsible ? Page::kCollapsed : Page::kStatus);
}

void CPageTabBar::MarkAttention(Page page) {
    // The open page needs no mark, and one already marked needs no second repaint.
    if (!IsPage(page) || m_attention[TabIndex(page)] || page == m_mode) {
        return;
    }
    m_attention[TabIndex(page)] = true;
    Invalidate();
}

void CPageTabBar::ClearAttention() {
    m_attention.fill(false);
    Invalidate();
}

// Space and the camera keys are taken first, so a page's own OnKey does not receive them. Space is
// used up even when the bar cannot collapse.
void CPageTabBar::OnKey(unsigned virtualKey) {
    if (virtualKey == VK_SPACE) {
        if (m_collapsible) {
            SelectPage(m_mode == Page::kCollapsed ? Page::kStatus : Page::kCollapsed);
        }
        return;
    }
    if (SelectCameraByKey(virtualKey)) {
        return;
    }
    if (m_page != nullptr) {
        m_page->OnKey(virtualKey);
    }
}

bool CPageTabBar::SelectCameraByKey(unsigned virtualKey) {
    for (const CameraKey& entry : kCameraKeys) {
        if (entry.key == virtualKey) {
            theApp.m_cameraNavigator.SelectCameraAt(entry.camera, 0);
            return true;
        }
    }
    return false;
}

// The tabs hang from the bottom edge and so must be laid out again whenever the height changes.
// The element after the last tab is the hide field: at width 218 it runs from 205 to 218, while at
// 217 the test 216 > 216 fails.
void CPageTabBar::LayOutTabs() {
    const int w = width();
    const int h = height();
    for (int i = 0; i < kPages; ++i) {
        m_tabs[static_cast<std::size_t>(i)] =
            RECT{kTabWidth * i, h - kStripHeight, kTabWidth * i + kTabWidth, h - 1};
    }
    if (w - 1 > kHideFieldFrom) {
        m_tabs[kPages] = RECT{w - kHideFieldWidth, h - kStripHeight, w, h - 1};
    }
}

void CPageTabBar::OnSize(int /*width*/, int /*height*/) {
    LayOutTabs();
    PlacePage(kSizedInset);
}

void CPageTabBar::OnWindowPosChanged() {
    LayOutTabs();
    PlacePage(kMovedInset);
}

void CPageTabBar::OnLButtonDown(POINT point) {
    for (int i = 0; i < kPages; ++i) {
        if (PtInRect(m_tabs[static_cast<std::size_t>(i)], point)) {
            // A click on the open page's tab asks to collapse; SelectPage ignores that when the
            // bar is not collapsible, and the page stays.
            SelectPage(PageAt(i) == m_mode ? Page::kCollapsed : PageAt(i));
            break;
        }
    }
    if (PtInRect(m_tabs[kPages], point)) {
        SelectPage(Page::kHidden);
    }
}

void CPageTabBar::OnPaint(CDC& dc) {
    const int w = width();
    const int h = height();
    dc.FillRect(RECT{0, h - kStripHeight, w, h}, kStrip);
    if (m_mode != Page::kCollapsed) {
        dc.FillRect(RECT{0, 0, w, h - kStripHeight}, skin::kBackground);
        // One pixel taller than the page area, so its lower white line falls on the top row of the
        // tabs, where the selected tab can break it.
        const RECT frame{0, 0, w, h - kStripHeight + 1};
        dc.FillRect(RECT{frame.left, frame.top, frame.right, frame.top + 1}, skin::kWhite);
        dc.FillRect(RECT{frame.left, frame.bottom - 1, frame.right, frame.bottom}, skin::kWhite);
        dc.FillRect(RECT{frame.left, frame.top, frame.left + 1, frame.bottom}, skin::kWhite);
        dc.FillRect(RECT{frame.right - 1, frame.top, frame.right, frame.bottom}, skin::kWhite);
    }
    const RECT& last = m_tabs[kPages - 1];
    // DrawTab selects pens and brushes without putting any back, so the originals are kept here
    // and restored once after the last tab.
    const CPen oldPen = dc.SelectPen(CPen());
    const CBrush oldBrush = dc.SelectBrush(CBrush(skin::kFill));
    // Fills the strip from the last tab to the right edge. Its slant runs from right + 1 to right
    // + 6, one pixel beside the tab's own from right to right + 5, so the dark strip shows between
    // them as a divider.
    const std::array<POINT, 4> rest{{{last.right + 1, last.bottom},
                                     {last.right + 6, last.top + 2},
                                     {w, last.top + 2},
                                     {w, last.bottom}}};
    dc.Polygon(rest);
    for (int i = 0; i < kPages; ++i) {
        if (PageAt(i) != m_mode) {
            DrawTab(dc, i, false);
        }
    }
    // Drawn last because neighbouring tabs reach five pixels past their right edge and would
    // otherwise cover part of it.
    if (IsPage(m_mode)) {
        DrawTab(dc, static_cast<int>(m_mode), true);
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

void CPageTabBar::DrawTab(CDC& dc, int index, bool selected) {
    const RECT& r = m_tabs[static_cast<std::size_t>(index)];
    dc.SetBkMode(TRANSPARENT);
    const int icon = kTabIcons[static_cast<std::size_t>(index)];
    if (!selected) {
        const COLORREF fill =
            m_attention[static_cast<std::size_t>(index)] ? kAttention : skin::kFill;
        dc.SelectPen(CPen());
        dc.SelectBrush(CBrush(fill));
        // The first tab starts with an upright edge; the others slant from left + 1 at the bottom
        // to left + 6 at the top, parallel to the right edge of the tab before.
        const std::array<POINT, 4> shape{{{index == 0 ? r.left + 1 : r.left + 6, r.top + 2},
                                          {r.left + 1, r.bottom},
                                          {r.right, r.bottom},
                                          {r.right + 5, r.top + 2}}};
        dc.Polygon(shape);
        DrawIcon16(icon, r.left + 10, r.top + 4, &dc);
        return;
    }
    const std::array<POINT, 4> shape{
        {{r.left, r.top}, {r.left, r.bottom}, {r.right - 1, r.bottom}, {r.right + 5, r.top}}};
    dc.SelectPen(CPen());
    dc.SelectBrush(CBrush(skin::kBackground));
    dc.Polygon(shape);
    dc.SelectPen(CPen(skin::kWhite, 1));
    // The polyline is not closed, so no white line is drawn along the top and the selected tab
    // runs into the page above it.
    dc.Polyline(shape);
    // Paints over the column just left of the white edge, which belongs to the neighbouring tab;
    // for the first tab it lies at -1, off the bar.
    dc.SelectPen(CPen(skin::kBackground, 1));
    dc.MoveTo(r.left - 1, r.top + 1);
    dc.LineTo(r.left - 1, r.bottom);
    DrawIcon16(icon, r.left + 7, r.top + 4, &dc);
}
