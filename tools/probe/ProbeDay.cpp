/*
 * Turns a year-month-day text into a time by reading its three dash-separated parts into a
 * SYSTEMTIME, whose conversion decides the result.
 */
#include "probe/ProbeDay.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

bool ParseProbeDay(const QString& text, FILETIME* day) {
    const QStringList parts = text.split(QLatin1Char('-'));
    std::uint16_t SYSTEMTIME::*const fields[] = {&SYSTEMTIME::wYear, &SYSTEMTIME::wMonth,
                                                 &SYSTEMTIME::wDay};
    // Empty parts count too: "2024-05-" has three and fails below as a number, while "-2024-05-01"
    // has four and stops here.
    if (parts.size() != std::ssize(fields)) {
        return false;
    }
    SYSTEMTIME time;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        bool ok = false;
        const uint value = parts[static_cast<qsizetype>(i)].toUInt(&ok);
        // Checked before it is narrowed, so that no larger number wraps round to a valid one.
        if (!ok || value > std::numeric_limits<std::uint16_t>::max()) {
            return false;
        }
        time.*fields[i] = static_cast<std::uint16_t>(value);
    }
    return SystemTimeToFileTime(time, day);
}
