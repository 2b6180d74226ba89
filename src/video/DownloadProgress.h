// The progress bar of a video frame that is predicted to take more than two seconds to arrive.
#pragma once

#include "core/ModelBase.h"
#include "platform/Geometry.h"
#include "platform/Sync.h"

#include <cstdint>

class CDownloadProgress : public CModelBase {
public:
    static constexpr std::uint32_t kShowAfterMs = 2000;

    void SetHost(HWND window, const RECT& bar);
    void SetProgress(int percent);
    void Reset();

    bool IsShown() const;
    int GetPercent() const;
    // Where the received part ends; valid while shown.
    int GetSplit() const;

private:
    void Draw();

    HWND m_host = nullptr;
    RECT m_bar;
    std::uint32_t m_startTick = 0;
    int m_currentPercent = 0;
    int m_startPercent = 0;
    bool m_shown = false;
};
