/*
 * Converts between calendar fields and a count of 100 ns ticks since 1601, and supplies the
 * current time and a millisecond tick count. Both conversions go through a whole number of days:
 * one checks the fields, counts the days and adds the time of day, the other splits off the days
 * and peels the fields from the rest. The clocks use a replaceable source when one is set,
 * otherwise std::chrono.
 */
#include "platform/Time.h"

#include <atomic>
#include <chrono>

namespace {

constexpr int kFirstYear = 1601;
// The last year that fits whole in a signed 64-bit tick count, so fields that pass the check
// cannot overflow it.
constexpr int kLastYear = 30827;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDaysTo1970 = 134'774;

std::atomic<TickSource> g_tickSource{nullptr};
std::atomic<SystemTimeSource> g_systemTimeSource{nullptr};

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (the civil-days algorithm).
std::int64_t DaysFromCivil(int year, int month, int day) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // last. 1970-01-01 becomes year 1969 with dayOfYear 306, and 4 * 146'097 + 135'080 - 719'468
    // is 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

void CivilFromDays(std::int64_t days, int* year, int* month, int* day) {
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    // Takes the leap days out before dividing, or the last day of a cycle would land in the next
    // year: dayOfEra 146'096 gives (146'096 - 100 + 4 - 1) / 365 = 399, not 400.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    *month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    *year = static_cast<int>(yearOfEra + era * 400 + (*month <= 2 ? 1 : 0));
}

std::uint32_t ClockTicks() {
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(now.count());
}

}  // namespace

bool SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME* time) {
    const int year = fields.wYear;
    const int month = fields.wMonth;
    // The month is tested before DaysInMonth uses it as an index. On failure *time is left as it
    // was.
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || fields.wDay < 1 ||
        fields.wDay > DaysInMonth(year, month) || fields.wHour > 23 || fields.wMinute > 59 ||
        fields.wSecond > 59 || fields.wMilliseconds > 999) {
        return false;
    }
    const std::int64_t days = DaysFromCivil(year, month, fields.wDay) + kDaysTo1970;
    const std::int64_t seconds =
        ((days * 24 + fields.wHour) * 60 + fields.wMinute) * 60 + fields.wSecond;
    *time = seconds * kTicksPerSecond + fields.wMilliseconds * kTicksPerMillisecond;
    return true;
}

bool FileTimeToSystemTime(FILETIME time, SYSTEMTIME* fields) {
    // Past this test, / and % give a day and a non-negative remainder within it.
    if (time < 0) {
        return false;
    }
    const std::int64_t days = time / kTicksPerDay;
    std::int64_t rest = time % kTicksPerDay;
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days - kDaysTo1970, &year, &month, &day);
    fields->wYear = static_cast<std::uint16_t>(year);
    fields->wMonth = static_cast<std::uint16_t>(month);
    fields->wDay = static_cast<std::uint16_t>(day);
    fields->wDayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
    fields->wHour = static_cast<std::uint16_t>(rest / (3600 * kTicksPerSecond));
    rest %= 3600 * kTicksPerSecond;
    fields->wMinute = static_cast<std::uint16_t>(rest / (60 * kTicksPerSecond));
    rest %= 60 * kTicksPerSecond;
    fields->wSecond = static_cast<std::uint16_t>(rest / kTicksPerSecond);
    rest %= kTicksPerSecond;
    fields->wMilliseconds = static_cast<std::uint16_t>(rest / kTicksPerMillisecond);
    return true;
}

FILETIME GetSystemTimeAsFileTime() {
    // Read once, so the pointer tested is the pointer called even if another thread resets it in
    // between.
    const SystemTimeSource source = g_systemTimeSource.load();
    if (source != nullptr) {
        return source();
    }
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    return (kDaysTo1970 * kTicksPerDay) + sinceEpoch.count() * 10;
}

std::uint32_t GetTickCount() {
    const TickSource source = g_tickSource.load();
    return source != nullptr ? source() : ClockTicks();
}

void SetTickSource(TickSource source) {
    g_tickSource.store(source);
}

void SetSystemTimeSource(SystemTimeSource source) {
    g_systemTimeSource.store(source);
}
