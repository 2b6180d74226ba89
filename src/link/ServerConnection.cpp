#include "link/ServerConnection.h"

#include "addressbook/ServerPort.h"
#include "link/ErrorText.h"
#include "platform/Feedback.h"
#include "platform/Socket.h"
#include "session/SessionState.h"
#include "wire/WireProtocol.h"

#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace {

// The longest one poll waits: the socket, the stop and a queued message end it sooner, and when
// it runs out the send path is tried once more all the same.
constexpr int kPollTimeoutMs = 1000;
constexpr int kReceiveChunk = 8192;
// A server that sends faster than the client takes its messages must not keep the loop from
// sending and from seeing the stop: one pass reads at most this much before it goes round.
constexpr int kReceiveChunksPerPass = 8;
constexpr auto kReceiveTimePerPass = std::chrono::milliseconds(2);
constexpr std::size_t kAddressLimit = 511;
// Messages that carry the whole of what they report (every alarm input's and relay output's
// state): the next one under the same code replaces it.
constexpr std::array<std::uint32_t, 1> kWholeStates{wire::kTableStates};
constexpr int kBelowNormalNice = 2;  // one step below the user-interface thread

void LowerThreadPriority() {
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    const int current = getpriority(PRIO_PROCESS, thread);
    setpriority(PRIO_PROCESS, thread, current + kBelowNormalNice);
}

}  // namespace

CServerConnection::CServerConnection(const CAddressItem& server, std::uint32_t portOffset,
                                     CSessionState& session, const char* threadName)
    : m_server(server), m_session(session), m_portOffset(portOffset), m_threadName(threadName) {}

CServerConnection::~CServerConnection() {
    // Stop is the way to end a connection; this only keeps a forgotten thread from outliving
    // the object.
    if (m_thread.joinable()) {
        m_stop.Set();
        m_thread.join();
    }
}

void CServerConnection::CreateThread() {
    m_thread = std::thread([this] { Run(); });
}

void CServerConnection::Send(const wire::Outgoing& message) {
    {
        const CSingleLock lock(m_lock);
        wire::AppendMessage(m_send, message.GetCode(), message.GetPayload().data(),
                            message.GetLength());
    }
    m_wake.Set();
}

void CServerConnection::Stop() {
    m_stop.Set();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    delete this;
}

int CServerConnection::ShowMessage(const CString& text) {
    return AfxMessageBox(text, MB_OK, &m_stop);
}

void CServerConnection::RefusePayload() {
    WSASetLastError(kErrorBadMessage);
}

bool CServerConnection::ReportBadCommand(std::uint32_t code, int length) {
    ShowMessage(
        FormatText(QStringLiteral("Bad command %d sie %d \r\n"), static_cast<int>(code), length));
    WSASetLastError(kErrorBadMessage);
    return false;
}

void CServerConnection::Run() {
    pthread_setname_np(pthread_self(), m_threadName);
    LowerThreadPriority();
    if (!ConnectionLoop()) {
        OnConnectionError(WSAGetLastError());
    }
    if (m_socket != INVALID_SOCKET) {
        closesocket(m_socket);
    }
    m_socket = INVALID_SOCKET;
    m_connected = false;
    m_stop.Wait();
}

bool CServerConnection::ConnectionLoop() {
    std::uint16_t port = 0;
    if (!ParseServerPort(m_server.m_port, &port)) {
        WSASetLastError(WSAEADDRNOTAVAIL);  // a port that would wrap round to another one
        return false;
    }
    const QByteArray host = CStringToAnsi(m_server.m_address, kAddressLimit);
    m_addresses = ResolveHost(host.constData(), static_cast<std::uint16_t>(port + m_portOffset));
    if (m_addresses.empty() || !ConnectNextAddress()) {
        return false;
    }
    while (!m_stop.IsSet()) {
        bool wantWrite = !m_connected;
        if (!wantWrite) {
            const CSingleLock lock(m_lock);
            wantWrite = m_send.GetCount() > 0;
        }
        // Writable is asked for only while connecting or while bytes wait, so an idle
        // connection sleeps until data, a queued message or the stop arrives.
        std::array<pollfd, 3> entries{{
            {m_socket, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
            {m_stop.GetDescriptor(), POLLIN, 0},
            {m_wake.GetDescriptor(), POLLIN, 0},
        }};
        const int ready = poll(entries.data(), entries.size(), kPollTimeoutMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            WSASetLastError(ErrnoToSocketError(errno));
            return false;
        }
        if ((entries[2].revents & POLLIN) != 0) {
            m_wake.Reset();
        }
        const short events = entries[0].revents;
        if (ready == 0 || events == 0) {
            if (m_connected && !SendPath()) {
                return false;
            }
            continue;
        }
        if (!m_connected && (events & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const int error = GetSocketError(m_socket);
            if (error != 0) {
                WSASetLastError(error);  // the real cause, a refused connection for example
                if (!ConnectNextAddress()) {
                    return false;
                }
                continue;
            }
            m_connected = true;
            if (!OnConnected()) {
                return false;
            }
        }
        if (m_connected && (events & POLLOUT) != 0 && !SendPath()) {
            return false;
        }
        if ((events & (POLLIN | POLLHUP)) != 0 && !ReceivePath()) {
            return false;
        }
        if ((events & POLLERR) != 0 && (events & (POLLIN | POLLHUP)) == 0) {
            const int error = GetSocketError(m_socket);
            WSASetLastError(error != 0 ? error : WSAETIMEDOUT);
            return false;
        }
    }
    return true;
}

bool CServerConnection::ConnectNextAddress() {
    if (m_socket != INVALID_SOCKET) {
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    // When every address fails, the last one's error tells why.
    while (m_nextAddress < m_addresses.size()) {
        const CSocketAddress& address = m_addresses[m_nextAddress++];
        m_socket = CreateSocket(address.GetFamily());
        if (m_socket == INVALID_SOCKET) {
            continue;
        }
        if (ConnectSocket(m_socket, address) == 0 || WSAGetLastError() == WSAEWOULDBLOCK) {
            return true;
        }
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    return false;
}

bool CServerConnection::SendPath() {
    int result = 0;
    const CSingleLock lock(m_lock);
    while (m_send.GetCount() > 0) {
        result = SendBytes(m_socket, m_send.GetData(), static_cast<std::size_t>(m_send.GetCount()));
        if (result < 1) {
            break;
        }
        // The logins carry passwords: nothing sent stays in the queue's memory.
        m_send.ConsumeCleared(result);
        m_session.AddBytesOut(static_cast<std::uint32_t>(result));
    }
    return !(result == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK);
}

bool CServerConnection::ReceivePath() {
    std::array<std::uint8_t, kReceiveChunk> chunk{};
    const auto passEnd = std::chrono::steady_clock::now() + kReceiveTimePerPass;
    for (int n = 0; n < kReceiveChunksPerPass; ++n) {
        const int got = ReceiveBytes(m_socket, chunk.data(), chunk.size());
        if (got == 0) {
            WSASetLastError(kErrorServerClosed);
            return false;
        }
        if (got < 0) {
            return WSAGetLastError() == WSAEWOULDBLOCK;
        }
        // Messages are taken after every chunk: a server that sends faster than one pass
        // reads must not push the queue past its limit, where bytes would be dropped.
        if (!ProcessReceived(chunk.data(), got)) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= passEnd) {
            break;
        }
    }
    return true;  // what is left is read on the next pass, after sending and the stop check
}

bool CServerConnection::ProcessReceived(const std::uint8_t* data, int length) {
    m_receive.Append(data, length);
    m_session.AddBytesIn(static_cast<std::uint32_t>(length));
    for (bool taken = true; taken;) {
        if (!TakeMessage(&taken)) {
            return false;
        }
    }
    return true;
}

bool CServerConnection::TakeMessage(bool* taken) {
    *taken = false;
    wire::Header header;
    if (!wire::PeekHeader(m_receive, &header)) {
        return true;
    }
    if (header.length > wire::kMaxPayload || header.length < 0) {
        WSASetLastError(kErrorBadMessage);
        return false;
    }
    OnReceiving(header.code, header.length, m_receive.GetCount());
    const int size = header.length + wire::kHeaderSize;
    if (m_receive.GetCount() >= size) {
        if (!IsReplacedByTheNext(header) &&
            !OnMessage(header.code, m_receive.GetData() + wire::kHeaderSize, header.length)) {
            return false;
        }
        m_receive.Consume(size);
        *taken = true;
    }
    return true;
}

bool CServerConnection::IsReplacedByTheNext(const wire::Header& first) const {
    // A server that floods whole states costs one handling per read, not one per message.
    if (std::find(kWholeStates.begin(), kWholeStates.end(), first.code) == kWholeStates.end()) {
        return false;
    }
    const int size = first.length + wire::kHeaderSize;
    if (m_receive.GetCount() < 2 * size) {
        return false;
    }
    const std::optional<wire::Header> next = wire::Header::Parse(
        std::span(m_receive.GetData() + size, static_cast<std::size_t>(wire::kHeaderSize)));
    return next && next->code == first.code && next->length == first.length;
}
