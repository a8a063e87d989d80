#include "port/StackPort.h"

#include "common/ByteReader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <netinet/tcp.h>
#include <random>
#include <thread>

namespace eip {

namespace {

constexpr int LISTEN_BACKLOG = 128; // as many as there are session slots

sockaddr_in MakeAddr(std::uint32_t dwAddr, std::uint16_t wPort)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(dwAddr);
    sa.sin_port = htons(wPort);
    return sa;
}

bool SetOption(SOCKET s, int nLevel, int nName, int nValue)
{
    return ::setsockopt(s, nLevel, nName, &nValue, sizeof nValue) == 0;
}

// The I/O layer's clock (CIoLayer::SteadyNowUs), in nanoseconds.
std::int64_t SteadyNowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// The receive stamp of a datagram (real-time nanoseconds), 0 when it carries none.
std::int64_t ReceiveStampNs(msghdr& h)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&h); c != nullptr; c = CMSG_NXTHDR(&h, c)) {
        if (c->cmsg_level != SOL_SOCKET) {
            continue;
        }
        if (c->cmsg_type == SCM_TIMESTAMPNS && c->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
            timespec ts{};
            std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
            return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        }
        if (c->cmsg_type == SCM_TIMESTAMP && c->cmsg_len >= CMSG_LEN(sizeof(timeval))) {
            timeval tv{};
            std::memcpy(&tv, CMSG_DATA(c), sizeof tv);
            return static_cast<std::int64_t>(tv.tv_sec) * 1000000000 + static_cast<std::int64_t>(tv.tv_usec) * 1000;
        }
    }
    return 0;
}

} // namespace

CStackPort::CStackPort()
{
    std::random_device rd;
    m_wSerialSeed = static_cast<std::uint16_t>(rd());
}

CStackPort::~CStackPort()
{
    TimerStop();
    Stop();
}

bool CStackPort::Start()
{
    if (m_bStarted) {
        return true;
    }
    WSADATA data{};
    WSAStartup(MAKEWORD(1, 1), &data);
    try {
        m_records.assign(SOCKET_RECORD_COUNT, ST_SOCKET_RECORD{});
        m_free.clear();
        m_free.reserve(SOCKET_RECORD_COUNT);
        for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
            m_free.push_back(&*it);
        }
        m_connecting.clear();
        m_connecting.reserve(SOCKET_RECORD_COUNT);
        m_data.clear();
        m_data.reserve(SOCKET_RECORD_COUNT);
        m_listening.clear();
        m_listening.reserve(SOCKET_RECORD_COUNT);
        m_pollFds.reserve(SOCKET_RECORD_COUNT + 1);
    } catch (...) {
        return false;
    }
    m_nCursor = -1;
    m_nRotate = 0;
    m_pWake = std::make_unique<CEvent>(false, false);
    // The TCP/IP block: configuration settable, physical link path to Ethernet Link instance 1.
    m_tcpIp.fill(0);
    m_ethLink.fill(0);
    CByteWriter(&m_tcpIp[4], m_tcpIp.size() - 4).U32(0x10);
    m_tcpIp[12] = 2;
    const std::uint8_t abyPath[4] = {0x20, 0xF6, 0x24, 0x01};
    std::memcpy(&m_tcpIp[14], abyPath, 4);
    CByteWriter(&m_tcpIp[18], m_tcpIp.size() - 18).U32(LocalAddress());
    m_bStarted = true;
    return true;
}

void CStackPort::Stop()
{
    if (!m_bStarted) {
        return;
    }
    for (auto* pList : {&m_connecting, &m_data, &m_listening}) {
        for (ST_SOCKET_RECORD* p : *pList) {
            closesocket(p->socket);
            ++m_stats.dwClosedSockets;
            p->socket = INVALID_SOCKET;
            p->list = LIST_FREE;
            m_free.push_back(p);
        }
        pList->clear();
    }
    m_records.clear();
    m_free.clear();
    m_pWake.reset();
    WSACleanup();
    m_bStarted = false;
}

CStackPort::ST_SOCKET_RECORD* CStackPort::TakeRecord()
{
    if (m_free.empty()) {
        return nullptr;
    }
    ST_SOCKET_RECORD* p = m_free.back();
    m_free.pop_back();
    *p = ST_SOCKET_RECORD{};
    return p;
}

CStackPort::ST_SOCKET_RECORD* CStackPort::FindRecord(SOCKET s)
{
    for (auto* pList : {&m_data, &m_listening, &m_connecting}) {
        for (ST_SOCKET_RECORD* p : *pList) {
            if (p->socket == s) {
                return p;
            }
        }
    }
    return nullptr;
}

const CStackPort::ST_SOCKET_RECORD* CStackPort::FindRecord(SOCKET s) const
{
    return const_cast<CStackPort*>(this)->FindRecord(s);
}

void CStackPort::MoveTo(ST_SOCKET_RECORD* pRec, EN_LIST list)
{
    auto unlink = [pRec](std::vector<ST_SOCKET_RECORD*>& v) { v.erase(std::remove(v.begin(), v.end(), pRec), v.end()); };
    switch (pRec->list) {
    case LIST_CONNECTING: {
        auto it = std::find(m_connecting.begin(), m_connecting.end(), pRec);
        if (it != m_connecting.end()) {
            int nPos = static_cast<int>(it - m_connecting.begin());
            // Keep the cursor on the record before the one removed.
            if (m_nCursor >= nPos) {
                --m_nCursor;
            }
            m_connecting.erase(it);
        }
        break;
    }
    case LIST_DATA:
        unlink(m_data);
        break;
    case LIST_LISTENING:
        unlink(m_listening);
        break;
    case LIST_FREE:
        break;
    }
    pRec->list = list;
    switch (list) {
    case LIST_CONNECTING:
        m_connecting.push_back(pRec);
        break;
    case LIST_DATA:
        m_data.push_back(pRec);
        break;
    case LIST_LISTENING:
        m_listening.push_back(pRec);
        break;
    case LIST_FREE:
        m_free.push_back(pRec);
        break;
    }
}

void CStackPort::ReleaseRecord(ST_SOCKET_RECORD* pRec)
{
    pRec->socket = INVALID_SOCKET;
    MoveTo(pRec, LIST_FREE);
}

void ST_IDENTITY_DATA::Write(CByteWriter& w) const
{
    const std::size_t nName = NameLength();
    w.U16(wVendorId);
    w.U16(wDeviceType);
    w.U16(wProductCode);
    w.U8(byMajorRevision);
    w.U8(byMinorRevision);
    w.U16(wStatus);
    w.U32(dwSerialNumber);
    w.U8(static_cast<std::uint32_t>(nName));
    w.Bytes(strProductName.data(), nName);
}

int CStackPort::FailOpen(SOCKET s, std::uint32_t& dwCounter)
{
    int nError = WSAGetLastError();
    ++dwCounter;
    if (s != INVALID_SOCKET) {
        closesocket(s);
    }
    return nError == 0 ? WSAEINVAL : nError;
}

// The checks and the socket call every open starts with; 0 or the error to return.
int CStackPort::NewSocket(bool bUdp, SOCKET& s)
{
    if (!m_bStarted) {
        return WSANOTINITIALISED;
    }
    if (m_free.empty()) {
        return ERROR_NO_SOCKET_RECORD;
    }
    s = ::socket(AF_INET, (bUdp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (s == INVALID_SOCKET) {
        WSASetLastError(WsaErrorFromErrno(errno));
        return FailOpen(s, m_stats.dwSocketErrors);
    }
    return 0;
}

// A UDP socket that may send broadcasts, bound to dwAddr:wPort; 0 or the error (the socket closed).
int CStackPort::BindBroadcast(SOCKET s, std::uint32_t dwAddr, std::uint16_t wPort)
{
    if (!SetOption(s, SOL_SOCKET, SO_REUSEADDR, 1) || !SetOption(s, SOL_SOCKET, SO_BROADCAST, 1)) {
        WSASetLastError(WsaErrorFromErrno(errno));
        return FailOpen(s, m_stats.dwOptionErrors);
    }
    sockaddr_in sa = MakeAddr(dwAddr, wPort);
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        WSASetLastError(WsaErrorFromErrno(errno));
        return FailOpen(s, m_stats.dwBindErrors);
    }
    return 0;
}

// A socket just opened takes a free record (the open checked there is one) on its list.
void CStackPort::Adopt(SOCKET s, bool bDatagram, std::uint16_t wState, EN_LIST list)
{
    ST_SOCKET_RECORD* p = TakeRecord();
    p->socket = s;
    p->bDatagram = bDatagram;
    p->wState = wState;
    MoveTo(p, list);
    ++m_stats.dwOpenSockets;
    if (m_pWake != nullptr) {
        m_pWake->SetEvent();
    }
}

int CStackPort::OpenServerSocket(int nType, std::uint16_t wPort, SOCKET& sOut)
{
    sOut = INVALID_SOCKET;
    const bool bUdp = nType == 1;
    SOCKET s = INVALID_SOCKET;
    if (int nError = NewSocket(bUdp, s); nError != 0) {
        return nError;
    }
    // Re-use before the bind: on this system it only lets a restart bind over TIME_WAIT
    // connections; a port that another program listens on still refuses the bind.
    if (!SetOption(s, SOL_SOCKET, SO_REUSEADDR, 1)) {
        WSASetLastError(WsaErrorFromErrno(errno));
        return FailOpen(s, m_stats.dwOptionErrors);
    }
    sockaddr_in sa = MakeAddr(INADDR_ANY, wPort);
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        WSASetLastError(WsaErrorFromErrno(errno));
        return FailOpen(s, m_stats.dwBindErrors);
    }
    // A backlog of 1 makes Linux drop the SYNs of peers that connect in a burst (each then
    // waits a second for its retry); a short queue serves them at once.
    if (!bUdp && ::listen(s, LISTEN_BACKLOG) != 0) {
        WSASetLastError(WsaErrorFromErrno(errno));
        return FailOpen(s, m_stats.dwSocketErrors);
    }
    ULONG nOn = 1;
    if (ioctlsocket(s, WSA_FIONBIO, &nOn) != 0) {
        return FailOpen(s, m_stats.dwNonBlockErrors);
    }
    Adopt(s, bUdp, SOCK_CONNECTED, bUdp ? LIST_DATA : LIST_LISTENING);
    sOut = s;
    return 0;
}

int CStackPort::OpenClientSocket(int nType, std::uint32_t dwAddr, std::uint16_t wPort, SOCKET& sOut)
{
    sOut = INVALID_SOCKET;
    const bool bUdp = nType == 1;
    SOCKET s = INVALID_SOCKET;
    if (int nError = NewSocket(bUdp, s); nError != 0) {
        return nError;
    }
    ULONG nOn = 1;
    if (ioctlsocket(s, WSA_FIONBIO, &nOn) != 0) {
        return FailOpen(s, m_stats.dwNonBlockErrors);
    }
    if (bUdp) {
        if (int nError = BindBroadcast(s, dwAddr, wPort); nError != 0) {
            return nError;
        }
    } else {
        sockaddr_in sa = MakeAddr(dwAddr, wPort);
        if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            int nError = WsaErrorFromErrno(errno);
            if (nError != WSAEWOULDBLOCK) {
                WSASetLastError(nError);
                return FailOpen(s, m_stats.dwConnectErrors);
            }
        }
    }
    Adopt(s, bUdp, SOCK_CONNECTING, LIST_CONNECTING);
    sOut = s;
    return 0;
}

int CStackPort::OpenUdpSocket(std::uint32_t dwAddr, std::uint16_t wPort, SOCKET& sOut)
{
    sOut = INVALID_SOCKET;
    SOCKET s = INVALID_SOCKET;
    if (int nError = NewSocket(true, s); nError != 0) {
        return nError;
    }
    ULONG nOn = 1;
    if (ioctlsocket(s, WSA_FIONBIO, &nOn) != 0) {
        return FailOpen(s, m_stats.dwNonBlockErrors);
    }
    if (int nError = BindBroadcast(s, dwAddr, wPort); nError != 0) {
        return nError;
    }
    Adopt(s, true, SOCK_CONNECTED, LIST_DATA);
    sOut = s;
    return 0;
}

void CStackPort::CloseSocket(SOCKET s, bool bCountClosed)
{
    if (s == INVALID_SOCKET) {
        return;
    }
    ST_SOCKET_RECORD* p = FindRecord(s);
    if (p == nullptr) {
        return; // not ours: never close a descriptor we did not open
    }
    closesocket(s);
    if (bCountClosed) {
        ++m_stats.dwClosedSockets;
    }
    ReleaseRecord(p);
}

bool CStackPort::Send(SOCKET s, bool bUdp, std::uint32_t dwAddr, std::uint16_t wPort, const std::uint8_t* p,
                      std::size_t n)
{
    ST_SOCKET_RECORD* pRec = FindRecord(s);
    if (pRec == nullptr || pRec->list != LIST_DATA) {
        return false;
    }
    if (bUdp || pRec->bDatagram) {
        sockaddr_in sa = MakeAddr(dwAddr, wPort);
        ssize_t r = ::sendto(s, p, n, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        if (r < 0) {
            // A datagram that cannot go is lost as on any datagram network.
            ++m_stats.dwSendErrors;
            WSASetLastError(WsaErrorFromErrno(errno));
            return WSAGetLastError() == WSAEWOULDBLOCK || WSAGetLastError() == WSAENOBUFS;
        }
        ++m_stats.dwPacketsSent;
        m_stats.dwBytesSent += static_cast<std::uint32_t>(r);
        return true;
    }
    // A stream must get the whole reply or nothing more: a partial one would put every later
    // reply out of step. Give a slow reader a short grace, then drop the connection.
    std::size_t nSent = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (nSent < n) {
        ssize_t r = ::send(s, p + nSent, n - nSent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            nSent += static_cast<std::size_t>(r);
            continue;
        }
        int nError = r < 0 ? WsaErrorFromErrno(errno) : WSAECONNRESET;
        if (nError == WSAEWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{s, POLLOUT, 0};
            WSAPoll(&fd, 1, 10);
            continue;
        }
        ++m_stats.dwSendErrors;
        WSASetLastError(nError);
        CloseSocket(s);
        return false;
    }
    ++m_stats.dwPacketsSent;
    m_stats.dwBytesSent += static_cast<std::uint32_t>(n);
    return true;
}

std::size_t CStackPort::Available(SOCKET s)
{
    ULONG n = 0;
    if (ioctlsocket(s, WSA_FIONREAD, &n) != 0) {
        return 0;
    }
    return n;
}

bool CStackPort::ReceiveStream(SOCKET s, std::uint8_t* p, std::size_t n, std::size_t& nRead)
{
    nRead = 0;
    if (n == 0) {
        return true;
    }
    ssize_t r = ::recv(s, p, n, MSG_DONTWAIT);
    if (r > 0) {
        nRead = static_cast<std::size_t>(r);
        return true;
    }
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return true;
    }
    WSASetLastError(r == 0 ? 0 : WsaErrorFromErrno(errno));
    if (r < 0) {
        ++m_stats.dwReceiveErrors;
    }
    CloseSocket(s);
    return false;
}

bool CStackPort::ReceiveDatagram(SOCKET s, std::uint8_t* p, std::size_t n, std::size_t& nRead, std::uint32_t& dwAddr,
                                 std::uint16_t& wPort)
{
    nRead = 0;
    sockaddr_in sa{};
    socklen_t nLen = sizeof sa;
    // MSG_TRUNC: a datagram longer than the buffer reports its real size, so it can be refused.
    ssize_t r = ::recvfrom(s, p, n, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &nLen);
    if (r < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            return true;
        }
        WSASetLastError(WsaErrorFromErrno(errno));
        ++m_stats.dwReceiveErrors;
        return false;
    }
    nRead = static_cast<std::size_t>(r);
    dwAddr = ntohl(sa.sin_addr.s_addr);
    wPort = ntohs(sa.sin_port);
    return true;
}

// The system stamps arrivals on the real-time clock: its lead over the steady clock, read between two
// steady reads, the closest of three tries (a thread preempted between the reads would shift every
// stamp of the batch). llSteadyNs: the steady time of the last read. On a driven steady clock a stamp's
// age on the real-time clock is what carries over: the lead is then the real time less the driven one.
std::int64_t CStackPort::RealtimeLeadNs(std::int64_t& llSteadyNs) const
{
    const auto realNs = [this] {
        if (m_realtime) {
            return m_realtime();
        }
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    };
    if (m_steady) {
        llSteadyNs = m_steady() * 1000;
        return realNs() - llSteadyNs;
    }
    std::int64_t llBestGap = std::numeric_limits<std::int64_t>::max();
    std::int64_t llLead = 0;
    for (int i = 0; i < 3; ++i) {
        const std::int64_t llBefore = SteadyNowNs();
        const std::int64_t llReal = realNs();
        const std::int64_t llAfter = SteadyNowNs();
        llSteadyNs = llAfter;
        if (llAfter - llBefore < llBestGap) {
            llBestGap = llAfter - llBefore;
            llLead = llReal - (llBefore + (llAfter - llBefore) / 2);
        }
    }
    return llLead;
}

std::int64_t CStackPort::SteadyUs() const
{
    return m_steady ? m_steady() : SteadyNowNs() / 1000;
}

std::int64_t CStackPort::ReadUntilUs(SOCKET s) const
{
    const ST_SOCKET_RECORD* p = FindRecord(s);
    return p != nullptr ? p->llReadUntilUs : 0;
}

int CStackPort::ReceiveDatagrams(SOCKET s, std::size_t nEach, std::span<const ST_DATAGRAM>& batch)
{
    batch = {};
    if (m_batchBytes.size() != nEach * DATAGRAM_BATCH) {
        m_batchBytes.assign(nEach * DATAGRAM_BATCH, 0);
    }
    constexpr std::size_t CONTROL_BYTES = CMSG_SPACE(sizeof(timespec));
    std::array<mmsghdr, DATAGRAM_BATCH> aMsgs{};
    std::array<iovec, DATAGRAM_BATCH> aIov{};
    std::array<sockaddr_in, DATAGRAM_BATCH> aFrom{};
    alignas(cmsghdr) std::array<std::array<std::uint8_t, CONTROL_BYTES>, DATAGRAM_BATCH> aControl{};
    ST_SOCKET_RECORD* pRec = FindRecord(s);
    const bool bStamped = pRec != nullptr && pRec->bStamped;
    for (std::size_t i = 0; i < DATAGRAM_BATCH; ++i) {
        aIov[i] = iovec{m_batchBytes.data() + i * nEach, nEach};
        aMsgs[i].msg_hdr.msg_iov = &aIov[i];
        aMsgs[i].msg_hdr.msg_iovlen = 1;
        aMsgs[i].msg_hdr.msg_name = &aFrom[i];
        aMsgs[i].msg_hdr.msg_namelen = sizeof aFrom[i];
        if (bStamped) {
            aMsgs[i].msg_hdr.msg_control = aControl[i].data();
            aMsgs[i].msg_hdr.msg_controllen = CONTROL_BYTES;
        }
    }
    // A read that empties the socket took everything that came before it began.
    const std::int64_t llBeforeUs = SteadyUs();
    // MSG_TRUNC: a datagram longer than its buffer reports its real size, so it can be refused.
    const int r = ::recvmmsg(s, aMsgs.data(), static_cast<unsigned>(DATAGRAM_BATCH), MSG_DONTWAIT | MSG_TRUNC, nullptr);
    if (r < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            if (pRec != nullptr && errno != EINTR) {
                pRec->llEmptyUs = llBeforeUs;
                pRec->llReadUntilUs = std::max(pRec->llReadUntilUs, llBeforeUs);
            }
            return 0;
        }
        WSASetLastError(WsaErrorFromErrno(errno));
        ++m_stats.dwReceiveErrors;
        return -1;
    }
    std::int64_t llNowNs = m_steady ? m_steady() * 1000 : SteadyNowNs();
    std::int64_t llLeadNs = 0;
    if (bStamped) {
        // The real-time clock set forward or back since the last read: the datagrams that wait may have
        // been stamped before or after. The smaller lead never puts an arrival before its time (at
        // worst after it, up to now, for this batch alone).
        const std::int64_t llNewLeadNs = RealtimeLeadNs(llNowNs);
        llLeadNs = std::min(llNewLeadNs, pRec->llLeadNs);
        pRec->llLeadNs = llNewLeadNs;
    }
    for (int i = 0; i < r; ++i) {
        ST_DATAGRAM& d = m_batch[static_cast<std::size_t>(i)];
        msghdr& h = aMsgs[static_cast<std::size_t>(i)].msg_hdr;
        d.pData = m_batchBytes.data() + static_cast<std::size_t>(i) * nEach;
        d.nLength = aMsgs[static_cast<std::size_t>(i)].msg_len;
        d.bTruncated = d.nLength > nEach || (h.msg_flags & MSG_TRUNC) != 0;
        d.dwAddr = ntohl(aFrom[static_cast<std::size_t>(i)].sin_addr.s_addr);
        d.wPort = ntohs(aFrom[static_cast<std::size_t>(i)].sin_port);
        d.llArrivedUs = llNowNs / 1000;
        const std::int64_t llStampNs = bStamped ? ReceiveStampNs(h) : 0;
        if (llStampNs != 0) {
            // What waits came after the socket was last seen empty and before now: a stamp outside
            // is brought back within.
            d.llArrivedUs = std::clamp((llStampNs - llLeadNs) / 1000, std::min(pRec->llEmptyUs, d.llArrivedUs),
                                       d.llArrivedUs);
        }
    }
    if (pRec != nullptr) {
        if (static_cast<std::size_t>(r) < DATAGRAM_BATCH) {
            // A batch that was not full emptied the socket.
            pRec->llEmptyUs = llBeforeUs;
            pRec->llReadUntilUs = std::max(pRec->llReadUntilUs, llBeforeUs);
        } else if (bStamped) {
            // The system queues datagrams as they arrive: all that came before the last one read were
            // read. Unstamped, when that one came is not known.
            pRec->llReadUntilUs = std::max(pRec->llReadUntilUs, m_batch[static_cast<std::size_t>(r) - 1].llArrivedUs);
        }
    }
    batch = {m_batch.data(), static_cast<std::size_t>(r)};
    return r;
}

bool CStackPort::StampArrivals(SOCKET s)
{
    ST_SOCKET_RECORD* p = FindRecord(s);
    if (p == nullptr || !p->bDatagram) {
        return false;
    }
    if (!SetOption(s, SOL_SOCKET, SO_TIMESTAMPNS, 1) && !SetOption(s, SOL_SOCKET, SO_TIMESTAMP, 1)) {
        ++m_stats.dwOptionErrors;
        return false;
    }
    std::int64_t llNowNs = 0;
    p->llLeadNs = RealtimeLeadNs(llNowNs);
    p->llEmptyUs = llNowNs / 1000;
    p->llReadUntilUs = p->llEmptyUs;
    p->bStamped = true;
    return true;
}

std::size_t CStackPort::SetReceiveBuffer(SOCKET s, std::size_t nBytes)
{
    const int nAsk = nBytes > 0x3FFFFFFF ? 0x3FFFFFFF : static_cast<int>(nBytes);
    // Past the system's cap only a privileged process gets it; anyone else gets the cap.
    if (!SetOption(s, SOL_SOCKET, SO_RCVBUFFORCE, nAsk)) {
        SetOption(s, SOL_SOCKET, SO_RCVBUF, nAsk);
    }
    int nGranted = 0;
    socklen_t nLen = sizeof nGranted;
    if (::getsockopt(s, SOL_SOCKET, SO_RCVBUF, &nGranted, &nLen) != 0 || nGranted < 0) {
        return 0;
    }
    return static_cast<std::size_t>(nGranted);
}

ST_SOCKET_EVENT CStackPort::ConnectingCheck()
{
    ST_SOCKET_EVENT ev;
    int nPos = m_nCursor + 1;
    if (nPos >= static_cast<int>(m_connecting.size())) {
        m_nCursor = -1;
        return ev;
    }
    m_nCursor = nPos;
    ST_SOCKET_RECORD* p = m_connecting[static_cast<std::size_t>(nPos)];
    int nWritable = SocketWritable(p->socket);
    if (nWritable == 1) {
        p->wState = SOCK_CONNECTED;
        MoveTo(p, LIST_DATA);
        m_nCursor = -1;
        if (!p->bDatagram) {
            ev.byCode = SOCK_EVENT_CONNECTED;
            ev.socket = p->socket;
        }
        return ev;
    }
    int nError = nWritable == SOCKET_ERROR ? WSAGetLastError() : SocketPendingError(p->socket);
    if (nError != 0) {
        ++m_stats.dwConnectErrors;
        SOCKET s = p->socket;
        WSASetLastError(nError);
        CloseSocket(s);
        ev.byCode = SOCK_EVENT_CLOSED;
        ev.socket = s;
    }
    return ev;
}

ST_POLL_RESULT CStackPort::PollStep(int nWaitMs)
{
    ST_POLL_RESULT result;
    if (!m_bStarted) {
        return result;
    }
    result.connect = ConnectingCheck();

    // One poll over the listening and data sockets, and the tick event to wait on.
    m_pollFds.clear();
    for (ST_SOCKET_RECORD* p : m_listening) {
        m_pollFds.push_back(pollfd{p->socket, POLLIN, 0});
    }
    const std::size_t nListening = m_pollFds.size();
    const std::size_t nData = m_data.size();
    for (std::size_t i = 0; i < nData; ++i) {
        m_pollFds.push_back(pollfd{m_data[(m_nRotate + i) % nData]->socket, POLLIN, 0});
    }
    const std::size_t nSockets = m_pollFds.size();
    const bool bTick = m_pTickEvent != nullptr && m_pTickEvent->IsValid();
    if (bTick) {
        m_pollFds.push_back(pollfd{m_pTickEvent->PollHandle(), POLLIN, 0});
    }
    int n = WSAPoll(m_pollFds.data(), static_cast<ULONG>(m_pollFds.size()), nWaitMs);
    if (n == SOCKET_ERROR) {
        ++m_stats.dwSelectErrors;
        // A persistent failure must not spin the thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return result;
    }
    for (std::size_t i = 0; i < nSockets; ++i) {
        if ((m_pollFds[i].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) == 0) {
            continue;
        }
        SOCKET s = m_pollFds[i].fd;
        if (i < nListening) {
            SOCKET sNew = ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (sNew == INVALID_SOCKET) {
                ++m_stats.dwSocketErrors;
                continue;
            }
            ST_SOCKET_RECORD* p = TakeRecord();
            if (p == nullptr) {
                // No record left: the connection is refused rather than left unread.
                ++m_stats.dwAcceptRefused;
                closesocket(sNew);
                continue;
            }
            // Replies go out at once; Nagle would hold a second reply for the peer's delayed ACK.
            SetOption(sNew, IPPROTO_TCP, TCP_NODELAY, 1);
            p->socket = sNew;
            p->bDatagram = false;
            p->wState = SOCK_CONNECTED;
            MoveTo(p, LIST_DATA);
            ++m_stats.dwOpenSockets;
            result.ready = {SOCK_EVENT_ACCEPTED, sNew};
            return result;
        }
        ST_SOCKET_RECORD* p = FindRecord(s);
        if (p == nullptr) {
            continue;
        }
        p->wState = SOCK_READABLE;
        m_nRotate = nData == 0 ? 0 : (m_nRotate + (i - nListening) + 1) % nData;
        result.ready = {p->bDatagram ? SOCK_EVENT_UDP_READABLE : SOCK_EVENT_TCP_READABLE, s};
        return result;
    }
    if (bTick && (m_pollFds[nSockets].revents & POLLIN) != 0) {
        m_pTickEvent->TryConsume();
    }
    result.ready.byCode = SOCK_EVENT_TICK;
    return result;
}

void CStackPort::WorkHandles(std::vector<pollfd>& vecOut) const
{
    vecOut.clear();
    if (!m_bStarted) {
        return;
    }
    for (const ST_SOCKET_RECORD* p : m_listening) {
        vecOut.push_back(pollfd{p->socket, POLLIN, 0});
    }
    for (const ST_SOCKET_RECORD* p : m_data) {
        vecOut.push_back(pollfd{p->socket, POLLIN, 0});
    }
    for (const ST_SOCKET_RECORD* p : m_connecting) {
        vecOut.push_back(pollfd{p->socket, POLLOUT, 0});
    }
    if (m_pTickEvent != nullptr && m_pTickEvent->IsValid()) {
        vecOut.push_back(pollfd{m_pTickEvent->PollHandle(), POLLIN, 0});
    }
    if (m_pWake != nullptr && m_pWake->IsValid()) {
        vecOut.push_back(pollfd{m_pWake->PollHandle(), POLLIN, 0});
    }
}

bool CStackPort::JoinMulticast(SOCKET s, std::uint32_t dwGroup)
{
    ip_mreq mreq{};
    mreq.imr_multiaddr.s_addr = htonl(dwGroup);
    mreq.imr_interface.s_addr = htonl(LocalAddress());
    if (::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
        ++m_stats.dwOptionErrors; // ignored, as the join's result
    }
    in_addr ifAddr{};
    ifAddr.s_addr = htonl(LocalAddress());
    ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &ifAddr, sizeof ifAddr);
    unsigned char byLoop = 0;
    ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_LOOP, &byLoop, sizeof byLoop);
    return true;
}

bool CStackPort::LeaveMulticast(SOCKET s, std::uint32_t dwGroup)
{
    ip_mreq mreq{};
    mreq.imr_multiaddr.s_addr = htonl(dwGroup);
    mreq.imr_interface.s_addr = htonl(LocalAddress());
    return ::setsockopt(s, IPPROTO_IP, IP_DROP_MEMBERSHIP, &mreq, sizeof mreq) == 0;
}

std::uint32_t CStackPort::MulticastAddress()
{
    std::uint32_t dwHost = LocalAddress() & ~SubnetMask();
    return (dwHost + 0x077E0000u) * 32u;
}

bool CStackPort::TimerStart(std::uint32_t dwTickPeriodUs)
{
    if (m_timer.IsRunning() || dwTickPeriodUs < 1000) {
        return false;
    }
    m_mutexes[MUTEX_SYS] = std::make_unique<CNamedMutex>("MUTEX_SYS");
    m_mutexes[MUTEX_DATA_OT] = std::make_unique<CNamedMutex>("MUTEX_DATA_OT");
    m_mutexes[MUTEX_DATA_TO] = std::make_unique<CNamedMutex>("MUTEX_DATA_TO");
    m_pTickEvent = std::make_unique<CEvent>(false, false);
    bool bOk = m_pTickEvent->IsValid();
    for (auto& p : m_mutexes) {
        bOk = bOk && p->IsValid();
    }
    m_dwTickPeriodUs = dwTickPeriodUs;
    // The multimedia timer counts in whole milliseconds.
    const std::uint32_t dwPeriodUs = (dwTickPeriodUs / 1000) * 1000;
    if (bOk) {
        bOk = m_timer.Start(dwPeriodUs, [this] {
            if (Lock(MUTEX_SYS)) {
                ++m_dwTicks;
                Unlock(MUTEX_SYS);
            }
            m_pTickEvent->SetEvent();
        });
    }
    if (!bOk) {
        // Not silent: a stack without ticks never times anything out, so its start fails.
        TimerStop();
        return false;
    }
    return true;
}

void CStackPort::TimerStop()
{
    m_timer.Stop();
    for (auto& p : m_mutexes) {
        p.reset();
    }
    m_pTickEvent.reset();
}

bool CStackPort::ConsumeTick()
{
    // Most passes come without a tick (a socket, a caller): they need not take the mutex.
    if (m_dwTicks.load() == 0) {
        return false;
    }
    if (!Lock(MUTEX_SYS)) {
        return false;
    }
    bool bTick = m_dwTicks != 0;
    if (bTick) {
        --m_dwTicks;
    }
    Unlock(MUTEX_SYS);
    return bTick;
}

bool CStackPort::ClearTickSignal()
{
    if (m_pTickEvent != nullptr) {
        m_pTickEvent->TryConsume();
    }
    // The timer counts before it signals: a tick counted after this still sets the event again.
    return TickWaiting();
}

void CStackPort::ResetTicks()
{
    if (m_mutexes[MUTEX_SYS] == nullptr) {
        m_dwTicks = 0;
        return;
    }
    if (Lock(MUTEX_SYS)) {
        m_dwTicks = 0;
        Unlock(MUTEX_SYS);
    }
}

std::uint32_t CStackPort::PendingTicks()
{
    std::uint32_t n = 0;
    if (Lock(MUTEX_SYS)) {
        n = m_dwTicks;
        Unlock(MUTEX_SYS);
    }
    return n;
}

bool CStackPort::Lock(int nIndex)
{
    if (nIndex < 0 || nIndex > 2 || m_mutexes[static_cast<std::size_t>(nIndex)] == nullptr) {
        return false;
    }
    return m_mutexes[static_cast<std::size_t>(nIndex)]->Lock(INFINITE) == WAIT_OBJECT_0;
}

void CStackPort::Unlock(int nIndex)
{
    if (nIndex < 0 || nIndex > 2 || m_mutexes[static_cast<std::size_t>(nIndex)] == nullptr) {
        return;
    }
    m_mutexes[static_cast<std::size_t>(nIndex)]->Unlock();
}

std::uint32_t CStackPort::LocalAddress()
{
    // The stack binds to every interface: its own address is 0.0.0.0 (fetched again while 0).
    return m_dwLocalAddress;
}

std::uint32_t CStackPort::SubnetMask()
{
    if (m_dwMask == 0) {
        m_dwMask = 0xFFFFFF00u;
    }
    return m_dwMask;
}

bool CStackPort::TcpIpDataOut(std::uint8_t* p) const
{
    std::memcpy(p, m_tcpIp.data(), m_tcpIp.size());
    return true;
}

bool CStackPort::TcpIpDataIn(const std::uint8_t* p)
{
    std::memcpy(m_tcpIp.data(), p, m_tcpIp.size());
    return true;
}

bool CStackPort::EthernetLinkDataOut(std::uint8_t* p) const
{
    std::memcpy(p, m_ethLink.data(), m_ethLink.size());
    return true;
}

int CStackPort::UnknownPathHook(const std::uint8_t* pPath, std::size_t nPath)
{
    std::printf("Received message with unknown path ");
    for (std::size_t i = 0; i < nPath; ++i) {
        std::printf("%02X ", pPath[i]);
    }
    std::printf("\n");
    return 1;
}

std::size_t CStackPort::OpenSocketCount() const
{
    return m_connecting.size() + m_data.size() + m_listening.size();
}

bool CStackPort::IsDatagram(SOCKET s) const
{
    const ST_SOCKET_RECORD* p = FindRecord(s);
    return p != nullptr && p->bDatagram;
}

bool CStackPort::InDataList(SOCKET s) const
{
    const ST_SOCKET_RECORD* p = FindRecord(s);
    return p != nullptr && p->list == LIST_DATA;
}

} // namespace eip
