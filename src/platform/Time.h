// Time: 64-bit times in 100 ns units since 1 January 1601 (the FILETIME count), calendar
// fields, the current UTC time and a wrapping millisecond tick count.
#pragma once

#include <cstdint>

using FILETIME = std::int64_t;  // 100 ns intervals since 1601-01-01 00:00; 0 means no time

inline constexpr FILETIME kTicksPerMillisecond = 10'000;
inline constexpr FILETIME kTicksPerSecond = 10'000'000;
inline constexpr FILETIME kTicksPerDay = 86'400 * kTicksPerSecond;

struct SYSTEMTIME {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;      // 1..12
    std::uint16_t wDayOfWeek = 0;  // 0 Sunday .. 6 Saturday; ignored on input
    std::uint16_t wDay = 0;        // 1..31
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;

    bool operator==(const SYSTEMTIME&) const = default;
};

// False for fields outside their ranges (year 1601..30827, a day the month does not have).
bool SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME* time);
// False for a negative time.
bool FileTimeToSystemTime(FILETIME time, SYSTEMTIME* fields);

FILETIME GetSystemTimeAsFileTime();

// Tests set the system time through this; nullptr restores the clock.
using SystemTimeSource = FILETIME (*)();
void SetSystemTimeSource(SystemTimeSource source);

// Milliseconds since an arbitrary start; wraps after 2^32.
std::uint32_t GetTickCount();

// Tests drive the tick count through this; nullptr restores the clock.
using TickSource = std::uint32_t (*)();
void SetTickSource(TickSource source);
