/*
 * Wraps non-blocking stream sockets in calls that fail the Winsock way: they return SOCKET_ERROR,
 * INVALID_SOCKET or an empty list, and leave the reason in a last error kept per thread. Two
 * tables turn errno and getaddrinfo codes into WSA codes. A caller resolves a host, creates a
 * socket of the address's family, connects, and asks GetSocketError for the outcome once the
 * socket is writable. Success does not clear the last error, so it means something only right
 * after a failure.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// One per thread, as errno is, so that a failure in one thread cannot overwrite the reason another
// is about to read.
thread_local int t_lastError = 0;

struct ErrorMapping {
    int from;
    int code;
};

// EWOULDBLOCK and EAGAIN are the same value on Linux; both are listed for other systems, and
// the first match wins.
constexpr std::array kErrnoCodes{
    ErrorMapping{EINTR, WSAEINTR},
    ErrorMapping{EBADF, WSAEBADF},
    ErrorMapping{EACCES, WSAEACCES},
    ErrorMapping{EPERM, WSAEACCES},
    ErrorMapping{EFAULT, WSAEFAULT},
    ErrorMapping{EINVAL, WSAEINVAL},
    ErrorMapping{EMFILE, WSAEMFILE},
    ErrorMapping{ENFILE, WSAEMFILE},
    ErrorMapping{EWOULDBLOCK, WSAEWOULDBLOCK},
    ErrorMapping{EAGAIN, WSAEWOULDBLOCK},
    ErrorMapping{EINPROGRESS, WSAEWOULDBLOCK},
    ErrorMapping{EALREADY, WSAEALREADY},
    ErrorMapping{ENOTSOCK, WSAENOTSOCK},
    ErrorMapping{EMSGSIZE, WSAEMSGSIZE},
    ErrorMapping{EAFNOSUPPORT, WSAEAFNOSUPPORT},
    ErrorMapping{EADDRINUSE, WSAEADDRINUSE},
    ErrorMapping{EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    ErrorMapping{ENETDOWN, WSAENETDOWN},
    ErrorMapping{ENETUNREACH, WSAENETUNREACH},
    ErrorMapping{ENETRESET, WSAENETRESET},
    ErrorMapping{ECONNABORTED, WSAECONNABORTED},
    ErrorMapping{ECONNRESET, WSAECONNRESET},
    ErrorMapping{ENOBUFS, WSAENOBUFS},
    ErrorMapping{ENOMEM, WSAENOBUFS},
    ErrorMapping{EISCONN, WSAEISCONN},
    ErrorMapping{ENOTCONN, WSAENOTCONN},
    ErrorMapping{EPIPE, WSAESHUTDOWN},
    ErrorMapping{ETIMEDOUT, WSAETIMEDOUT},
    ErrorMapping{ECONNREFUSED, WSAECONNREFUSED},
    ErrorMapping{EHOSTDOWN, WSAEHOSTDOWN},
    ErrorMapping{EHOSTUNREACH, WSAEHOSTUNREACH},
};

// EAI_NODATA and EAI_ADDRFAMILY are not defined on every system, hence the guards.
constexpr std::array kAddrInfoCodes{
    ErrorMapping{EAI_NONAME, WSAHOST_NOT_FOUND}, ErrorMapping{EAI_AGAIN, WSATRY_AGAIN},
    ErrorMapping{EAI_FAIL, WSANO_RECOVERY},      ErrorMapping{EAI_MEMORY, WSAENOBUFS},
#ifdef EAI_NODATA
    ErrorMapping{EAI_NODATA, WSANO_DATA},
#endif
#ifdef EAI_ADDRFAMILY
    ErrorMapping{EAI_ADDRFAMILY, WSANO_DATA},  // the name exists, but has no address we can use
#endif
};

template <std::size_t N>
const ErrorMapping* FindMapping(const std::array<ErrorMapping, N>& table, int from) {
    const auto* found = std::find_if(table.begin(), table.end(), [from](const ErrorMapping& entry) {
        return entry.from == from;
    });
    return found == table.end() ? nullptr : found;
}

// Must come straight after the failed call, before another call can change errno.
void SetLastErrorFromErrno() {
    t_lastError = ErrnoToSocketError(errno);
}

// The wire never needs more than an int's worth in one call, and the result must fit an int.
int ClampLength(std::size_t length) {
    // A longer buffer is handled in part: the caller gets a smaller count back and goes on from
    // there.
    return static_cast<int>(std::min<std::size_t>(length, INT_MAX));
}

}  // namespace

int WSAGetLastError() {
    return t_lastError;
}

void WSASetLastError(int code) {
    t_lastError = code;
}

// An errno outside the table is returned as kUnmappedErrnoBase plus its value, so the number is
// not lost.
int ErrnoToSocketError(int errnoValue) {
    const ErrorMapping* found = FindMapping(kErrnoCodes, errnoValue);
    return found != nullptr ? found->code : kUnmappedErrnoBase + errnoValue;
}

int AddrInfoErrorToSocketError(int eaiCode) {
    const ErrorMapping* found = FindMapping(kAddrInfoCodes, eaiCode);
    // The rest (bad flags, unsupported family or service) cannot be put right by retrying.
    return found != nullptr ? found->code : WSANO_RECOVERY;
}

CSocketAddress CSocketAddress::FromIPv4(in_addr address, std::uint16_t port) {
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    // The port arrives in host byte order and is swapped here; the address is already in network
    // order and is copied as it is.
    ipv4.sin_port = htons(port);
    ipv4.sin_addr = address;
    CSocketAddress result;
    std::memcpy(&result.storage, &ipv4, sizeof ipv4);
    result.length = sizeof ipv4;
    return result;
}

CSocketAddress CSocketAddress::FromIPv6(const in6_addr& address, std::uint16_t port,
                                        std::uint32_t scope) {
    sockaddr_in6 ipv6{};
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
    ipv6.sin6_addr = address;
    ipv6.sin6_scope_id = scope;
    CSocketAddress result;
    std::memcpy(&result.storage, &ipv6, sizeof ipv6);
    result.length = sizeof ipv6;
    return result;
}

SOCKET CreateSocket(int family) {
    // Both flags are set as the socket is made. Set by a later call, close-on-exec would leave a
    // moment in which a program started by another thread could inherit the descriptor.
    const SOCKET s = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s == INVALID_SOCKET) {
        SetLastErrorFromErrno();
    }
    return s;
}

// A non-blocking connect seldom finishes at once. It then fails with EINPROGRESS, which the table
// turns into WSAEWOULDBLOCK: the connection is under way, not refused.
int ConnectSocket(SOCKET s, const CSocketAddress& address) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API's own cast
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) {
        return 0;
    }
    SetLastErrorFromErrno();
    return SOCKET_ERROR;
}

// Returns the code itself and leaves the last error alone. Reading SO_ERROR also clears it, so a
// second call may give 0; keep the first answer.
int GetSocketError(SOCKET s) {
    int pending = 0;
    socklen_t size = sizeof pending;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &pending, &size) != 0) {
        return ErrnoToSocketError(errno);
    }
    return pending == 0 ? 0 : ErrnoToSocketError(pending);
}

// May send less than asked, and the caller continues after the count returned. A full send buffer
// gives WSAEWOULDBLOCK. MSG_NOSIGNAL makes a closed connection an EPIPE error, seen as
// WSAESHUTDOWN, instead of a signal.
int SendBytes(SOCKET s, const void* data, std::size_t length) {
    ssize_t sent = 0;
    do {
        sent = ::send(s, data, static_cast<std::size_t>(ClampLength(length)), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        SetLastErrorFromErrno();
        return SOCKET_ERROR;
    }
    return static_cast<int>(sent);
}

// A result of 0 for a buffer with room means that the peer has finished sending. When there is
// merely no data yet, the result is SOCKET_ERROR with WSAEWOULDBLOCK.
int ReceiveBytes(SOCKET s, void* buffer, std::size_t size) {
    ssize_t received = 0;
    do {
        received = ::recv(s, buffer, static_cast<std::size_t>(ClampLength(size)), 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        SetLastErrorFromErrno();
        return SOCKET_ERROR;
    }
    return static_cast<int>(received);
}

int closesocket(SOCKET s) {
    // Not retried on EINTR: Linux has released the descriptor already, and it may be reused.
    if (::close(s) != 0) {
        SetLastErrorFromErrno();
        return SOCKET_ERROR;
    }
    return 0;
}

namespace {

// getaddrinfo with the hints; false, with the last error set, when it finds nothing.
bool LookUp(const char* host, int flags, std::uint16_t port, std::vector<CSocketAddress>* out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host, nullptr, &hints, &found);
    if (result != 0) {
        // EAI_SYSTEM says only that the reason is in errno, so that is translated instead.
        t_lastError =
            result == EAI_SYSTEM ? ErrnoToSocketError(errno) : AddrInfoErrorToSocketError(result);
        return false;
    }
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        // No service was passed to getaddrinfo, so its entries carry no port; the address is taken
        // out and joined with the caller's port.
        if (entry->ai_family == AF_INET && entry->ai_addrlen == sizeof(sockaddr_in)) {
            sockaddr_in address{};
            std::memcpy(&address, entry->ai_addr, sizeof address);
            out->push_back(CSocketAddress::FromIPv4(address.sin_addr, port));
        } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen == sizeof(sockaddr_in6)) {
            sockaddr_in6 address{};
            std::memcpy(&address, entry->ai_addr, sizeof address);
            // A link-local address keeps its interface, without which it cannot be reached.
            out->push_back(
                CSocketAddress::FromIPv6(address.sin6_addr, port, address.sin6_scope_id));
        }
    }
    ::freeaddrinfo(found);
    // The lookup can succeed and still yield nothing, when no entry is IPv4 or IPv6.
    if (out->empty()) {
        t_lastError = WSANO_DATA;
        return false;
    }
    return true;
}

}  // namespace

// Blocks while a name server is asked, unlike the socket calls above.
std::vector<CSocketAddress> ResolveHost(const char* host, std::uint16_t port) {
    std::vector<CSocketAddress> addresses;
    if (host == nullptr) {
        t_lastError = WSAEFAULT;
        return addresses;
    }
    // A numeric address first, so that it never waits for a name server.
    const int before = t_lastError;
    if (LookUp(host, AI_NUMERICHOST, port, &addresses)) {
        return addresses;
    }
    // The numeric attempt has set the last error; restoring it keeps a successful name lookup from
    // leaving a false one behind.
    t_lastError = before;  // not a number: a name to look up
    // The result needs no check: on failure the list stays empty and LookUp has set the last
    // error.
    LookUp(host, 0, port, &addresses);
    return addresses;
}
