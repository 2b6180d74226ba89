// A montage tile's own data connection: logs in with the entry's account and asks for one
// camera's live pictures at the tile's size. It sends nothing that changes the server's state
// and writes only the tile's own models.
#pragma once

#include "link/PictureConnection.h"
#include "platform/Geometry.h"

#include <atomic>

class CSessionState;

// What a tile asks the server for.
struct TileRequest {
    int camera = 0;
    SIZE size{};           // in device pixels, a multiple of 8 each way
    int qualityLevel = 0;  // the settings' level
    int rateCode = 0;      // pictures per four seconds, 0 for as many as come

    bool operator==(const TileRequest&) const = default;
};

class CTileConnection : public CPictureConnection {
public:
    static constexpr const char* kThreadName = "kestro-tile";

    // The tile's state (its traffic and first error) and picture path outlive the connection.
    CTileConnection(const CAddressItem& server, CSessionState& state, const PicturePath& pictures,
                    const TileRequest& request);

    // Any thread: the stream on or off, sent now or right after the login.
    void SetStreaming(bool on);

protected:
    void OnConnectionError(int code) override;
    bool OnMessage(std::uint32_t code, const std::uint8_t* payload, int length) override;

private:
    bool OnLoginReply(const std::uint8_t* payload, int length);
    bool OnVideoFrame(const std::uint8_t* payload, int length);
    // The descriptions and tables every login brings: the main session keeps them.
    bool OnNotForTile(const std::uint8_t* payload, int length);

    CSessionState& m_state;
    TileRequest m_request;
    std::atomic<bool> m_streaming{true};
    std::atomic<bool> m_loggedIn{false};
};
