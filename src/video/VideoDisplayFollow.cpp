#include "video/VideoDisplay.h"

#include "platform/Feedback.h"
#include "session/PtzController.h"
#include "session/PtzState.h"

namespace {

// Auto follow: a change centre this many blocks off centre steers the camera; a change of more
// than kFewBlocks and fewer than kManyBlocks blocks is a moving object worth zooming on.
constexpr int kOffCentre = 5;
constexpr int kFewBlocks = 4;
constexpr int kManyBlocks = 20;
constexpr int kMaxZoomSteps = 5;
constexpr int kZoomCountdown = 10;
constexpr double kZoomIn = -1.0;
constexpr double kZoomOut = 1.0;

}  // namespace

void CVideoDisplay::AutoFollow() {
    if (++m_updateParity <= 1) {
        return;
    }
    m_updateParity = 0;
    const double speed = m_models->ptzState.GetSpeed();
    // One move carries pan, tilt and zoom: the PTZ gate lets one command through at a time, so
    // separate moves would lose all but the first.
    double pan = 0;
    double tilt = 0;
    if (m_changeCentreX < -kOffCentre) {
        pan = speed;
    } else if (m_changeCentreX > kOffCentre) {
        pan = -speed;
    }
    if (m_changeCentreY < -kOffCentre) {
        tilt = -speed;
    } else if (m_changeCentreY > kOffCentre) {
        tilt = speed;
    }
    const bool moved = pan != 0 || tilt != 0;
    const bool object = m_changedBlocks > kFewBlocks && m_changedBlocks < kManyBlocks;
    int zoomStep = 0;  // +1 in, -1 out
    if (!moved && m_zoomSteps > 0 && object) {
        zoomStep = -1;
    }
    if (moved && object) {
        MessageBeep(MB_ICONHAND);
        if (--m_zoomCountdown < 0 && m_zoomSteps < kMaxZoomSteps) {
            zoomStep = 1;
        }
    }
    if (!moved && zoomStep == 0) {
        return;
    }
    const double zoom = zoomStep > 0 ? kZoomIn : zoomStep < 0 ? kZoomOut : 0.0;
    // A zoom step counts only when its move went out; a refused one is tried at the next turn.
    if (m_models->ptzController.Move(pan, tilt, zoom) && zoomStep != 0) {
        m_zoomSteps += zoomStep;
        if (zoomStep > 0) {
            m_zoomCountdown = kZoomCountdown;
        }
    }
}
