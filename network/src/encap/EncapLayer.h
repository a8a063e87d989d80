// The encapsulation layer on TCP and UDP port 44818: target sessions, the list
// commands, and SendRRData/SendUnitData framing.
#pragma once

#include "platform/Socket.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace eip {

class CEipStack;
struct StackMessage;

inline constexpr std::size_t SESSION_COUNT = 128;
inline constexpr std::size_t MAX_UDP_SOCKETS = 10;
inline constexpr std::uint32_t LINK_CLOSED_UNREGISTER = 4107;

struct EncapHeader {
    std::uint16_t wCommand = 0;
    std::uint16_t wLength = 0;
    std::uint32_t dwSession = 0;
    std::uint32_t dwStatus = 0;
    std::uint8_t abyContext[8] = {};
    std::uint32_t dwOptions = 0;

    static bool Read(std::span<const std::uint8_t> data, EncapHeader& h);
    void Write(std::uint8_t* p) const; // 24 bytes
};

enum EN_SESSION_STATE : std::uint16_t { SESSION_ACCEPTED = 0, SESSION_REGISTERED = 4 };

struct EncapSession {
    bool bInUse = false;
    SOCKET socket = INVALID_SOCKET;
    std::uint32_t dwHandle = 0;
    std::uint16_t wState = SESSION_ACCEPTED;
    std::uint16_t wKind = 2;
    StackMessage* pPending = nullptr;
};

// The originator link to one device (one per device record of the driver's table).
struct EncapClientLink {
    SOCKET socket = INVALID_SOCKET;
    std::uint32_t dwSession = 0;
    std::uint16_t wState = 0; // 0 idle, 1 TCP connected, 4 session registered
    std::uint16_t wKind = 0;  // 1 once a connect was started
    StackMessage* pWaiting = nullptr; // a copy of the one request that waits for the link
    StackMessage* pPending = nullptr; // the reply being received
    std::uint32_t dwAddr = 0;         // the device, host byte order
    std::uint16_t wPort = 44818;
};

inline constexpr std::size_t DEVICE_LINK_COUNT = 129;

// Internal error codes carried in a stack message's error field.
enum EN_ENCAP_ERROR : std::uint32_t {
    ENCAP_ERR_NONE = 0,
    ENCAP_ERR_LINK_BUSY = 58,         // the link already holds a waiting request
    ENCAP_ERR_SESSION_REFUSED = 65,   // the device refused RegisterSession
    ENCAP_ERR_SOCKET = 1000,          // + the socket error
    ENCAP_ERR_STATUS = 4000,          // + the encapsulation status of a reply
};

// One ListIdentity reply of another device, as read from its identity item.
struct ST_LIST_IDENTITY_ITEM {
    std::uint16_t wItemLength = 0;
    std::uint16_t wProtocolVersion = 0;
    std::uint16_t wSinFamily = 0;
    std::uint16_t wSinPort = 0;
    std::uint32_t dwSinAddrNet = 0; // as on the wire (network byte order, first byte = a of a.b.c.d)
    std::uint16_t wVendorId = 0;
    std::uint16_t wDeviceType = 0;
    std::uint16_t wProductCode = 0;
    std::uint8_t byMajorRevision = 0;
    std::uint8_t byMinorRevision = 0;
    std::uint16_t wStatus = 0;
    std::uint32_t dwSerialNumber = 0;
    std::string strProductName;
    std::uint8_t byState = 0;
};

// Why a ListIdentity reply gave no station.
enum class EN_IDENTITY_FAULT {
    None,
    ShortItem,   // the item count or an item header or body runs past the reply
    MissingItem, // no identity item among the items
    BadIdentity, // the identity fields do not fit the item's own length
};

// Reads the identity item of a ListIdentity reply body (after the encapsulation header). The
// one reader of these replies: the stack's detection and the driver's station records use it.
EN_IDENTITY_FAULT ParseListIdentityReply(std::span<const std::uint8_t> body, ST_LIST_IDENTITY_ITEM& item);

class CEncapLayer {
public:
    using StationSink = std::function<void(const ST_LIST_IDENTITY_ITEM&)>;

    explicit CEncapLayer(CEipStack& stack) : m_stack(stack) {}

    // Builds the fixed items, clears the sessions and opens the UDP sockets on 44818.
    bool Init();
    // Frees pending messages and forgets sockets (the port closes them).
    void Exit();

    // Socket events of the poll step.
    void OnAccept(SOCKET s);
    void OnTcpReceive(SOCKET s);
    void OnUdpReceive(SOCKET s);
    void OnClose(SOCKET s);
    void OnConnected(SOCKET s);

    // Sends a reply (data = CPF items and what follows) in the envelope of its request,
    // on the request's session, with its sender context.
    bool SendTargetReply(StackMessage* pMsg, std::span<const std::uint8_t> data);

    // --- originator side: links to devices
    // The device's address (host byte order) and encapsulation port, set when its record is set up.
    void SetLinkTarget(std::size_t nDevice, std::uint32_t dwAddr, std::uint16_t wPort = 44818);
    // Closes the device's link (its record is freed).
    void ClearLink(std::size_t nDevice);
    // After a request timed out: a link whose stream stopped in the middle of a frame is out of
    // step, and one still waiting for its connect or its session never came up; either is closed,
    // without a notice, and the next request opens and registers it again. True when it was closed.
    bool ResetLinkIfStalled(std::size_t nDevice);
    // Sends pMsg (data = CPF items and what follows; link = device index; envelope 1 or 2)
    // on its device's link, opening and registering the link first. The caller keeps pMsg.
    // 0 when sent or waiting for the link, else the internal error (58, 1000 + socket error).
    std::uint32_t SendOriginatorRequest(const StackMessage* pMsg);
    const EncapClientLink* Link(std::size_t nDevice) const { return nDevice < m_links.size() ? &m_links[nDevice] : nullptr; }

    // ListIdentity replies of other devices go here (detection's station list).
    void SetStationSink(StationSink sink) { m_stationSink = std::move(sink); }
    // Broadcasts a ListIdentity request from every UDP socket; false when a send failed.
    bool BroadcastListIdentity();

    const EncapSession* Session(std::size_t nSlot) const { return nSlot < m_sessions.size() ? &m_sessions[nSlot] : nullptr; }
    std::size_t SessionsInUse() const;
    // The peer address (host order) of the target session a message came on; 0 when unknown.
    std::uint32_t SessionPeerAddress(std::uintptr_t link) const;
    const std::vector<SOCKET>& UdpSockets() const { return m_udpSockets; }

private:
    int FindSession(SOCKET s) const;
    int FindLink(SOCKET s) const;
    // Reads what the socket holds into the message being framed; the complete message
    // (header and body) or null. bClosed: the peer closed or the read failed.
    StackMessage* Frame(StackMessage*& pSlot, SOCKET s, std::uint16_t wRoute, std::uintptr_t link, bool& bClosed);
    void HandleClientReply(std::size_t nDevice, StackMessage* pMsg);
    void CloseLink(std::size_t nDevice, std::uint32_t dwSocketError, bool bClose);
    // Closes the link's socket and forgets its session; the device's address stays.
    void ResetLink(std::size_t nDevice);
    // RegisterSession with the waiting request's sender context: written into p (28 bytes), or sent.
    static void WriteRegisterSession(const EncapClientLink& link, std::uint8_t* p);
    bool SendRegisterSession(std::size_t nDevice);
    bool SendLinkData(std::size_t nDevice, const StackMessage* pMsg);
    void FreeSession(std::size_t nSlot, bool bClose);
    void HandleTargetCommand(std::size_t nSlot, StackMessage* pMsg);
    void RegisterSession(std::size_t nSlot, const EncapHeader& h, std::span<const std::uint8_t> body);
    bool SendSessionData(std::size_t nSlot, std::uint16_t wCommand, const std::uint8_t* pContext,
                         std::span<const std::uint8_t> data);
    // The list replies; an empty result means no reply (no Identity instance).
    std::size_t BuildListReply(std::uint16_t wCommand, std::uint8_t* p, std::size_t nCap);
    bool ReplyList(std::uint16_t wCommand, SOCKET s, bool bUdp, std::uint32_t dwAddr, std::uint16_t wPort);

    CEipStack& m_stack;
    std::array<EncapSession, SESSION_COUNT> m_sessions{};
    std::array<EncapClientLink, DEVICE_LINK_COUNT> m_links{};
    std::uint32_t m_dwHandleCounter = 0;
    std::vector<SOCKET> m_udpSockets;
    SOCKET m_broadcastReceiver = INVALID_SOCKET;
    std::array<std::uint8_t, 24> m_listServicesItem{};
    std::array<std::uint8_t, 40> m_legacyTargetItem{};
    StationSink m_stationSink;
    std::uint32_t m_dwDroppedDatagrams = 0;
};

} // namespace eip
