// The connection (server port + 1) of events, alarm lists, PTZ acknowledgements and control
// commands.
#pragma once

#include "link/ServerConnection.h"
#include "session/SessionModels.h"

class CControlConnection : public CServerConnection {
public:
    static constexpr const char* kThreadName = "kestro-control";  // in thread lists and profiles

    // The models outlive the connection.
    CControlConnection(const CAddressItem& server, const SessionModels& models);

protected:
    bool OnConnected() override;
    void OnConnectionError(int code) override;
    bool OnMessage(std::uint32_t code, const std::uint8_t* payload, int length) override;

private:
    bool OnLoginReply(const std::uint8_t* payload, int length);
    bool OnEvent(const std::uint8_t* payload, int length);
    bool OnPtzDone(const std::uint8_t* payload, int length);
    bool OnAlarmList(const std::uint8_t* payload, int length);

    SessionModels m_models;
};
