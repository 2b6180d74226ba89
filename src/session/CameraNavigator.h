// Moving between cameras: a camera at a time, next, previous, first. User-interface thread.
#pragma once

#include "core/ModelBase.h"
#include "platform/Time.h"
#include "session/SessionModels.h"

class CCommandSender;

class CCameraNavigator : public CModelBase {
public:
    // Both outlive the navigator.
    CCameraNavigator(const SessionModels& models, CCommandSender& sender)
        : m_models(models), m_sender(sender) {}

    // 1 when the camera was shown; time 0 means no time is given.
    int SelectCameraAt(int camera, FILETIME time);
    int SelectNextCamera();
    int SelectPreviousCamera();
    int SelectFirstCamera();

private:
    int SelectStepping(int step);

    SessionModels m_models;
    CCommandSender& m_sender;
};
