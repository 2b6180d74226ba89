/*
 * Holds the PTZ settings and the gate that CCommandSender takes before sending a record. One lock
 * guards the state, since commands may come from more than one thread. Changes to the speed level
 * or zoom mode are posted to the options target; gate changes are not.
 */
#include "session/PtzState.h"

#include <iterator>

namespace {

// Speed factors of the three levels the speed selector offers.
constexpr double kLevelSpeeds[] = {0.2, 0.4, 0.7};
constexpr int kLevelCount = static_cast<int>(std::size(kLevelSpeeds));

}  // namespace

bool CPtzState::IsBusy() const {
    const CSingleLock lock(m_lock);
    return m_busy;
}

void CPtzState::SetBusy(bool busy) {
    const CSingleLock lock(m_lock);
    m_busy = busy;
}

bool CPtzState::TryAcquire() {
    // Test and set share one lock; IsBusy followed by SetBusy could let two threads through.
    const CSingleLock lock(m_lock);
    if (m_busy) {
        return false;
    }
    m_busy = true;
    return true;
}

void CPtzState::SetSpeedLevel(int level) {
    const CSingleLock lock(m_lock);
    if (level != m_speedLevel) {
        m_speedLevel = level;
        m_optionsTarget.Post(Notice{});
    }
}

int CPtzState::GetSpeedLevel() const {
    const CSingleLock lock(m_lock);
    return m_speedLevel;
}

void CPtzState::SetZoomMode(bool zoom) {
    const CSingleLock lock(m_lock);
    if (zoom != m_zoomMode) {
        m_zoomMode = zoom;
        m_optionsTarget.Post(Notice{});
    }
}

bool CPtzState::GetZoomMode() const {
    const CSingleLock lock(m_lock);
    return m_zoomMode;
}

double CPtzState::GetSpeed() const {
    const CSingleLock lock(m_lock);
    // SetSpeedLevel stores any number, so the range is checked here, and a level outside the table
    // gives speed 0.
    if (m_speedLevel < 0 || m_speedLevel >= kLevelCount) {
        return 0.0;
    }
    return kLevelSpeeds[m_speedLevel];
}

void CPtzState::Reset() {
    const CSingleLock lock(m_lock);
    m_busy = false;
    m_zoomMode = false;
    m_speedLevel = 0;
    m_optionsTarget.Post(Notice{});
}

void CPtzState::SetTarget(HWND window, UINT message) {
    Register(m_optionsTarget, window, message);
}
