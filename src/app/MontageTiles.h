// The montage's tiles: a fixed number of slots, each a session of its own for one camera, built
// of the same parts as the main session's picture path (frame router, video display on the
// tile's rectangle, download progress) with its own data connection and state. A tile reads and
// writes only its slot.
#pragma once

#include "archive/ArchiveTimeline.h"
#include "core/ModelBase.h"
#include "link/FrameRouter.h"
#include "link/TileConnection.h"
#include "session/SessionState.h"
#include "video/DownloadProgress.h"
#include "video/VideoDisplay.h"

#include <array>
#include <utility>

class CTileSlot {
public:
    CTileSlot() = default;
    ~CTileSlot();
    CTileSlot(const CTileSlot&) = delete;
    CTileSlot& operator=(const CTileSlot&) = delete;

    // Connects for request, drawing into picture of window; a slot already open is closed first.
    // The last picture stays until a new one comes.
    void Open(const CAddressItem& server, const TileRequest& request, HWND window,
              const RECT& picture);
    // Stops the connection; the display keeps its picture but draws nowhere.
    void Close();
    bool IsOpen() const { return m_connection != nullptr; }
    // The stream of an open slot on or off (hidden or minimised, or one camera shown alone).
    void SetStreaming(bool on);
    const TileRequest& GetRequest() const { return m_request; }

    // Its notices go to the montage: state changes and the first error, as a session's do.
    CSessionState& GetState() { return m_state; }
    CVideoDisplay& GetDisplay() { return m_display; }

private:
    CSessionState m_state;
    CVideoDisplay m_display;
    // The router wants one; a tile never plays the archive, so it is never moved.
    CArchiveTimeline m_timeline;
    CFrameRouter m_router{m_display, m_timeline};
    CDownloadProgress m_progress;
    TileRequest m_request;
    // Created by Open, deleted by its own Stop; touched on the user-interface thread only.
    CTileConnection* m_connection = nullptr;
};

class CMontageTiles : public CModelBase {
public:
    static constexpr int kSlots = 16;  // the largest grid, 4 x 4

    enum Request : int { kToggle = 0, kNextGrid = 1 };
    // Posted to the target when a control asks for the montage on or off, or for the next grid:
    // wParam the Request, lParam 0.
    struct RequestNotice {
        int request = kToggle;

        static RequestNotice Unpack(WPARAM wParam, LPARAM /*lParam*/) {
            return {static_cast<int>(wParam)};
        }
        std::pair<WPARAM, LPARAM> Pack() const { return {static_cast<WPARAM>(request), 0}; }
    };

    CTileSlot& GetSlot(int index) { return m_slots[static_cast<std::size_t>(index)]; }
    void CloseAll();

    void SetRequestTarget(HWND window, UINT message);
    void Ask(Request request) const;

private:
    std::array<CTileSlot, kSlots> m_slots;
    NotifyTarget m_requestTarget;
};
