/*
 * Keeps archive mode and play state under one lock and tells windows of changes by notices that
 * carry no values, so a receiver has to ask the getters. The two state setters stay silent when
 * nothing changes, whereas Reset posts regardless.
 */
#include "archive/ArchiveState.h"

CArchiveState::CArchiveState() {
    Reset();
}

void CArchiveState::SetBarTarget(HWND window, UINT message) {
    Register(m_barTarget, window, message);
}

void CArchiveState::SetMainTarget(HWND window, UINT message) {
    Register(m_mainTarget, window, message);
}

void CArchiveState::SetPanelTarget(HWND window, UINT message) {
    Register(m_panelTarget, window, message);
}

bool CArchiveState::IsArchiveMode() const {
    const CSingleLock lock(m_lock);
    return m_archiveMode;
}

void CArchiveState::SetArchiveMode(bool on) {
    const CSingleLock lock(m_lock);
    if (on == m_archiveMode) {
        return;
    }
    m_archiveMode = on;
    // Switching the mode either way stops playback; TellAll reaches the bar too, so no separate
    // play state notice is needed.
    m_playState = kStopped;
    TellAll();
}

int CArchiveState::GetPlayState() const {
    const CSingleLock lock(m_lock);
    return m_playState;
}

void CArchiveState::SetPlayState(int state) {
    const CSingleLock lock(m_lock);
    if (state == m_playState) {
        return;
    }
    m_playState = state;
    m_barTarget.Post(Notice{});
}

void CArchiveState::Reset() {
    const CSingleLock lock(m_lock);
    m_archiveMode = false;
    m_playState = kStopped;
    TellAll();
}

// Both callers hold m_lock here.
void CArchiveState::TellAll() const {
    m_barTarget.Post(Notice{});
    m_mainTarget.Post(Notice{});
    m_panelTarget.Post(Notice{});
}
