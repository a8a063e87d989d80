/*
 * Runs explicit request/reply transactions with devices in slots 1 to kDeviceCount - 1, over a
 * transport that owns the links. SendRequest puts kind 0 on channel 2 and kind 1 on channel 3,
 * which first opens a class-3 connection with a Forward_Open; a channel holds one transaction at a
 * time. TransmitChannel posts a request or leaves it pending while the link is busy, OnMessage
 * routes replies by sender context or connection ID, and TimerStep expires deadlines and closes
 * idle connections. Transactions end in Complete, which resets the channel and reports to the hook
 * set by Start.
 */
#include "Originator.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <nethra/Nethra.h>

#include "common/ByteReader.h"
#include "EncapFrame.h"

namespace nethra {

namespace {

constexpr std::uint8_t kServiceForwardOpen = eip::CIP_FORWARD_OPEN;
constexpr std::uint8_t kServiceForwardClose = eip::CIP_FORWARD_CLOSE;
constexpr std::uint8_t kReplyBit = eip::CIP_REPLY_FLAG;
// Statuses of a failed transaction: high 16 bits the outcome, low 16 bits its extension.
constexpr std::uint32_t kOutcomeTimeout = 0xFB;
constexpr std::uint32_t kOutcomeLink = 0xFE;
constexpr std::uint32_t kOutcomeEncap = 0xFD;
// Marks our sender contexts so that foreign replies are dropped.
constexpr std::uint16_t kContextMark = 0x4E48;

// The low word is cut to 16 bits: Pack(0xFE, 10054) gives 0x00FE2746.
std::uint32_t Pack(std::uint32_t dwHigh, std::uint32_t dwLow)
{
    return (dwHigh << 16) | (dwLow & 0xFFFF);
}

} // namespace

// Reads the reply header as service, one byte, general status and additional status size in words,
// and refuses a reply whose additional words run past nLength. A reply answers the request when
// its service is the request's service with the reply bit set.
bool AnswersRequest(const std::vector<std::uint8_t>& vecRequest, const std::uint8_t* pbyReply, std::size_t nLength)
{
    constexpr std::size_t kHeader = 4;
    if (vecRequest.empty() || pbyReply == nullptr || nLength < kHeader || kHeader + 2u * pbyReply[3] > nLength)
        return false;
    if (pbyReply[0] == (vecRequest[0] | kReplyBit))
        return true;
    // A routed request that reached its target is answered by the embedded request's reply.
    const std::size_t nEmbedded = vecRequest.size() >= 2 ? 2u + 2u * vecRequest[1] + 4u : 0;
    // The embedded request starts after the service, the path size byte, the path and 4 more
    // bytes. With a path of 2 words that is byte 10, where EIP_EMUnconnectedSend puts it.
    return vecRequest[0] == eip::CIP_UNCONNECTED_SEND && nEmbedded < vecRequest.size() &&
           pbyReply[0] == (vecRequest[nEmbedded] | kReplyBit);
}

// Computes RPI × 4 × 2^multiplier in 64 bits, since the default 30,000,000 µs at multiplier 7
// would pass 32 bits; multipliers above 7 give the bare RPI. At multiplier 0 the default gives
// 120,000,000 µs.
std::uint64_t CmTimeoutOf(std::uint32_t dwRpi, std::uint8_t byMultiplier)
{
    if (byMultiplier > 7)
        return dwRpi;
    return static_cast<std::uint64_t>(dwRpi) * 4u * (1u << byMultiplier);
}

// The target chooses the O->T ID and the caller the T->O ID. The connection serial, vendor and
// originator serial form the triple that BuildForwardClose repeats to name the same connection.
std::vector<std::uint8_t> BuildForwardOpen(const ST_CONN_PARAM& stParam, std::uint16_t wSerial,
                                           std::uint32_t dwToConnId)
{
    std::vector<std::uint8_t> v;
    eip::CByteWriter w(v);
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
    // The path size is in 16-bit words, so an odd last byte is neither counted nor sent: 5 path
    // bytes give size 2 and 4 bytes written.
    w.U8(static_cast<std::uint8_t>(stParam.vecPath.size() / 2));
    w.Bytes(stParam.vecPath.data(), stParam.vecPath.size() & ~std::size_t{1});
    return v;
}

std::vector<std::uint8_t> BuildForwardClose(const ST_CONN_PARAM& stParam, std::uint16_t wSerial)
{
    std::vector<std::uint8_t> v;
    eip::CByteWriter w(v);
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

// Uses a steady clock, so changes of the wall clock never move deadlines.
std::int64_t COriginator::NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Every device slot is reset and serials continue from wSerialSeed; the timeout is kept in
// microseconds.
void COriginator::Start(IOriginatorTransport* pTransport, std::uint32_t dwExplicitTimeoutMs,
                        std::uint16_t wSerialSeed, ReplyHook fnHook)
{
    m_pTransport = pTransport;
    m_qwExplicitTimeoutUs = static_cast<std::uint64_t>(dwExplicitTimeoutMs) * 1000;
    m_wSerial = wSerialSeed;
    m_fnHook = std::move(fnHook);
    for (auto& d : m_aDevice)
        d = ST_DEVICE{};
}

// ClearDevice runs while the hook is still set, so callers waiting on a device hear STAT_RESSOURCE
// before the hook is dropped.
void COriginator::Stop()
{
    for (auto& d : m_aDevice) {
        if (d.bInUse)
            ClearDevice(d.wSlot);
    }
    m_fnHook = nullptr;
    m_pTransport = nullptr;
}

// Zero is skipped: after 0xFFFF comes 1.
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

// Setting up a slot already in use clears it first, completing its waiting callers with
// STAT_RESSOURCE.
bool COriginator::SetupDevice(std::uint16_t wSlot, std::uint32_t dwAdrIP, const ST_CONN_PARAM& stParam)
{
    if (wSlot == 0 || wSlot >= kDeviceCount || !m_pTransport)
        return false;
    ST_DEVICE& d = m_aDevice[wSlot];
    if (d.bInUse)
        ClearDevice(wSlot);
    d = ST_DEVICE{};
    d.bInUse = true;
    d.wSlot = wSlot;
    d.dwAdrIP = dwAdrIP;
    d.stParam = stParam;
    // Nothing is sent yet: the link opens with the first request.
    m_pTransport->SetTarget(wSlot, dwAdrIP, m_wDevicePort);
    return true;
}

bool COriginator::ClearDevice(std::uint16_t wSlot)
{
    if (wSlot == 0 || wSlot >= kDeviceCount)
        return false;
    ST_DEVICE& d = m_aDevice[wSlot];
    // Clearing an unused slot succeeds, so a slot can be cleared twice.
    if (!d.bInUse)
        return true;
    // A caller still waiting on this device hears that it went away.
    for (int i = 1; i <= 3; ++i) {
        if (d.aChannel[i].bTransaction)
            Complete(d, i, STAT_RESSOURCE, 0);
    }
    // Closing the link ends the session and with it the class-3 connection: no Forward_Close.
    if (m_pTransport)
        m_pTransport->Clear(wSlot);
    d = ST_DEVICE{};
    return true;
}

// Kind 0 uses channel 2 and kind 1 channel 3. Bad arguments, a busy channel or kMaxTransactions
// open transactions give STAT_PAR, an unset slot gives STAT_ESCL_INCONNU, and any other kind gives
// STAT_BUG. The request is copied, so the caller's buffer can be reused.
bool COriginator::SendRequest(std::uint16_t wSlot, std::uint32_t dwKind, std::uint16_t wSequence,
                              const std::uint8_t* pbyRequest, std::uint16_t wLength, std::uint32_t* pdwStatus)
{
    if (wLength == 0 || wLength > kMaxReply || wSlot == 0 || wSlot >= kDeviceCount || !pbyRequest) {
        *pdwStatus = STAT_PAR;
        return false;
    }
    ST_DEVICE& d = m_aDevice[wSlot];
    if (!d.bInUse || !m_pTransport) {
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
    // The reply time-out runs from now, also while the request waits for the link.
    c.llDeadline = NowUs() + static_cast<std::int64_t>(m_qwExplicitTimeoutUs);
    // If Post fails at once, Complete has already called the hook before this returns STAT_OK; a
    // busy link leaves the request pending instead.
    TransmitChannel(d, iChannel);
    *pdwStatus = STAT_OK;
    return true;
}

void COriginator::Cancel(std::uint16_t wSlot, std::uint16_t wSequence)
{
    if (wSlot == 0 || wSlot >= kDeviceCount || !m_aDevice[wSlot].bInUse)
        return;
    ST_DEVICE& d = m_aDevice[wSlot];
    for (int i = 1; i <= 3; ++i) {
        ST_CHANNEL& c = d.aChannel[i];
        if (!c.bTransaction || c.wSequence != wSequence)
            continue;
        // A reply still on its way would find no transaction; the connection it came on is not
        // trusted further.
        if (i == 3 && c.wState != 5)
            c.bConnOpen = false;
        Complete(d, i, STAT_TIMEOUT, 0);
        DropLinkIfOutOfStep(d);
    }
}

// When the transport reports a reset, every connection is forgotten. Requests not yet sent are
// posted again, which for channel 3 means a fresh Forward_Open, and requests already sent fail
// with a link error carrying WSAECONNABORTED.
void COriginator::DropLinkIfOutOfStep(ST_DEVICE& rDev)
{
    if (!m_pTransport || !m_pTransport->ResetIfOutOfStep(rDev.wSlot))
        return;
    // A new link needs a new session and, for connected requests, a new Forward_Open.
    ForgetConnections(rDev);
    for (int i = 1; i <= 3; ++i) {
        ST_CHANNEL& c = rDev.aChannel[i];
        if (!c.bTransaction)
            continue;
        if (c.bPendingTx) {
            TransmitChannel(rDev, i); // not sent yet: it goes on the new link
        } else {
            Complete(rDev, i, STAT_NET_NO_READY, Pack(kOutcomeLink, WSAECONNABORTED));
        }
    }
}

// A reply whose service does not match the request ends the transaction with STAT_BUG and no data.
void COriginator::CompleteWithReply(ST_DEVICE& rDev, int iChannel, const std::uint8_t* pbyData, std::size_t nLength)
{
    const ST_CHANNEL& c = rDev.aChannel[iChannel];
    if (!AnswersRequest(c.vecRequest, pbyData, nLength)) {
        Complete(rDev, iChannel, STAT_BUG, 0); // never handed on as data
        return;
    }
    Complete(rDev, iChannel, STAT_OK, 0, pbyData, nLength);
}

// Transactions stay open; with bConnOpen cleared, the next channel-3 send starts with a
// Forward_Open.
void COriginator::ForgetConnections(ST_DEVICE& rDev)
{
    for (auto& c : rDev.aChannel) {
        c.bConnOpen = false;
        c.dwOtConnId = c.dwToConnId = 0;
    }
}

void COriginator::FailDevice(ST_DEVICE& rDev, std::uint32_t dwResult, std::uint32_t dwStatus)
{
    ++rDev.dwErrorCount;
    ForgetConnections(rDev);
    for (int i = 1; i <= 3; ++i) {
        if (rDev.aChannel[i].bTransaction)
            Complete(rDev, i, dwResult, dwStatus);
    }
}

// Returns true only when the transport took the items. On kLinkBusy the channel keeps bPendingTx
// and TransmitPending retries it after the next message. On any other error the channel is already
// completed, so callers return at once. Example: kErrSocket + 10054 is reported as socket error
// 10054.
bool COriginator::Post(ST_DEVICE& rDev, int iChannel, std::uint8_t byEnvelope, const std::uint8_t abyContext[8],
                       const std::vector<std::uint8_t>& vecItems)
{
    const std::uint32_t dwError = m_pTransport->Send(rDev.wSlot, byEnvelope, abyContext, vecItems);
    if (dwError == IOriginatorTransport::kLinkBusy)
        return false; // the link is still being opened for another request: retried later
    if (dwError != 0) {
        // A link that cannot be opened or written fails this request with the socket error.
        const std::uint32_t dwSocket =
            dwError >= IOriginatorTransport::kErrSocket ? dwError - IOriginatorTransport::kErrSocket : dwError;
        ForgetConnections(rDev);
        Complete(rDev, iChannel, STAT_NET_NO_READY, Pack(kOutcomeLink, dwSocket));
        return false;
    }
    return true;
}

// Writes sequence, channel, slot and mark, 16 bits each; OnUnconnectedReply reads them back in the
// same order.
void COriginator::MakeContext(const ST_DEVICE& rDev, int iChannel, std::uint16_t wSequence,
                              std::uint8_t abyContext[8]) const
{
    std::vector<std::uint8_t> v;
    eip::CByteWriter w(v);
    w.U16(wSequence);
    w.U16(static_cast<std::uint16_t>(iChannel));
    w.U16(rDev.wSlot);
    w.U16(kContextMark);
    std::memcpy(abyContext, v.data(), 8);
}

void COriginator::TransmitPending(ST_DEVICE& rDev)
{
    // bInUse is rechecked at each step, so a device cleared by an earlier completion is not
    // touched.
    for (int i = 1; i <= 3 && rDev.bInUse; ++i) {
        if (rDev.aChannel[i].bTransaction && rDev.aChannel[i].bPendingTx)
            TransmitChannel(rDev, i);
    }
}

// Channel 3 without a connection sends a Forward_Open and waits in state 4 with the request kept.
// Channel 3 with a connection sends connected items, and other channels send unconnected items;
// both then wait in state 5. A failed Post leaves the state as it was.
void COriginator::TransmitChannel(ST_DEVICE& rDev, int iChannel)
{
    ST_CHANNEL& c = rDev.aChannel[iChannel];
    std::uint8_t abyContext[8] = {};
    if (iChannel == 3 && !c.bConnOpen) {
        // Open the class-3 connection first; the request follows the Forward_Open reply.
        const std::uint16_t wSerial = NextSerial();
        // The channel goes in the high word and the serial in the low word: channel 3 with serial
        // 0x0012 gives 0x00030012.
        const std::uint32_t dwToConnId = (static_cast<std::uint32_t>(iChannel) << 16) | wSerial;
        const std::vector<std::uint8_t> vecOpen = BuildForwardOpen(rDev.stParam, wSerial, dwToConnId);
        MakeContext(rDev, iChannel, c.wSequence, abyContext);
        if (!Post(rDev, iChannel, 1, abyContext, BuildUnconnectedItems(vecOpen.data(), vecOpen.size())))
            return;
        c.wConnSerial = wSerial;
        c.dwToConnId = dwToConnId;
        c.bPendingTx = false;
        c.wState = 4;
        c.llDeadline = NowUs() + m_llForwardOpenTimeoutUs;
        return;
    }
    if (iChannel == 3) {
        // The count advances only once the post succeeds, and it wraps from 0xFFFF to 0.
        const std::uint16_t wCount = static_cast<std::uint16_t>(c.wSequenceCount + 1);
        // The context stays zeroed here, since connected replies are matched by connection ID and
        // sequence count.
        if (!Post(rDev, iChannel, 2, abyContext,
                  BuildConnectedItems(c.dwOtConnId, wCount, c.vecRequest.data(), c.vecRequest.size())))
            return;
        c.wSequenceCount = wCount;
        // Restarted on each connected send; TimerStep closes the connection once it passes with no
        // transaction open.
        c.llInactivity =
            NowUs() + static_cast<std::int64_t>(CmTimeoutOf(rDev.stParam.dwToRpi, rDev.stParam.byTimeoutMultiplier));
    } else {
        MakeContext(rDev, iChannel, c.wSequence, abyContext);
        if (!Post(rDev, iChannel, 1, abyContext, BuildUnconnectedItems(c.vecRequest.data(), c.vecRequest.size())))
            return;
    }
    c.bPendingTx = false;
    c.wState = 5;
    c.llDeadline = NowUs() + static_cast<std::int64_t>(m_qwExplicitTimeoutUs);
}

// Does nothing when no transaction is open. The channel is reset before the hook runs, so the hook
// can start a new request on it. pbyData is only valid for the duration of the call.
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

// Unknown or unused slots are ignored. Envelope 2, the one TransmitChannel uses for connected
// items, goes to OnConnectedReply, which searches every device.
void COriginator::OnMessage(std::uint16_t wSlot, std::uint8_t byEnvelope, std::uint32_t dwError,
                            const std::uint8_t abyContext[8], const std::uint8_t* pbyItems, std::size_t nLength)
{
    if (wSlot == 0 || wSlot >= kDeviceCount || !m_aDevice[wSlot].bInUse)
        return;
    ST_DEVICE& d = m_aDevice[wSlot];
    // A transport error fails every open transaction of the device and forgets its connections.
    if (dwError != 0) {
        // Internal error numbers: below 256 the stack's own; 1000 + a socket error; 4000 + an
        // encapsulation status. Socket error codes are above 10,000, so 1000 + one of them is a
        // socket error too, not a status (statuses are small).
        if (dwError >= IOriginatorTransport::kErrSocket + 10000 ||
            (dwError >= IOriginatorTransport::kErrSocket && dwError < IOriginatorTransport::kErrStatus))
            FailDevice(d, STAT_NET_NO_READY, Pack(kOutcomeLink, dwError - IOriginatorTransport::kErrSocket));
        else if (dwError >= IOriginatorTransport::kErrStatus)
            FailDevice(d, STAT_ABORT_USER, Pack(kOutcomeEncap, dwError - IOriginatorTransport::kErrStatus));
        else
            FailDevice(d, STAT_NET_NO_READY, Pack(0xFC, 0));
        return;
    }
    if (byEnvelope == 2)
        OnConnectedReply(pbyItems, nLength);
    else
        OnUnconnectedReply(d, abyContext, pbyItems, nLength, 0);
    // The link answered: requests that waited for it can go now.
    if (d.bInUse)
        TransmitPending(d);
}

void COriginator::OnUnconnectedReply(ST_DEVICE& rDev, const std::uint8_t abyContext[8], const std::uint8_t* pbyData,
                                     std::size_t nLength, std::uint32_t dwEncapStatus)
{
    eip::CByteReader ctx(abyContext, 8);
    const std::uint16_t wSequence = ctx.U16();
    const std::uint16_t wChannel = ctx.U16();
    const std::uint16_t wSlot = ctx.U16();
    const std::uint16_t wMark = ctx.U16();
    // Replies with a foreign mark, another slot or a channel outside 1 to 3 are dropped; the
    // transaction then ends at its deadline.
    if (wMark != kContextMark || wSlot != rDev.wSlot || wChannel < 1 || wChannel > 3)
        return;
    ST_CHANNEL& c = rDev.aChannel[wChannel];
    // Only the current sequence in state 4 or 5 is accepted, so a reply to a cancelled request is
    // ignored.
    if (!c.bTransaction || c.wSequence != wSequence || (c.wState != 4 && c.wState != 5))
        return;
    if (dwEncapStatus != 0) {
        Complete(rDev, wChannel, STAT_ABORT_USER, Pack(kOutcomeEncap, dwEncapStatus));
        return;
    }
    ST_CPF_REPLY stReply;
    if (ParseCpfReply(pbyData, nLength, false, stReply) != EN_PARSE_ERROR::None)
        return;
    // TimerStep's Forward_Close carries sequence 0; this check keeps its reply from completing a
    // waiting transaction of sequence 0.
    if (stReply.nLength >= 1 && stReply.pbyData[0] == (kServiceForwardClose | kReplyBit))
        return;
    if (c.wState == 5) {
        CompleteWithReply(rDev, wChannel, stReply.pbyData, stReply.nLength);
        return;
    }
    // In state 4, the reply answers the Forward_Open.
    OnForwardOpenReply(rDev, c, stReply.pbyData, stReply.nLength);
}

void COriginator::OnForwardOpenReply(ST_DEVICE& rDev, ST_CHANNEL& rCh, const std::uint8_t* pbyData,
                                     std::size_t nLength)
{
    // The channel index is the offset of rCh in the device's channel array.
    const int iChannel = static_cast<int>(&rCh - rDev.aChannel.data());
    eip::CByteReader r(pbyData, nLength);
    const std::uint8_t byService = r.U8();
    r.U8();
    const std::uint8_t byGeneral = r.U8();
    const std::uint8_t byAddl = r.U8();
    // The first additional status word becomes the extended status, or 0xFFFF when there is none.
    // The skip below passes the rest: with 2 words, 2 bytes are read and 2 skipped.
    std::uint16_t wExtended = 0xFFFF;
    if (byAddl > 0)
        wExtended = r.U16();
    // A short reply or another service is ignored, and the deadline ends the transaction.
    if (!r.Ok() || byService != (kServiceForwardOpen | kReplyBit))
        return;
    if (byGeneral != 0) {
        Complete(rDev, iChannel, STAT_NOT_CONNECT, Pack(byGeneral, wExtended));
        return;
    }
    r.Skip(2u * byAddl - (byAddl > 0 ? 2u : 0u));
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
    // Counting restarts so the first connected request carries 1, and the kept request goes out
    // now.
    rCh.wSequenceCount = 0;
    rCh.bPendingTx = true;
    TransmitChannel(rDev, iChannel);
}

// Matches the connection ID against channel 3 of each device in use and stops at the first match.
// A sequence count other than the one last sent marks a stale reply, which is dropped.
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
            CompleteWithReply(d, 3, stReply.pbyData, stReply.nLength);
        return;
    }
}

// An expired deadline in state 4 is a Forward_Open time-out. Any other expired deadline, including
// that of a request that never left a busy link, gives STAT_TIMEOUT.
void COriginator::TimerStep()
{
    const std::int64_t llNow = NowUs();
    for (auto& d : m_aDevice) {
        if (!d.bInUse)
            continue;
        for (int i = 1; i <= 3; ++i) {
            ST_CHANNEL& c = d.aChannel[i];
            if (c.bTransaction) {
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
                DropLinkIfOutOfStep(d);
            } else if (c.bConnOpen && c.llInactivity != 0 && llNow >= c.llInactivity) {
                // An idle class-3 connection is closed after its time-out.
                std::uint8_t abyContext[8];
                // The close uses sequence 0 in its context, and its send result is not checked:
                // the connection is forgotten locally either way.
                MakeContext(d, i, 0, abyContext);
                const std::vector<std::uint8_t> vecClose = BuildForwardClose(d.stParam, c.wConnSerial);
                c.bConnOpen = false;
                c.llInactivity = 0;
                m_pTransport->Send(d.wSlot, 1, abyContext, BuildUnconnectedItems(vecClose.data(), vecClose.size()));
            }
        }
    }
}

} // namespace nethra
