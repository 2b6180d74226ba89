// A recorder stand-in for tests: listens on two neighbouring loopback ports (data, control),
// records every message the client sends and sends what the test scripts.
#pragma once

#include "wire/WireMessages.h"

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct WireMessage {
    std::uint32_t code = 0;
    Bytes payload;
};

class CScriptedServer {
public:
    enum Connection { kData = 0, kControl = 1 };

    // family: AF_INET listens on 127.0.0.1, AF_INET6 on ::1.
    explicit CScriptedServer(int family = AF_INET);
    ~CScriptedServer();
    CScriptedServer(const CScriptedServer&) = delete;
    CScriptedServer& operator=(const CScriptedServer&) = delete;

    std::uint16_t GetDataPort() const { return m_ports[kData]; }
    // Accepted connections are closed at once by the server (an orderly close).
    void SetCloseOnAccept(Connection which, bool close);

    bool WaitConnected(Connection which, int timeoutMs = 5000);
    // Waits until the client sent at least count messages on the connection.
    bool WaitForMessages(Connection which, std::size_t count, int timeoutMs = 5000);
    std::vector<WireMessage> Received(Connection which) const;
    // Bytes as they arrived, headers included.
    Bytes ReceivedBytes(Connection which) const;

    // A message of the codec under its own code, as the recorder sends it.
    void Send(Connection which, const wire::Outgoing& message);
    // Any code with any payload, a malformed one included.
    void Send(Connection which, std::uint32_t code, const Bytes& payload);
    void SendRaw(Connection which, const Bytes& bytes);
    void Close(Connection which);
    // Sends the message over and over, as fast as the client takes it, for the time given (or
    // until StopFlood), and ends on a message boundary; what the client sends meanwhile is still
    // recorded.
    static constexpr int kUntilStopped = -1;
    void Flood(Connection which, std::uint32_t code, const Bytes& payload, int durationMs);
    // The same with the messages in turn, all of one length.
    void Flood(Connection which, const std::vector<WireMessage>& cycle, int durationMs);
    // Ends the flood at the next message boundary.
    void StopFlood(Connection which);
    bool IsFlooding(Connection which) const;
    // How often during the flood the client's receive buffer was full, so that the server had
    // to wait for it: more than 0 means the client could not keep up.
    int GetFloodStalls(Connection which) const;
    // Whether the client has closed its side.
    bool WaitClosedByClient(Connection which, int timeoutMs = 5000);

    // Replies the client accepts: protocol version 5, login accepted.
    static Bytes DataLoginReply(std::uint32_t liveMask, std::uint32_t archiveMask,
                                std::uint32_t inputMask, std::uint32_t outputMask, const char* name,
                                std::uint32_t result = 0, std::uint32_t version = 5);
    static Bytes ControlLoginReply(std::uint32_t accepted = 1, std::uint32_t version = 5);

private:
    struct Side {
        int listener = -1;
        int client = -1;
        bool closeOnAccept = false;
        bool clientClosed = false;
        Bytes received;
        Bytes flood;  // framed copies of the flood message; empty when not flooding
        std::size_t floodMessageSize = 0;
        std::size_t floodOffset = 0;
        std::chrono::steady_clock::time_point floodEnd;
        bool floodUntilStopped = false;
        int floodStalls = 0;
        int wakePipe[2] = {-1, -1};  // tells the side's thread that a flood begins
        std::thread thread;
    };
    void Serve(Connection which);
    // Complete messages in the bytes.
    static std::size_t CountMessages(const Bytes& bytes);
    // Sends the next piece of the flood without waiting; false when it is over.
    bool FloodOnce(Side& side, int client);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Side m_sides[2];
    std::uint16_t m_ports[2] = {0, 0};
    int m_stopPipe[2] = {-1, -1};
};

// Little-endian helpers for building payloads in tests.
void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value);
void PutU16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PutI64(Bytes& bytes, std::size_t offset, std::int64_t value);
std::uint32_t GetU32(const Bytes& bytes, std::size_t offset);
