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

constexpr std::array kAddrInfoCodes{
    ErrorMapping{EAI_NONAME, WSAHOST_NOT_FOUND}, ErrorMapping{EAI_AGAIN, WSATRY_AGAIN},
    ErrorMapping{EAI_FAIL, WSANO_RECOVERY},      ErrorMapping{EAI_MEMORY, WSAENOBUFS},
#ifdef EAI_NODATA
    ErrorMapping{EAI_NODATA, WSANO_DATA},
#endif
#ifdef EAI_ADDRFAMILY
    ErrorMapping{EAI_ADDRFAMILY, WSANO_DATA},  // the name exists, but has no IPv4 address
#endif
};

template <std::size_t N>
const ErrorMapping* FindMapping(const std::array<ErrorMapping, N>& table, int from) {
    const auto* found = std::find_if(table.begin(), table.end(), [from](const ErrorMapping& entry) {
        return entry.from == from;
    });
    return found == table.end() ? nullptr : found;
}

void SetLastErrorFromErrno() {
    t_lastError = ErrnoToSocketError(errno);
}

// The wire never needs more than an int's worth in one call, and the result must fit an int.
int ClampLength(std::size_t length) {
    return static_cast<int>(std::min<std::size_t>(length, INT_MAX));
}

}  // namespace

int WSAGetLastError() {
    return t_lastError;
}

void WSASetLastError(int code) {
    t_lastError = code;
}

int ErrnoToSocketError(int errnoValue) {
    const ErrorMapping* found = FindMapping(kErrnoCodes, errnoValue);
    return found != nullptr ? found->code : kUnmappedErrnoBase + errnoValue;
}

int AddrInfoErrorToSocketError(int eaiCode) {
    const ErrorMapping* found = FindMapping(kAddrInfoCodes, eaiCode);
    // The rest (bad flags, unsupported family or service) cannot be put right by retrying.
    return found != nullptr ? found->code : WSANO_RECOVERY;
}

SOCKET CreateSocket() {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s == INVALID_SOCKET) {
        SetLastErrorFromErrno();
    }
    return s;
}

int ConnectSocket(SOCKET s, in_addr address, std::uint16_t port) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr = address;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API's own cast
    if (::connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        return 0;
    }
    SetLastErrorFromErrno();
    return SOCKET_ERROR;
}

int GetSocketError(SOCKET s) {
    int pending = 0;
    socklen_t size = sizeof pending;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &pending, &size) != 0) {
        return ErrnoToSocketError(errno);
    }
    return pending == 0 ? 0 : ErrnoToSocketError(pending);
}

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

bool ResolveHost(const char* host, in_addr* out) {
    if (host == nullptr || out == nullptr) {
        t_lastError = WSAEFAULT;
        return false;
    }
    if (::inet_pton(AF_INET, host, out) == 1) {
        return true;
    }

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host, nullptr, &hints, &found);
    if (result != 0) {
        t_lastError =
            result == EAI_SYSTEM ? ErrnoToSocketError(errno) : AddrInfoErrorToSocketError(result);
        return false;
    }
    bool resolved = false;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            sockaddr_in address{};
            std::memcpy(&address, entry->ai_addr, sizeof address);
            *out = address.sin_addr;
            resolved = true;
            break;
        }
    }
    ::freeaddrinfo(found);
    if (!resolved) {
        t_lastError = WSANO_DATA;
    }
    return resolved;
}
