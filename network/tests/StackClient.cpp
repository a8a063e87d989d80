/*
 * Test-side helpers that act as a peer of the stack over loopback. CStackHost owns the scanner
 * that runs the stack, and CTcpClient and CUdpClient each own one socket. EncapFrame builds the
 * 24-byte little-endian encapsulation header, and U16 and U32 read fields back out of it.
 * RegisterSession and Request send a frame, read one reply with RecvEncap and check its header
 * fields before handing back the handle or the router response.
 */
#include "StackClient.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace eiptest {

// Any character that is not a hex digit is skipped, so spacing and grouping are free: "0a00 4142"
// gives 0a 00 41 42. A trailing odd digit is dropped.
Bytes Hex(const std::string& strHex)
{
    Bytes b;
    unsigned v = 0;
    int nDigits = 0;
    for (char c : strHex) {
        int d = -1;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        }
        if (d < 0) {
            continue;
        }
        v = v * 16 + static_cast<unsigned>(d);
        if (++nDigits == 2) {
            b.push_back(static_cast<std::uint8_t>(v));
            v = 0;
            nDigits = 0;
        }
    }
    return b;
}

std::string ToHex(const Bytes& b)
{
    std::string s;
    // Holds two digits, a space and the terminator, exactly what "%02x " writes.
    char sz[4];
    for (std::uint8_t by : b) {
        std::snprintf(sz, sizeof sz, "%02x ", by);
        s += sz;
    }
    if (!s.empty()) {
        // Drops the trailing space, so two bytes read "01 02" and an empty input stays "".
        s.pop_back();
    }
    return s;
}

// The scanner's name carries the process id, so each test process uses a name of its own.
CStackHost::CStackHost()
    : m_pScanner(std::make_unique<eip::CStackScanner>("RovevEvaz-test-" + std::to_string(::getpid())))
{
}

CStackHost::~CStackHost()
{
    Stop();
}

std::uint32_t CStackHost::Start(std::uint32_t dwTimeoutMs)
{
    return m_pScanner->Start(dwTimeoutMs);
}

void CStackHost::Stop()
{
    m_pScanner->Stop();
}

CTcpClient::~CTcpClient()
{
    Close();
}

void CTcpClient::Close()
{
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
}

bool CTcpClient::Connect(std::uint16_t wPort, std::uint32_t dwAddr)
{
    // Closing first lets one object reconnect without leaking its earlier descriptor.
    Close();
    m_nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(wPort);
    sa.sin_addr.s_addr = htonl(dwAddr);
    int nOne = 1;
    ::setsockopt(m_nFd, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof nOne);
    return ::connect(m_nFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool CTcpClient::Send(const Bytes& data)
{
    std::size_t nSent = 0;
    while (nSent < data.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE;
        // the loop carries on after partial sends.
        ssize_t r = ::send(m_nFd, data.data() + nSent, data.size() - nSent, MSG_NOSIGNAL);
        if (r <= 0) {
            return false;
        }
        nSent += static_cast<std::size_t>(r);
    }
    return true;
}

Bytes CTcpClient::Recv(std::size_t n, int nTimeoutMs)
{
    Bytes b(n);
    std::size_t nGot = 0;
    // The deadline bounds the whole call, not each read.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (nGot < n) {
        int nLeft = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (nLeft <= 0) {
            break;
        }
        pollfd fd{m_nFd, POLLIN, 0};
        if (::poll(&fd, 1, nLeft) <= 0) {
            break;
        }
        ssize_t r = ::recv(m_nFd, b.data() + nGot, n - nGot, 0);
        if (r <= 0) {
            // A return of 0 means the peer closed; the loop ends and the caller gets the shorter
            // result.
            break;
        }
        nGot += static_cast<std::size_t>(r);
    }
    b.resize(nGot);
    return b;
}

Bytes CTcpClient::RecvEncap(int nTimeoutMs)
{
    Bytes h = Recv(24, nTimeoutMs);
    if (h.size() < 24) {
        return h;
    }
    // The body length sits at offset 2 of the header; a 28-byte RegisterSession reply carries 4
    // here. A short body yields fewer than 24 + length bytes.
    Bytes body = Recv(U16(h, 2), nTimeoutMs);
    h.insert(h.end(), body.begin(), body.end());
    return h;
}

// Reads and discards data until recv reports close or error; a poll timeout returns false.
bool CTcpClient::WaitClosed(int nTimeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        int nLeft = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (nLeft <= 0) {
            return false;
        }
        pollfd fd{m_nFd, POLLIN, 0};
        if (::poll(&fd, 1, nLeft) <= 0) {
            return false;
        }
        std::uint8_t by[256];
        ssize_t r = ::recv(m_nFd, by, sizeof by, 0);
        if (r <= 0) {
            return true;
        }
    }
}

bool CTcpClient::Silent(int nTimeoutMs)
{
    pollfd fd{m_nFd, POLLIN, 0};
    // Only a timeout gives 0; pending data and a closed peer both count as not silent.
    return ::poll(&fd, 1, nTimeoutMs) == 0;
}

CUdpClient::CUdpClient()
{
    m_nFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // Port 0 from value-initialization lets the system pick the local port.
    sa.sin_addr.s_addr = htonl(0x7F000001);
    ::bind(m_nFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

CUdpClient::~CUdpClient()
{
    ::close(m_nFd);
}

bool CUdpClient::SendTo(const Bytes& data, std::uint16_t wPort, std::uint32_t dwAddr)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(wPort);
    sa.sin_addr.s_addr = htonl(dwAddr);
    return ::sendto(m_nFd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) ==
           static_cast<ssize_t>(data.size());
}

Bytes CUdpClient::Recv(int nTimeoutMs)
{
    pollfd fd{m_nFd, POLLIN, 0};
    if (::poll(&fd, 1, nTimeoutMs) <= 0) {
        return {};
    }
    // A datagram larger than 2048 bytes is cut to fit.
    Bytes b(2048);
    ssize_t r = ::recv(m_nFd, b.data(), b.size(), 0);
    b.resize(r > 0 ? static_cast<std::size_t>(r) : 0);
    return b;
}

Bytes EncapFrame(std::uint16_t wCommand, std::uint32_t dwSession, const Bytes& body, std::uint64_t qwContext,
                 std::uint32_t dwStatus, std::uint32_t dwOptions)
{
    Bytes b;
    // Writes the n low bytes, least significant first: command 0x6F in 2 bytes becomes 6f 00.
    auto put = [&b](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    put(wCommand, 2);
    // Body length is truncated to 16 bits.
    put(body.size(), 2);
    put(dwSession, 4);
    put(dwStatus, 4);
    put(qwContext, 8);
    put(dwOptions, 4);
    b.insert(b.end(), body.begin(), body.end());
    // Header fields total 2+2+4+4+8+4 = 24 bytes, followed by the body.
    return b;
}

std::uint16_t U16(const Bytes& b, std::size_t nPos)
{
    // Little-endian; out of range gives 0, so short replies fail comparisons instead of reading
    // past the end.
    return nPos + 2 <= b.size() ? static_cast<std::uint16_t>(b[nPos] | (b[nPos + 1] << 8)) : 0;
}

std::uint32_t U32(const Bytes& b, std::size_t nPos)
{
    return nPos + 4 <= b.size() ? static_cast<std::uint32_t>(U16(b, nPos) | (static_cast<std::uint32_t>(U16(b, nPos + 2)) << 16))
                                : 0;
}

std::uint32_t RegisterSession(CTcpClient& c)
{
    // Body is protocol version 1 followed by zero option flags.
    if (!c.Send(EncapFrame(0x65, 0, Hex("01 00 00 00")))) {
        return 0;
    }
    Bytes r = c.RecvEncap();
    // A valid reply is the 24-byte header plus 4 body bytes with status 0 at offset 8; the handle
    // is at offset 4.
    if (r.size() != 28 || U32(r, 8) != 0) {
        return 0;
    }
    return U32(r, 4);
}

Bytes RRBody(const Bytes& cip)
{
    // Interface handle 0, time-out 10, item count 2, a null item, then type 0xB2; the two bytes
    // pushed next are its length, making 16 bytes before the CIP data.
    Bytes b = Hex("00 00 00 00 0a 00 02 00 00 00 00 00 b2 00");
    b.push_back(static_cast<std::uint8_t>(cip.size()));
    b.push_back(static_cast<std::uint8_t>(cip.size() >> 8));
    b.insert(b.end(), cip.begin(), cip.end());
    return b;
}

Bytes Request(CTcpClient& c, std::uint32_t dwSession, const Bytes& cip)
{
    if (!c.Send(EncapFrame(0x6F, dwSession, RRBody(cip), 0x1122334455667788ull))) {
        return {};
    }
    Bytes r = c.RecvEncap();
    // header, interface handle, time-out, item count 2, null item, 0x00B2 item
    if (r.size() < 40 || U16(r, 0) != 0x6F || U32(r, 8) != 0 || U16(r, 30) != 2 || U16(r, 36) != 0xB2 ||
        static_cast<std::size_t>(U16(r, 38)) + 40 != r.size()) {
        return {};
    }
    // Offset 38 holds the 0xB2 item length, and the check makes it cover every byte past 40, so
    // the slice is exactly the router response.
    return Bytes(r.begin() + 40, r.end());
}

} // namespace eiptest
