/*
 * Exposes Winsock-style socket calls on top of POSIX sockets, so code written against the Winsock
 * API runs unchanged. Each failing call goes through Fail, which turns errno into a Winsock code
 * using the single table below and stores it in a per-thread slot that WSAGetLastError reads back.
 * WSAStartup and WSACleanup keep no state. The poll helpers answer one-socket readiness questions
 * without blocking, and SocketPendingError reads the socket's own stored error.
 */
#include "platform/Socket.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Links one errno value to the Winsock code reported for it, plus that code's printable name.
struct ST_ERROR_MAP {
    int nErrno;
    int nWsa;
    const char* pszName;
};

// The one table between errno and Winsock codes.
constexpr ST_ERROR_MAP s_aErrors[] = {
    {EINTR, WSAEINTR, "WSAEINTR"},
    {EBADF, WSAEBADF, "WSAEBADF"},
    {EACCES, WSAEACCES, "WSAEACCES"},
    {EPERM, WSAEACCES, "WSAEACCES"},
    {EFAULT, WSAEFAULT, "WSAEFAULT"},
    {EINVAL, WSAEINVAL, "WSAEINVAL"},
    {EMFILE, WSAEMFILE, "WSAEMFILE"},
    {ENFILE, WSAEMFILE, "WSAEMFILE"},
    {EWOULDBLOCK, WSAEWOULDBLOCK, "WSAEWOULDBLOCK"},
    {EINPROGRESS, WSAEWOULDBLOCK, "WSAEWOULDBLOCK"}, // a non-blocking connect under way
    {EALREADY, WSAEALREADY, "WSAEALREADY"},
    {ENOTSOCK, WSAENOTSOCK, "WSAENOTSOCK"},
    {EDESTADDRREQ, WSAEDESTADDRREQ, "WSAEDESTADDRREQ"},
    {EMSGSIZE, WSAEMSGSIZE, "WSAEMSGSIZE"},
    {EPROTOTYPE, WSAEPROTOTYPE, "WSAEPROTOTYPE"},
    {ENOPROTOOPT, WSAENOPROTOOPT, "WSAENOPROTOOPT"},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT, "WSAEPROTONOSUPPORT"},
    {EOPNOTSUPP, WSAEOPNOTSUPP, "WSAEOPNOTSUPP"},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT, "WSAEAFNOSUPPORT"},
    {EADDRINUSE, WSAEADDRINUSE, "WSAEADDRINUSE"},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
    {ENETDOWN, WSAENETDOWN, "WSAENETDOWN"},
    {ENETUNREACH, WSAENETUNREACH, "WSAENETUNREACH"},
    {ENETRESET, WSAENETRESET, "WSAENETRESET"},
    {ECONNABORTED, WSAECONNABORTED, "WSAECONNABORTED"},
    {ECONNRESET, WSAECONNRESET, "WSAECONNRESET"},
    {EPIPE, WSAECONNRESET, "WSAECONNRESET"},
    {ENOBUFS, WSAENOBUFS, "WSAENOBUFS"},
    {ENOMEM, WSAENOBUFS, "WSAENOBUFS"},
    {EISCONN, WSAEISCONN, "WSAEISCONN"},
    {ENOTCONN, WSAENOTCONN, "WSAENOTCONN"},
    {ESHUTDOWN, WSAESHUTDOWN, "WSAESHUTDOWN"},
    {ETIMEDOUT, WSAETIMEDOUT, "WSAETIMEDOUT"},
    {ECONNREFUSED, WSAECONNREFUSED, "WSAECONNREFUSED"},
    {EHOSTDOWN, WSAEHOSTDOWN, "WSAEHOSTDOWN"},
    {EHOSTUNREACH, WSAEHOSTUNREACH, "WSAEHOSTUNREACH"},
};

// Each thread keeps its own last error, so a failure on one thread never overwrites what another
// thread is about to read.
thread_local int t_nLastError = 0;

// Must run right after the failing system call, before anything else can change errno; it returns
// SOCKET_ERROR so callers can return its result directly.
int Fail()
{
    t_nLastError = WsaErrorFromErrno(errno);
    return SOCKET_ERROR;
}

} // namespace

// Scans the table in order and returns the first match, so errno values that share a code collapse
// into it; EPIPE gives WSAECONNRESET. Any errno missing from the table becomes WSAEINVAL.
int WsaErrorFromErrno(int nErrno)
{
    for (const auto& e : s_aErrors) {
        if (e.nErrno == nErrno) {
            return e.nWsa;
        }
    }
    return WSAEINVAL;
}

// Reverse lookup that returns the first row holding the code, which is fine because rows sharing a
// code share its name. WSAEINPROGRESS and WSANOTINITIALISED appear in no row, so they are checked
// separately.
const char* WsaErrorName(int nWsaError)
{
    for (const auto& e : s_aErrors) {
        if (e.nWsa == nWsaError) {
            return e.pszName;
        }
    }
    if (nWsaError == WSAEINPROGRESS) {
        return "WSAEINPROGRESS";
    }
    if (nWsaError == WSANOTINITIALISED) {
        return "WSANOTINITIALISED";
    }
    return "WSA error";
}

// Always succeeds. It echoes the requested version and reports 2.2 as the highest, and a null
// pData is allowed.
int WSAStartup(WORD wVersionRequested, WSADATA* pData)
{
    if (pData != nullptr) {
        pData->wVersion = wVersionRequested;
        pData->wHighVersion = MAKEWORD(2, 2);
    }
    return 0;
}

int WSACleanup()
{
    return 0;
}

int WSAGetLastError()
{
    return t_nLastError;
}

void WSASetLastError(int nError)
{
    t_nLastError = nError;
}

int closesocket(SOCKET s)
{
    return ::close(s) == 0 ? 0 : Fail();
}

// A null pArg fails with WSAEFAULT before the socket is touched, and an unknown command fails with
// WSAEINVAL.
int ioctlsocket(SOCKET s, long lCommand, ULONG* pArg)
{
    if (pArg == nullptr) {
        t_nLastError = WSAEFAULT;
        return SOCKET_ERROR;
    }
    if (lCommand == WSA_FIONBIO) {
        int nFlags = 0;
        // Winsock sockets carry no other status flags worth keeping, but keep them anyway.
        nFlags = ::fcntl(s, F_GETFL, 0);
        if (nFlags < 0) {
            return Fail();
        }
        // Read-modify-write, so only O_NONBLOCK changes. Any nonzero *pArg switches non-blocking
        // mode on.
        nFlags = *pArg != 0 ? (nFlags | O_NONBLOCK) : (nFlags & ~O_NONBLOCK);
        return ::fcntl(s, F_SETFL, nFlags) == 0 ? 0 : Fail();
    }
    if (lCommand == WSA_FIONREAD) {
        int nWaiting = 0;
        if (::ioctl(s, FIONREAD, &nWaiting) != 0) {
            return Fail();
        }
        *pArg = nWaiting < 0 ? 0 : static_cast<ULONG>(nWaiting);
        return 0;
    }
    t_nLastError = WSAEINVAL;
    return SOCKET_ERROR;
}

// Restarts on EINTR with the full timeout each time, so an interrupted wait can last longer than
// nTimeoutMs. Returns the number of ready descriptors, or 0 on timeout.
int WSAPoll(pollfd* pFds, ULONG nFds, int nTimeoutMs)
{
    for (;;) {
        int n = ::poll(pFds, nFds, nTimeoutMs);
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            return Fail();
        }
    }
}

namespace {

// Polls one socket without waiting and gives the events it reports; SOCKET_ERROR
// when the poll fails or the handle is no socket.
int PollEvents(SOCKET s, short nEvents, short& nRevents)
{
    // A timeout of 0 makes this a non-blocking check. On failure nRevents is left unchanged.
    pollfd fd{s, nEvents, 0};
    int n = WSAPoll(&fd, 1, 0);
    if (n == SOCKET_ERROR) {
        return SOCKET_ERROR;
    }
    if (fd.revents & POLLNVAL) {
        t_nLastError = WSAENOTSOCK;
        return SOCKET_ERROR;
    }
    nRevents = fd.revents;
    return 0;
}

} // namespace

int SocketWritable(SOCKET s)
{
    short nRevents = 0;
    if (PollEvents(s, POLLOUT, nRevents) == SOCKET_ERROR) {
        return SOCKET_ERROR;
    }
    // A failed connect raises POLLERR without POLLOUT: not writable, the error shows through SO_ERROR.
    return (nRevents & POLLOUT) != 0 && (nRevents & POLLERR) == 0 ? 1 : 0;
}

int SocketReadable(SOCKET s)
{
    short nRevents = 0;
    if (PollEvents(s, POLLIN, nRevents) == SOCKET_ERROR) {
        return SOCKET_ERROR;
    }
    // POLLERR and POLLHUP count as readable, so a reset or closed peer shows up as ready rather
    // than idle.
    return (nRevents & (POLLIN | POLLERR | POLLHUP)) != 0 ? 1 : 0;
}

// Returns 0 when no error is pending. Otherwise it returns the stored error translated into a
// Winsock code, or the translated errno if getsockopt itself fails. Reading SO_ERROR clears the
// stored error, so a second call returns 0.
int SocketPendingError(SOCKET s)
{
    int nError = 0;
    socklen_t nLen = sizeof nError;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &nError, &nLen) != 0) {
        return WsaErrorFromErrno(errno);
    }
    return nError == 0 ? 0 : WsaErrorFromErrno(nError);
}

// Returns the kernel socket type, such as SOCK_STREAM, or -1 when the handle cannot be queried.
int SocketType(SOCKET s)
{
    int nType = 0;
    socklen_t nLen = sizeof nType;
    if (::getsockopt(s, SOL_SOCKET, SO_TYPE, &nType, &nLen) != 0) {
        return -1;
    }
    return nType;
}
