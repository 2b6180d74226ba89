/*
 * Drives a combo box through its calls and one real key press, and checks its list, its selection
 * and the height it takes. A small recorder supplies the sink that the control is attached to, so
 * a test can tell what was reported from what merely changed.
 */
#include "widgets/ComboBox.h"

#include <gtest/gtest.h>
#include <QTest>
#include <vector>

namespace {

struct CNotices {
    std::vector<std::pair<int, int>> received;
    // The sink captures this, so it writes into this one recorder and a copied recorder would stay
    // empty.
    ControlNotify Sink() {
        return [this](int id, int code, unsigned) {
            received.emplace_back(id, code);
            return true;
        };
    }
};

TEST(ComboBox, StringsKeepTheirOrderAndNothingIsSelectedUntilAsked) {
    QWidget window;
    CComboBox combo(&window, CBS_DROPDOWNLIST);
    EXPECT_FALSE(combo.isEditable());
    EXPECT_EQ(combo.AddString(QStringLiteral("Zulu")), 0);
    EXPECT_EQ(combo.AddString(QStringLiteral("Alpha")), 1);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_TRUE(combo.GetWindowText().isEmpty());
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetWindowText(), QStringLiteral("Alpha"));
    EXPECT_EQ(combo.GetLBText(0), QStringLiteral("Zulu"));
    // Index 5 is past the two strings: the call fails and also drops the earlier selection of 1.
    EXPECT_EQ(combo.SetCurSel(5), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
}

TEST(ComboBox, OnlyTheUsersChoiceIsReported) {
    QWidget window;
    CComboBox combo(&window, CBS_DROPDOWNLIST);
    CNotices notices;
    combo.Attach(1006, notices.Sink());
    combo.AddString(QStringLiteral("one"));
    combo.AddString(QStringLiteral("two"));
    // Nothing done from code may notify, though the sink is already attached.
    combo.SetCurSel(0);
    combo.ResetContent();
    combo.AddString(QStringLiteral("one"));
    combo.AddString(QStringLiteral("two"));
    combo.SetCurSel(0);
    EXPECT_TRUE(notices.received.empty());
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(notices.received, (std::vector<std::pair<int, int>>{{1006, CBN_SELCHANGE}}));
}

TEST(ComboBox, TheFieldKeepsItsHeightAndTheRestGoesToTheOpenList) {
    QWidget window;
    CComboBox combo(&window, CBS_DROPDOWNLIST);
    for (int n = 0; n < 20; ++n) {
        combo.AddString(QStringLiteral("server %1").arg(n));
    }
    // The rectangle is 200 by 120, too low for twenty rows.
    combo.MoveTo(RECT{10, 20, 210, 140});
    EXPECT_EQ(combo.geometry(), QRect(10, 20, 200, combo.sizeHint().height()));
    EXPECT_GT(combo.maxVisibleItems(), 1);
    EXPECT_LT(combo.maxVisibleItems(), 20);
}

}  // namespace
