// The stack's message buffers: a descriptor and a fixed data area, from one pool
// made at start; nothing is allocated per packet.
#pragma once

#include "platform/Socket.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eip {

inline constexpr std::size_t MESSAGE_DATA_SIZE = 1586;
inline constexpr std::size_t ENCAP_HEADER_SIZE = 24;
inline constexpr std::size_t ENCAP_MAX_BODY = 1483; // the largest body a message holds

enum EN_MSG_ROUTE : std::uint16_t {
    ROUTE_ORIGINATOR = 0x0001, // out on a device's TCP link
    ROUTE_UDP = 0x0002,
    ROUTE_TARGET = 0x8000, // received on, or answering, a target session
};

enum EN_MSG_KIND : std::uint8_t {
    MSG_KIND_OPEN_UDP = 0,   // route 2: open a UDP socket on wPort
    MSG_KIND_UDP_OPENED = 1, // the answer to it, back through the queue
    MSG_KIND_SEND_UDP = 4,   // route 2: sendto
    MSG_KIND_RECEIVED = 5,
    MSG_KIND_LINK_CLOSED = 7,
};

enum EN_MSG_TRANSPORT : std::uint16_t { TRANSPORT_TCP = 0, TRANSPORT_UDP = 1 };

struct StackMessage {
    std::uint16_t wRoute = 0;
    std::uint8_t byKind = 0;
    std::uint8_t byEnvelope = 0; // 1 SendRRData, 2 SendUnitData
    std::uint32_t dwError = 0;
    std::uint16_t wTransport = 0;
    std::uintptr_t link = 0; // target session slot + 1, or the device record
    std::uint32_t dwSession = 0; // the session handle the request came on
    std::uint8_t abySenderContext[8] = {};
    std::uint32_t dwPeerAddr = 0; // host byte order
    std::uint16_t wPeerPort = 0;  // host byte order
    SOCKET socket = INVALID_SOCKET;
    std::uint16_t wPort = 0; // port to open (kind 0)
    std::size_t nOffset = 0; // where the current data starts in abyData
    std::size_t nLength = 0; // current data length
    std::size_t nHeld = 0;   // receive framing: bytes of header and body read so far
    std::size_t nDrain = 0;  // receive framing: bytes of an oversized body still to drop
    bool bInUse = false;
    std::uint8_t abyData[MESSAGE_DATA_SIZE] = {};

    std::uint8_t* Data() { return abyData + nOffset; }
    const std::uint8_t* Data() const { return abyData + nOffset; }
};

class CMessagePool {
public:
    bool Init(std::size_t nCount);
    void Exit();
    // A cleared message, or null when the pool is empty.
    StackMessage* Alloc();
    // Null is ignored; a message not from this pool or already free is ignored too.
    void Free(StackMessage* pMsg);
    std::size_t Count() const { return m_messages.size(); }

private:
    std::vector<StackMessage> m_messages;
    std::vector<StackMessage*> m_free;
};

} // namespace eip
