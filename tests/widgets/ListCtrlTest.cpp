/*
 * Drives a report-style list through its item, column and key calls and compares the outcome with
 * the state of the Qt view beneath it. The fixture gives each test a fresh list with one column
 * and three rows in deliberately unsorted order, inside a window that is shown. Tests then change
 * rows, selection, widths or the key handler and read back the selection by asking each row for
 * its state.
 */
#include "widgets/ListCtrl.h"

#include "platform/Keys.h"

#include <gtest/gtest.h>
#include <QHeaderView>
#include <QTest>
#include <vector>

namespace {

constexpr std::uint32_t kStyle =
    LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER;

// The rows go in as Charlie, Alpha, Bravo, so sorting by the list would show up as Alpha in row 0.
class ListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.resize(300, 200);
        m_list.MoveTo(RECT{0, 0, 200, 150});
        m_list.InsertColumn(0, QStringLiteral(" Servers "));
        for (const char* title : {"Charlie", "Alpha", "Bravo"}) {
            m_list.InsertItem(m_list.GetItemCount(), QString::fromLatin1(title));
        }
        m_window.show();
    }

    // Asks every row instead of stopping at the first hit, so a second selected row would show in
    // the result.
    std::vector<int> Selected() const {
        std::vector<int> rows;
        for (int n = 0; n < m_list.GetItemCount(); ++n) {
            if (m_list.GetItemState(n, LVIS_SELECTED) == LVIS_SELECTED) {
                rows.push_back(n);
            }
        }
        return rows;
    }

    QWidget m_window;
    // Declared after its parent window and so destroyed before it. The list thereby leaves the
    // parent's children first, and the parent does not try to delete a member object.
    CListCtrl m_list{&m_window, kStyle};
};

TEST_F(ListCtrlTest, RowsStayInTheirOrderAndOneAtMostIsSelected) {
    EXPECT_EQ(m_list.GetItemText(0, 0), QStringLiteral("Charlie"));
    EXPECT_EQ(m_list.InsertItem(1, QStringLiteral("Delta")), 1);
    EXPECT_EQ(m_list.GetItemText(2, 0), QStringLiteral("Alpha"));
    // An index past the end appends: with four rows present, 99 becomes row 4, and that real index
    // is returned.
    EXPECT_EQ(m_list.InsertItem(99, QStringLiteral("Echo")), 4);
    EXPECT_TRUE(Selected().empty());
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    m_list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(Selected(), std::vector<int>{3});
    // The mask names the bit to change and the state gives its new value, so 0 under LVIS_SELECTED
    // deselects row 3.
    m_list.SetItemState(3, 0, LVIS_SELECTED);
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(m_list.SetItemState(9, LVIS_SELECTED, LVIS_SELECTED));
    m_list.DeleteAllItems();
    EXPECT_EQ(m_list.GetItemCount(), 0);
}

TEST_F(ListCtrlTest, TheHeaderNeitherSortsNorReactsToTaps) {
    EXPECT_FALSE(m_list.isSortingEnabled());
    EXPECT_FALSE(m_list.header()->sectionsClickable());
    QTest::mouseClick(m_list.header()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(m_list.GetItemText(0, 0), QStringLiteral("Charlie"));
}

TEST_F(ListCtrlTest, TheSelectionLooksTheSameWithoutTheFocus) {
    const QPalette colours = m_list.palette();
    EXPECT_EQ(colours.color(QPalette::Inactive, QPalette::Highlight),
              colours.color(QPalette::Active, QPalette::Highlight));
    // Equal colours alone would also hold if both were invisible; the highlight must differ from
    // the background too.
    EXPECT_NE(colours.color(QPalette::Inactive, QPalette::Highlight),
              colours.color(QPalette::Inactive, QPalette::Base));
    // Without the style a list without focus hides its selection.
    CListCtrl plain(&m_window, LVS_REPORT | LVS_SINGLESEL);
    EXPECT_EQ(plain.palette().color(QPalette::Inactive, QPalette::Highlight),
              plain.palette().color(QPalette::Inactive, QPalette::Base));
}

TEST_F(ListCtrlTest, AutosizeWithTheHeaderFitsTheHeadingAndTheLastColumnFillsTheList) {
    ASSERT_TRUE(m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER));
    // The only column is also the last one, so it takes the full viewport width instead of just
    // fitting its heading.
    EXPECT_EQ(m_list.GetColumnWidth(0), m_list.viewport()->width());
    m_list.InsertColumn(1, QStringLiteral("Second"));
    ASSERT_TRUE(m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER));
    const int first = m_list.GetColumnWidth(0);
    // Column 0 is no longer last once a second column exists, so it shrinks to its heading, and
    // the new last column gets what remains.
    EXPECT_GE(first, m_list.header()->sectionSizeHint(0));
    EXPECT_LT(first, m_list.viewport()->width());
    ASSERT_TRUE(m_list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER));
    EXPECT_EQ(m_list.GetColumnWidth(1), m_list.viewport()->width() - first);
    EXPECT_TRUE(m_list.SetColumnWidth(1, 40));
    EXPECT_EQ(m_list.GetColumnWidth(1), 40);
    // Columns 0 and 1 exist; index 2 is refused.
    EXPECT_FALSE(m_list.SetColumnWidth(2, 40));
}

TEST_F(ListCtrlTest, KeysGoToTheDialogFirstAndAHandledKeyStopsThere) {
    std::vector<unsigned> keys;
    // Captured by reference, so changing it later changes what the attached handler answers.
    bool handle = true;
    m_list.Attach(1011, [&](int id, int code, unsigned key) {
        EXPECT_EQ(id, 1011);
        EXPECT_EQ(code, LVN_KEYDOWN);
        keys.push_back(key);
        return handle;
    });
    m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    QTest::keyClick(&m_list, Qt::Key_Down);
    EXPECT_EQ(Selected(), std::vector<int>{0}) << "handled: the list did not move";
    handle = false;
    // The handler now declines the key, so the list's own handling moves the selection from row 0
    // to row 1.
    QTest::keyClick(&m_list, Qt::Key_Down);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    QTest::keyClick(&m_list, Qt::Key_Return);
    // The handler saw all three keys, the one it swallowed as well as the two it passed on.
    EXPECT_EQ(keys, (std::vector<unsigned>{VK_DOWN, VK_DOWN, VK_RETURN}));
}

}  // namespace
