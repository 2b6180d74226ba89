/*
 * Keeps the state of the cameras behind one lock and tells registered windows when it changes.
 * Setters update the fields and post notices while they hold m_lock; getters return copies taken
 * under it. There are separate targets for camera changes, for the current camera (two of them)
 * and for activity. Archive mode decides which of the two presence masks counts.
 */
#include "session/CameraList.h"

namespace {

bool IsCamera(int camera) {
    return camera >= 0 && camera < CCameraList::kCameras;
}

// Valid for 0 to 31 only. The unsigned 1 matters for camera 31, whose bit is 0x80000000.
std::uint32_t Bit(int camera) {
    return 1U << camera;
}

}  // namespace

bool CCameraList::IsPresent(int camera) const {
    const CSingleLock lock(m_lock);
    if (!IsCamera(camera)) {
        return false;
    }
    const Camera& entry = m_cameras[camera];
    return (m_archiveMode ? entry.archivePresent : entry.livePresent) != 0;
}

std::uint32_t CCameraList::GetPresentMask() const {
    const CSingleLock lock(m_lock);
    return m_archiveMode ? m_archiveMask : m_liveMask;
}

std::uint32_t CCameraList::GetActiveMask() const {
    const CSingleLock lock(m_lock);
    return m_activeMask;
}

int CCameraList::GetCurrentCamera() const {
    const CSingleLock lock(m_lock);
    return m_currentCamera;
}

bool CCameraList::IsArchiveMode() const {
    const CSingleLock lock(m_lock);
    return m_archiveMode;
}

CString CCameraList::GetCameraName(int camera) const {
    const CSingleLock lock(m_lock);
    return IsCamera(camera) ? m_cameras[camera].name : CString();
}

// A number out of range gives 0, the same as a camera whose flag is 0.
std::uint32_t CCameraList::GetPtzFlag(int camera) const {
    const CSingleLock lock(m_lock);
    return IsCamera(camera) ? m_cameras[camera].ptzFlag : 0;
}

// Takes no lock itself: the caller must hold m_lock while it calls.
std::uint32_t CCameraList::GetCurrentPtzFlagUnlocked() const {
    // The current camera is always 0..31: every setter that stores it checks the range.
    return m_cameras[m_currentCamera].ptzFlag;
}

std::uint32_t CCameraList::GetLiveMask() const {
    const CSingleLock lock(m_lock);
    return m_liveMask;
}

std::uint32_t CCameraList::GetArchiveMask() const {
    const CSingleLock lock(m_lock);
    return m_archiveMask;
}

// Takes no lock; its callers here already hold m_lock.
void CCameraList::NotifyCurrent() const {
    m_firstCurrentTarget.Post(CurrentNotice{});
    m_secondCurrentTarget.Post(CurrentNotice{});
}

void CCameraList::NotifyCurrentTargets() const {
    const CSingleLock lock(m_lock);
    NotifyCurrent();
}

void CCameraList::SetMasks(std::uint32_t liveMask, std::uint32_t archiveMask) {
    const CSingleLock lock(m_lock);
    m_liveMask = liveMask;
    m_archiveMask = archiveMask;
    for (int c = 0; c < kCameras; ++c) {
        // Stores the masked bit, not 1: camera 5 gets 32. IsPresent therefore compares with 0.
        m_cameras[c].livePresent = liveMask & Bit(c);
        m_cameras[c].archivePresent = archiveMask & Bit(c);
    }
    m_cameraTarget.Post(CameraNotice{kAllCameras});
}

void CCameraList::SetCameraInfo(int camera, const CString& name, std::uint32_t ptzFlag) {
    const CSingleLock lock(m_lock);
    if (!IsCamera(camera)) {
        return;
    }
    m_cameras[camera].name = name;
    m_cameras[camera].ptzFlag = ptzFlag;
    m_cameraTarget.Post(CameraNotice{camera});
    // The current camera's name or flag may have changed, so its targets are told although the
    // selection is the same.
    if (camera == m_currentCamera) {
        NotifyCurrent();
    }
}

void CCameraList::SetCurrentCamera(int camera) {
    const CSingleLock lock(m_lock);
    // Refusing numbers out of range keeps m_currentCamera a valid index for
    // GetCurrentPtzFlagUnlocked. Choosing the current camera again posts nothing.
    if (!IsCamera(camera) || camera == m_currentCamera) {
        return;
    }
    m_currentCamera = camera;
    m_cameraTarget.Post(CameraNotice{kAllCameras});
    NotifyCurrent();
}

void CCameraList::SetArchiveMode(bool on) {
    const CSingleLock lock(m_lock);
    if (on != m_archiveMode) {
        m_archiveMode = on;
        // The switch can change the presence of every camera at once, but not which one is
        // current, so only the camera target is told.
        m_cameraTarget.Post(CameraNotice{kAllCameras});
    }
}

void CCameraList::SetActiveMask(std::uint32_t mask) {
    const CSingleLock lock(m_lock);
    // Only cameras that can be watched live report activity.
    mask &= m_liveMask;
    if (mask != m_activeMask) {
        // The notice carries the cameras that changed, so it must be built before the old mask is
        // overwritten: from 0x3 to 0x6 it is 0x5, camera 0 gone quiet and camera 2 newly active.
        m_activityTarget.Post(ActivityNotice{m_activeMask ^ mask});
        m_activeMask = mask;
    }
}

void CCameraList::ClearActiveMask() {
    // Going through SetActiveMask announces the cameras that go quiet, and posts nothing if none
    // was active.
    SetActiveMask(0);
}

// Returns to camera 0 in live mode with no cameras present. The registered targets are kept, and
// are notified even if nothing was set before.
void CCameraList::Reset() {
    const CSingleLock lock(m_lock);
    m_currentCamera = 0;
    m_liveMask = 0;
    m_archiveMask = 0;
    m_activeMask = 0;
    m_archiveMode = false;
    for (Camera& entry : m_cameras) {
        entry = Camera();
    }
    m_cameraTarget.Post(CameraNotice{kAllCameras});
    NotifyCurrent();
}

void CCameraList::SetCameraTarget(HWND window, UINT message) {
    Register(m_cameraTarget, window, message);
}

void CCameraList::SetFirstCurrentTarget(HWND window, UINT message) {
    Register(m_firstCurrentTarget, window, message);
}

void CCameraList::SetSecondCurrentTarget(HWND window, UINT message) {
    Register(m_secondCurrentTarget, window, message);
}

void CCameraList::SetActivityTarget(HWND window, UINT message) {
    Register(m_activityTarget, window, message);
}
