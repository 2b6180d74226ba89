// The connection of the pictures: login, the after-login batch, camera and table information,
// video frames and archive index replies.
#pragma once

#include "link/PictureConnection.h"
#include "session/SessionModels.h"

class CDataConnection : public CPictureConnection {
public:
    static constexpr const char* kThreadName = "kestro-data";  // in thread lists and profiles

    // The models and the picture path outlive the connection.
    CDataConnection(const CAddressItem& server, const SessionModels& models,
                    const PicturePath& pictures);

protected:
    void OnConnectionError(int code) override;
    bool OnMessage(std::uint32_t code, const std::uint8_t* payload, int length) override;

private:
    bool OnLoginReply(const std::uint8_t* payload, int length);
    void SendAfterLogin();
    bool OnCameraInfo(const std::uint8_t* payload, int length);
    bool OnTableStates(const std::uint8_t* payload, int length);
    bool OnInputText(const std::uint8_t* payload, int length);
    bool OnOutputText(const std::uint8_t* payload, int length);
    bool OnVideoFrame(const std::uint8_t* payload, int length);
    bool OnIndexReply(const std::uint8_t* payload, int length);

    SessionModels m_models;
};
