// Reading the clock, cutting times down to a calendar unit and turning times into text in the
// locale of the chosen language (LanguageLocale). No time-zone conversion anywhere.
#pragma once

#include "platform/Text.h"
#include "platform/Time.h"

namespace time_unit {
inline constexpr int kMilliseconds = 0;
inline constexpr int kSeconds = 1;
inline constexpr int kMinutes = 2;
inline constexpr int kHours = 3;
inline constexpr int kDays = 4;
inline constexpr int kMonths = 5;
inline constexpr int kYears = 6;
}  // namespace time_unit

FILETIME GetNowTime();
void TruncateTime(FILETIME* time, int unit);
int GetTimeField(FILETIME time, int unit);
CString FormatTime(FILETIME time);
CString FormatDate(FILETIME time);
CString FormatHour(FILETIME time);
CString FormatTickLabel(FILETIME time, int unit);
CString UnitName(int unit);
