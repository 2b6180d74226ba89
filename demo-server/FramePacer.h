// When the next live picture of a connection may go: SET_MAX_FPS sends a rate code, the number
// of pictures per four seconds, with 0 for "as fast as the scene changes".
#pragma once

#include <cstdint>

namespace demo {

class CFramePacer {
public:
    static constexpr int kRateWindowMs = 4000;
    static constexpr int kFastestIntervalMs = 40;  // 25 pictures a second for rate code 0

    void SetRateCode(int rateCode) { m_rateCode = rateCode; }
    // Benchmarks lift the limit: pictures go as fast as they are produced.
    void SetPaced(bool paced) { m_paced = paced; }
    int GetIntervalMs() const;
    // Milliseconds from nowMs until the next picture may be sent (0 = now).
    int GetDelayMs(std::int64_t nowMs) const;
    void FrameSent(std::int64_t nowMs) {
        m_lastSentMs = nowMs;
        m_sentAny = true;
    }

private:
    int m_rateCode = 0;
    bool m_paced = true;
    bool m_sentAny = false;
    std::int64_t m_lastSentMs = 0;
};

}  // namespace demo
