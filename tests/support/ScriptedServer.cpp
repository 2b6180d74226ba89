/*
 * Plays the server end of two loopback connections, with one thread for each. A thread accepts a
 * client, appends what it sends to the side's received bytes and, during a flood, writes framed
 * messages as fast as the socket takes them. Test threads call the public methods; they share the
 * side's state with its thread under one mutex, and a condition variable tells waiting tests of
 * changes. A pipe wakes a thread for a new flood or a stop, since it otherwise sleeps in poll.
 * Replies go out directly from the calling thread, once a client has connected.
 */
#include "support/ScriptedServer.h"

#include "core/LittleEndian.h"
#include "platform/Text.h"
#include "wire/WireMessages.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

// Copies of the framed message, enough for one large send.
constexpr std::size_t kFloodBatchBytes = 256 * 1024;

// Port 0 lets the system choose a free port, so the number is read back with getsockname and
// handed out through bound. Returns -1 when the port is taken.
int Listen(int family, std::uint16_t port, std::uint16_t* bound) {
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&address);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_addr = in6addr_loopback;
        ipv6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else {
        auto* ipv4 = reinterpret_cast<sockaddr_in*>(&address);
        ipv4->sin_family = AF_INET;
        ipv4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ipv4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *bound = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                      : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return fd;
}

// One send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a vanished client into an error return instead of a SIGPIPE that would end the test
// program; the rest is then dropped silently.
void WriteAll(int fd, const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = send(fd, data, length, MSG_NOSIGNAL);
        if (written <= 0) {
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

}  // namespace

// The project's one little-endian codec, with the bounds checked against the vector.
void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    // Asking at() for the last byte checks the whole field, and stepping back gives its start:
    // offset 4 in an 8-byte header checks byte 7 and writes bytes 4 to 7. A field past the end
    // throws std::out_of_range.
    WriteU32(&bytes.at(offset + 3) - 3, value);
}

void PutU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    WriteU16(&bytes.at(offset + 1) - 1, value);
}

void PutI64(Bytes& bytes, std::size_t offset, std::int64_t value) {
    WriteI64(&bytes.at(offset + 7) - 7, value);
}

std::uint32_t GetU32(const Bytes& bytes, std::size_t offset) {
    return ReadU32(&bytes.at(offset + 3) - 3);
}

// Walks the frames by the length at byte 4 of each 8-byte header. With 20 bytes and two messages
// of 4 payload bytes, the first ends at 12; the second would end at 24, so the count is 1.
std::size_t CScriptedServer::CountMessages(const Bytes& bytes) {
    std::size_t count = 0;
    std::size_t offset = 0;
    while (offset + 8 <= bytes.size()) {
        offset += 8 + GetU32(bytes, offset + 4);
        if (offset > bytes.size()) {
            break;  // the last one is not complete yet
        }
        ++count;
    }
    return count;
}

CScriptedServer::CScriptedServer(int family) {
    // Two neighbouring free ports: the control connection uses the data port + 1.
    for (int attempt = 0; attempt < 50 && m_sides[kControl].listener < 0; ++attempt) {
        // The data port of the last attempt had no free neighbour, so it is given up before
        // another is tried.
        if (m_sides[kData].listener >= 0) {
            close(m_sides[kData].listener);
        }
        m_sides[kData].listener = Listen(family, 0, &m_ports[kData]);
        // Port 65535 has no neighbour: adding 1 would wrap to 0, which asks for an arbitrary port.
        if (m_sides[kData].listener >= 0 && m_ports[kData] < 65535) {
            m_sides[kControl].listener =
                Listen(family, static_cast<std::uint16_t>(m_ports[kData] + 1), &m_ports[kControl]);
        }
    }
    if (m_sides[kControl].listener < 0 || pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("no two neighbouring loopback ports");
    }
    for (Side& side : m_sides) {
        // Non-blocking, because the thread drains this pipe until read fails; a blocking read
        // would hang there once it is empty.
        if (pipe2(side.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::runtime_error("no pipe");
        }
    }
    // The threads start last, as they use the listeners and pipes at once.
    for (const Connection which : {kData, kControl}) {
        m_sides[which].thread = std::thread([this, which] { Serve(which); });
    }
}

CScriptedServer::~CScriptedServer() {
    // One byte stops both threads: neither reads it, so the pipe stays readable for the other.
    const char stop = 's';
    (void)write(m_stopPipe[1], &stop, 1);
    for (Side& side : m_sides) {
        // The thread must be gone before the descriptors it polls are closed.
        side.thread.join();
        if (side.client >= 0) {
            close(side.client);
        }
        close(side.listener);
        close(side.wakePipe[0]);
        close(side.wakePipe[1]);
    }
    close(m_stopPipe[0]);
    close(m_stopPipe[1]);
}

// The flag is looked at only when a connection is accepted, so it has to be set before the client
// connects.
void CScriptedServer::SetCloseOnAccept(Connection which, bool closeIt) {
    const std::scoped_lock lock(m_mutex);
    m_sides[which].closeOnAccept = closeIt;
}

// The thread's loop. It serves one client at a time: the listener is polled only while there is no
// client, and again after the client has closed.
void CScriptedServer::Serve(Connection which) {
    Side& side = m_sides[which];
    int client = -1;
    for (;;) {
        bool flooding = false;
        int waitMs = -1;
        {
            const std::scoped_lock lock(m_mutex);
            flooding = client >= 0 && !side.flood.empty();
            const auto now = std::chrono::steady_clock::now();
            if (flooding && !side.floodUntilStopped && now < side.floodEnd) {
                // Past the end, only the writable socket wakes it, to finish the last message.
                waitMs = static_cast<int>(
                    std::chrono::ceil<std::chrono::milliseconds>(side.floodEnd - now).count());
            }
        }
        // Writability is asked for only during a flood; an idle socket is nearly always writable
        // and would keep poll from ever sleeping.
        const auto clientEvents = static_cast<short>(POLLIN | (flooding ? POLLOUT : 0));
        pollfd entries[3] = {{client >= 0 ? client : side.listener, clientEvents, 0},
                             {m_stopPipe[0], POLLIN, 0},
                             {side.wakePipe[0], POLLIN, 0}};
        if (poll(entries, 3, waitMs) < 0) {
            continue;
        }
        if ((entries[1].revents & POLLIN) != 0) {
            return;
        }
        if ((entries[2].revents & POLLIN) != 0) {
            char drained[16];
            while (read(side.wakePipe[0], drained, sizeof drained) > 0) {
            }
        }
        // When the flood has just ended, poll runs again without POLLOUT. While it goes on,
        // control falls through to the reading below, so that the client's messages are recorded
        // meanwhile.
        if (flooding && !FloodOnce(side, client)) {
            continue;
        }
        if ((entries[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        if (client < 0) {
            client = accept4(side.listener, nullptr, nullptr, SOCK_CLOEXEC);
            const std::scoped_lock lock(m_mutex);
            if (side.closeOnAccept) {
                // An orderly close: unread bytes would turn a plain close into a reset.
                shutdown(client, SHUT_WR);
            }
            // From here on the test's threads can send on the connection, and WaitConnected
            // returns.
            side.client = client;
            m_changed.notify_all();
            continue;
        }
        std::uint8_t chunk[4096];
        // Never blocks, so that the thread gets back to poll and sees a stop.
        const ssize_t got = recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        const std::scoped_lock lock(m_mutex);
        // Zero is an orderly close, a negative value a broken connection; either way nobody is
        // left to take the flood.
        if (got <= 0) {
            side.clientClosed = true;
            side.flood.clear();
            m_changed.notify_all();
            client = -1;  // the descriptor stays in side.client until Close or the end
            continue;
        }
        side.received.insert(side.received.end(), chunk, chunk + got);
        m_changed.notify_all();
    }
}

// Runs under the lock, because Flood may replace the buffer from a test's thread; the send does
// not wait, so the lock is not held for a slow client.
bool CScriptedServer::FloodOnce(Side& side, int client) {
    const std::scoped_lock lock(m_mutex);
    if (side.flood.empty()) {
        return false;
    }
    const bool over = !side.floodUntilStopped && std::chrono::steady_clock::now() >= side.floodEnd;
    // With messages of 12 bytes and an offset of 30, 6 bytes of the third are out. Past the end
    // the remaining 6 are sent, the offset becomes 36, and the next call finds 0 here and ends the
    // flood.
    const std::size_t inMessage = side.floodOffset % side.floodMessageSize;
    if (over && inMessage == 0) {
        side.flood.clear();
        m_changed.notify_all();
        return false;
    }
    // Past the end only the message begun is finished.
    const std::size_t size =
        over ? side.floodMessageSize - inMessage : side.flood.size() - side.floodOffset;
    const ssize_t sent =
        send(client, side.flood.data() + side.floodOffset, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            ++side.floodStalls;
            return true;
        }
        side.flood.clear();  // the client has gone
        m_changed.notify_all();
        return false;
    }
    // A partial send means the socket buffer filled up, which counts as a stall just as a refused
    // send does.
    if (static_cast<std::size_t>(sent) < size) {
        ++side.floodStalls;
    }
    // Starts over at the front once the batch is out. The batch holds whole messages, so the wrap
    // falls on a boundary.
    side.floodOffset = (side.floodOffset + static_cast<std::size_t>(sent)) % side.flood.size();
    return true;
}

void CScriptedServer::Flood(Connection which, std::uint32_t code, const Bytes& payload,
                            int durationMs) {
    Flood(which, {WireMessage{code, payload}}, durationMs);
}

// The cycle must hold at least one message: the first sets the length for all, and the batch grows
// only by the cycle.
void CScriptedServer::Flood(Connection which, const std::vector<WireMessage>& cycle,
                            int durationMs) {
    Bytes messages;
    for (const WireMessage& each : cycle) {
        Bytes message(8);
        PutU32(message, 0, each.code);
        PutU32(message, 4, static_cast<std::uint32_t>(each.payload.size()));
        message.insert(message.end(), each.payload.begin(), each.payload.end());
        if (message.size() != 8 + cycle.front().payload.size()) {
            std::abort();  // the flood ends on a boundary of messages of one length
        }
        messages.insert(messages.end(), message.begin(), message.end());
    }
    Bytes batch;
    // Whole cycles only, and at least one even if it exceeds the batch size. A 12-byte cycle is
    // copied 21846 times, giving 262152 bytes, the first multiple to reach 262144.
    do {
        batch.insert(batch.end(), messages.begin(), messages.end());
    } while (batch.size() < kFloodBatchBytes);
    {
        const std::scoped_lock lock(m_mutex);
        Side& side = m_sides[which];
        side.flood = std::move(batch);
        side.floodMessageSize = 8 + cycle.front().payload.size();
        side.floodOffset = 0;
        side.floodStalls = 0;
        side.floodUntilStopped = durationMs == kUntilStopped;
        side.floodEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(durationMs);
    }
    // The thread may be asleep without a timeout and without watching for a writable socket, so it
    // would not notice the new flood by itself.
    const char wake = 'w';
    (void)write(m_sides[which].wakePipe[1], &wake, 1);
}

// Only moves the end to now and returns at once; the thread still finishes the message begun.
// IsFlooding stays true until then.
void CScriptedServer::StopFlood(Connection which) {
    {
        const std::scoped_lock lock(m_mutex);
        Side& side = m_sides[which];
        side.floodUntilStopped = false;
        side.floodEnd = std::chrono::steady_clock::now();
    }
    const char wake = 'w';
    (void)write(m_sides[which].wakePipe[1], &wake, 1);
}

bool CScriptedServer::IsFlooding(Connection which) const {
    const std::scoped_lock lock(m_mutex);
    return !m_sides[which].flood.empty();
}

int CScriptedServer::GetFloodStalls(Connection which) const {
    const std::scoped_lock lock(m_mutex);
    return m_sides[which].floodStalls;
}

// Stays true after the client has closed, since the descriptor is kept.
bool CScriptedServer::WaitConnected(Connection which, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_sides[which].client >= 0; });
}

bool CScriptedServer::WaitClosedByClient(Connection which, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_sides[which].clientClosed; });
}

std::vector<WireMessage> CScriptedServer::Received(Connection which) const {
    const Bytes bytes = ReceivedBytes(which);
    std::vector<WireMessage> messages;
    std::size_t offset = 0;
    const std::span<const std::uint8_t> all(bytes);
    while (const auto header = wire::Header::Parse(all.subspan(offset))) {
        const std::size_t begin = offset + wire::kHeaderSize;
        // A negative length becomes a huge unsigned one, -1 for example 4294967295, and so fails
        // the check below as an incomplete message.
        const auto length = static_cast<std::uint32_t>(header->length);
        if (begin + length > bytes.size()) {
            break;
        }
        WireMessage message;
        message.code = header->code;
        message.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                               bytes.begin() + static_cast<std::ptrdiff_t>(begin + length));
        messages.push_back(std::move(message));
        offset = begin + length;
    }
    return messages;
}

Bytes CScriptedServer::ReceivedBytes(Connection which) const {
    const std::scoped_lock lock(m_mutex);
    return m_sides[which].received;
}

bool CScriptedServer::WaitForMessages(Connection which, std::size_t count, int timeoutMs) {
    // The count is taken under the lock the server thread notifies under, so that no message
    // can arrive between the look and the wait.
    std::unique_lock lock(m_mutex);
    // Compares with at least, as one read can bring several messages.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return CountMessages(m_sides[which].received) >= count; });
}

void CScriptedServer::Send(Connection which, std::uint32_t code, const Bytes& payload) {
    const auto header =
        wire::Header{.code = code, .length = static_cast<std::int32_t>(payload.size())}.Build();
    Bytes bytes(header.size() + payload.size());
    std::copy(payload.begin(), payload.end(),
              std::copy(header.begin(), header.end(), bytes.begin()));
    SendRaw(which, bytes);
}

void CScriptedServer::Send(Connection which, const wire::Outgoing& message) {
    Send(which, message.GetCode(), message.GetPayload());
}

// Without a client the bytes are dropped, so a test waits for the connection first. The lock is
// released before sending: a client that does not read can block the send, and the server thread
// needs the lock to record.
void CScriptedServer::SendRaw(Connection which, const Bytes& bytes) {
    int client = -1;
    {
        const std::scoped_lock lock(m_mutex);
        client = m_sides[which].client;
    }
    if (client >= 0) {
        WriteAll(client, bytes.data(), bytes.size());
    }
}

// Shuts the connection down but keeps the descriptor, which the server thread may be polling; the
// destructor closes it after the join.
void CScriptedServer::Close(Connection which) {
    const std::scoped_lock lock(m_mutex);
    if (m_sides[which].client >= 0) {
        shutdown(m_sides[which].client, SHUT_RDWR);
    }
}

Bytes CScriptedServer::DataLoginReply(std::uint32_t liveMask, std::uint32_t archiveMask,
                                      std::uint32_t inputMask, std::uint32_t outputMask,
                                      const char* name, std::uint32_t result,
                                      std::uint32_t version) {
    const auto reply = wire::DataLoginReply{.version = static_cast<std::int32_t>(version),
                                            .liveMask = liveMask,
                                            .archiveMask = archiveMask,
                                            .inputMask = inputMask,
                                            .outputMask = outputMask,
                                            .result = result,
                                            .serverName = AnsiToCString(name)}
                           .Build();
    return Bytes(reply.begin(), reply.end());
}

Bytes CScriptedServer::ControlLoginReply(std::uint32_t accepted, std::uint32_t version) {
    const auto reply =
        wire::ControlLoginReply{.accepted = accepted, .version = static_cast<std::int32_t>(version)}
            .Build();
    return Bytes(reply.begin(), reply.end());
}
