// The PTZ gate (one command in flight at a time), the speed level and the zoom-keys mode.
#pragma once

#include "core/ModelBase.h"
#include "platform/Sync.h"

class CPtzState : public CModelBase {
public:
    // Posted to the options target when the speed level or the zoom mode changed, and at every
    // reset; both parameters 0. The gate tells nobody.
    using Notice = EmptyNotice;

    CPtzState() = default;

    bool IsBusy() const;
    void SetBusy(bool busy);
    // Sets busy and returns true when it was clear; false (nothing changed) when busy.
    bool TryAcquire();
    void SetSpeedLevel(int level);
    int GetSpeedLevel() const;
    void SetZoomMode(bool zoom);
    bool GetZoomMode() const;
    double GetSpeed() const;  // 0.2, 0.4 or 0.7 for levels 0, 1, 2
    void Reset();
    void SetTarget(HWND window, UINT message);

private:
    NotifyTarget m_optionsTarget;
    bool m_busy = false;
    bool m_zoomMode = false;
    int m_speedLevel = 0;
};
