// A second tap that comes too soon after the last one counts for nothing: a double tap on a
// button or a link acts once.
#pragma once

#include <cstdint>
#include <optional>

class CTapGuard {
public:
    static constexpr std::uint32_t kIntervalMs = 500;

    // last: the tick of a tap taken before any came (none when empty).
    explicit CTapGuard(std::optional<std::uint32_t> last = std::nullopt) : m_last(last) {}

    // Whether a tap at now counts; if it does, it becomes the last.
    bool Take(std::uint32_t now) {
        if (m_last.has_value() && *m_last <= now && now - *m_last <= kIntervalMs) {
            return false;
        }
        m_last = now;
        return true;
    }

private:
    std::optional<std::uint32_t> m_last;
};
