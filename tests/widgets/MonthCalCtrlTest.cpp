/*
 * Sets and reads back day ranges on a month calendar, with and without the multiple-selection
 * style. With it, a range is accepted up to the maximum count and a refused one leaves the former
 * selection in place; without it, the range calls all report failure.
 */
#include "widgets/MonthCalCtrl.h"

#include <gtest/gtest.h>

namespace {

SYSTEMTIME Day(int year, int month, int day) {
    SYSTEMTIME fields;
    fields.wYear = static_cast<std::uint16_t>(year);
    fields.wMonth = static_cast<std::uint16_t>(month);
    fields.wDay = static_cast<std::uint16_t>(day);
    return fields;
}

// Compares the calendar day only, so other fields of the structure cannot make two equal days
// differ.
bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

TEST(MonthCalCtrl, ARunOfUpToTheMaximumCountCanBeSelected) {
    QWidget window;
    CMonthCalCtrl calendar(&window, MCS_MULTISELECT | MCS_NOTODAYCIRCLE);
    ASSERT_TRUE(calendar.SetMaxSelCount(31));
    // Both ends count: 15 to 31 January is 17 days and 1 to 14 February another 14, exactly the
    // maximum of 31.
    ASSERT_TRUE(calendar.SetSelRange(Day(2024, 1, 15), Day(2024, 2, 14)));  // 31 days
    SYSTEMTIME first;
    SYSTEMTIME last;
    ASSERT_TRUE(calendar.GetSelRange(&first, &last));
    EXPECT_TRUE(SameDay(first, Day(2024, 1, 15)));
    EXPECT_TRUE(SameDay(last, Day(2024, 2, 14)));

    // 32 days, or backwards: refused, the selection stays.
    EXPECT_FALSE(calendar.SetSelRange(Day(2024, 1, 15), Day(2024, 2, 15)));
    EXPECT_FALSE(calendar.SetSelRange(Day(2024, 1, 15), Day(2024, 1, 14)));
    // Reads the range again after both refusals; the last day is still 14 February.
    ASSERT_TRUE(calendar.GetSelRange(&first, &last));
    EXPECT_TRUE(SameDay(last, Day(2024, 2, 14)));
}

TEST(MonthCalCtrl, WithoutMultipleSelectionThereIsNoRange) {
    QWidget window;
    CMonthCalCtrl calendar(&window, 0);
    SYSTEMTIME first;
    SYSTEMTIME last;
    EXPECT_FALSE(calendar.SetMaxSelCount(31));
    EXPECT_FALSE(calendar.SetSelRange(Day(2024, 1, 15), Day(2024, 1, 16)));
    EXPECT_FALSE(calendar.GetSelRange(&first, &last));
}

}  // namespace
