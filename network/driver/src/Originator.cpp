#include "Originator.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nethra/Nethra.h>

#include "CipBytes.h"
#include "EncapFrame.h"

namespace nethra {

namespace {

constexpr std::uint8_t kServiceForwardOpen = 0x54;
constexpr std::uint8_t kServiceForwardClose = 0x4E;
constexpr std::uint8_t kReplyBit = 0x80;
constexpr std::int64_t kForwardOpenTimeoutUs = 4960000;
// Statuses of a failed transaction: high 16 bits the outcome, low 16 bits its extension.
constexpr std::uint32_t kOutcomeTimeout = 0xFB;
constexpr std::uint32_t kOutcomeLink = 0xFE;
constexpr std::uint32_t kOutcomeEncap = 0xFD;
// Marks our sender contexts so that foreign replies are dropped.
constexpr std::uint16_t kContextMark = 0x4E48;

std::uint32_t Pack(std::uint32_t dwHigh, std::uint32_t dwLow)
{
    return (dwHigh << 16) | (dwLow & 0xFFFF);
}

} // namespace

std::uint64_t CmTimeoutOf(std::uint32_t dwRpi, std::uint8_t byMultiplier)
{
    if (byMultiplier > 7)
        return dwRpi;
    return static_cast<std::uint64_t>(dwRpi) * 4u * (1u << byMultiplier);
}

std::vector<std::uint8_t> BuildForwardOpen(const ST_CONN_PARAM& stParam, std::uint16_t wSerial,
                                           std::uint32_t dwToConnId)
{
    std::vector<std::uint8_t> v;
    CLeWriter w(v);
    w.U8(kServiceForwardOpen);
    w.U8(2);
    const std::uint8_t abyPath[] = {0x20, 0x06, 0x24, 0x01};
    w.Bytes(abyPath, 4);
    // The time-out encoding of the Forward_Open itself is fixed: 2^5 × 155 = 4,960 ms.
    w.U8(5);
    w.U8(155);
    w.U32(0); // O->T connection ID: the target chooses it
    w.U32(dwToConnId);
    w.U16(wSerial);
    w.U16(stParam.wVendorID);
    w.U32(stParam.dwOriginatorSerial);
    w.U8(stParam.byTimeoutMultiplier);
    w.U8(0);
    w.U8(0);
    w.U8(0);
    w.U32(stParam.dwOtRpi);
    w.U16(stParam.wOtNetParams);
    w.U32(stParam.dwToRpi);
    w.U16(stParam.wToNetParams);
    w.U8(stParam.byTransportClassTrigger);
    w.U8(static_cast<std::uint8_t>(stParam.vecPath.size() / 2));
    w.Bytes(stParam.vecPath.data(), stParam.vecPath.size() & ~std::size_t{1});
    return v;
}

std::vector<std::uint8_t> BuildForwardClose(const ST_CONN_PARAM& stParam, std::uint16_t wSerial)
{
    std::vector<std::uint8_t> v;
    CLeWriter w(v);
    w.U8(kServiceForwardClose);
    w.U8(2);
    const std::uint8_t abyPath[] = {0x20, 0x06, 0x24, 0x01};
    w.Bytes(abyPath, 4);
    w.U8(5);
    w.U8(155);
    w.U16(wSerial);
    w.U16(stParam.wVendorID);
    w.U32(stParam.dwOriginatorSerial);
    w.U8(0); // connection path size
    w.U8(0);
    return v;
}

std::int64_t COriginator::NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void COriginator::Start(std::uint32_t dwExplicitTimeoutMs, std::uint16_t wSerialSeed, ReplyHook fnHook)
{
    m_qwExplicitTimeoutUs = static_cast<std::uint64_t>(dwExplicitTimeoutMs) * 1000;
    m_wSerial = wSerialSeed;
    m_fnHook = std::move(fnHook);
    for (auto& d : m_aDevice)
        d = ST_DEVICE{};
}

void COriginator::Stop()
{
    for (auto& d : m_aDevice) {
        if (d.bInUse)
            ClearDevice(d.wSlot);
    }
    m_fnHook = nullptr;
}

std::uint16_t COriginator::NextSerial()
{
    ++m_wSerial;
    if (m_wSerial == 0)
        m_wSerial = 1;
    return m_wSerial;
}

int COriginator::ActiveTransactions() const
{
    int n = 0;
    for (const auto& d : m_aDevice) {
        if (!d.bInUse)
            continue;
        for (const auto& c : d.aChannel)
            n += c.bTransaction ? 1 : 0;
    }
    return n;
}

bool COriginator::SetupDevice(std::uint16_t wSlot, std::uint32_t dwAdrIP, const ST_CONN_PARAM& stParam)
{
    if (wSlot == 0 || wSlot >= kDeviceCount)
        return false;
    ST_DEVICE& d = m_aDevice[wSlot];
    if (d.bInUse)
        ClearDevice(wSlot);
    d = ST_DEVICE{};
    d.bInUse = true;
    d.wSlot = wSlot;
    d.dwAdrIP = dwAdrIP;
    d.stParam = stParam;
    return true;
}

bool COriginator::ClearDevice(std::uint16_t wSlot)
{
    if (wSlot == 0 || wSlot >= kDeviceCount)
        return false;
    ST_DEVICE& d = m_aDevice[wSlot];
    if (!d.bInUse)
        return true;
    // A caller still waiting on this device hears that it went away.
    for (int i = 1; i <= 3; ++i) {
        if (d.aChannel[i].bTransaction)
            Complete(d, i, STAT_RESSOURCE, 0);
    }
    CloseLink(d);
    d = ST_DEVICE{};
    return true;
}

bool COriginator::SendRequest(std::uint16_t wSlot, std::uint32_t dwKind, std::uint16_t wSequence,
                              const std::uint8_t* pbyRequest, std::uint16_t wLength, std::uint32_t* pdwStatus)
{
    if (wLength == 0 || wLength > kMaxReply || wSlot == 0 || wSlot >= kDeviceCount || !pbyRequest) {
        *pdwStatus = STAT_PAR;
        return false;
    }
    ST_DEVICE& d = m_aDevice[wSlot];
    if (!d.bInUse) {
        *pdwStatus = STAT_ESCL_INCONNU;
        return false;
    }
    if (dwKind > 1) {
        *pdwStatus = STAT_BUG;
        return false;
    }
    const int iChannel = dwKind == 0 ? 2 : 3;
    ST_CHANNEL& c = d.aChannel[iChannel];
    if (c.bTransaction || ActiveTransactions() >= kMaxTransactions) {
        *pdwStatus = STAT_PAR;
        return false;
    }
    c.bTransaction = true;
    c.bPendingTx = true;
    c.wSequence = wSequence;
    c.vecRequest.assign(pbyRequest, pbyRequest + wLength);
    c.llDeadline = 0;
    if (d.eLink == LINK_NONE && !StartLink(d)) {
        // The connect failed at once: the completion carries the socket error.
        *pdwStatus = STAT_OK;
        return true;
    }
    if (d.eLink == LINK_READY)
        TransmitChannel(d, iChannel);
    *pdwStatus = STAT_OK;
    return true;
}

bool COriginator::StartLink(ST_DEVICE& rDev)
{
    int iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (iFd < 0) {
        FailDevice(rDev, STAT_NET_NO_READY, Pack(kOutcomeLink, static_cast<std::uint32_t>(errno)));
        return false;
    }
    int iOne = 1;
    ::setsockopt(iFd, IPPROTO_TCP, TCP_NODELAY, &iOne, sizeof iOne);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(m_wDevicePort);
    sa.sin_addr.s_addr = htonl(rDev.dwAdrIP);
    int iRc = ::connect(iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (iRc < 0 && errno != EINPROGRESS) {
        int iErr = errno;
        ::close(iFd);
        FailDevice(rDev, STAT_NET_NO_READY, Pack(kOutcomeLink, static_cast<std::uint32_t>(iErr)));
        return false;
    }
    rDev.iFd = iFd;
    rDev.eLink = LINK_CONNECTING;
    rDev.vecRx.clear();
    rDev.vecTx.clear();
    if (iRc == 0) {
        rDev.eLink = LINK_REGISTERING;
        Queue(rDev, BuildRegisterSession());
    }
    return true;
}

void COriginator::CloseLink(ST_DEVICE& rDev)
{
    if (rDev.iFd >= 0)
        ::close(rDev.iFd);
    rDev.iFd = -1;
    rDev.eLink = LINK_NONE;
    rDev.dwSession = 0;
    rDev.vecRx.clear();
    rDev.vecTx.clear();
    // The session carried the class-3 connection: it ends with it.
    for (auto& c : rDev.aChannel) {
        c.bConnOpen = false;
        c.dwOtConnId = c.dwToConnId = 0;
    }
}

void COriginator::FailDevice(ST_DEVICE& rDev, std::uint32_t dwResult, std::uint32_t dwStatus)
{
    ++rDev.dwErrorCount;
    CloseLink(rDev);
    for (int i = 1; i <= 3; ++i) {
        if (rDev.aChannel[i].bTransaction)
            Complete(rDev, i, dwResult, dwStatus);
    }
}

void COriginator::Queue(ST_DEVICE& rDev, const std::vector<std::uint8_t>& vecFrame)
{
    rDev.vecTx.insert(rDev.vecTx.end(), vecFrame.begin(), vecFrame.end());
    Flush(rDev);
}

void COriginator::Flush(ST_DEVICE& rDev)
{
    if (rDev.iFd < 0 || rDev.eLink == LINK_CONNECTING)
        return;
    while (!rDev.vecTx.empty()) {
        ssize_t n = ::send(rDev.iFd, rDev.vecTx.data(), rDev.vecTx.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            FailDevice(rDev, STAT_NET_NO_READY, Pack(kOutcomeLink, static_cast<std::uint32_t>(errno)));
            return;
        }
        rDev.vecTx.erase(rDev.vecTx.begin(), rDev.vecTx.begin() + n);
    }
}

void COriginator::MakeContext(const ST_DEVICE& rDev, int iChannel, std::uint16_t wSequence,
                              std::uint8_t abyContext[8]) const
{
    std::vector<std::uint8_t> v;
    CLeWriter w(v);
    w.U16(wSequence);
    w.U16(static_cast<std::uint16_t>(iChannel));
    w.U16(rDev.wSlot);
    w.U16(kContextMark);
    std::memcpy(abyContext, v.data(), 8);
}

void COriginator::TransmitPending(ST_DEVICE& rDev)
{
    for (int i = 1; i <= 3; ++i) {
        if (rDev.aChannel[i].bTransaction && rDev.aChannel[i].bPendingTx && rDev.eLink == LINK_READY)
            TransmitChannel(rDev, i);
    }
}

void COriginator::TransmitChannel(ST_DEVICE& rDev, int iChannel)
{
    ST_CHANNEL& c = rDev.aChannel[iChannel];
    std::uint8_t abyContext[8];
    if (iChannel == 3 && !c.bConnOpen) {
        // Open the class-3 connection first; the request follows the Forward_Open reply.
        c.wConnSerial = NextSerial();
        c.dwToConnId = (static_cast<std::uint32_t>(iChannel) << 16) | c.wConnSerial;
        std::vector<std::uint8_t> vecOpen = BuildForwardOpen(rDev.stParam, c.wConnSerial, c.dwToConnId);
        MakeContext(rDev, iChannel, c.wSequence, abyContext);
        c.wState = 4;
        c.llDeadline = NowUs() + kForwardOpenTimeoutUs;
        Queue(rDev, BuildSendRRData(rDev.dwSession, abyContext, vecOpen.data(), vecOpen.size()));
        return;
    }
    c.bPendingTx = false;
    c.wState = 5;
    c.llDeadline = NowUs() + static_cast<std::int64_t>(m_qwExplicitTimeoutUs);
    if (iChannel == 3) {
        ++c.wSequenceCount;
        c.llInactivity = NowUs() + static_cast<std::int64_t>(CmTimeoutOf(rDev.stParam.dwToRpi,
                                                                          rDev.stParam.byTimeoutMultiplier));
        Queue(rDev, BuildSendUnitData(rDev.dwSession, c.dwOtConnId, c.wSequenceCount, c.vecRequest.data(),
                                      c.vecRequest.size()));
    } else {
        MakeContext(rDev, iChannel, c.wSequence, abyContext);
        Queue(rDev, BuildSendRRData(rDev.dwSession, abyContext, c.vecRequest.data(), c.vecRequest.size()));
    }
}

void COriginator::Complete(ST_DEVICE& rDev, int iChannel, std::uint32_t dwResult, std::uint32_t dwStatus,
                           const std::uint8_t* pbyData, std::size_t nLength)
{
    ST_CHANNEL& c = rDev.aChannel[iChannel];
    if (!c.bTransaction)
        return;
    if (nLength > kMaxReply) {
        // Never copied: the mailbox holds 511 bytes.
        dwResult = STAT_BUG;
        dwStatus = 0;
        pbyData = nullptr;
        nLength = 0;
    }
    const std::uint16_t wSequence = c.wSequence;
    c.bTransaction = false;
    c.bPendingTx = false;
    c.wState = 0;
    c.llDeadline = 0;
    c.vecRequest.clear();
    if (m_fnHook)
        m_fnHook(rDev.wSlot, wSequence, pbyData, static_cast<std::uint16_t>(nLength), dwResult, dwStatus);
}

void COriginator::CollectPoll(std::vector<pollfd>& rFds) const
{
    for (const auto& d : m_aDevice) {
        if (!d.bInUse || d.iFd < 0)
            continue;
        short sEvents = POLLIN;
        if (d.eLink == LINK_CONNECTING || !d.vecTx.empty())
            sEvents |= POLLOUT;
        rFds.push_back(pollfd{d.iFd, sEvents, 0});
    }
}

void COriginator::OnPollEvent(int iFd, short sEvents)
{
    for (auto& d : m_aDevice) {
        if (!d.bInUse || d.iFd != iFd)
            continue;
        if (d.eLink == LINK_CONNECTING) {
            if (!(sEvents & (POLLOUT | POLLERR | POLLHUP)))
                return;
            int iErr = 0;
            socklen_t len = sizeof iErr;
            ::getsockopt(iFd, SOL_SOCKET, SO_ERROR, &iErr, &len);
            if (iErr != 0) {
                FailDevice(d, STAT_NET_NO_READY, Pack(kOutcomeLink, static_cast<std::uint32_t>(iErr)));
                return;
            }
            d.eLink = LINK_REGISTERING;
            Queue(d, BuildRegisterSession());
            return;
        }
        if (sEvents & (POLLIN | POLLERR | POLLHUP))
            OnReadable(d);
        if (d.bInUse && d.iFd >= 0 && (sEvents & POLLOUT))
            Flush(d);
        return;
    }
}

void COriginator::OnReadable(ST_DEVICE& rDev)
{
    std::uint8_t abyBuf[2048];
    ssize_t n = ::recv(rDev.iFd, abyBuf, sizeof abyBuf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        int iErr = n == 0 ? ECONNRESET : errno;
        FailDevice(rDev, STAT_NET_NO_READY, Pack(kOutcomeLink, static_cast<std::uint32_t>(iErr)));
        return;
    }
    rDev.vecRx.insert(rDev.vecRx.end(), abyBuf, abyBuf + n);
    while (rDev.bInUse && rDev.iFd >= 0 && rDev.vecRx.size() >= kEncapHeaderSize) {
        ST_ENCAP_HEADER h;
        ReadEncapHeader(rDev.vecRx.data(), rDev.vecRx.size(), h);
        if (h.wLength > kMaxEncapPayload) {
            // No way to find the next frame boundary we could trust: drop the session.
            FailDevice(rDev, STAT_NET_NO_READY, Pack(kOutcomeLink, EPROTO));
            return;
        }
        const std::size_t nFrame = kEncapHeaderSize + h.wLength;
        if (rDev.vecRx.size() < nFrame)
            return;
        std::vector<std::uint8_t> vecFrame(rDev.vecRx.begin(), rDev.vecRx.begin() + nFrame);
        rDev.vecRx.erase(rDev.vecRx.begin(), rDev.vecRx.begin() + nFrame);
        OnFrame(rDev, vecFrame.data(), vecFrame.size());
    }
}

void COriginator::OnFrame(ST_DEVICE& rDev, const std::uint8_t* pbyFrame, std::size_t nLength)
{
    ST_ENCAP_HEADER h;
    if (!ReadEncapHeader(pbyFrame, nLength, h))
        return;
    const std::uint8_t* pbyPayload = pbyFrame + kEncapHeaderSize;
    const std::size_t nPayload = nLength - kEncapHeaderSize;
    switch (h.wCommand) {
    case ENCAP_REGISTER_SESSION:
        if (rDev.eLink != LINK_REGISTERING)
            return;
        if (h.dwStatus != 0 || h.dwSession == 0) {
            FailDevice(rDev, STAT_ABORT_USER, Pack(kOutcomeEncap, h.dwStatus));
            return;
        }
        rDev.dwSession = h.dwSession;
        rDev.eLink = LINK_READY;
        TransmitPending(rDev);
        return;
    case ENCAP_SEND_RR_DATA:
        OnUnconnectedReply(rDev, h.abyContext, pbyPayload, nPayload, h.dwStatus);
        return;
    case ENCAP_SEND_UNIT_DATA:
        if (h.dwStatus == 0)
            OnConnectedReply(pbyPayload, nPayload);
        return;
    default:
        return;
    }
}

void COriginator::OnUnconnectedReply(ST_DEVICE& rDev, const std::uint8_t abyContext[8], const std::uint8_t* pbyData,
                                     std::size_t nLength, std::uint32_t dwEncapStatus)
{
    CLeReader ctx(abyContext, 8);
    const std::uint16_t wSequence = ctx.U16();
    const std::uint16_t wChannel = ctx.U16();
    const std::uint16_t wSlot = ctx.U16();
    const std::uint16_t wMark = ctx.U16();
    if (wMark != kContextMark || wSlot != rDev.wSlot || wChannel < 1 || wChannel > 3)
        return;
    ST_CHANNEL& c = rDev.aChannel[wChannel];
    if (!c.bTransaction || c.wSequence != wSequence || (c.wState != 4 && c.wState != 5))
        return;
    if (dwEncapStatus != 0) {
        Complete(rDev, wChannel, STAT_ABORT_USER, Pack(kOutcomeEncap, dwEncapStatus));
        return;
    }
    ST_CPF_REPLY stReply;
    if (ParseCpfReply(pbyData, nLength, false, stReply) != EN_PARSE_ERROR::None)
        return;
    if (stReply.nLength >= 1 && stReply.pbyData[0] == (kServiceForwardClose | kReplyBit))
        return;
    if (c.wState == 5) {
        Complete(rDev, wChannel, STAT_OK, 0, stReply.pbyData, stReply.nLength);
        return;
    }
    OnForwardOpenReply(rDev, c, stReply.pbyData, stReply.nLength);
}

void COriginator::OnForwardOpenReply(ST_DEVICE& rDev, ST_CHANNEL& rCh, const std::uint8_t* pbyData,
                                     std::size_t nLength)
{
    const int iChannel = static_cast<int>(&rCh - rDev.aChannel.data());
    CLeReader r(pbyData, nLength);
    const std::uint8_t byService = r.U8();
    r.U8();
    const std::uint8_t byGeneral = r.U8();
    const std::uint8_t byAddl = r.U8();
    std::uint16_t wExtended = 0xFFFF;
    if (byAddl > 0)
        wExtended = r.U16();
    if (!r.Ok() || byService != (kServiceForwardOpen | kReplyBit))
        return;
    if (byGeneral != 0) {
        Complete(rDev, iChannel, STAT_NOT_CONNECT, Pack(byGeneral, wExtended));
        return;
    }
    r.Skip(2 * byAddl - (byAddl > 0 ? 2 : 0));
    const std::uint32_t dwOtId = r.U32();
    const std::uint32_t dwToId = r.U32();
    r.Skip(8); // serial, vendor, originator serial
    r.U32();   // O->T API
    r.U32();   // T->O API
    if (!r.Ok()) {
        Complete(rDev, iChannel, STAT_NOT_CONNECT, Pack(0x01, 0xFFFF));
        return;
    }
    rCh.dwOtConnId = dwOtId;
    // The target may answer with another T->O ID; replies carry the one it sends with.
    rCh.dwToConnId = dwToId;
    rCh.bConnOpen = true;
    TransmitChannel(rDev, iChannel);
}

void COriginator::OnConnectedReply(const std::uint8_t* pbyData, std::size_t nLength)
{
    ST_CPF_REPLY stReply;
    if (ParseCpfReply(pbyData, nLength, true, stReply) != EN_PARSE_ERROR::None || !stReply.bConnected)
        return;
    for (auto& d : m_aDevice) {
        if (!d.bInUse)
            continue;
        ST_CHANNEL& c = d.aChannel[3];
        if (!c.bConnOpen || c.dwToConnId != stReply.dwConnId)
            continue;
        if (c.bTransaction && c.wState == 5 && c.wSequenceCount == stReply.wSequenceCount)
            Complete(d, 3, STAT_OK, 0, stReply.pbyData, stReply.nLength);
        return;
    }
}

void COriginator::TimerStep()
{
    const std::int64_t llNow = NowUs();
    for (auto& d : m_aDevice) {
        if (!d.bInUse)
            continue;
        for (int i = 1; i <= 3; ++i) {
            ST_CHANNEL& c = d.aChannel[i];
            if (c.bTransaction) {
                // A request still waiting for its link gets the reply time-out too.
                if (c.llDeadline == 0)
                    c.llDeadline = llNow + static_cast<std::int64_t>(m_qwExplicitTimeoutUs);
                if (llNow < c.llDeadline)
                    continue;
                if (c.wState == 4) {
                    c.bConnOpen = false;
                    Complete(d, i, STAT_NOT_CONNECT, Pack(kOutcomeTimeout, 0xFB01));
                } else {
                    if (i == 3)
                        c.bConnOpen = false; // released without a Forward_Close
                    Complete(d, i, STAT_TIMEOUT, Pack(kOutcomeTimeout, 0));
                }
            } else if (c.bConnOpen && c.llInactivity != 0 && llNow >= c.llInactivity && d.eLink == LINK_READY) {
                std::uint8_t abyContext[8];
                MakeContext(d, i, 0, abyContext);
                std::vector<std::uint8_t> vecClose = BuildForwardClose(d.stParam, c.wConnSerial);
                c.bConnOpen = false;
                c.llInactivity = 0;
                Queue(d, BuildSendRRData(d.dwSession, abyContext, vecClose.data(), vecClose.size()));
            }
        }
    }
}

} // namespace nethra
