/*
 * Checks a button grid's count, layout, paging, taps and colours through a subclass that chooses
 * which cells are shown and records the clicks. Each test builds its own grid without a parent;
 * the layout tests set rows and columns and then a size, since the cell rectangles follow from
 * both. Cells are numbered down the columns: with 8 rows, cell 9 is column 1, row 1.
 */
#include "ui/controls/ButtonGrid.h"

#include "support/RecordingFeedback.h"
#include "ui/controls/SkinColours.h"

#include <gtest/gtest.h>
#include <QTest>

#include <vector>

namespace {

class CTestGrid : public CButtonGrid {
public:
    using CButtonGrid::CButtonGrid;
    // Indices in the order they arrive, page buttons included, so a test can tell one reaction
    // from two.
    std::vector<int> clicks;
    int shownUpTo = -1;  // cells 0..shownUpTo are shown
    int highlighted = -1;

protected:
    void OnItemClicked(int index) override {
        clicks.push_back(index);
        CButtonGrid::OnItemClicked(index);
    }
    // The base class answers first, and cells up to shownUpTo then get their number and kShown.
    // With the initial -1 no cell passes the condition, so an untouched grid draws them all as
    // hidden.
    void GetItem(int index, CString* text, int* icon, unsigned* flags) override {
        CButtonGrid::GetItem(index, text, icon, flags);
        if (index <= shownUpTo) {
            *text = QString::number(index);
            *flags = kShown | (index == highlighted ? kHighlighted : 0);
        }
    }
};

TEST(ButtonGrid, CountsAtMostThirtyTwoCells) {
    CTestGrid grid(nullptr);
    // Rows, columns and expected count: 7 x 5 would make 35 and is held at 32.
    const int cases[][3] = {{8, 4, 32}, {7, 5, 32}, {7, 2, 14}, {1, 12, 12}, {1, 3, 3}};
    for (const auto& c : cases) {
        grid.SetGrid(c[0], c[1]);
        EXPECT_EQ(grid.GetCount(), c[2]) << c[0] << " x " << c[1];
    }
}

TEST(ButtonGrid, LaysOutTwelveCellsInARow) {
    CTestGrid grid(nullptr);
    grid.SetGrid(1, 12);
    // 238 / 12 gives 19 pixels a cell, and 12 * 19 = 228 leaves 10 over. Each rectangle is one
    // pixel narrower than its step, so the first gap is at x = 18.
    grid.MoveWindow(RECT{0, 0, 238, 20});
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(grid.GetItemRect(i), (RECT{19 * i, 0, 19 * i + 18, 19})) << "cell " << i;
    }
    const QImage image = grid.grab().toImage();
    EXPECT_EQ(image.pixel(230, 5), ToQColor(skin::kBackground).rgb());  // the last 10 pixels
    EXPECT_EQ(image.pixel(5, 5), ToQColor(skin::kDarkField).rgb());     // a hidden cell
    EXPECT_EQ(image.pixel(18, 5), ToQColor(skin::kBackground).rgb());   // the gap
}

TEST(ButtonGrid, PagesThirtyTwoCellsBehindItsPageButtons) {
    CScopedFeedback feedback;
    CTestGrid grid(nullptr);
    grid.SetGrid(8, 4);
    grid.MoveWindow(RECT{0, 0, 240, 160});
    // cellW = 240 / 2 - 7 = 113, cellH = 20.
    EXPECT_EQ(grid.GetItemRect(9), (RECT{113, 20, 225, 39}));
    EXPECT_EQ(grid.GetItemRect(CButtonGrid::kPageOn), (RECT{225, 0, 240, 160}));
    QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(232, 100));
    // After the page turn this point lies in cell 29 (16 + 8 + 5), yet the release must not click
    // it.
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(232, 100));
    EXPECT_EQ(grid.GetPage(), 1);
    EXPECT_EQ(grid.clicks, std::vector<int>{CButtonGrid::kPageOn});  // not cell 16 as well
    EXPECT_EQ(feedback->Beeps(), std::vector<UINT>{MB_ICONHAND});
    EXPECT_EQ(grid.GetItemRect(25), (RECT{128, 20, 240, 39}));  // 15 pixels right of "<<"
    grid.EnsureVisible(3);
    EXPECT_EQ(grid.GetPage(), 0);
}

TEST(ButtonGrid, TapsActOnStylusDownAndHiddenCellsStillReact) {
    CTestGrid grid(nullptr);
    grid.SetGrid(2, 2);
    grid.MoveWindow(RECT{0, 0, 100, 40});
    grid.shownUpTo = 1;
    grid.highlighted = 1;
    QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(60, 5));  // cell 2 (column 1, row 0)
    // Checked before the release, so the press alone must have made the click.
    EXPECT_EQ(grid.clicks, std::vector<int>{2});
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(60, 5));
    QTest::mousePress(&grid, Qt::LeftButton, {}, QPoint(49, 5));  // the gap after column 0
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, QPoint(49, 5));
    EXPECT_EQ(grid.clicks, std::vector<int>{2});
    const QImage image = grid.grab().toImage();
    EXPECT_EQ(image.pixel(40, 2), ToQColor(skin::kFill).rgb());       // cell 0 shown
    EXPECT_EQ(image.pixel(40, 38), ToQColor(skin::kWhite).rgb());     // cell 1 highlighted
    EXPECT_EQ(image.pixel(90, 2), ToQColor(skin::kDarkField).rgb());  // cell 2 hidden
}

}  // namespace
