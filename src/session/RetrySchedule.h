// When the program connects again by itself after a session broke: the pauses grow 1, 2, 4 ...
// seconds up to 30, and start from 1 again once a session has come up. Kept on the user-interface
// thread; the time is the tick count, which tests drive.
#pragma once

#include "addressbook/AddressItem.h"

#include <cstdint>

class CRetrySchedule {
public:
    static constexpr std::uint32_t kFirstPauseMs = 1000;
    static constexpr std::uint32_t kLongestPauseMs = 30'000;

    // Waits the next pause before connecting to server again.
    void Arm(const CAddressItem& server);
    // Nothing is waiting any more, the growth of the pauses goes on.
    void Cancel() { m_pending = false; }
    // A session came up: the next break waits the first pause again.
    void Reset();

    bool IsPending() const { return m_pending; }
    // Whether the pause is over; a pending retry only.
    bool IsDue() const;
    // Whole seconds left of the pause, rounded up.
    int SecondsLeft() const;
    // The pause the next Arm waits.
    std::uint32_t GetNextPauseMs() const { return m_nextPauseMs; }
    const CAddressItem& GetServer() const { return m_server; }

private:
    CAddressItem m_server;
    bool m_pending = false;
    std::uint32_t m_armedAt = 0;
    std::uint32_t m_pauseMs = 0;
    std::uint32_t m_nextPauseMs = kFirstPauseMs;
};
