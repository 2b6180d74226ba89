/*
 * Does the login and the progress count for connections to the data port. The login goes out on
 * connecting, ReadAcceptedLogin judges the reply for the derived class, and OnReceiving runs each
 * time a message's header is looked at, complete or not.
 */
#include "link/PictureConnection.h"

#include "link/ErrorText.h"
#include "platform/Socket.h"
#include "video/DownloadProgress.h"
#include "wire/WireProtocol.h"

namespace {

constexpr std::uint32_t kDataPortOffset = 0;

}  // namespace

CPictureConnection::CPictureConnection(const CAddressItem& server, CSessionState& state,
                                       const PicturePath& pictures, const char* threadName)
    : CServerConnection(server, kDataPortOffset, state, threadName), m_pictures(pictures) {}

bool CPictureConnection::OnConnected() {
    Send(wire::DataLogin{.login = GetServer().m_login, .password = GetServer().m_password});
    return true;
}

void CPictureConnection::OnReceiving(std::uint32_t code, int length, int queued) {
    if (code == wire::kVideoFrame && length > 0) {
        // With 3000 of 12000 bytes queued this gives 25. The product is taken in 64 bits because
        // an int would overflow from about 21 MB; the length test above prevents a division by
        // zero.
        m_pictures.progress.SetProgress(
            static_cast<int>(static_cast<std::int64_t>(queued) * 100 / length));
    }
}

std::optional<wire::DataLoginReply> CPictureConnection::ReadAcceptedLogin(
    const std::uint8_t* payload, int length) {
    auto reply = ReadPayload<wire::DataLoginReply>(payload, length);
    if (!reply) {
        return std::nullopt;
    }
    if (reply->result != wire::DataLoginReply::kAccepted) {
        WSASetLastError(kErrorLoginRefused);
        return std::nullopt;
    }
    // Tested only for an accepted login, so a refusal is never reported as a wrong version.
    if (reply->version != wire::kProtocolVersion) {
        WSASetLastError(kErrorBadProtocol);
        return std::nullopt;
    }
    return reply;
}
