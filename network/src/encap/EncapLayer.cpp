/*
 * Implements the encapsulation protocol in two roles. As a target, it accepts TCP sessions and
 * registers them, and it answers the list commands over TCP and UDP. As an originator, it keeps
 * one link per device and brings each link up with a connect and a RegisterSession. The poll step
 * calls the On* handlers. Frame assembles TCP bytes into pool messages held per session or per
 * link. Complete target commands go to HandleTargetCommand and complete device replies go to
 * HandleClientReply. A message handed to PostMessage belongs to the stack queue; every other
 * message is freed here. Init must run before any event arrives, and Exit releases every socket
 * and every held message.
 */
#include "encap/EncapLayer.h"

#include "common/ByteReader.h"
#include "common/CipCodes.h"
#include "platform/NetAdapters.h"
#include "stack/EipStack.h"

#include <cstring>

namespace eip {

// Fields are read in wire order: 2+2+4+4+8+4 = 24 bytes. Ok() is false when the span is shorter
// than that, and the fields read up to that point may then hold partial values.
bool EncapHeader::Read(std::span<const std::uint8_t> data, EncapHeader& h)
{
    CByteReader r(data);
    h.wCommand = r.U16();
    h.wLength = r.U16();
    h.dwSession = r.U32();
    h.dwStatus = r.U32();
    r.Copy(h.abyContext, 8);
    h.dwOptions = r.U32();
    return r.Ok();
}

void EncapHeader::Write(std::uint8_t* p) const
{
    CByteWriter w(p, ENCAP_HEADER_SIZE);
    w.U16(wCommand);
    w.U16(wLength);
    w.U32(dwSession);
    w.U32(dwStatus);
    w.Bytes(abyContext, 8);
    w.U32(dwOptions);
}

// Walks the CPF item list of the reply body and skips every item that is not the identity item.
// Only the first identity item is parsed; any items after it are ignored.
EN_IDENTITY_FAULT ParseListIdentityReply(std::span<const std::uint8_t> body, ST_LIST_IDENTITY_ITEM& item)
{
    CByteReader r(body);
    const std::uint16_t wCount = r.U16();
    if (!r.Ok()) {
        return EN_IDENTITY_FAULT::ShortItem;
    }
    // Example: with a count of 2 and a first item of another type with length 4, those 4 bytes are
    // skipped and the loop reads the second item's header.
    for (std::uint16_t i = 0; i < wCount; ++i) {
        const std::uint16_t wType = r.U16();
        const std::uint16_t wLength = r.U16();
        // The item's own length must fit what the reply carries.
        if (!r.Ok() || !r.Has(wLength)) {
            return EN_IDENTITY_FAULT::ShortItem;
        }
        const auto itemBytes = r.Bytes(wLength);
        if (wType != CPF_LIST_IDENTITY) {
            continue;
        }
        // Every field is read from inside the item, never from what follows it.
        CByteReader f(itemBytes);
        // The item is reset first, so an earlier result leaves no fields behind when a later read
        // falls short.
        item = ST_LIST_IDENTITY_ITEM{};
        item.wItemLength = wLength;
        item.wProtocolVersion = f.U16();
        // Family and port are big-endian on the wire. The other numeric fields go through U16 and
        // U32, which are the byte order used by the encapsulation header.
        item.wSinFamily = f.U16Be();
        item.wSinPort = f.U16Be();
        std::uint8_t abyAddr[4] = {};
        f.Copy(abyAddr, 4);
        // The raw bytes are copied as they are, so dwSinAddrNet keeps network order.
        std::memcpy(&item.dwSinAddrNet, abyAddr, 4);
        // Skips the 8 zero bytes that complete the socket address.
        f.Skip(8);
        item.wVendorId = f.U16();
        item.wDeviceType = f.U16();
        item.wProductCode = f.U16();
        item.byMajorRevision = f.U8();
        item.byMinorRevision = f.U8();
        item.wStatus = f.U16();
        item.dwSerialNumber = f.U32();
        // The product name is a one-byte length followed by that many bytes. A length that runs
        // past the item makes f fail, and the result is then BadIdentity.
        const std::uint8_t byNameLength = f.U8();
        auto name = f.Bytes(byNameLength);
        item.strProductName.assign(name.begin(), name.end());
        item.byState = f.U8();
        return f.Ok() ? EN_IDENTITY_FAULT::None : EN_IDENTITY_FAULT::BadIdentity;
    }
    return EN_IDENTITY_FAULT::MissingItem;
}

// Both fixed items must fill their arrays exactly: ListServices is 2+2+2+2+16 = 24 bytes and the
// legacy item is 2+2+2+2+2+2+4+8+16 = 40 bytes. If either layout changes, the array size in the
// header must change with it.
bool CEncapLayer::Init()
{
    // ListServices: CIP over TCP and class 0/1 over UDP.
    {
        CByteWriter w(m_listServicesItem.data(), m_listServicesItem.size());
        w.U16(CPF_LIST_SERVICES);
        // 20 is the length of what follows the type and length fields: version 2, flags 2 and name
        // 16.
        w.U16(20);
        w.U16(1);
        w.U16(0x0120);
        char szName[16] = "Communications";
        w.Bytes(szName, 16);
    }
    {
        CByteWriter w(m_legacyTargetItem.data(), m_legacyTargetItem.size());
        w.U16(1);
        w.U16(36);
        w.U16(1);
        w.U16(0);
        w.U16Be(2);
        w.U16Be(ENCAP_PORT);
        // The local address is taken from the port when Init runs. An address change after that is
        // not reflected in this item.
        w.U32Be(m_stack.Port().LocalAddress());
        w.Fill(0, 8);
        char szName[16] = "Adapter";
        w.Bytes(szName, 16);
    }
    // Session and link slots are reset here without closing anything. Init therefore assumes Exit
    // has already released sockets from an earlier run.
    for (auto& s : m_sessions) {
        s = EncapSession{};
    }
    for (auto& l : m_links) {
        l = EncapClientLink{};
    }
    m_udpSockets.clear();
    m_broadcastReceiver = INVALID_SOCKET;
    // One UDP socket per local address, for the detection broadcast and unicast queries.
    for (const ST_NET_ADAPTER& a : GetIPv4Adapters()) {
        // Adapters without an address are skipped. At most MAX_UDP_SOCKETS (10) sockets are opened
        // and any further adapters are ignored.
        if (a.dwAddress == 0) {
            continue;
        }
        if (m_udpSockets.size() == MAX_UDP_SOCKETS) {
            break;
        }
        SOCKET s = INVALID_SOCKET;
        if (m_stack.Port().OpenClientSocket(1, a.dwAddress, ENCAP_PORT, s) != 0) {
            // Exit closes the sockets opened so far, so a failed Init leaves nothing open.
            Exit();
            return false;
        }
        m_udpSockets.push_back(s);
    }
    // A socket bound to one address does not get broadcasts here: one more socket on every
    // address takes the queries sent to 255.255.255.255.
    if (m_stack.Port().OpenUdpSocket(INADDR_ANY, ENCAP_PORT, m_broadcastReceiver) != 0) {
        m_broadcastReceiver = INVALID_SOCKET;
        Exit();
        return false;
    }
    return true;
}

// Links are released first and sessions second. Each call frees the held messages before the
// socket is closed, and both arrays are left in their default state.
void CEncapLayer::Exit()
{
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        ClearLink(i);
    }
    for (std::size_t i = 0; i < m_sessions.size(); ++i) {
        if (m_sessions[i].bInUse) {
            FreeSession(i, true);
        }
    }
    for (SOCKET s : m_udpSockets) {
        m_stack.Port().CloseSocket(s);
    }
    m_udpSockets.clear();
    if (m_broadcastReceiver != INVALID_SOCKET) {
        m_stack.Port().CloseSocket(m_broadcastReceiver);
        m_broadcastReceiver = INVALID_SOCKET;
    }
}

// Counts the slots whose bInUse flag is set. The result ranges from 0 to SESSION_COUNT (128).
std::size_t CEncapLayer::SessionsInUse() const
{
    std::size_t n = 0;
    for (const auto& s : m_sessions) {
        n += s.bInUse ? 1 : 0;
    }
    return n;
}

// Free slots can hold stale socket values, so only slots in use are matched. Returns -1 when no
// slot matches.
int CEncapLayer::FindSession(SOCKET s) const
{
    for (std::size_t i = 0; i < m_sessions.size(); ++i) {
        if (m_sessions[i].bInUse && m_sessions[i].socket == s) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Frees a partly framed message if one is held. The socket is closed only when bClose is set;
// callers whose socket was already closed by the port pass false.
void CEncapLayer::FreeSession(std::size_t nSlot, bool bClose)
{
    EncapSession& sess = m_sessions[nSlot];
    if (sess.pPending != nullptr) {
        m_stack.Pool().Free(sess.pPending);
    }
    if (bClose) {
        m_stack.Port().CloseSocket(sess.socket);
    }
    // The whole slot returns to its defaults: bInUse false, handle 0 and state SESSION_ACCEPTED.
    sess = EncapSession{};
}

// Takes the first free slot. The session starts unregistered with handle 0, and
// HandleTargetCommand refuses data on it until RegisterSession succeeds.
void CEncapLayer::OnAccept(SOCKET s)
{
    for (auto& sess : m_sessions) {
        if (!sess.bInUse) {
            sess.bInUse = true;
            sess.socket = s;
            sess.wKind = 2;
            sess.wState = SESSION_ACCEPTED;
            sess.dwHandle = 0;
            sess.pPending = nullptr;
            return;
        }
    }
    // Every session slot is taken: the connection is closed at once rather than left unread.
    m_stack.Port().CloseSocket(s);
}

int CEncapLayer::FindLink(SOCKET s) const
{
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        // Idle links hold INVALID_SOCKET, so a search for INVALID_SOCKET must never match them.
        if (m_links[i].socket == s && s != INVALID_SOCKET) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Device indexes out of range are ignored without an error.
void CEncapLayer::SetLinkTarget(std::size_t nDevice, std::uint32_t dwAddr, std::uint16_t wPort)
{
    if (nDevice < m_links.size()) {
        m_links[nDevice].dwAddr = dwAddr;
        m_links[nDevice].wPort = wPort;
    }
}

// Releases both held messages and the socket, then resets every field. This includes dwAddr and
// wPort, which go back to 0 and 44818.
void CEncapLayer::ClearLink(std::size_t nDevice)
{
    if (nDevice < m_links.size()) {
        EncapClientLink& link = m_links[nDevice];
        m_stack.Pool().Free(link.pWaiting);
        m_stack.Pool().Free(link.pPending);
        if (link.socket != INVALID_SOCKET) {
            m_stack.Port().CloseSocket(link.socket);
        }
        link = EncapClientLink{};
    }
}

// No bounds check is made here; the only caller in this file, ResetLinkIfStalled, has already
// checked nDevice. The target is saved before ClearLink and restored after it, so the next request
// reconnects to the same device.
void CEncapLayer::ResetLink(std::size_t nDevice)
{
    EncapClientLink& link = m_links[nDevice];
    const std::uint32_t dwAddr = link.dwAddr;
    const std::uint16_t wPort = link.wPort;
    ClearLink(nDevice);
    link.dwAddr = dwAddr;
    link.wPort = wPort;
}

bool CEncapLayer::ResetLinkIfStalled(std::size_t nDevice)
{
    if (nDevice >= m_links.size()) {
        return false;
    }
    const EncapClientLink& link = m_links[nDevice];
    const StackMessage* pHeld = link.pPending;
    // A held reply counts as mid-frame only once bytes of it have arrived (nHeld) or a drain is
    // pending. An empty slot allocated by Frame does not count.
    const bool bMidFrame = pHeld != nullptr && (pHeld->nHeld != 0 || pHeld->nDrain != 0);
    // A request still waiting means the connect or the RegisterSession was never answered: left
    // so, the link would refuse every later request as busy.
    if (!bMidFrame && link.pWaiting == nullptr) {
        return false;
    }
    ResetLink(nDevice);
    return true;
}

// Unlike ClearLink, this keeps dwAddr and wPort and posts a LINK_CLOSED notice. The socket is
// closed only when bClose is set, yet it is forgotten in every case.
void CEncapLayer::CloseLink(std::size_t nDevice, std::uint32_t dwSocketError, bool bClose)
{
    EncapClientLink& link = m_links[nDevice];
    m_stack.Pool().Free(link.pWaiting);
    m_stack.Pool().Free(link.pPending);
    link.pWaiting = nullptr;
    link.pPending = nullptr;
    if (bClose && link.socket != INVALID_SOCKET) {
        m_stack.Port().CloseSocket(link.socket);
    }
    // The device's open transactions fail with the socket error.
    if (StackMessage* pNotice = m_stack.Pool().Alloc()) {
        pNotice->byKind = MSG_KIND_LINK_CLOSED;
        pNotice->wRoute = 0;
        pNotice->wTransport = TRANSPORT_TCP;
        pNotice->link = nDevice;
        // The notice carries ENCAP_ERR_SOCKET plus the socket error, for example 1000 + 10054 =
        // 11054. If the pool is empty, no notice is posted.
        m_stack.PostMessage(pNotice, ENCAP_ERR_SOCKET + dwSocketError);
    }
    link.socket = INVALID_SOCKET;
    link.dwSession = 0;
    link.wState = 0;
    link.wKind = 0;
}

// Wraps the message's CPF data in a SendRRData or SendUnitData frame on the link's registered
// session.
bool CEncapLayer::SendLinkData(std::size_t nDevice, const StackMessage* pMsg)
{
    EncapClientLink& link = m_links[nDevice];
    std::uint8_t abyFrame[ENCAP_HEADER_SIZE + 6 + MESSAGE_DATA_SIZE];
    // Both checks keep the copy inside abyData and inside the frame buffer, which has room for
    // MESSAGE_DATA_SIZE bytes of data.
    if (pMsg->nLength > MESSAGE_DATA_SIZE || pMsg->nOffset + pMsg->nLength > MESSAGE_DATA_SIZE) {
        return false;
    }
    const std::uint16_t wCommand = pMsg->byEnvelope == 2 ? ENCAP_SEND_UNIT_DATA : ENCAP_SEND_RR_DATA;
    EncapHeader h;
    h.wCommand = wCommand;
    // The length covers the 6-byte prefix plus the data. Example: 20 bytes of CPF data gives
    // wLength 26 and a send of 24 + 26 = 50 bytes.
    h.wLength = static_cast<std::uint16_t>(pMsg->nLength + 6);
    h.dwSession = link.dwSession;
    std::memcpy(h.abyContext, pMsg->abySenderContext, 8);
    h.Write(abyFrame);
    CByteWriter w(abyFrame + ENCAP_HEADER_SIZE, sizeof abyFrame - ENCAP_HEADER_SIZE);
    // Interface handle 0, then a time-out of 30 for SendRRData or 0 for SendUnitData.
    w.U32(0);
    w.U16(wCommand == ENCAP_SEND_RR_DATA ? 30 : 0);
    w.Bytes(pMsg->Data(), pMsg->nLength);
    if (!m_stack.Port().Send(link.socket, false, 0, 0, abyFrame, ENCAP_HEADER_SIZE + w.Pos())) {
        CloseLink(nDevice, static_cast<std::uint32_t>(WSAGetLastError()), false);
        return false;
    }
    return true;
}

// The link argument is the session slot plus one, as set in OnTcpReceive and HandleTargetCommand,
// so 0 never names a session.
std::uint32_t CEncapLayer::SessionPeerAddress(std::uintptr_t link) const
{
    if (link == 0 || link > m_sessions.size() || !m_sessions[link - 1].bInUse) {
        return 0;
    }
    sockaddr_in sa{};
    socklen_t n = sizeof sa;
    if (::getpeername(m_sessions[link - 1].socket, reinterpret_cast<sockaddr*>(&sa), &n) != 0 || sa.sin_family != AF_INET) {
        return 0;
    }
    // getpeername returns the address in network order, and it is converted here to host order.
    return ntohl(sa.sin_addr.s_addr);
}

// Depends on the link's state. A registered link (state 4) sends at once. A connected link without
// a session re-registers. A link without a socket starts a connect. In the last two cases a pool
// copy of pMsg waits in pWaiting.
std::uint32_t CEncapLayer::SendOriginatorRequest(const StackMessage* pMsg)
{
    if (pMsg == nullptr || pMsg->link >= m_links.size()) {
        return ENCAP_ERR_SOCKET;
    }
    const std::size_t nDevice = pMsg->link;
    EncapClientLink& link = m_links[nDevice];
    // Only one request can wait per link. A second request gets 58 until the first one is sent or
    // fails.
    if (link.pWaiting != nullptr) {
        return ENCAP_ERR_LINK_BUSY;
    }
    if (link.wState == 4) {
        return SendLinkData(nDevice, pMsg) ? ENCAP_ERR_NONE : ENCAP_ERR_SOCKET + static_cast<std::uint32_t>(WSAGetLastError());
    }
    StackMessage* pCopy = m_stack.Pool().Alloc();
    if (pCopy == nullptr) {
        return ENCAP_ERR_SOCKET + static_cast<std::uint32_t>(WSAENOBUFS);
    }
    *pCopy = *pMsg;
    pCopy->bInUse = true;
    if (link.socket != INVALID_SOCKET && link.wState == 1) {
        // Connected, but its session was refused: a link without a session takes no request, so
        // this one asks for a session again.
        link.pWaiting = pCopy;
        if (!SendRegisterSession(nDevice)) {
            return ENCAP_ERR_SOCKET + static_cast<std::uint32_t>(WSAGetLastError());
        }
        return ENCAP_ERR_NONE;
    }
    if (link.socket == INVALID_SOCKET) {
        SOCKET s = INVALID_SOCKET;
        // The first argument 0 here, against 1 in Init, selects the kind of socket. The connect
        // finishes later, in OnConnected.
        if (m_stack.Port().OpenClientSocket(0, link.dwAddr, link.wPort, s) != 0) {
            m_stack.Pool().Free(pCopy);
            return ENCAP_ERR_SOCKET; // a connect that fails at once
        }
        link.socket = s;
        link.wKind = 1;
    }
    // This path is also reached when a socket exists but the connect is still in progress (state
    // 0). The request then waits for OnConnected.
    link.pWaiting = pCopy;
    return ENCAP_ERR_NONE;
}

// Runs once the link's TCP connect completes. The link moves to state 1, which
// SendOriginatorRequest treats as connected without a session.
void CEncapLayer::OnConnected(SOCKET s)
{
    const int nLink = FindLink(s);
    if (nLink < 0) {
        return;
    }
    EncapClientLink& link = m_links[static_cast<std::size_t>(nLink)];
    link.wState = 1;
    // The legacy listing, ListServices, then RegisterSession with the waiting request's context.
    std::uint8_t abyFrames[3 * ENCAP_HEADER_SIZE + 4] = {};
    EncapHeader h;
    h.wCommand = ENCAP_LIST_TARGETS;
    // Both list headers have length 0, session 0 and a zero context. The three frames go out in
    // one send of 3*24 + 4 = 76 bytes.
    h.Write(abyFrames);
    h.wCommand = ENCAP_LIST_SERVICES;
    h.Write(abyFrames + ENCAP_HEADER_SIZE);
    WriteRegisterSession(link, abyFrames + 2 * ENCAP_HEADER_SIZE);
    if (!m_stack.Port().Send(s, false, 0, 0, abyFrames, sizeof abyFrames)) {
        CloseLink(static_cast<std::size_t>(nLink), static_cast<std::uint32_t>(WSAGetLastError()), false);
    }
}

// Writes 28 bytes: the header with length 4, then protocol version 1 and options 0 as two
// little-endian U16 values.
void CEncapLayer::WriteRegisterSession(const EncapClientLink& link, std::uint8_t* p)
{
    EncapHeader h;
    h.wCommand = ENCAP_REGISTER_SESSION;
    h.wLength = 4;
    // When no request is waiting, the context stays zero.
    if (link.pWaiting != nullptr) {
        std::memcpy(h.abyContext, link.pWaiting->abySenderContext, 8);
    }
    h.Write(p);
    p[ENCAP_HEADER_SIZE] = 1; // protocol version 1, option flags 0
    std::memset(p + ENCAP_HEADER_SIZE + 1, 0, 3);
}

// Sends only the RegisterSession frame on an already connected link. The reply arrives through
// OnTcpReceive and HandleClientReply.
bool CEncapLayer::SendRegisterSession(std::size_t nDevice)
{
    EncapClientLink& link = m_links[nDevice];
    std::uint8_t abyFrame[ENCAP_HEADER_SIZE + 4] = {};
    WriteRegisterSession(link, abyFrame);
    if (!m_stack.Port().Send(link.socket, false, 0, 0, abyFrame, sizeof abyFrame)) {
        // The link is gone: its waiting request fails with the socket error.
        CloseLink(nDevice, static_cast<std::uint32_t>(WSAGetLastError()), false);
        return false;
    }
    return true;
}

// Takes ownership of pMsg, which is a complete frame from Frame. It is either posted to the stack
// or freed before returning.
void CEncapLayer::HandleClientReply(std::size_t nDevice, StackMessage* pMsg)
{
    EncapClientLink& link = m_links[nDevice];
    EncapHeader h;
    EncapHeader::Read({pMsg->abyData, pMsg->nLength}, h);
    // Frame guarantees that nLength is at least ENCAP_HEADER_SIZE, so the body size never
    // underflows.
    std::span<const std::uint8_t> body(pMsg->abyData + ENCAP_HEADER_SIZE, pMsg->nLength - ENCAP_HEADER_SIZE);
    switch (h.wCommand) {
    case ENCAP_LIST_IDENTITY: {
        ST_LIST_IDENTITY_ITEM item;
        if (ParseListIdentityReply(body, item) == EN_IDENTITY_FAULT::None && m_stationSink) {
            m_stationSink(item);
        }
        break;
    }
    case ENCAP_REGISTER_SESSION:
        // On success the session handle from the reply is kept, the link moves to state 4, and the
        // waiting copy is sent and then freed.
        if (h.dwStatus == ENCAP_STATUS_SUCCESS) {
            link.dwSession = h.dwSession;
            link.wState = 4;
            if (StackMessage* pWaiting = link.pWaiting) {
                link.pWaiting = nullptr;
                SendLinkData(nDevice, pWaiting);
                m_stack.Pool().Free(pWaiting);
            }
        } else if (StackMessage* pWaiting = link.pWaiting) {
            // Refused: the waiting request fails; the TCP connection stays up, and the next request
            // registers again on it.
            link.pWaiting = nullptr;
            // The waiting copy itself becomes the failure message, and the queue takes ownership
            // of it.
            pWaiting->nOffset = 0;
            pWaiting->wRoute = 0;
            pWaiting->byKind = MSG_KIND_RECEIVED;
            pWaiting->wTransport = TRANSPORT_TCP;
            pWaiting->link = nDevice;
            m_stack.PostMessage(pWaiting, ENCAP_ERR_SESSION_REFUSED);
        }
        break;
    case ENCAP_SEND_RR_DATA:
    case ENCAP_SEND_UNIT_DATA:
        // A successful reply without the 6-byte prefix is dropped. A failed status is still
        // delivered, even with a shorter body.
        if (body.size() < 6 && h.dwStatus == ENCAP_STATUS_SUCCESS) {
            break; // no interface handle and time-out: dropped
        }
        // A refusal may come without a body; its status alone tells the originator.
        if (body.size() < 6) {
            // Example: a refusal with a 2-byte body gets offset 26 and length 0.
            pMsg->nOffset = ENCAP_HEADER_SIZE + body.size();
            pMsg->nLength = 0;
        } else {
            pMsg->nOffset = ENCAP_HEADER_SIZE + 6;
            pMsg->nLength = body.size() - 6;
        }
        pMsg->byEnvelope = h.wCommand == ENCAP_SEND_RR_DATA ? 1 : 2;
        pMsg->link = nDevice;
        std::memcpy(pMsg->abySenderContext, h.abyContext, 8);
        // A non-zero status is delivered as 4000 plus the status, for example 4000 + 3 = 4003.
        // pMsg now belongs to the queue.
        m_stack.PostMessage(pMsg, h.dwStatus == ENCAP_STATUS_SUCCESS ? 0 : ENCAP_ERR_STATUS + h.dwStatus);
        return;
    default:
        // The legacy listing, ListServices, ListInterfaces, UnRegisterSession, Cancel, NOP, others.
        break;
    }
    m_stack.Pool().Free(pMsg);
}

// A link's socket is looked up before a session's. A socket found in neither place is ignored.
void CEncapLayer::OnClose(SOCKET s)
{
    const int nLink = FindLink(s);
    if (nLink >= 0) {
        CloseLink(static_cast<std::size_t>(nLink), static_cast<std::uint32_t>(WSAGetLastError()), false);
        return;
    }
    int nSlot = FindSession(s);
    if (nSlot >= 0) {
        // The session is freed without closing the socket, since the port reports the close.
        FreeSession(static_cast<std::size_t>(nSlot), false);
    }
}

// pSlot holds the message being assembled between readable events. It is cleared when a complete
// frame is returned or when a drain ends.
StackMessage* CEncapLayer::Frame(StackMessage*& pSlot, SOCKET s, std::uint16_t wRoute, std::uintptr_t link,
                                 bool& bClosed)
{
    bClosed = false;
    StackMessage* pMsg = pSlot;
    // Route, link and socket are stamped once, when the slot's message is allocated.
    // SendTargetReply later checks socket against the session.
    if (pMsg == nullptr) {
        pMsg = m_stack.Pool().Alloc();
        if (pMsg == nullptr) {
            return nullptr; // tried again on the next readable event
        }
        pMsg->byKind = MSG_KIND_RECEIVED;
        pMsg->wTransport = TRANSPORT_TCP;
        pMsg->wRoute = wRoute;
        pMsg->link = link;
        pMsg->socket = s;
        pSlot = pMsg;
    }
    CStackPort& port = m_stack.Port();
    std::size_t nRead = 0;

    // The rest of a body too large for a message is read off and dropped, so the stream stays in step.
    if (pMsg->nDrain > 0) {
        std::uint8_t abyScrap[4096];
        // Reads at most 4096 bytes per event. Example: a drain of 5000 takes 4096 bytes now, and
        // the remaining 904 are read on the next event.
        const std::size_t nWant = pMsg->nDrain < sizeof abyScrap ? pMsg->nDrain : sizeof abyScrap;
        if (!port.ReceiveStream(s, abyScrap, nWant, nRead)) {
            bClosed = true;
            return nullptr;
        }
        pMsg->nDrain -= nRead;
        // When the drain ends, the oversized frame is discarded and the next event starts a new
        // frame in a fresh message.
        if (pMsg->nDrain == 0) {
            pSlot = nullptr;
            m_stack.Pool().Free(pMsg);
        }
        return nullptr;
    }
    // Only what the socket holds is read: a slow peer never blocks the pass, and a partial
    // header or body waits in the slot for the next readable event.
    if (pMsg->nHeld < ENCAP_HEADER_SIZE) {
        if (!port.ReceiveStream(s, pMsg->abyData + pMsg->nHeld, ENCAP_HEADER_SIZE - pMsg->nHeld, nRead)) {
            bClosed = true;
            return nullptr;
        }
        pMsg->nHeld += nRead;
        if (pMsg->nHeld < ENCAP_HEADER_SIZE) {
            return nullptr;
        }
    }
    // The length field sits at bytes 2 and 3 of the header and is little-endian. Example: 0x10,
    // 0x00 gives a body of 16 and a total of 40 bytes.
    const std::size_t nBody = static_cast<std::size_t>(pMsg->abyData[2]) | (static_cast<std::size_t>(pMsg->abyData[3]) << 8);
    if (nBody > ENCAP_MAX_BODY) {
        // nHeld is reset so that after the drain the header is not taken from stale bytes. The
        // message stays in pSlot until the drain finishes.
        pMsg->nDrain = nBody;
        pMsg->nHeld = 0;
        return nullptr; // the drain goes on at the next readable event
    }
    const std::size_t nTotal = ENCAP_HEADER_SIZE + nBody;
    if (pMsg->nHeld < nTotal) {
        if (!port.ReceiveStream(s, pMsg->abyData + pMsg->nHeld, nTotal - pMsg->nHeld, nRead)) {
            bClosed = true;
            return nullptr;
        }
        pMsg->nHeld += nRead;
        if (pMsg->nHeld < nTotal) {
            return nullptr;
        }
    }
    // The slot is released before returning, so the caller owns the complete message.
    pSlot = nullptr;
    pMsg->nOffset = 0;
    pMsg->nLength = nTotal;
    return pMsg;
}

// A socket is handled as an originator link if one matches, and otherwise as an accepted target
// session. Client links carry route 0 and the device index. Sessions carry ROUTE_TARGET and the
// slot plus one.
void CEncapLayer::OnTcpReceive(SOCKET s)
{
    bool bClosed = false;
    const int nLink = FindLink(s);
    if (nLink >= 0) {
        EncapClientLink& link = m_links[static_cast<std::size_t>(nLink)];
        StackMessage* pMsg = Frame(link.pPending, s, 0, static_cast<std::uintptr_t>(nLink), bClosed);
        if (bClosed) {
            // WSAGetLastError reports the error left by the failed read. CloseLink also frees the
            // partial message held in link.pPending.
            CloseLink(static_cast<std::size_t>(nLink), static_cast<std::uint32_t>(WSAGetLastError()), false);
        } else if (link.pPending != nullptr && link.pPending->nDrain > 0) {
            // No reply to a request of ours is that long: the stream is out of step.
            CloseLink(static_cast<std::size_t>(nLink), static_cast<std::uint32_t>(WSAECONNABORTED), true);
        } else if (pMsg != nullptr) {
            HandleClientReply(static_cast<std::size_t>(nLink), pMsg);
        }
        return;
    }
    const int nSlot = FindSession(s);
    if (nSlot < 0) {
        return;
    }
    EncapSession& sess = m_sessions[static_cast<std::size_t>(nSlot)];
    StackMessage* pMsg = Frame(sess.pPending, s, ROUTE_TARGET, static_cast<std::uintptr_t>(nSlot) + 1, bClosed);
    if (bClosed) {
        // Frame has already been told of the close, so the socket is not closed a second time.
        FreeSession(static_cast<std::size_t>(nSlot), false);
    } else if (pMsg != nullptr) {
        HandleTargetCommand(static_cast<std::size_t>(nSlot), pMsg);
    }
}

// Takes ownership of a complete frame from a target session. Only a valid SendRRData or
// SendUnitData is posted; every other case frees the message at the end.
void CEncapLayer::HandleTargetCommand(std::size_t nSlot, StackMessage* pMsg)
{
    EncapHeader h;
    EncapHeader::Read({pMsg->abyData, pMsg->nLength}, h);
    std::span<const std::uint8_t> body(pMsg->abyData + ENCAP_HEADER_SIZE, pMsg->nLength - ENCAP_HEADER_SIZE);
    EncapSession& sess = m_sessions[nSlot];
    switch (h.wCommand) {
    case ENCAP_LIST_SERVICES:
    case ENCAP_LIST_IDENTITY:
    case ENCAP_LIST_INTERFACES:
        // The list reply goes back on the session's TCP socket. It does not depend on the session
        // being registered.
        ReplyList(h.wCommand, sess.socket, false, 0, 0);
        break;
    case ENCAP_REGISTER_SESSION:
        RegisterSession(nSlot, h, body);
        break;
    case ENCAP_UNREGISTER_SESSION: {
        // The socket is closed before the notice is posted. The notice carries the former slot
        // plus one, so the stack can drop what belongs to that session.
        FreeSession(nSlot, true);
        if (StackMessage* pNotice = m_stack.Pool().Alloc()) {
            pNotice->byKind = MSG_KIND_LINK_CLOSED;
            pNotice->wRoute = ROUTE_TARGET | 1;
            pNotice->link = nSlot + 1;
            m_stack.PostMessage(pNotice, LINK_CLOSED_UNREGISTER);
        }
        break;
    }
    case ENCAP_SEND_RR_DATA:
    case ENCAP_SEND_UNIT_DATA:
        // A request on a connection that never registered is refused like one with a foreign
        // handle: an unregistered session's handle is 0 and must not match a request's 0.
        if (sess.wState != SESSION_REGISTERED || h.dwSession != sess.dwHandle) {
            std::uint8_t abyReply[ENCAP_HEADER_SIZE];
            EncapHeader r = h;
            r.wLength = 0;
            r.dwStatus = ENCAP_STATUS_INVALID_SESSION;
            r.Write(abyReply);
            // The refusal echoes the request header with length 0, including the session and
            // context sent by the peer.
            m_stack.Port().Send(sess.socket, false, 0, 0, abyReply, sizeof abyReply);
            // If the port no longer lists the socket among its data sockets, the slot is freed
            // without closing it.
            if (!m_stack.Port().InDataList(sess.socket)) {
                FreeSession(nSlot, false);
            }
            break;
        }
        if (body.size() < 6) {
            break; // no interface handle and time-out: dropped
        }
        // The 6-byte interface handle and time-out are skipped, so the stack sees only the CPF
        // items and what follows.
        pMsg->nOffset = ENCAP_HEADER_SIZE + 6;
        pMsg->nLength = body.size() - 6;
        pMsg->byEnvelope = h.wCommand == ENCAP_SEND_RR_DATA ? 1 : 2;
        pMsg->wRoute = ROUTE_TARGET | 1;
        pMsg->link = nSlot + 1;
        // The handle is recorded so that SendTargetReply can tell whether the session was replaced
        // while the request was queued.
        pMsg->dwSession = sess.dwHandle;
        std::memcpy(pMsg->abySenderContext, h.abyContext, 8);
        m_stack.PostMessage(pMsg, 0);
        return; // the queue owns it now
    default:
        // NOP, IndicateStatus, Cancel, the legacy target listing and unknown commands: no reply.
        break;
    }
    m_stack.Pool().Free(pMsg);
}

// Refuses a short body, a version other than 1, non-zero options, and a second registration on a
// session that is already registered.
void CEncapLayer::RegisterSession(std::size_t nSlot, const EncapHeader& h, std::span<const std::uint8_t> body)
{
    EncapSession& sess = m_sessions[nSlot];
    CByteReader r(body);
    const std::uint16_t wVersion = r.U16();
    const std::uint16_t wOptions = r.U16();
    const bool bRefused = !r.Ok() || wVersion != 1 || wOptions != 0 || sess.wState == SESSION_REGISTERED;
    if (!bRefused) {
        // Low byte names the slot; the counter keeps a handle from matching a later session of the slot.
        m_dwHandleCounter = (m_dwHandleCounter + 1) & 0x00FFFFFFu;
        // Example: the counter goes from 0 to 1 and the slot is 4, giving a handle of (1 << 8) | 5
        // = 0x105. After 0xFFFFFF the counter wraps to 0. Slot plus one is at most 128, so it
        // always fits the low byte.
        sess.dwHandle = (m_dwHandleCounter << 8) | static_cast<std::uint32_t>(nSlot + 1);
    }
    std::uint8_t abyReply[ENCAP_HEADER_SIZE + 4];
    EncapHeader reply = h;
    reply.wLength = 4;
    // A refusal carries the session's current handle: 0 when it was never registered, or the
    // existing handle for a repeated RegisterSession.
    reply.dwSession = sess.dwHandle;
    reply.dwStatus = bRefused ? ENCAP_STATUS_UNSUPPORTED_PROTOCOL : ENCAP_STATUS_SUCCESS;
    reply.dwOptions = 0;
    reply.Write(abyReply);
    CByteWriter w(abyReply + ENCAP_HEADER_SIZE, 4);
    w.U16(1);
    w.U16(0);
    const bool bSent = m_stack.Port().Send(sess.socket, false, 0, 0, abyReply, sizeof abyReply);
    // A refused session is closed after its reply has been sent. When the send itself failed, the
    // slot is freed without a close, as in SendSessionData.
    if (bRefused || !bSent) {
        FreeSession(nSlot, bSent);
        return;
    }
    sess.wState = SESSION_REGISTERED;
}

// Builds the same frame as SendLinkData, but uses the session's handle and the context it is
// given.
bool CEncapLayer::SendSessionData(std::size_t nSlot, std::uint16_t wCommand, const std::uint8_t* pContext,
                                  std::span<const std::uint8_t> data)
{
    EncapSession& sess = m_sessions[nSlot];
    std::uint8_t abyFrame[ENCAP_HEADER_SIZE + 6 + MESSAGE_DATA_SIZE];
    if (data.size() > MESSAGE_DATA_SIZE) {
        return false;
    }
    EncapHeader h;
    h.wCommand = wCommand;
    // data is at most MESSAGE_DATA_SIZE, so the frame length and wLength cannot exceed the buffer.
    h.wLength = static_cast<std::uint16_t>(data.size() + 6);
    h.dwSession = sess.dwHandle;
    std::memcpy(h.abyContext, pContext, 8);
    h.Write(abyFrame);
    CByteWriter w(abyFrame + ENCAP_HEADER_SIZE, sizeof abyFrame - ENCAP_HEADER_SIZE);
    w.U32(0);
    w.U16(wCommand == ENCAP_SEND_RR_DATA ? 30 : 0);
    w.Bytes(data);
    if (!m_stack.Port().Send(sess.socket, false, 0, 0, abyFrame, ENCAP_HEADER_SIZE + w.Pos())) {
        FreeSession(nSlot, false); // the port closed the socket
        return false;
    }
    return true;
}

// pMsg->link is the slot plus one. All three checks must hold: slot in use, same socket, and same
// handle. Only then does the reply go out; otherwise it is dropped and false is returned.
bool CEncapLayer::SendTargetReply(StackMessage* pMsg, std::span<const std::uint8_t> data)
{
    if (pMsg == nullptr || pMsg->link == 0 || pMsg->link > m_sessions.size()) {
        return false;
    }
    const std::size_t nSlot = pMsg->link - 1;
    const EncapSession& sess = m_sessions[nSlot];
    // The session may have closed (and the slot been taken again) while the request waited.
    if (!sess.bInUse || sess.socket != pMsg->socket || sess.dwHandle != pMsg->dwSession) {
        return false;
    }
    return SendSessionData(nSlot, pMsg->byEnvelope == 2 ? ENCAP_SEND_UNIT_DATA : ENCAP_SEND_RR_DATA,
                           pMsg->abySenderContext, data);
}

// Returns the frame size, or 0 when there is no reply: the buffer is too small, the command is
// unknown, Identity instance 1 is missing, or the items overflow nCap.
std::size_t CEncapLayer::BuildListReply(std::uint16_t wCommand, std::uint8_t* p, std::size_t nCap)
{
    if (nCap < ENCAP_HEADER_SIZE) {
        return 0;
    }
    // Session 0, status 0, a zero sender context: the request's context is not echoed.
    EncapHeader h;
    h.wCommand = wCommand;
    h.Write(p);
    CByteWriter w(p, nCap);
    // Copying the header onto itself only advances the writer past the 24 header bytes already in
    // place.
    w.Bytes(p, ENCAP_HEADER_SIZE);
    switch (wCommand) {
    case ENCAP_LIST_SERVICES:
        w.U16(1);
        w.Bytes(m_listServicesItem.data(), m_listServicesItem.size());
        break;
    case ENCAP_LIST_INTERFACES:
        w.U16(1);
        w.Fill(0, 62);
        break;
    case ENCAP_LIST_IDENTITY: {
        if (m_stack.Registry().FindInstance(CLASS_IDENTITY, 1) == nullptr) {
            return 0;
        }
        const ST_IDENTITY_DATA& id = m_stack.Identity();
        const std::size_t nName = id.NameLength();
        w.U16(1);
        w.U16(CPF_LIST_IDENTITY);
        // The item length is 34 fixed bytes plus the product name length.
        w.U16(static_cast<std::uint32_t>(34 + nName));
        w.U16(1);
        w.U16Be(2);
        w.U16Be(ENCAP_PORT);
        w.U32Be(m_stack.Port().LocalAddress());
        w.Fill(0, 8);
        id.Write(w);
        w.U8(3);
        break;
    }
    default:
        return 0;
    }
    if (!w.Ok()) {
        return 0;
    }
    // The body length is patched at offset 2 once the items are known. Example: the ListServices
    // reply is 2 + 24 = 26 bytes after the header.
    w.PatchU16(2, static_cast<std::uint32_t>(w.Pos() - ENCAP_HEADER_SIZE));
    return w.Pos();
}

// Builds the reply into a stack buffer of 324 bytes and sends it back. On UDP it goes to the
// requester's address and port; on TCP it goes on socket s.
bool CEncapLayer::ReplyList(std::uint16_t wCommand, SOCKET s, bool bUdp, std::uint32_t dwAddr, std::uint16_t wPort)
{
    std::uint8_t abyReply[ENCAP_HEADER_SIZE + 300];
    const std::size_t n = BuildListReply(wCommand, abyReply, sizeof abyReply);
    if (n == 0) {
        return false;
    }
    // A failed UDP send leaves everything as it was; only the result reports it.
    if (bUdp) {
        return m_stack.Port().Send(s, true, dwAddr, wPort, abyReply, n);
    }
    const bool bSent = m_stack.Port().Send(s, false, 0, 0, abyReply, n);
    // After a failed TCP send, the session on that socket is freed without a close.
    if (!bSent) {
        int nSlot = FindSession(s);
        if (nSlot >= 0) {
            FreeSession(static_cast<std::size_t>(nSlot), false);
        }
    }
    return bSent;
}

// Reads one datagram. A ListIdentity with an empty body is a request and gets an answer. A
// ListIdentity with a body is another device's reply and goes to the station sink.
void CEncapLayer::OnUdpReceive(SOCKET s)
{
    CStackPort& port = m_stack.Port();
    // The I/O socket is the stack's own (CEipStack::ReadIoSocket): only encapsulation comes here.
    std::uint8_t abyData[MESSAGE_DATA_SIZE];
    std::size_t nRead = 0;
    std::uint32_t dwAddr = 0;
    std::uint16_t wPort = 0;
    if (!port.ReceiveDatagram(s, abyData, sizeof abyData, nRead, dwAddr, wPort)) {
        return;
    }
    // Short, oversized, or a header whose length runs past the datagram: dropped.
    EncapHeader h;
    // Example: a 24-byte datagram with wLength 0 passes. A 30-byte datagram claiming wLength 10 is
    // dropped, since only 6 body bytes arrived.
    if (nRead < ENCAP_HEADER_SIZE || nRead > sizeof abyData || !EncapHeader::Read({abyData, nRead}, h) ||
        h.wLength > nRead - ENCAP_HEADER_SIZE) {
        ++m_dwDroppedDatagrams;
        return;
    }
    switch (h.wCommand) {
    case ENCAP_LIST_SERVICES:
    case ENCAP_LIST_INTERFACES:
        ReplyList(h.wCommand, s, true, dwAddr, wPort);
        break;
    case ENCAP_LIST_IDENTITY:
        if (h.wLength == 0) {
            ReplyList(h.wCommand, s, true, dwAddr, wPort);
        } else {
            ST_LIST_IDENTITY_ITEM item;
            // Only h.wLength bytes are parsed, so any trailing bytes beyond the stated length are
            // ignored.
            if (ParseListIdentityReply({abyData + ENCAP_HEADER_SIZE, h.wLength}, item) == EN_IDENTITY_FAULT::None &&
                m_stationSink) {
                m_stationSink(item);
            } else {
                // Replies that fail to parse, and valid ones when no sink is set, both count as
                // dropped.
                ++m_dwDroppedDatagrams;
            }
        }
        break;
    default:
        ++m_dwDroppedDatagrams;
        break;
    }
}

bool CEncapLayer::BroadcastListIdentity()
{
    std::uint8_t abyRequest[ENCAP_HEADER_SIZE] = {};
    EncapHeader h;
    h.wCommand = ENCAP_LIST_IDENTITY;
    h.Write(abyRequest);
    for (SOCKET s : m_udpSockets) {
        // A socket the poll step has not yet moved to the data list sends nothing.
        if (!m_stack.Port().InDataList(s)) {
            continue;
        }
        if (!m_stack.Port().Send(s, true, 0xFFFFFFFFu, ENCAP_PORT, abyRequest, sizeof abyRequest)) {
            return false;
        }
    }
    return true;
}

} // namespace eip
