// The server's 32 cameras: live and archive presence, names, PTZ flags, the current camera,
// archive mode and activity.
#pragma once

#include "core/ModelBase.h"
#include "platform/Sync.h"
#include "platform/Text.h"

#include <cstdint>
#include <utility>

class CCameraList : public CModelBase {
public:
    static constexpr int kCameras = 32;
    static constexpr int kAllCameras = -1;

    // To the camera target: wParam the camera whose presence, name or PTZ flag changed, or
    // kAllCameras when any of them may have (masks, mode, current camera, reset); lParam 0.
    // The window reads the camera's record anew.
    struct CameraNotice {
        static constexpr PostMerge kMerge = PostMerge::kSame;
        int camera = kAllCameras;

        static CameraNotice Unpack(WPARAM wParam, LPARAM /*lParam*/) {
            return {static_cast<int>(wParam)};
        }
        std::pair<WPARAM, LPARAM> Pack() const { return {static_cast<WPARAM>(camera), 0}; }
    };
    // To both current-camera targets when the current camera or its name or flag changed:
    // wParam always kAllCameras, lParam 0. The windows read the current camera anew.
    struct CurrentNotice {
        static constexpr PostMerge kMerge = PostMerge::kSame;
        static CurrentNotice Unpack(WPARAM /*wParam*/, LPARAM /*lParam*/) { return {}; }
        std::pair<WPARAM, LPARAM> Pack() const { return {static_cast<WPARAM>(kAllCameras), 0}; }
    };
    // To the activity target: wParam the mask of the cameras whose active bit changed, lParam 0.
    // The window redraws those cameras from the current mask: masks waiting are ORed.
    struct ActivityNotice {
        static constexpr PostMerge kMerge = PostMerge::kUnion;
        std::uint32_t changed = 0;

        static ActivityNotice Unpack(WPARAM wParam, LPARAM /*lParam*/) {
            return {static_cast<std::uint32_t>(wParam)};
        }
        std::pair<WPARAM, LPARAM> Pack() const { return {static_cast<WPARAM>(changed), 0}; }
    };

    CCameraList() = default;

    bool IsPresent(int camera) const;
    std::uint32_t GetPresentMask() const;
    std::uint32_t GetActiveMask() const;
    int GetCurrentCamera() const;
    bool IsArchiveMode() const;
    CString GetCameraName(int camera) const;
    std::uint32_t GetPtzFlag(int camera) const;
    // Without the lock: for drawing decisions on the user-interface thread only.
    std::uint32_t GetCurrentPtzFlagUnlocked() const;
    std::uint32_t GetLiveMask() const;
    std::uint32_t GetArchiveMask() const;

    void SetMasks(std::uint32_t liveMask, std::uint32_t archiveMask);
    void SetCameraInfo(int camera, const CString& name, std::uint32_t ptzFlag);
    void SetCurrentCamera(int camera);
    void SetArchiveMode(bool on);
    void SetActiveMask(std::uint32_t mask);
    void ClearActiveMask();
    void Reset();
    // Posts the current-camera notices again, for windows whose caption also shows state kept
    // elsewhere (dome mode, auto follow) that has just changed.
    void NotifyCurrentTargets() const;

    void SetCameraTarget(HWND window, UINT message);
    void SetFirstCurrentTarget(HWND window, UINT message);
    void SetSecondCurrentTarget(HWND window, UINT message);
    void SetActivityTarget(HWND window, UINT message);

private:
    struct Camera {
        std::uint32_t livePresent = 0;
        std::uint32_t archivePresent = 0;
        std::uint32_t ptzFlag = 0;
        CString name;
    };
    void NotifyCurrent() const;

    NotifyTarget m_cameraTarget;
    NotifyTarget m_firstCurrentTarget;
    NotifyTarget m_secondCurrentTarget;
    NotifyTarget m_activityTarget;
    Camera m_cameras[kCameras];
    std::uint32_t m_liveMask = 0;
    std::uint32_t m_archiveMask = 0;
    int m_currentCamera = 0;
    bool m_archiveMode = false;
    std::uint32_t m_activeMask = 0;
};
