// Feeds arbitrary bytes to a connection's receive side, in pieces, as a server might send
// them: framing, size rules and every handler run on them, and nothing may read past them.
#pragma once

#include "addressbook/AddressItem.h"
#include "platform/Feedback.h"

#include <cstddef>
#include <cstdint>

class CSilentFeedback : public IFeedbackSink {
public:
    void Beep(UINT /*type*/) override {}
    int ShowMessageBox(const CString& /*text*/, UINT type) override { return DefaultAnswer(type); }
};

template <class Connection>
class CFuzzedConnection : public Connection {
public:
    using Connection::Connection;
    using Connection::ProcessReceived;
};

// The first byte chooses the piece size, so that headers and payloads split at every offset.
template <class Connection, class... Models>
void FeedStream(const std::uint8_t* data, std::size_t size, const Models&... models) {
    static CSilentFeedback silent;
    SetFeedbackSink(&silent);
    if (size == 0) {
        return;
    }
    const std::size_t piece = 1 + data[0] % 64 * 97;
    CFuzzedConnection<Connection> connection{CAddressItem(), models...};
    for (std::size_t offset = 1; offset < size; offset += piece) {
        const std::size_t length = size - offset < piece ? size - offset : piece;
        if (!connection.ProcessReceived(data + offset, static_cast<int>(length))) {
            break;  // the connection would end here
        }
    }
}
