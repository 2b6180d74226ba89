// Archive mode and what playback is doing, with the three windows told of changes.
#pragma once

#include "core/ModelBase.h"
#include "platform/Sync.h"

class CArchiveState : public CModelBase {
public:
    enum PlayState {
        kStopped = 0,
        kPositioned = 1,
        kPlayingForward = 2,
        kPlayingBackward = 3,
        kSteppingForward = 4,
        kSteppingBackward = 5,
        kJumpingForward = 6,
        kJumpingBackward = 7,
    };

    // Posted to all three targets when archive mode changed and at every reset, and to the bar
    // target alone when the play state changed; both parameters 0.
    using Notice = EmptyNotice;

    CArchiveState();

    void SetBarTarget(HWND window, UINT message);
    void SetMainTarget(HWND window, UINT message);
    void SetPanelTarget(HWND window, UINT message);
    bool IsArchiveMode() const;
    void SetArchiveMode(bool on);
    int GetPlayState() const;
    void SetPlayState(int state);
    void Reset();

private:
    void TellAll() const;

    NotifyTarget m_barTarget;
    NotifyTarget m_mainTarget;
    NotifyTarget m_panelTarget;
    bool m_archiveMode = false;
    int m_playState = kStopped;
};
