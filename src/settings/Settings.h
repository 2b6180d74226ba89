// The user's video preferences: picture quality and maximum frame rate, each a level 0..5,
// kept in the registry and written the moment they change; and whether a broken session is
// connected again by itself (off unless the user chose it).
#pragma once

#include "core/ModelBase.h"
#include "platform/Sync.h"

class CSettings : public CModelBase {
public:
    static constexpr int kLevelCount = 6;
    static constexpr int kDefaultQuality = 2;
    static constexpr int kDefaultMaxFps = 5;  // "Max": no limit

    // Reads both levels from the registry; a missing or out-of-range value gives its default.
    CSettings();

    bool GetAlwaysRetry() const;
    void StoreAlwaysRetry(bool on);
    int GetStoredQuality() const;
    void StoreQuality(int level);
    int GetStoredMaxFps() const;
    void StoreMaxFps(int level);

private:
    void Store(int* field, int level, const char* valueName);

    int m_quality = kDefaultQuality;
    int m_maxFps = kDefaultMaxFps;
    int m_alwaysRetry = 0;
};
