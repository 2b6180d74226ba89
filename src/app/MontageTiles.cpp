/*
 * Gives each slot its own session: opening points the display at the tile, clears the router,
 * marks the state as connecting and only then starts a connection thread on these parts, while
 * closing stops the thread before the display loses its window.
 */
#include "app/MontageTiles.h"

CTileSlot::~CTileSlot() {
    Close();
}

void CTileSlot::Open(const CAddressItem& server, const TileRequest& request, HWND window,
                     const RECT& picture) {
    Close();
    m_request = request;
    m_display.SetSelectedCamera(request.camera);
    m_display.SetHost(window, picture, CVideoDisplay::kUpright);
    m_router.Reset();
    m_state.BeginConnecting();
    m_state.SetServer(server);
    m_connection =
        new CTileConnection(server, m_state, PicturePath{m_display, m_progress, m_router}, request);
    m_connection->CreateThread();
}

void CTileSlot::Close() {
    // The pointer is cleared because Stop also deletes the connection; a repeated Close, as from
    // Open or the destructor, then skips this block.
    if (m_connection != nullptr) {
        m_connection->Stop();
        m_connection = nullptr;
    }
    m_display.SetHost(nullptr, RECT{}, CVideoDisplay::kUpright);
    m_state.EndSession();
}

void CTileSlot::SetStreaming(bool on) {
    if (m_connection != nullptr) {
        m_connection->SetStreaming(on);
    }
}

void CMontageTiles::CloseAll() {
    for (CTileSlot& slot : m_slots) {
        slot.Close();
    }
}

void CMontageTiles::SetRequestTarget(HWND window, UINT message) {
    const CSingleLock lock(m_lock);
    Register(m_requestTarget, window, message);
}

void CMontageTiles::Ask(Request request) const {
    // The same lock guards registration, so a request never meets a half-changed target.
    const CSingleLock lock(m_lock);
    m_requestTarget.Post(RequestNotice{request});
}
