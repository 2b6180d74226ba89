// Moving between cameras: a camera at a time, next, previous, first. User-interface thread.
#pragma once

#include "core/ModelBase.h"
#include "platform/Time.h"

class CCameraNavigator : public CModelBase {
public:
    // 1 when the camera was shown; time 0 means no time is given.
    int SelectCameraAt(int camera, FILETIME time);
    int SelectNextCamera();
    int SelectPreviousCamera();
    int SelectFirstCamera();

private:
    int SelectStepping(int step);
};
