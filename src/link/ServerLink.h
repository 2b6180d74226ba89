// The server side of a session: the two connections, the network route before them, and the
// picture path that the commands steer.
#pragma once

#include "link/NetworkRoute.h"
#include "link/PicturePath.h"
#include "session/SessionLink.h"
#include "session/SessionModels.h"

class CDataConnection;
class CControlConnection;

class CServerLink final : public CSessionLink {
public:
    // All outlive the link; route is the program's route handle.
    CServerLink(const SessionModels& models, const PicturePath& pictures, HROUTE& route)
        : m_models(models), m_pictures(pictures), m_route(route) {}
    ~CServerLink() override;

    void Open(const CAddressItem& server) override;
    void Close() override;
    bool IsOpen() const override { return m_data != nullptr || m_control != nullptr; }
    void SendData(const wire::Outgoing& message) override;
    void SendControl(const wire::Outgoing& message) override;

    void ResetDisplay() override;
    void ResetFrameRouter() override;
    void SetStreamEnabled(bool on) override;
    void SetSelectedCamera(int camera) override;
    SIZE GetPictureSize() const override;
    void SetArchiveMode(bool on) override;
    void SetCurrentRequest(std::uint32_t request) override;

private:
    SessionModels m_models;
    PicturePath m_pictures;
    HROUTE& m_route;
    // Created by Open, deleted by their own Stop; both touched on the user-interface thread only.
    CDataConnection* m_data = nullptr;
    CControlConnection* m_control = nullptr;
};
