/*
 * Exercises the non-blocking socket calls over real loopback connections, then host resolution and
 * the numbering of errors. Connection tests bind a listener to a port the kernel picks, start a
 * connect, wait until the socket is writable and read its verdict. Descriptors sit in an owning
 * wrapper, so a failed ASSERT that leaves a test early still closes them. Failures are judged by a
 * per-thread last error, which has to be read before another socket call can replace it.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kWaitMs = 5000;  // a bound for the tests, never reached when the code is right

// A descriptor that closes itself, for the test's own end of a connection.
class CFd {
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd() { Reset(); }
    // The source is left holding -1, so its destructor closes nothing and the descriptor is closed
    // exactly once.
    CFd(CFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    CFd& operator=(CFd&&) = delete;

    int Get() const { return m_fd; }
    void Reset() {
        // Zero is a valid descriptor, so only negative values count as empty.
        if (m_fd >= 0) {
            ::close(m_fd);
            // Makes a later Reset or the destructor a no-op; otherwise it could close a number the
            // kernel has since given to another descriptor.
            m_fd = -1;
        }
    }

private:
    int m_fd;
};

in_addr Loopback() {
    in_addr address{};
    // The field is in network byte order, so in memory the bytes read 127, 0, 0, 1.
    address.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket bound to an ephemeral loopback port; listening only when asked, so that a socket
// that does not listen holds a port that refuses connections and nobody else can take.
CFd BindLoopback(bool listening, std::uint16_t* port) {
    CFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The port stays zero, which asks bind for a free one; getsockname below reads back the port
    // chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = Loopback();
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)
    EXPECT_EQ(::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // getsockname reads this as the room available before writing the actual length into it.
    socklen_t size = sizeof address;
    EXPECT_EQ(::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
    if (listening) {
        // The kernel completes the handshake for a queued connection, so a client can finish
        // connecting before accept is called.
        EXPECT_EQ(::listen(fd.Get(), 1), 0);
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// Returns the events that occurred, or zero on timeout or a poll error. POLLERR and POLLHUP are
// reported even when not requested, so passing 0 waits for just those. Other bits may be set too,
// so callers mask the result.
short WaitFor(int fd, short events) {
    pollfd entry{fd, events, 0};
    return ::poll(&entry, 1, kWaitMs) == 1 ? entry.revents : short{0};
}

// What the connection loop does: one select for writable, then the socket's own verdict.
int FinishConnect(SOCKET s) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    // Whole seconds only: 5000 ms becomes 5 s, while a bound under 1000 would become no wait at
    // all.
    timeval limit{kWaitMs / 1000, 0};
    if (::select(s + 1, nullptr, &writable, nullptr, &limit) != 1) {
        // Covers both a timeout and a failed select, and differs from the 0 that means connected.
        return -1;
    }
    // A refused connect also makes the socket writable, so only the pending error tells success
    // (0) from failure.
    return GetSocketError(s);
}

// A connected pair: ours from CreateSocket, the peer as accepted by a loopback listener.
struct CConnection {
    CFd client;
    CFd peer;
};

CConnection ConnectToLoopback() {
    std::uint16_t port = 0;
    // Closed on return; the accepted peer has its own descriptor and outlives it.
    const CFd listener = BindLoopback(true, &port);
    CFd client(CreateSocket());
    // ASSERT macros return void and cannot be used in a function with a result, so failures here
    // are recorded and the run goes on; callers check the peer before using it.
    EXPECT_NE(client.Get(), INVALID_SOCKET);
    if (ConnectSocket(client.Get(), CSocketAddress::FromIPv4(Loopback(), port)) == SOCKET_ERROR) {
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);  // in progress, not a failure
    }
    EXPECT_EQ(FinishConnect(client.Get()), 0);
    // The listener is blocking, so accept without a queued connection would hang the run.
    EXPECT_TRUE(WaitFor(listener.Get(), POLLIN) & POLLIN);
    CFd peer(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    EXPECT_GE(peer.Get(), 0);
    return CConnection{std::move(client), std::move(peer)};
}

TEST(Socket, IsNonBlockingAndNotInherited) {
    const CFd s(CreateSocket());
    ASSERT_NE(s.Get(), INVALID_SOCKET);
    // Non-blocking is a file status flag and close-on-exec a descriptor flag, hence two different
    // fcntl queries.
    EXPECT_TRUE(::fcntl(s.Get(), F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(::fcntl(s.Get(), F_GETFD) & FD_CLOEXEC);
}

TEST(Socket, ConnectsAndCarriesBytesBothWaysUntilThePeerCloses) {
    CConnection connection = ConnectToLoopback();
    ASSERT_GE(connection.peer.Get(), 0);
    const SOCKET s = connection.client.Get();

    std::array<char, 16> buffer{};
    // Nothing has arrived yet: the receive path must see "would block", not a failure.
    EXPECT_EQ(ReceiveBytes(s, buffer.data(), buffer.size()), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    constexpr std::string_view kRequest = "login";
    ASSERT_EQ(SendBytes(s, kRequest.data(), kRequest.size()), static_cast<int>(kRequest.size()));
    ASSERT_TRUE(WaitFor(connection.peer.Get(), POLLIN) & POLLIN);
    ASSERT_EQ(::recv(connection.peer.Get(), buffer.data(), buffer.size(), 0),
              static_cast<ssize_t>(kRequest.size()));
    EXPECT_EQ(std::string_view(buffer.data(), kRequest.size()), kRequest);

    constexpr std::string_view kReply = "ok!";
    ASSERT_EQ(::send(connection.peer.Get(), kReply.data(), kReply.size(), 0),
              static_cast<ssize_t>(kReply.size()));
    ASSERT_TRUE(WaitFor(s, POLLIN) & POLLIN);
    ASSERT_EQ(ReceiveBytes(s, buffer.data(), buffer.size()), static_cast<int>(kReply.size()));
    // Three bytes overwrite the start of "login", leaving "ok!in" in the buffer, so the comparison
    // stops at the reply's length.
    EXPECT_EQ(std::string_view(buffer.data(), kReply.size()), kReply);

    // An orderly close makes the socket readable with nothing to read: the receive gives 0, unlike
    // the SOCKET_ERROR of an empty but open connection.
    connection.peer.Reset();
    ASSERT_TRUE(WaitFor(s, POLLIN) & POLLIN);
    EXPECT_EQ(ReceiveBytes(s, buffer.data(), buffer.size()), 0);
}

TEST(Socket, SendingToAPeerThatHasGoneFailsWithoutSigpipe) {
    CConnection connection = ConnectToLoopback();
    ASSERT_GE(connection.peer.Get(), 0);
    const SOCKET s = connection.client.Get();

    // SIGPIPE from send is sent to this thread; blocked, it stays pending where we can see it.
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    // Keeps the thread's earlier mask, so that it can be put back for the tests that follow.
    sigset_t previous;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous), 0);

    connection.peer.Reset();
    ASSERT_TRUE(WaitFor(s, POLLIN) & POLLIN);  // the peer's FIN
    const char byte = 'x';
    EXPECT_EQ(SendBytes(s, &byte, 1), 1);  // still accepted; the closed peer answers with a reset
    // Waits for the reset to arrive; without it the second send could still be accepted.
    EXPECT_TRUE(WaitFor(s, 0) & (POLLERR | POLLHUP));
    EXPECT_EQ(SendBytes(s, &byte, 1), SOCKET_ERROR);
    const int error = WSAGetLastError();
    // Either code may come back: a reset reported as such, or EPIPE, which maps to WSAESHUTDOWN.
    EXPECT_TRUE(error == WSAECONNRESET || error == WSAESHUTDOWN) << error;

    sigset_t pending;
    sigemptyset(&pending);
    ASSERT_EQ(::sigpending(&pending), 0);
    const bool raised = sigismember(&pending, SIGPIPE) == 1;
    if (raised) {
        // A zero timeout makes sigtimedwait return at once instead of waiting for a signal.
        const timespec now{0, 0};
        ::sigtimedwait(&pipeOnly, nullptr, &now);  // take it, so that unblocking does not kill us
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_FALSE(raised);
}

TEST(Socket, ConnectToAPortNobodyListensOnIsRefused) {
    std::uint16_t port = 0;
    const CFd closedPort = BindLoopback(false, &port);
    const CFd s(CreateSocket());
    ASSERT_NE(s.Get(), INVALID_SOCKET);
    if (ConnectSocket(s.Get(), CSocketAddress::FromIPv4(Loopback(), port)) == SOCKET_ERROR &&
        WSAGetLastError() == WSAEWOULDBLOCK) {
        // The refusal arrives as the socket's pending error, not through the last error.
        EXPECT_EQ(FinishConnect(s.Get()), WSAECONNREFUSED);
    } else {
        // Some kernels refuse a loopback connection at once.
        EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    }
}

TEST(Socket, LastErrorBelongsToTheCallingThread) {
    WSASetLastError(WSAECONNRESET);
    int seenByOther = -1;
    std::thread other([&] {
        // With storage shared between threads, this value would replace WSAECONNRESET and the
        // final check would fail.
        WSASetLastError(WSAETIMEDOUT);
        seenByOther = WSAGetLastError();
    });
    // Joining first makes the write to seenByOther visible here and ensures the other thread has
    // already set its error.
    other.join();
    EXPECT_EQ(seenByOther, WSAETIMEDOUT);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

// The address bytes and port of a resolved IPv4 or IPv6 address.
struct CAddressParts {
    // Four bytes for IPv4, sixteen for IPv6, in network order; empty for any other family.
    std::vector<std::uint8_t> bytes;
    std::uint16_t port = 0;
};

CAddressParts PartsOf(const CSocketAddress& address) {
    CAddressParts parts;
    if (address.GetFamily() == AF_INET) {
        sockaddr_in ipv4{};
        // Copying into a local of the right type avoids reading the storage through a pointer to
        // another type.
        std::memcpy(&ipv4, &address.storage, sizeof ipv4);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&ipv4.sin_addr);
        parts.bytes.assign(bytes, bytes + sizeof ipv4.sin_addr);
        parts.port = ntohs(ipv4.sin_port);
    } else if (address.GetFamily() == AF_INET6) {
        sockaddr_in6 ipv6{};
        std::memcpy(&ipv6, &address.storage, sizeof ipv6);
        parts.bytes.assign(std::begin(ipv6.sin6_addr.s6_addr), std::end(ipv6.sin6_addr.s6_addr));
        parts.port = ntohs(ipv6.sin6_port);
    }
    return parts;
}

TEST(SocketResolve, TakesANumericAddressOfEitherFamilyAsItIs) {
    struct Case {
        const char* text;
        int family;
        std::vector<std::uint8_t> bytes;
    };
    // "::1" written out in full: fifteen zero bytes, then a one.
    const std::vector<std::uint8_t> ipv6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const Case cases[] = {
        {"127.0.0.1", AF_INET, {127, 0, 0, 1}},
        {"127.1.2.3", AF_INET, {127, 1, 2, 3}},
        {"127.255.255.254", AF_INET, {127, 255, 255, 254}},
        {"::1", AF_INET6, ipv6Loopback},
        {"fd00::2", AF_INET6, {0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
    };
    // Its two bytes differ (0x23, 0x29), so a missed byte swap would show up as 10531.
    constexpr std::uint16_t kPort = 9001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A marker set before the call and expected after it, showing that a successful resolve
        // does not write the last error.
        constexpr int kUntouched = 4711;
        WSASetLastError(kUntouched);
        const std::vector<CSocketAddress> found = ResolveHost(c.text, kPort);
        // Stops the test here on a wrong count, since the lines below index the first element.
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0].GetFamily(), c.family);
        EXPECT_EQ(PartsOf(found[0]).bytes, c.bytes);
        EXPECT_EQ(PartsOf(found[0]).port, kPort);
        EXPECT_EQ(WSAGetLastError(), kUntouched);
    }
}

TEST(SocketResolve, LooksUpLocalhost) {
    WSASetLastError(0);
    const std::vector<CSocketAddress> found = ResolveHost("localhost", 80);
    ASSERT_FALSE(found.empty());
    bool ipv4Loopback = false;
    for (const CSocketAddress& address : found) {
        const CAddressParts parts = PartsOf(address);
        EXPECT_EQ(parts.port, 80);
        // The name may also resolve to "::1", and the order is not fixed, so one IPv4 address
        // starting with 127 is enough. The family test comes first, which guarantees there is a
        // first byte to read.
        ipv4Loopback = ipv4Loopback || (address.GetFamily() == AF_INET && parts.bytes[0] == 127);
    }
    EXPECT_TRUE(ipv4Loopback);
    EXPECT_EQ(WSAGetLastError(), 0);  // the numeric attempt before the lookup leaves no trace
}

TEST(SocketResolve, UnknownHostGivesAResolverError) {
    WSASetLastError(0);
    // The "invalid" top-level domain is reserved and never resolves. Failure shows as an empty
    // list, with the reason in the last error.
    EXPECT_TRUE(ResolveHost("no-such-host.invalid", 80).empty());
    // Without a network the resolver may answer "not found" or "try again"; either is its own.
    EXPECT_GE(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_LE(WSAGetLastError(), WSANO_DATA);
}

TEST(Socket, ConnectsOverIPv6Loopback) {
    CFd listener(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 bound{};
    bound.sin6_family = AF_INET6;
    bound.sin6_addr = in6addr_loopback;
    socklen_t size = sizeof bound;
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)
    ASSERT_EQ(::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&bound), sizeof bound), 0);
    // Writes the chosen port into the same structure in network order, hence the ntohs below.
    ASSERT_EQ(::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&bound), &size), 0);
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
    ASSERT_EQ(::listen(listener.Get(), 1), 0);
    const std::vector<CSocketAddress> found = ResolveHost("::1", ntohs(bound.sin6_port));
    ASSERT_EQ(found.size(), 1U);
    // The socket has to be of the address's family; an IPv4 socket could not connect to this one.
    const CFd s(CreateSocket(found[0].GetFamily()));
    ASSERT_NE(s.Get(), INVALID_SOCKET);
    if (ConnectSocket(s.Get(), found[0]) == SOCKET_ERROR) {
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
    EXPECT_EQ(FinishConnect(s.Get()), 0);
    // The connection is only seen waiting in the listener's queue; it is not accepted.
    EXPECT_TRUE(WaitFor(listener.Get(), POLLIN) & POLLIN);
}

TEST(SocketErrors, ErrnoTakesTheSocketLibrarysNumber) {
    struct Case {
        int errnoValue;
        int code;
    };
    // EWOULDBLOCK, EAGAIN and EINPROGRESS all become 10035, so a connect in progress and a receive
    // with no data look the same to callers.
    constexpr std::array kCases{
        Case{ECONNREFUSED, 10061},  Case{ETIMEDOUT, 10060},    Case{ENETUNREACH, 10051},
        Case{ENETDOWN, 10050},      Case{ECONNRESET, 10054},   Case{ECONNABORTED, 10053},
        Case{EADDRNOTAVAIL, 10049}, Case{EHOSTUNREACH, 10065}, Case{EWOULDBLOCK, 10035},
        Case{EAGAIN, 10035},        Case{EINPROGRESS, 10035},  Case{EPIPE, 10058},
        Case{ENOTCONN, 10057},      Case{EINTR, 10004},        Case{EMFILE, 10024},
        Case{ENOBUFS, 10055},       Case{EACCES, 10013},       Case{EINVAL, 10022},
        Case{EADDRINUSE, 10048},    Case{EISCONN, 10056},      Case{ENOTSOCK, 10038},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::strerror(c.errnoValue));
        EXPECT_EQ(ErrnoToSocketError(c.errnoValue), c.code);
    }
}

TEST(SocketErrors, UnmappedErrnoStaysDistinctAndOutsideTheNamedCodes) {
    const int domain = ErrnoToSocketError(EDOM);
    const int notDirectory = ErrnoToSocketError(ENOTDIR);
    // Two different inputs must give two different codes, which rules out one catch-all number for
    // whatever has no entry.
    EXPECT_NE(domain, notDirectory);
    for (const int code : {domain, notDirectory}) {
        // 0, 5, 22 and 1421 are the program's own codes; 10000..11999 the socket library's.
        EXPECT_TRUE(code != 0 && code != 5 && code != 22 && code != 1421) << code;
        EXPECT_TRUE(code < 10000 || code > 11999) << code;
    }
}

TEST(SocketErrors, ResolverResultsTakeTheSocketLibrarysNumber) {
    struct Case {
        int eaiCode;
        int code;
    };
    // EAI_NODATA is not defined on every platform, so its row is conditional; the array deduces
    // its length and fits either way.
    constexpr std::array kCases{
        Case{EAI_NONAME, 11001},
        Case{EAI_AGAIN, 11002},
        Case{EAI_FAIL, 11003},
#ifdef EAI_NODATA
        Case{EAI_NODATA, 11004},
#endif
    };
    for (const Case& c : kCases) {
        // Resolver codes are numbered apart from errno, so their text comes from gai_strerror
        // rather than strerror.
        SCOPED_TRACE(::gai_strerror(c.eaiCode));
        EXPECT_EQ(AddrInfoErrorToSocketError(c.eaiCode), c.code);
    }
}

}  // namespace
