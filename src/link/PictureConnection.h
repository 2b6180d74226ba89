// What every connection to the server's data port does alike: it logs in with the entry's
// account, checks the login's reply and tells the picture path how far a frame has come.
#pragma once

#include "link/PicturePath.h"
#include "link/ServerConnection.h"
#include "wire/WireMessages.h"

#include <optional>

class CPictureConnection : public CServerConnection {
protected:
    // The state and the picture path outlive the connection.
    CPictureConnection(const CAddressItem& server, CSessionState& state,
                       const PicturePath& pictures, const char* threadName);

    bool OnConnected() override;
    void OnReceiving(std::uint32_t code, int length, int queued) override;

    // The login's reply when the server took the login in this protocol; otherwise none, with
    // the reason as the socket error.
    static std::optional<wire::DataLoginReply> ReadAcceptedLogin(const std::uint8_t* payload,
                                                                 int length);

    PicturePath m_pictures;
};
