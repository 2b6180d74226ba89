// What every connection of the demo server shares.
#pragma once

#include "ArchiveHistory.h"
#include "DemoOptions.h"
#include "DeviceState.h"
#include "SceneRenderer.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace demo {

using LogSink = std::function<void(const QString& line)>;

struct CSessionContext {
    const CDemoOptions& options;
    CDeviceState& devices;
    const CArchiveHistory& history;
    const CSceneRenderer& renderer;
    const LogSink& log;
    // Data connections logged in now.
    int& dataLogins;
    // Video frames sent by every data connection so far.
    std::uint64_t& framesSent;

    bool AcceptsAccount(const QString& login, const QString& password) const {
        for (const auto& [l, p] : options.accounts) {
            if (l == login && p == password) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace demo
