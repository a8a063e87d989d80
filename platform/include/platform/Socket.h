// Sockets: POSIX sockets behind the Winsock names the stack uses.
// Every call keeps the Winsock contract: SOCKET_ERROR / INVALID_SOCKET on failure,
// with the reason in WSAGetLastError() as a Winsock code (mapped in one table).
#pragma once

#include "platform/Types.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// Winsock error codes (the numbers the stack stores and reports).
enum : int {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAEOPNOTSUPP = 10045,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSASYSNOTREADY = 10091,
    WSANOTINITIALISED = 10093,
};

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
};

#ifndef MAKEWORD
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
#endif

// Nothing to start on POSIX; kept so the stack's start and stop read as they should. Always 0.
TARVIC_EXPORT int WSAStartup(WORD wVersionRequested, WSADATA* pData);
TARVIC_EXPORT int WSACleanup();

// The Winsock code of the calling thread's last socket failure (errno mapped).
TARVIC_EXPORT int WSAGetLastError();
TARVIC_EXPORT void WSASetLastError(int nError);

// errno -> Winsock code; an errno without an entry maps to WSAEINVAL.
TARVIC_EXPORT int WsaErrorFromErrno(int nErrno);
// The Winsock name of a code ("WSAEWOULDBLOCK"), or "WSA error" for an unknown one.
TARVIC_EXPORT const char* WsaErrorName(int nWsaError);

// Closes the socket; 0 or SOCKET_ERROR.
TARVIC_EXPORT int closesocket(SOCKET s);

// FIONBIO (non-blocking on/off) and FIONREAD (bytes waiting) as Winsock does them.
inline constexpr long WSA_FIONBIO = 0x8004667E;
inline constexpr long WSA_FIONREAD = 0x4004667F;
TARVIC_EXPORT int ioctlsocket(SOCKET s, long lCommand, ULONG* pArg);

// poll() in place of select(): no fd_set size limit. Returns the number of ready
// entries, 0 on time-out, SOCKET_ERROR on failure (EINTR is retried).
TARVIC_EXPORT int WSAPoll(pollfd* pFds, ULONG nFds, int nTimeoutMs);

// Zero-time-out readiness checks of one socket: 1 ready, 0 not ready, SOCKET_ERROR.
TARVIC_EXPORT int SocketWritable(SOCKET s);
TARVIC_EXPORT int SocketReadable(SOCKET s);
// The socket's pending error (SO_ERROR) as a Winsock code, 0 for none.
TARVIC_EXPORT int SocketPendingError(SOCKET s);
// SOCK_STREAM or SOCK_DGRAM, or -1.
TARVIC_EXPORT int SocketType(SOCKET s);
