#include "session/CameraNavigator.h"

#include "app/ClientApp.h"
#include "platform/Feedback.h"

int CCameraNavigator::SelectCameraAt(int camera, FILETIME time) {
    CCameraList& cameras = theApp.m_cameraList;
    if (!cameras.IsPresent(camera)) {
        return 0;
    }
    if (camera == cameras.GetCurrentCamera() && time == 0) {
        return 0;
    }
    theApp.m_commandSender.SelectCamera(camera);
    if (cameras.IsArchiveMode()) {
        theApp.m_archiveState.SetPlayState(CArchiveState::kPositioned);
        const FILETIME at = time != 0 ? time : theApp.m_archiveTimeline.GetCursor();
        theApp.m_commandSender.PlayGoTo(camera, at);
        MessageBeep(MB_OK);
    } else {
        MessageBeep(MB_ICONHAND);
    }
    return 1;
}

int CCameraNavigator::SelectNextCamera() {
    return SelectStepping(1);
}

int CCameraNavigator::SelectPreviousCamera() {
    return SelectStepping(CCameraList::kCameras - 1);
}

int CCameraNavigator::SelectFirstCamera() {
    for (int c = 0; c < CCameraList::kCameras; ++c) {
        if (theApp.m_cameraList.IsPresent(c)) {
            return SelectCameraAt(c, 0);
        }
    }
    return 0;
}

// step 1 goes to the next camera, 31 to the previous one (mod 32).
int CCameraNavigator::SelectStepping(int step) {
    if (!theApp.m_session.IsConnected()) {
        return 0;
    }
    const int current = theApp.m_cameraList.GetCurrentCamera();
    int camera = current;
    for (int i = 0; i < CCameraList::kCameras; ++i) {
        camera = (camera + step) % CCameraList::kCameras;
        if (theApp.m_cameraList.IsPresent(camera)) {
            break;
        }
    }
    if (camera == current) {
        return 0;
    }
    return SelectCameraAt(camera, 0);
}
