/*
 * Taps, resizes and calls a page tab bar directly, then checks its mode, its open page, the
 * changes it reports and its beeps. Each fixture test gets a fresh bar of 239 by 140 pixels with
 * the status page open. The bar posts its mode changes to a listener's window, so the queue has to
 * be pumped before they can be read. It stays open until SetCollapsible allows the strip, which
 * tests of closing and reopening call first. The packing of a change into message parameters is
 * tested without a bar, and the camera keys act on the global application's camera list.
 */
#include "ui/main/PageTabBar.h"

#include "app/ClientApp.h"
#include "support/PostedMessages.h"
#include "support/Pump.h"
#include "support/RecordingFeedback.h"

#include <gtest/gtest.h>
#include <QTest>

#include <utility>
#include <vector>

namespace {

// SetUp gives this number to the bar and CListener filters by it, so both must use the same one.
constexpr UINT kModeMessage = WM_USER + 0x6F;

class CListener : public CPostedMessages<> {
public:
    // (new, previous) of every change reported.
    std::vector<std::pair<LPARAM, LPARAM>> Modes() const {
        std::vector<std::pair<LPARAM, LPARAM>> modes;
        for (const PostedMessage& posted : Of(kModeMessage)) {
            // The cast turns the unsigned wParam back into a negative mode such as -1.
            modes.emplace_back(static_cast<LPARAM>(posted.wParam), posted.lParam);
        }
        return modes;
    }
};

class PageTabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_bar = std::make_unique<CPageTabBar>(nullptr);
        m_bar->SetNotifyTarget(m_listener.GetSafeHwnd(), kModeMessage);
        m_bar->MoveWindow(RECT{0, 0, 239, CPageTabBar::kOpenHeight});
        m_bar->show();
        // Drops any feedback from the setting up, so that a test counts only its own beeps.
        m_feedback->Clear();
    }
    void Tap(int x, int y) {
        QTest::mousePress(m_bar.get(), Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseRelease(m_bar.get(), Qt::LeftButton, {}, QPoint(x, y));
        PumpPosted();
    }
    QRgb Pixel(int x, int y) { return m_bar->grab().toImage().pixel(x, y); }
    // A point inside tab i.
    static QPoint InTab(int i) { return {27 * i + 13, CPageTabBar::kOpenHeight - 8}; }

    // Members are destroyed in reverse order: the bar goes first, while the listener it posts to
    // and the feedback still exist.
    CScopedFeedback m_feedback;
    CListener m_listener;
    std::unique_ptr<CPageTabBar> m_bar;
};

TEST_F(PageTabBarTest, StartsWithTheStatusPageAndLaysOutItsTabs) {
    EXPECT_EQ(m_bar->GetMode(), Page::kStatus);
    EXPECT_NE(m_bar->GetPage(), nullptr);
    EXPECT_EQ(m_bar->GetHeight(), 140);
    for (int i = 0; i < CPageTabBar::kPages; ++i) {
        EXPECT_EQ(m_bar->GetTabRect(i), (RECT{27 * i, 120, 27 * i + 27, 139})) << "tab " << i;
    }
    // The index after the last page gives the hide field, 13 pixels wide, where a tap at x = 230
    // lands.
    EXPECT_EQ(m_bar->GetTabRect(CPageTabBar::kPages), (RECT{226, 120, 239, 139}));
}

TEST_F(PageTabBarTest, TheOpenTabDoesNothingBeforeTheBarMayCollapse) {
    const auto [x, y] = std::pair{InTab(0).x(), InTab(0).y()};
    Tap(x, y);
    EXPECT_EQ(m_bar->GetMode(), Page::kStatus);
    EXPECT_TRUE(m_listener.Modes().empty());
    EXPECT_TRUE(m_feedback->Beeps().empty());
}

TEST_F(PageTabBarTest, TabsOpenCloseAndReopenTheirPages) {
    // Allowing the collapse also carries it out: the open status page closes to the strip with no
    // tap.
    m_bar->SetCollapsible(true);
    PumpPosted();
    EXPECT_EQ(m_bar->GetMode(), Page::kCollapsed);
    EXPECT_EQ(m_bar->GetHeight(), 20);
    EXPECT_EQ(m_bar->GetPage(), nullptr);
    Tap(InTab(4).x(), InTab(4).y());
    ASSERT_EQ(m_bar->GetMode(), Page::kPtz);
    const CSkinPanel* first = m_bar->GetPage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->geometry(), QRect(1, 1, 237, 119));  // narrowed by 1, 1, 1 and 20
    Tap(InTab(4).x(), InTab(4).y());
    EXPECT_EQ(m_bar->GetMode(), Page::kCollapsed);
    EXPECT_EQ(m_bar->GetPage(), nullptr);
    Tap(InTab(4).x(), InTab(4).y());
    EXPECT_EQ(m_bar->GetMode(), Page::kPtz);
    EXPECT_NE(m_bar->GetPage(), nullptr);
    // The first pair comes from SetCollapsible, the other three from the taps on tab 4, with -1
    // for the collapsed bar.
    const std::vector<std::pair<LPARAM, LPARAM>> expected{{-1, 0}, {4, -1}, {-1, 4}, {4, -1}};
    EXPECT_EQ(m_listener.Modes(), expected);
    // As many beeps as mode changes, one more than the taps.
    EXPECT_EQ(m_feedback->Beeps().size(), 4u);
}

// Opening a page places it inside the bar less 1, 1, 1 and 20 pixels; once the bar itself moves
// or is sized, less 2, 2, 4 and 21: inside the frame, with a ring of the page colour.
TEST_F(PageTabBarTest, AMovedOrSizedBarPutsItsPageInsideTheFrame) {
    m_bar->SetCollapsible(true);
    Tap(InTab(1).x(), InTab(1).y());
    const CSkinPanel* page = m_bar->GetPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->geometry(), QRect(1, 1, 237, 119));
    const struct {
        RECT bar;
        QRect page;
    } cases[] = {
        {{0, 10, 239, 150}, QRect(2, 2, 233, 117)},  // moved
        {{0, 10, 239, 170}, QRect(2, 2, 233, 137)},  // sized
        {{5, 0, 225, 140}, QRect(2, 2, 214, 117)},   // both
    };
    // The cases run in turn on one bar with its page left open. The page's place is relative to
    // the bar, so only the bar's size alters it: 239 by 160 less 6 and 23 gives 233 by 137.
    for (const auto& c : cases) {
        m_bar->MoveWindow(c.bar);
        EXPECT_EQ(page->geometry(), c.page) << c.bar.left << "," << c.bar.top;
    }
}

TEST_F(PageTabBarTest, TheHideFieldHidesTheBars) {
    Tap(230, CPageTabBar::kOpenHeight - 8);
    EXPECT_EQ(m_bar->GetMode(), Page::kHidden);
    // Hiding reports -2 as the previous mode too, not the 0 of the status page that was open.
    EXPECT_EQ(m_listener.Modes(), (std::vector<std::pair<LPARAM, LPARAM>>{{-2, -2}}));
}

TEST_F(PageTabBarTest, AttentionMarksTabsUntilTheirPageOpens) {
    m_bar->MarkAttention(Page::kStatus);  // the open page: nothing
    EXPECT_FALSE(m_bar->HasAttention(Page::kStatus));
    m_bar->MarkAttention(Page::kInputs);
    EXPECT_TRUE(m_bar->HasAttention(Page::kInputs));
    const QPoint tab3 = InTab(3);
    // The point is (104, 137), near the lower right corner of tab 3, which spans 81 to 108 and 120
    // to 139.
    EXPECT_EQ(Pixel(tab3.x() + 10, tab3.y() + 5), qRgb(0xFF, 0xA0, 0x20));  // COLORREF 0x20A0FF
    m_bar->ClearAttention();
    EXPECT_FALSE(m_bar->HasAttention(Page::kInputs));
    m_bar->MarkAttention(Page::kArchive);
    m_listener.Clear();
    // Cleared here so that the silence checked below belongs to the SelectPage call alone.
    m_feedback->Clear();
    m_bar->SelectPage(Page::kStatus);  // the open page again: only its own mark would go
    EXPECT_TRUE(m_bar->HasAttention(Page::kArchive));
    EXPECT_TRUE(m_feedback->Beeps().empty());
    m_bar->SelectPage(Page::kArchive);
    EXPECT_FALSE(m_bar->HasAttention(Page::kArchive));
}

TEST(PageTabBarNotice, CarriesNegativeModesThroughTheUnsignedWParam) {
    using Notice = CPageTabBar::Notice;
    constexpr int kHidden = static_cast<int>(Page::kHidden);
    constexpr int kCollapsed = static_cast<int>(Page::kCollapsed);
    const Notice cases[] = {{kHidden, kHidden}, {kCollapsed, 0}, {4, kCollapsed}, {6, 2}};
    for (const Notice& c : cases) {
        const auto [wParam, lParam] = c.Pack();
        // A mode narrowed to 32 unsigned bits on the way would come back as 4294967295 instead of
        // -1 where LPARAM has 64 bits.
        EXPECT_EQ(static_cast<LPARAM>(wParam), c.mode);
        EXPECT_EQ(lParam, c.previous);
        const Notice back = Notice::Unpack(wParam, lParam);
        EXPECT_EQ(back.mode, c.mode);
        EXPECT_EQ(back.previous, c.previous);
    }
}

TEST_F(PageTabBarTest, DigitAndLetterKeysShowCameras) {
    CClientApp& app = theApp;
    // Bits 0 to 15 are set, so the highest camera asked for below, 15 by 'Y', is among them.
    app.m_cameraList.SetMasks(0xFFFF, 0xFFFF);
    m_bar->OnKey(0x30);  // '0'
    EXPECT_EQ(app.m_cameraList.GetCurrentCamera(), 9);
    m_bar->OnKey(0x59);  // 'Y'
    EXPECT_EQ(app.m_cameraList.GetCurrentCamera(), 15);
    m_bar->OnKey(0x31);  // '1'
    EXPECT_EQ(app.m_cameraList.GetCurrentCamera(), 0);
    // The camera list outlives the fixture. The checks above are EXPECTs, which carry on after a
    // failure, so this line is still reached; a failed ASSERT would leave the masks to later
    // tests.
    app.m_cameraList.Reset();
}

}  // namespace
