// One TCP connection of a session on its own thread: connects, sends what other threads queue,
// receives, cuts the stream into messages and hands each to the subclass.
#pragma once

#include "addressbook/AddressItem.h"
#include "core/ByteQueue.h"
#include "platform/Socket.h"
#include "platform/Sync.h"
#include "wire/WireMessages.h"
#include "wire/WireProtocol.h"

#include <cstdint>
#include <optional>
#include <span>
#include <thread>
#include <vector>

class CSessionState;

// One entry of a connection's table of handlers.
template <class T>
struct CMessageHandler {
    std::uint32_t code;
    bool (T::*handle)(const std::uint8_t* payload, int length);
};

class CServerConnection {
public:
    // The session state (which counts the bytes) outlives the connection. The thread goes by
    // threadName (at most 15 bytes) in the system's thread lists and in profiles.
    CServerConnection(const CAddressItem& server, std::uint32_t portOffset, CSessionState& session,
                      const char* threadName);
    virtual ~CServerConnection();
    CServerConnection(const CServerConnection&) = delete;
    CServerConnection& operator=(const CServerConnection&) = delete;

    // Starts the connection's thread.
    void CreateThread();
    // Any thread: appends the message, framed, to the send queue and wakes the thread.
    void Send(const wire::Outgoing& message);
    // Another thread: signals the stop, waits for the thread and deletes the object.
    void Stop();

protected:
    virtual bool OnConnected() { return true; }
    virtual void OnConnectionError(int /*code*/) {}
    virtual bool OnMessage(std::uint32_t /*code*/, const std::uint8_t* /*payload*/,
                           int /*length*/) {
        return true;
    }
    virtual void OnReceiving(std::uint32_t /*code*/, int /*length*/, int /*queued*/) {}

    const CAddressItem& GetServer() const { return m_server; }
    // A message box on this thread; it stops waiting when the connection is stopped.
    int ShowMessage(const CString& text);
    // An unknown code or a payload that breaks its size rule: the box, then error 22.
    bool ReportBadCommand(std::uint32_t code, int length);
    // A handler's payload through the codec. The size rules let no payload through that it
    // refuses; should one come, the connection ends as for a bad command, without the box.
    template <class Message>
    static std::optional<Message> ReadPayload(const std::uint8_t* payload, int length) {
        std::optional<Message> message =
            Message::Parse(std::span(payload, static_cast<std::size_t>(length)));
        if (!message) {
            RefusePayload();
        }
        return message;
    }
    // Checks the message against the size rules and runs its handler: a message that breaks its
    // rule, or has no handler, is a bad command; an ignored one is accepted as it is.
    template <class T>
    bool Dispatch(T& self, std::span<const wire::SizeRule> rules,
                  std::span<const CMessageHandler<T>> handlers, std::uint32_t code,
                  const std::uint8_t* payload, int length) {
        switch (wire::CheckMessage(rules, code, payload, length)) {
            case wire::RuleResult::kIgnore:
                return true;
            case wire::RuleResult::kHandle:
                for (const CMessageHandler<T>& handler : handlers) {
                    if (handler.code == code) {
                        return (self.*handler.handle)(payload, length);
                    }
                }
                break;
            case wire::RuleResult::kBad:
                break;
        }
        return ReportBadCommand(code, length);
    }
    // Received bytes: queued, counted, and every complete message taken and dispatched. False
    // when the connection must end (the socket error says why).
    bool ProcessReceived(const std::uint8_t* data, int length);

private:
    static void RefusePayload();
    void Run();
    bool ConnectionLoop();
    // Closes the socket and starts connecting to the host's next address; false, with its
    // error, when none is left.
    bool ConnectNextAddress();
    bool SendPath();
    bool ReceivePath();
    bool TakeMessage(bool* taken);
    // A whole state whose successor, under the same code and of the same length, is queued
    // complete: handling it would change nothing that the next one does not set again.
    bool IsReplacedByTheNext(const wire::Header& first) const;

    CEvent m_stop;
    CEvent m_wake;            // set by Send
    CCriticalSection m_lock;  // guards the send queue
    int m_socket = -1;
    bool m_connected = false;
    CByteQueue m_receive;
    CByteQueue m_send;
    CAddressItem m_server;
    CSessionState& m_session;
    std::uint32_t m_portOffset;
    const char* m_threadName;
    std::vector<CSocketAddress> m_addresses;  // of the server's host, tried in turn
    std::size_t m_nextAddress = 0;
    std::thread m_thread;
};
