/*
 * Turns the rate code into a least gap between pictures and counts it from the last one sent.
 */
#include "FramePacer.h"

#include <algorithm>

namespace demo {

int CFramePacer::GetIntervalMs() const {
    if (!m_paced) {
        return 0;
    }
    if (m_rateCode <= 0) {
        return kFastestIntervalMs;
    }
    // Code 8 gives 500 ms; from code 100 on it stays at 40.
    return std::max(kFastestIntervalMs, kRateWindowMs / m_rateCode);
}

int CFramePacer::GetDelayMs(std::int64_t nowMs) const {
    if (!m_sentAny) {
        return 0;
    }
    const std::int64_t due = m_lastSentMs + GetIntervalMs();
    return static_cast<int>(std::max<std::int64_t>(0, due - nowMs));
}

}  // namespace demo
