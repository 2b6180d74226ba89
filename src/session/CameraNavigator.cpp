/*
 * Brings every way of choosing a camera down to one path. Stepping and the search for the first
 * camera only pick a number from the camera list; SelectCameraAt then has the sender switch to it
 * and, in archive mode, starts playback there. A result of 0 means that nothing was sent.
 */
#include "session/CameraNavigator.h"

#include "archive/ArchiveState.h"
#include "archive/ArchiveTimeline.h"
#include "platform/Feedback.h"
#include "session/CameraList.h"
#include "session/CommandSender.h"
#include "session/SessionState.h"

int CCameraNavigator::SelectCameraAt(int camera, FILETIME time) {
    CCameraList& cameras = m_models.cameraList;
    if (!cameras.IsPresent(camera)) {
        return 0;
    }
    // The current camera with a time still goes through, so archive playback can move without a
    // camera change.
    if (camera == cameras.GetCurrentCamera() && time == 0) {
        return 0;
    }
    m_sender.SelectCamera(camera);
    if (cameras.IsArchiveMode()) {
        m_models.archiveState.SetPlayState(CArchiveState::kPositioned);
        // With no time given, playback goes to the timeline's cursor.
        const FILETIME at = time != 0 ? time : m_models.archiveTimeline.GetCursor();
        m_sender.PlayGoTo(camera, at);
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
    // Adding 31 steps back without a negative remainder: from camera 0, (0 + 31) % 32 is 31.
    return SelectStepping(CCameraList::kCameras - 1);
}

int CCameraNavigator::SelectFirstCamera() {
    for (int c = 0; c < CCameraList::kCameras; ++c) {
        if (m_models.cameraList.IsPresent(c)) {
            return SelectCameraAt(c, 0);
        }
    }
    return 0;
}

// step 1 goes to the next camera, 31 to the previous one (mod 32).
int CCameraNavigator::SelectStepping(int step) {
    if (!m_models.session.IsConnected()) {
        return 0;
    }
    const int current = m_models.cameraList.GetCurrentCamera();
    int camera = current;
    // The 32nd step lands on the starting camera again, so finding no other camera ends with
    // camera equal to current.
    for (int i = 0; i < CCameraList::kCameras; ++i) {
        camera = (camera + step) % CCameraList::kCameras;
        if (m_models.cameraList.IsPresent(camera)) {
            break;
        }
    }
    if (camera == current) {
        return 0;
    }
    return SelectCameraAt(camera, 0);
}
