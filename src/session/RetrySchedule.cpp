/*
 * Times reconnection attempts to a remembered server, with a pause that doubles on each arming up
 * to a limit, until Reset.
 */
#include "session/RetrySchedule.h"

#include "platform/Time.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kMsPerSecond = 1000;
}

void CRetrySchedule::Arm(const CAddressItem& server) {
    m_server = server;
    m_pending = true;
    m_armedAt = GetTickCount();
    // This attempt takes the current pause; the doubled one waits for the next arming.
    m_pauseMs = m_nextPauseMs;
    m_nextPauseMs = std::min(m_nextPauseMs * 2, kLongestPauseMs);
}

void CRetrySchedule::Reset() {
    m_pending = false;
    m_nextPauseMs = kFirstPauseMs;
}

bool CRetrySchedule::IsDue() const {
    // Unsigned difference: right across the tick count's wrap.
    return m_pending && GetTickCount() - m_armedAt >= m_pauseMs;
}

int CRetrySchedule::SecondsLeft() const {
    if (!m_pending) {
        return 0;
    }
    const std::uint32_t passed = GetTickCount() - m_armedAt;
    const std::uint32_t left = passed >= m_pauseMs ? 0 : m_pauseMs - passed;
    // Rounds up: 1,001 ms shows 2, and 0 appears only once due.
    return static_cast<int>((left + kMsPerSecond - 1) / kMsPerSecond);
}
