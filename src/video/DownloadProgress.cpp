/*
 * Estimates from the pace of a frame's progress reports how long the whole will take, and paints a
 * two-part bar once that passes a limit. The first SetProgress after Reset sets the baseline that
 * later calls measure against, and Draw relies on the lock SetProgress holds. Without a Reset
 * between frames, the old baseline and a shown bar carry over.
 */
#include "video/DownloadProgress.h"

#include "platform/Gdi.h"
#include "platform/Time.h"
#include "platform/WindowSurface.h"

#include <algorithm>

namespace {

constexpr int kFullPercent = 100;
constexpr COLORREF kReceivedColour = 0x443F3B;
constexpr COLORREF kRemainingColour = 0xCCCCCC;

}  // namespace

void CDownloadProgress::SetHost(HWND window, const RECT& bar) {
    const CSingleLock lock(m_lock);
    m_host = window;
    m_bar = bar;
}

void CDownloadProgress::SetProgress(int percent) {
    const CSingleLock lock(m_lock);
    percent = std::clamp(percent, 0, kFullPercent);
    if (m_startTick == 0) {
        m_startPercent = percent;
        m_startTick = GetTickCount();
    }
    m_currentPercent = percent;
    Draw();
}

void CDownloadProgress::Reset() {
    const CSingleLock lock(m_lock);
    m_startTick = 0;
    m_startPercent = 0;
    m_currentPercent = 0;
    m_shown = false;
}

bool CDownloadProgress::IsShown() const {
    const CSingleLock lock(m_lock);
    return m_shown;
}

int CDownloadProgress::GetPercent() const {
    const CSingleLock lock(m_lock);
    return m_currentPercent;
}

int CDownloadProgress::GetSplit() const {
    const CSingleLock lock(m_lock);
    return m_bar.left + m_bar.Width() * m_currentPercent / kFullPercent;
}

void CDownloadProgress::Draw() {
    if (m_host == nullptr || m_startTick == 0) {
        return;
    }
    // Time per percent so far, times the percentage still to come: the whole frame's time.
    std::uint32_t predicted = 0;
    // With 10 percent reported at tick 1000 and 30 at tick 1500, 500 * 90 / 20 predicts 2250 ms,
    // so the bar appears. At the first report both percentages are equal, and this test avoids
    // dividing by zero.
    if (m_currentPercent > m_startPercent) {
        const std::uint32_t elapsed = GetTickCount() - m_startTick;
        predicted = elapsed * static_cast<std::uint32_t>(kFullPercent - m_startPercent) /
                    static_cast<std::uint32_t>(m_currentPercent - m_startPercent);
    }
    // Once shown, the bar stays until Reset, even if a faster stretch lowers the prediction.
    if (predicted > kShowAfterMs) {
        m_shown = true;
    }
    if (!m_shown) {
        return;
    }
    const CClientDC dc(m_host);
    if (dc.Get() == nullptr) {
        return;
    }
    const int split = m_bar.left + m_bar.Width() * m_currentPercent / kFullPercent;
    dc.Get()->FillRect(RECT{m_bar.left, m_bar.top, split, m_bar.bottom}, kReceivedColour);
    dc.Get()->FillRect(RECT{split, m_bar.top, m_bar.right, m_bar.bottom}, kRemainingColour);
}
