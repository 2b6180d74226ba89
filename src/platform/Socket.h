// TCP client sockets as the connection threads used them on the handheld's socket library:
// non-blocking stream sockets, a per-thread last error in that library's numbering (so that the
// error texts can explain it), and host name resolution for IPv4 and IPv6.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

using SOCKET = int;

inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// Error codes, numbered as the handheld's socket library numbered them.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// An errno without a counterpart above becomes this base plus the errno: outside every code the
// error texts name, so the user sees "Error 1000nn" and a developer can still read the errno.
inline constexpr int kUnmappedErrnoBase = 100000;

// The calling thread's last socket error; each failing call below sets it, a successful one
// leaves it alone.
int WSAGetLastError();
void WSASetLastError(int code);

// The socket error code for an errno value and for a getaddrinfo result (EAI_SYSTEM aside,
// which carries its cause in errno).
int ErrnoToSocketError(int errnoValue);
int AddrInfoErrorToSocketError(int eaiCode);

// One address of a host with the port to connect to, IPv4 or IPv6.
struct CSocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int GetFamily() const { return storage.ss_family; }
    static CSocketAddress FromIPv4(in_addr address, std::uint16_t port);
    static CSocketAddress FromIPv6(const in6_addr& address, std::uint16_t port,
                                   std::uint32_t scope = 0);
};

// A non-blocking stream socket of the family (AF_INET or AF_INET6), not inherited by child
// processes; INVALID_SOCKET on failure.
SOCKET CreateSocket(int family = AF_INET);

// Starts connecting to the address, whose family must be the socket's. A connection still in
// progress gives SOCKET_ERROR with WSAEWOULDBLOCK; wait until the socket is writable, then ask
// GetSocketError.
int ConnectSocket(SOCKET s, const CSocketAddress& address);

// The pending error of the socket (SO_ERROR), cleared by reading it: 0 once a connect has
// succeeded, or why it failed (WSAECONNREFUSED, ...).
int GetSocketError(SOCKET s);

// Bytes sent or received, or SOCKET_ERROR. A peer that has gone gives an error, never SIGPIPE.
// ReceiveBytes returns 0 when the peer has closed the connection; with nothing to read yet,
// both give SOCKET_ERROR with WSAEWOULDBLOCK.
int SendBytes(SOCKET s, const void* data, std::size_t length);
int ReceiveBytes(SOCKET s, void* buffer, std::size_t size);

int closesocket(SOCKET s);

// Every stream address of the host, in the resolver's order of preference, each with the port
// (host order). A numeric IPv4 or IPv6 address is taken as it is, without a lookup; any other
// text is looked up for both families. Empty on failure, and the last error tells why
// (WSAHOST_NOT_FOUND, ...).
std::vector<CSocketAddress> ResolveHost(const char* host, std::uint16_t port);
