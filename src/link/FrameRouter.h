// Knows the current playback request and routes each received picture to the video display and
// its time to the archive timeline.
#pragma once

#include "core/ModelBase.h"
#include "platform/Sync.h"
#include "platform/Time.h"

#include <cstdint>
#include <utility>

class CVideoDisplay;
class CArchiveTimeline;

class CFrameRouter : public CModelBase {
public:
    // Both outlive the router.
    CFrameRouter(CVideoDisplay& display, CArchiveTimeline& timeline)
        : m_display(display), m_timeline(timeline) {}

    // Posted when the last frame of the current playback request arrived: wParam the request's
    // number, lParam 0. A second notice of the same request tells nothing new: the window asks
    // for what follows the current request once.
    struct Notice {
        static constexpr PostMerge kMerge = PostMerge::kSame;
        std::uint32_t request = 0;

        static Notice Unpack(WPARAM wParam, LPARAM /*lParam*/) {
            return {static_cast<std::uint32_t>(wParam)};
        }
        std::pair<WPARAM, LPARAM> Pack() const { return {static_cast<WPARAM>(request), 0}; }
    };

    void SetTarget(HWND window, UINT message);
    void SetStreamEnabled(bool on);
    void SetCurrentRequest(std::uint32_t number);
    std::uint32_t GetCurrentRequest() const;
    void HandleFrame(std::uint32_t request, const std::uint8_t* data, int length, int camera,
                     FILETIME time, std::uint16_t flags);
    void Reset();

private:
    CVideoDisplay& m_display;
    CArchiveTimeline& m_timeline;
    NotifyTarget m_endTarget;
    bool m_streamEnabled = false;
    std::uint32_t m_currentRequest = 0;
};
