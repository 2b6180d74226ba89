/*
 * Checks the conversion between calendar fields and FILETIME, a count of 100-nanosecond ticks
 * since 1601, using reference dates and Qt's calendar. It also covers refused input, the current
 * time and a replaceable tick counter. The tick source is shared by the whole process, so the test
 * that replaces it sets it back to null.
 */
#include "platform/Time.h"

#include <gtest/gtest.h>
#include <QDateTime>

#include <array>

namespace {

// The fields run year, month, day of week, day, hour, minute, second, millisecond, with Sunday as
// 0. So {2000, 2, 2, 29, ...} is Tuesday, 29 February 2000.
struct TimeCase {
    SYSTEMTIME fields;
    FILETIME time{};
};

// Reference values: the epoch, the Unix epoch and leap days either side of century rules.
constexpr std::array kTimes{
    TimeCase{{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
    TimeCase{{1970, 1, 4, 1, 0, 0, 0, 0}, 116'444'736'000'000'000},
    TimeCase{{1900, 3, 4, 1, 0, 0, 0, 0}, 94'405'824'000'000'000},
    TimeCase{{2000, 2, 2, 29, 12, 30, 15, 250}, 125'963'010'152'500'000},
    TimeCase{{2026, 12, 5, 18, 23, 59, 59, 999}, 134'421'119'999'990'000},
};

TEST(FileTime, ConvertsBothWaysExactly) {
    for (const TimeCase& c : kTimes) {
        FILETIME time = -1;
        ASSERT_TRUE(SystemTimeToFileTime(c.fields, &time)) << c.fields.wYear;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(c.time, &back));
        EXPECT_EQ(back, c.fields) << c.fields.wYear;
    }
}

TEST(FileTime, AgreesWithQtOverFourCenturies) {
    const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    // 400 * 366 days is slightly more than a full 400-year Gregorian cycle of 146,097 days. A step
    // of 97 shares no factor with 7, so the samples move through all weekdays.
    for (qint64 day = 0; day < 400 * 366; day += 97) {
        // Varies the time of day but stays below 24 hours, so the date is unaffected: day 97 gives
        // 768,143 ms, or 00:12:48.143.
        const QDateTime when = epoch.addDays(day).addMSecs(day * 7919 % 86'400'000);
        SYSTEMTIME fields;
        fields.wYear = static_cast<std::uint16_t>(when.date().year());
        fields.wMonth = static_cast<std::uint16_t>(when.date().month());
        fields.wDay = static_cast<std::uint16_t>(when.date().day());
        fields.wHour = static_cast<std::uint16_t>(when.time().hour());
        fields.wMinute = static_cast<std::uint16_t>(when.time().minute());
        fields.wSecond = static_cast<std::uint16_t>(when.time().second());
        fields.wMilliseconds = static_cast<std::uint16_t>(when.time().msec());
        // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0.
        fields.wDayOfWeek = static_cast<std::uint16_t>(when.date().dayOfWeek() % 7);
        FILETIME time = 0;
        ASSERT_TRUE(SystemTimeToFileTime(fields, &time));
        EXPECT_EQ(time, epoch.msecsTo(when) * kTicksPerMillisecond);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(time, &back));
        EXPECT_EQ(back, fields);
    }
}

TEST(FileTime, RefusesFieldsOutOfRange) {
    // The 1600 entry is one millisecond before the epoch.
    const std::array<SYSTEMTIME, 7> invalid{{
        {2001, 2, 0, 29, 0, 0, 0, 0},  // not a leap year
        {1900, 2, 0, 29, 0, 0, 0, 0},  // century rule
        {2026, 13, 0, 1, 0, 0, 0, 0},
        {2026, 4, 0, 31, 0, 0, 0, 0},
        {1600, 12, 0, 31, 23, 59, 59, 999},
        {2026, 1, 0, 1, 24, 0, 0, 0},
        {2026, 1, 0, 1, 0, 0, 0, 1000},
    }};
    for (const SYSTEMTIME& fields : invalid) {
        FILETIME time = 42;
        EXPECT_FALSE(SystemTimeToFileTime(fields, &time)) << fields.wYear << "-" << fields.wMonth;
    }
    SYSTEMTIME fields;
    EXPECT_FALSE(FileTimeToSystemTime(-1, &fields));
}

TEST(FileTime, NowIsUtc) {
    const qint64 qtNow = QDateTime::currentMSecsSinceEpoch();
    const FILETIME now = GetSystemTimeAsFileTime();
    const FILETIME unixEpoch = 116'444'736'000'000'000;
    // Two seconds allow for the delay between the two clock readings, while a local time would be
    // off by the zone's whole offset.
    EXPECT_NEAR(static_cast<double>(now - unixEpoch) / kTicksPerMillisecond,
                static_cast<double>(qtNow), 2000.0);
}

std::uint32_t g_fakeTicks = 0;
std::uint32_t FakeTicks() {
    return g_fakeTicks;
}

TEST(TickCount, CanBeDrivenAndWrapsInUnsignedArithmetic) {
    SetTickSource(&FakeTicks);
    g_fakeTicks = 0xFFFF'FF00u;
    const std::uint32_t before = GetTickCount();
    g_fakeTicks += 0x200;  // past the wrap
    // The counter has wrapped to 0x100, and 0x100 - 0xFFFFFF00 in 32 unsigned bits is 0x200, the
    // true distance.
    EXPECT_EQ(GetTickCount() - before, 0x200u);
    SetTickSource(nullptr);
    const std::uint32_t real = GetTickCount();
    EXPECT_NE(real, g_fakeTicks);
}

}  // namespace
