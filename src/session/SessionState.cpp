/*
 * Tracks one session from idle through connecting to connected and posts a notice to two
 * registered windows at each step and at the first failure. BeginConnecting clears what the last
 * session left, the two connections then report their logins, and EndSession clears again and
 * returns to idle. Bytes and frames are counted into measuring windows, which the rate queries
 * both read and restart. The model's lock guards these fields, and notices are posted while it is
 * held, so they go out in the order of the changes.
 */
#include "session/SessionState.h"

#include "platform/Time.h"
#include "settings/Translation.h"

#include <array>
#include <cmath>

namespace {

constexpr int kMaxFpsLevels = 6;
// Frames per four seconds for each max fps level; 0 means no limit.
constexpr std::array<int, kMaxFpsLevels> kRateCodes{1, 2, 4, 8, 16, 0};
// One entry fewer than the levels: the last level has no number and is shown as the translated
// "Max". The texts are frames per second, so level 0 with code 1 (one frame in four seconds) reads
// 1/4, and level 4 with code 16 reads 4.
constexpr std::array<const char16_t*, kMaxFpsLevels - 1> kRateTexts{u"1/4", u"1/2", u" 1 ", u" 2 ",
                                                                    u" 4 "};
constexpr std::uint32_t kMsPerSecond = 1000;

bool IsLevel(int level) {
    return level >= 0 && level < kMaxFpsLevels;
}

// True when the window has run past its length (or the tick count wrapped): start a new one.
bool WindowExpired(std::uint32_t now, std::uint32_t start) {
    // The difference is unsigned, so the second test catches a tick count that started over from
    // 0. Exactly 2000 ms still belongs to the window; 2001 ms ends it.
    return now - start > CSessionState::kRateWindowMs || now < start;
}

}  // namespace

CSessionState::CSessionState() {
    ResetFields();
}

// Takes no lock itself: the session methods call it with the lock held. The two notify targets are
// left alone, so windows stay registered from one session to the next. Server, name and stream
// settings are cleared, so values set before BeginConnecting do not survive it.
void CSessionState::ResetFields() {
    m_loggedIn[0] = 0;
    m_loggedIn[1] = 0;
    m_error = kNoError;
    m_state = kIdle;
    m_qualityLevel = 0;
    m_maxFpsLevel = 0;
    m_streamEnabled = false;
    m_serverName.clear();
    m_server = CAddressItem();
    m_bytesIn = 0;
    m_bytesOut = 0;
    m_byteWindowStart = 0;
    m_windowBytes = 0;
    m_frameWindowStart = 0;
    m_windowFrames = 0;
}

void CSessionState::Notify(const Notice& notice) const {
    // Posts never reach a window that is gone.
    m_firstTarget.Post(notice);
    m_secondTarget.Post(notice);
}

void CSessionState::BeginConnecting() {
    const CSingleLock lock(m_lock);
    // A repeated call while connecting must change nothing, or it would wipe the login of a
    // connection that is already up.
    if (m_state != kConnecting) {
        ResetFields();
        // Has to follow ResetFields, which puts the state back to idle.
        m_state = kConnecting;
        Notify({kConnecting});
    }
}

void CSessionState::SetLoggedIn(int connection) {
    const CSingleLock lock(m_lock);
    // A second login of the same connection is dropped here, so kConnected is not posted twice for
    // one session.
    if (connection < 0 || connection > 1 || m_loggedIn[connection] != 0) {
        return;
    }
    m_loggedIn[connection] = 1;
    // The order of the two logins does not matter; whichever comes second completes the session.
    if (m_loggedIn[0] != 0 && m_loggedIn[1] != 0) {
        m_state = kConnected;
        Notify({kConnected});
    }
}

// Records the failure but leaves the state as it is; the session stays connecting or connected
// until EndSession. Failures that arrive when idle are ignored, such as those of threads still
// winding down.
void CSessionState::ReportError(int code) {
    const CSingleLock lock(m_lock);
    // Only the first failure of a session counts: the other connection usually breaks too.
    if (m_state != kIdle && m_error == kNoError && code != kNoError) {
        m_error = code;
        Notify({Notice::kBroken, code});
    }
}

void CSessionState::EndSession() {
    const CSingleLock lock(m_lock);
    if (m_state != kIdle) {
        // Also clears the error, so whoever wants to show it must read it before the session ends
        // or take it from the kBroken notice.
        ResetFields();
        Notify({kIdle});
    }
}

int CSessionState::GetState() const {
    const CSingleLock lock(m_lock);
    return m_state;
}

bool CSessionState::IsConnected() const {
    const CSingleLock lock(m_lock);
    return m_state == kConnected;
}

int CSessionState::GetError() const {
    const CSingleLock lock(m_lock);
    return m_error;
}

void CSessionState::SetStreamEnabled(bool on) {
    const CSingleLock lock(m_lock);
    m_streamEnabled = on;
}

bool CSessionState::IsStreamEnabled() const {
    const CSingleLock lock(m_lock);
    return m_streamEnabled;
}

void CSessionState::SetQualityLevel(int level) {
    const CSingleLock lock(m_lock);
    m_qualityLevel = level;
}

int CSessionState::GetQualityLevel() const {
    const CSingleLock lock(m_lock);
    return m_qualityLevel;
}

// Stores the level unchecked; the rate code and the text both treat an out-of-range level as no
// limit.
void CSessionState::SetMaxFpsLevel(int level) {
    const CSingleLock lock(m_lock);
    m_maxFpsLevel = level;
}

int CSessionState::GetMaxFpsLevel() const {
    const CSingleLock lock(m_lock);
    return m_maxFpsLevel;
}

int CSessionState::GetMaxFpsRateCode(int level) {
    return IsLevel(level) ? kRateCodes[static_cast<std::size_t>(level)] : 0;
}

CString CSessionState::GetMaxFpsText() const {
    const CSingleLock lock(m_lock);
    return MaxFpsTextOf(m_maxFpsLevel);
}

CString CSessionState::MaxFpsTextOf(int level) {
    if (level >= 0 && level < static_cast<int>(kRateTexts.size())) {
        return QString::fromUtf16(kRateTexts[static_cast<std::size_t>(level)]);
    }
    return Translate("Max");
}

void CSessionState::SetServerName(const CString& name) {
    const CSingleLock lock(m_lock);
    m_serverName = name;
}

CString CSessionState::GetServerName() const {
    const CSingleLock lock(m_lock);
    return m_serverName;
}

void CSessionState::SetServer(const CAddressItem& server) {
    const CSingleLock lock(m_lock);
    m_server = server;
}

CAddressItem CSessionState::GetServer() const {
    const CSingleLock lock(m_lock);
    return m_server;
}

void CSessionState::AddBytesIn(std::uint32_t n) {
    const CSingleLock lock(m_lock);
    m_bytesIn += n;
    m_windowBytes += n;
}

void CSessionState::AddBytesOut(std::uint32_t n) {
    const CSingleLock lock(m_lock);
    m_bytesOut += n;
    m_windowBytes += n;
}

// Only the window's count grows; there is no running total of frames as there is for bytes.
void CSessionState::CountFrame() {
    const CSingleLock lock(m_lock);
    ++m_windowFrames;
}

std::uint32_t CSessionState::GetBytesIn() const {
    const CSingleLock lock(m_lock);
    return m_bytesIn;
}

std::uint32_t CSessionState::GetBytesOut() const {
    const CSingleLock lock(m_lock);
    return m_bytesOut;
}

// Clears the totals only. The bytes of the current window stay, so the byte rate does not drop
// because of it.
void CSessionState::ClearTraffic() {
    const CSingleLock lock(m_lock);
    m_bytesIn = 0;
    m_bytesOut = 0;
}

// Averages over the time since the window began, then starts a new window once more than 2000 ms
// have passed. The call therefore changes state, and all callers share one window.
std::uint32_t CSessionState::GetFrameRate() {
    const CSingleLock lock(m_lock);
    const std::uint32_t now = GetTickCount();
    std::uint32_t rate = 0;
    // Avoids a division by zero in the window's first tick and a huge difference after the tick
    // count wrapped; the rate is then 0.
    if (now > m_frameWindowStart) {
        // Rounded up, so a slow stream does not show as 0: one frame in 2000 ms is 0.5 and gives
        // 1.
        rate = static_cast<std::uint32_t>(std::ceil(static_cast<double>(m_windowFrames) *
                                                    kMsPerSecond / (now - m_frameWindowStart)));
    }
    if (WindowExpired(now, m_frameWindowStart)) {
        m_windowFrames = 0;
        m_frameWindowStart = now;
    }
    return rate;
}

// Works like GetFrameRate with a window of its own, but counts both directions together and rounds
// down: 3000 bytes in 1500 ms give 2000.
std::uint32_t CSessionState::GetByteRate() {
    const CSingleLock lock(m_lock);
    const std::uint32_t now = GetTickCount();
    std::uint32_t rate = 0;
    if (now > m_byteWindowStart) {
        // In 64 bits: a busy window would overflow bytes × 1000 in 32.
        rate = static_cast<std::uint32_t>(std::uint64_t{m_windowBytes} * kMsPerSecond /
                                          (now - m_byteWindowStart));
    }
    if (WindowExpired(now, m_byteWindowStart)) {
        m_windowBytes = 0;
        m_byteWindowStart = now;
    }
    return rate;
}

void CSessionState::SetFirstTarget(HWND window, UINT message) {
    Register(m_firstTarget, window, message);
}

void CSessionState::SetSecondTarget(HWND window, UINT message) {
    Register(m_secondTarget, window, message);
}
