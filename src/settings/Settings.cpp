/*
 * Keeps the video preferences and the retry choice in memory and mirrors them to the registry. The
 * constructor reads the stored values once and repairs unusable ones; from then on the getters
 * answer from memory under the lock. Each setter goes through one common routine that changes the
 * field first and the registry after it.
 */
#include "settings/Settings.h"

#include "core/LittleEndian.h"
#include "core/RegistryStore.h"

#include <cstdint>

namespace {

constexpr const char* kQualityValue = "Quality";
constexpr const char* kMaxFpsValue = "MaxFps";
constexpr const char* kAlwaysRetryValue = "AlwaysRetry";

// Leaves the level untouched when the value cannot be read, so the default from the member's
// initializer stays in force.
void ReadLevel(HKEY key, const char* name, int* level) {
    std::uint8_t value[4];
    DWORD size = sizeof value;
    if (ReadBinary(key, QLatin1String(name), value, &size)) {
        *level = ReadI32(value);
    }
}

bool IsLevel(int level) {
    return level >= 0 && level < CSettings::kLevelCount;
}

}  // namespace

CSettings::CSettings() {
    HKEY key = nullptr;
    if (OpenStore(&key)) {
        ReadLevel(key, kQualityValue, &m_quality);
        ReadLevel(key, kMaxFpsValue, &m_maxFps);
        ReadLevel(key, kAlwaysRetryValue, &m_alwaysRetry);
        CloseStore(&key);
    }
    // Only a stored 1 turns the retry on; other numbers, such as 2 or -1, count as off.
    m_alwaysRetry = m_alwaysRetry == 1 ? 1 : 0;
    // Checked after the store is closed, so it covers a read value and an untouched default alike:
    // a stored 6 becomes 2.
    if (!IsLevel(m_quality)) {
        m_quality = kDefaultQuality;
    }
    if (!IsLevel(m_maxFps)) {
        m_maxFps = kDefaultMaxFps;
    }
}

bool CSettings::GetAlwaysRetry() const {
    const CSingleLock lock(m_lock);
    return m_alwaysRetry != 0;
}

void CSettings::StoreAlwaysRetry(bool on) {
    Store(&m_alwaysRetry, on ? 1 : 0, kAlwaysRetryValue);
}

int CSettings::GetStoredQuality() const {
    const CSingleLock lock(m_lock);
    return m_quality;
}

int CSettings::GetStoredMaxFps() const {
    const CSingleLock lock(m_lock);
    return m_maxFps;
}

// The range is not checked here, only when the value is read at start-up, so callers pass 0 to 5.
void CSettings::StoreQuality(int level) {
    Store(&m_quality, level, kQualityValue);
}

void CSettings::StoreMaxFps(int level) {
    Store(&m_maxFps, level, kMaxFpsValue);
}

void CSettings::Store(int* field, int level, const char* valueName) {
    {
        const CSingleLock lock(m_lock);
        *field = level;
    }
    // Written outside the lock: a failing store shows a message box, and a connection thread
    // must not wait on the lock for as long as the box is open.
    HKEY key = nullptr;
    // When the store does not open, the new value still holds in memory for this run.
    if (OpenStore(&key)) {
        std::uint8_t value[4];
        WriteI32(value, level);
        WriteBinary(key, QLatin1String(valueName), value, sizeof value);
        CloseStore(&key);
    }
}
