// The port of a server entry as a number. The control connection uses the next port, so the
// highest port of the wire is never a server's port.
#pragma once

#include "platform/Text.h"

#include <cstdint>

inline constexpr std::uint32_t kMinServerPort = 1;
inline constexpr std::uint32_t kMaxServerPort = 65534;

// Digits only, and within the range; false for anything else, the empty text included.
inline bool ParseServerPort(const CString& text, std::uint16_t* port) {
    constexpr std::uint32_t kDecimal = 10;
    std::uint32_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
        value = value * kDecimal + (c.unicode() - u'0');
        if (value > kMaxServerPort) {
            return false;  // before it could overflow, however long the text
        }
    }
    if (text.isEmpty() || value < kMinServerPort) {
        return false;
    }
    *port = static_cast<std::uint16_t>(value);
    return true;
}
