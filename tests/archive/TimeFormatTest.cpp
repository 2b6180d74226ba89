/*
 * Checks how archive times are cut to a unit, split into calendar fields and turned into text. At
 * builds the times from calendar fields, and most tests share kEvening and kMorning. The expected
 * texts depend on two things outside the calls: the system locale, fixed for a run, and the
 * language picked through LoadLanguageFile, which the last test changes and then puts back. Tests
 * that need a certain locale skip themselves under others.
 */
#include "archive/TimeFormat.h"

#include "settings/Translation.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QLocale>

#include <array>

namespace {

// A tick is 100 ns, 10,000 to the millisecond, so this is 0.6789 ms, a remainder that truncation
// to milliseconds has to drop.
constexpr FILETIME kSubMillisecond = 6789;

// The fields stand in SYSTEMTIME order: year, month, weekday, day, hour, minute, second,
// millisecond. The weekday does not affect the result, which is why some tests pass 0 for a
// Saturday.
FILETIME At(SYSTEMTIME fields) {
    FILETIME time = 0;
    EXPECT_TRUE(SystemTimeToFileTime(fields, &time));
    return time;
}

// Saturday 9 March 2024, 17:45:12.345 and a fraction of a millisecond.
const FILETIME kEvening = At({2024, 3, 6, 9, 17, 45, 12, 345}) + kSubMillisecond;
// One-digit hour, minute and second show which locales pad with zeros: 09:05:07 against 9:05:07
// AM.
const FILETIME kMorning = At({2024, 3, 6, 9, 9, 5, 7, 0});

// Fields below the unit drop to their lowest valid value, which is 1 for day and month and 0 for
// the parts of the day. The units 7 and -1 are outside the known range and cut to the millisecond.
TEST(TruncateTime, CutsDownToTheStartOfEachUnit) {
    struct Case {
        int unit{};
        SYSTEMTIME expected;
    };
    const std::array cases{
        Case{time_unit::kMilliseconds, {2024, 3, 0, 9, 17, 45, 12, 345}},
        Case{time_unit::kSeconds, {2024, 3, 0, 9, 17, 45, 12, 0}},
        Case{time_unit::kMinutes, {2024, 3, 0, 9, 17, 45, 0, 0}},
        Case{time_unit::kHours, {2024, 3, 0, 9, 17, 0, 0, 0}},
        Case{time_unit::kDays, {2024, 3, 0, 9, 0, 0, 0, 0}},
        Case{time_unit::kMonths, {2024, 3, 0, 1, 0, 0, 0, 0}},
        Case{time_unit::kYears, {2024, 1, 0, 1, 0, 0, 0, 0}},
        Case{7, {2024, 3, 0, 9, 17, 45, 12, 345}},
        Case{-1, {2024, 3, 0, 9, 17, 45, 12, 345}},
    };
    for (const Case& c : cases) {
        FILETIME time = kEvening;
        TruncateTime(&time, c.unit);
        EXPECT_EQ(time, At(c.expected)) << "unit " << c.unit;
    }
}

TEST(GetTimeField, GivesTheCalendarFieldOfEachUnit) {
    // Bare numbers pin the values of the units, from 0 for milliseconds to 6 for years; 7 and -1
    // lie outside and give 0.
    const std::array<int, 9> units{0, 1, 2, 3, 4, 5, 6, 7, -1};
    const std::array<int, 9> expected{345, 12, 45, 17, 9, 3, 2024, 0, 0};
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(GetTimeField(kEvening, units[i]), expected[i]) << "unit " << units[i];
    }
}

TEST(GetNowTime, ReadsTheClockInWholeMilliseconds) {
    // Rounded down as GetNowTime's result is, which could otherwise be below a reading taken
    // earlier in the same millisecond: ticks 10,005,000 and then 10,006,000 would compare
    // 10,000,000 with 10,005,000.
    const FILETIME before = GetSystemTimeAsFileTime() / kTicksPerMillisecond * kTicksPerMillisecond;
    const FILETIME now = GetNowTime();
    const FILETIME after = GetSystemTimeAsFileTime();
    EXPECT_EQ(now % kTicksPerMillisecond, 0);
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(FormatTickLabel, GivesTheFieldAsANumberAndHoursInTheLocaleStyle) {
    const FILETIME tenFive = At({2024, 3, 6, 9, 10, 5, 0, 0});
    EXPECT_EQ(FormatTickLabel(tenFive, time_unit::kMinutes), QStringLiteral("5"));
    EXPECT_EQ(FormatTickLabel(tenFive, time_unit::kDays), QStringLiteral("9"));
    EXPECT_EQ(FormatTickLabel(tenFive, time_unit::kMilliseconds), QStringLiteral("0"));
    EXPECT_EQ(FormatTickLabel(tenFive, time_unit::kYears), QStringLiteral("2024"));
    // The hour text varies with the locale of the run, so the expected value comes from
    // FormatHour.
    EXPECT_EQ(FormatTickLabel(tenFive, time_unit::kHours), FormatHour(tenFive));
    EXPECT_EQ(FormatTickLabel(tenFive, 9), QStringLiteral("0"));
}

TEST(UnitName, NamesEachUnitThroughTheDictionary) {
    // No language file is loaded, so every key is its own English text.
    const std::array<const char*, 7> names{"msecs", "secs",   "mins", "hours",
                                           "days",  "months", "years"};
    // The unit number is the index, so the names must stand in the order of the units.
    for (int unit = 0; unit < 7; ++unit) {
        EXPECT_EQ(UnitName(unit), QString::fromLatin1(names[unit]));
    }
    EXPECT_EQ(UnitName(7), QStringLiteral("Unknown"));
    EXPECT_EQ(UnitName(-1), QStringLiteral("Unknown"));
}

// What a user of each locale reads. The suite runs once per locale (see CMakeLists.txt); the
// server's times carry no zone, so none is ever shown.
struct LocaleTexts {
    // Matched against QLocale::system().name(), so it has the form language_COUNTRY, or plain C.
    const char* locale;
    const char16_t* eveningTime;
    const char16_t* eveningHour;
    const char16_t* morningTime;
    const char16_t* morningHour;
    const char16_t* date;
};

constexpr std::array kLocales{
    LocaleTexts{"C", u"17:45:12", u"17", u"09:05:07", u"09", u"9 Mar 2024"},
    LocaleTexts{"en_US", u"5:45:12 PM", u"5 PM", u"9:05:07 AM", u"9 AM", u"3/9/24"},
    LocaleTexts{"de_DE", u"17:45:12", u"17", u"09:05:07", u"09", u"09.03.24"},
    LocaleTexts{"ja_JP", u"17時45分12秒", u"17時", u"9時05分07秒", u"9時", u"2024/03/09"},
    LocaleTexts{"ko_KR", u"오후 5시 45분 12초", u"오후 5시", u"오전 9시 5분 7초", u"오전 9시",
                u"24. 3. 9."},
    LocaleTexts{"zh_CN", u"17:45:12", u"17", u"09:05:07", u"09", u"2024/3/9"},
};

TEST(TimeFormatLocale, TextsFollowTheUserLocale) {
    const QString name = QLocale::system().name();
    for (const LocaleTexts& texts : kLocales) {
        if (name != QString::fromLatin1(texts.locale)) {
            continue;
        }
        EXPECT_EQ(FormatTime(kEvening), QString::fromUtf16(texts.eveningTime));
        EXPECT_EQ(FormatHour(kEvening), QString::fromUtf16(texts.eveningHour));
        EXPECT_EQ(FormatTime(kMorning), QString::fromUtf16(texts.morningTime));
        EXPECT_EQ(FormatHour(kMorning), QString::fromUtf16(texts.morningHour));
        EXPECT_EQ(FormatDate(kEvening), QString::fromUtf16(texts.date));
        // Leaves after the matching row, so the skip below is reached only when the locale has no
        // row.
        return;
    }
    GTEST_SKIP() << "no texts for the locale " << name.toStdString();
}

// Dates as the cursor shows them one after another: each text is its own day's, whatever came
// before it.
TEST(TimeFormat, EachDateOfASequenceGetsItsOwnText) {
    const QLocale locale = QLocale::system();
    // The first two times are 1 ms apart but on different days, and the third shares its day with
    // the second. Later entries go back in time, so a text kept from an earlier call must not be
    // used for another day.
    const std::array<SYSTEMTIME, 6> times{{
        {2024, 3, 6, 9, 23, 59, 59, 999},
        {2024, 3, 0, 10, 0, 0, 0, 0},
        {2024, 3, 0, 10, 0, 0, 1, 0},
        {2024, 3, 6, 9, 9, 5, 7, 0},
        {1999, 12, 5, 31, 12, 0, 0, 0},
        {2024, 3, 0, 10, 13, 0, 0, 0},
    }};
    for (int round = 0; round < 2; ++round) {
        for (const SYSTEMTIME& fields : times) {
            const FILETIME time = At(fields);
            const QDate date(fields.wYear, fields.wMonth, fields.wDay);
            EXPECT_EQ(FormatDate(time), locale.toString(date, QLocale::ShortFormat))
                << date.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST(TimeFormat, TimeZeroIsTheFirstOfJanuary1601AndNegativeTimesHaveNoText) {
    EXPECT_EQ(FormatDate(0), QLocale::system().toString(QDate(1601, 1, 1), QLocale::ShortFormat));
    EXPECT_EQ(GetTimeField(0, time_unit::kYears), 1601);
    EXPECT_TRUE(FormatTime(-1).isEmpty());
    EXPECT_TRUE(FormatDate(-1).isEmpty());
    // The same 0 that an unknown unit gives, so the result alone does not tell the two apart.
    EXPECT_EQ(GetTimeField(-1, time_unit::kYears), 0);
}

// Dates follow the language chosen in the program, as its words do: a user of the C locale who
// picks German or Polish reads dates of that language (the alarm list, the timeline, the cursor).
TEST(TimeFormatLanguage, DatesFollowTheChosenLanguage) {
    if (QLocale::system().language() != QLocale::C) {
        GTEST_SKIP() << "the locale of this run speaks a language of its own";
    }
    // Only the date differs between the rows; the time keeps the 24-hour form under each language.
    struct Case {
        int language;
        const char16_t* date;
        const char16_t* time;
    };
    const Case cases[] = {
        {kLanguageEnglish, u"9 Mar 2024", u"17:45:12"},
        {kLanguageGerman, u"09.03.24", u"17:45:12"},
        {kLanguagePolish, u"9.03.2024", u"17:45:12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(LoadLanguageFile(QStringLiteral(KESTRO_SOURCE_DIR "/src/res/Language.txt"),
                                     c.language));
        EXPECT_EQ(FormatDate(kEvening).toStdU16String(), c.date);
        EXPECT_EQ(FormatTime(kEvening).toStdU16String(), c.time);
    }
    // The chosen language holds for the whole process, so it returns to English for tests that may
    // run later, such as the one for UnitName.
    LoadLanguageFile(QString(), kLanguageEnglish);
}

}  // namespace
