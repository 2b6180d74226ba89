/*
 * Owns the life of a session's two connections, passes messages to them and steers the picture
 * path. Open closes an earlier pair, creates both objects and only then starts their threads. A
 * message for a connection that is absent is dropped silently, while the display and router calls
 * work with no connection open.
 */
#include "link/ServerLink.h"

#include "link/ControlConnection.h"
#include "link/DataConnection.h"
#include "link/FrameRouter.h"
#include "video/DownloadProgress.h"
#include "video/VideoDisplay.h"

CServerLink::~CServerLink() {
    Close();
}

void CServerLink::Open(const CAddressItem& server) {
    Close();
    // The handle belongs to the program and Close leaves it set, so a later Open reuses the route.
    if (m_route == nullptr) {
        EstablishRoute(&m_route);  // a failure shows up as the connections' own socket errors
    }
    m_data = new CDataConnection(server, m_models, m_pictures);
    m_control = new CControlConnection(server, m_models);
    m_data->CreateThread();
    m_control->CreateThread();
}

void CServerLink::Close() {
    // Data first: its thread may queue PTZ commands on the control connection (auto follow).
    if (m_data != nullptr) {
        m_data->Stop();
        // Stop has deleted the object, and IsOpen and the sends test this pointer, so it must not
        // stay set.
        m_data = nullptr;
    }
    if (m_control != nullptr) {
        m_control->Stop();
        m_control = nullptr;
    }
}

void CServerLink::SendData(const wire::Outgoing& message) {
    if (m_data != nullptr) {
        m_data->Send(message);
    }
}

void CServerLink::SendControl(const wire::Outgoing& message) {
    if (m_control != nullptr) {
        m_control->Send(message);
    }
}

void CServerLink::ResetDisplay() {
    m_pictures.display.Reset();
    m_pictures.progress.Reset();
}

void CServerLink::ResetFrameRouter() {
    m_pictures.router.Reset();
}

void CServerLink::SetStreamEnabled(bool on) {
    m_pictures.router.SetStreamEnabled(on);
}

void CServerLink::SetSelectedCamera(int camera) {
    m_pictures.display.SetSelectedCamera(camera);
}

SIZE CServerLink::GetPictureSize() const {
    return m_pictures.display.GetPictureSize();
}

void CServerLink::SetArchiveMode(bool on) {
    m_pictures.display.SetArchiveMode(on);
}

void CServerLink::SetCurrentRequest(std::uint32_t request) {
    m_pictures.router.SetCurrentRequest(request);
}
