// Common packet format items: reading them out of a SendRRData/SendUnitData body
// and writing them in front of a reply.
#pragma once

#include "common/ByteReader.h"

#include <cstdint>
#include <span>

namespace eip {

struct StackMessage;

enum EN_CPF_KIND : std::uint8_t {
    CPF_KIND_NONE = 0,
    CPF_KIND_UNCONNECTED = 1, // null address + 0x00B2
    CPF_KIND_CONNECTED = 2,   // 0x00A1 + 0x00B1
    CPF_KIND_SEQUENCED = 3,   // 0x8002 + 0x00B1
};

// Why a CPF body was refused.
enum EN_CPF_FAULT : std::uint8_t {
    CPF_FAULT_NONE = 0,
    CPF_FAULT_SHORT,            // fewer than 10 bytes
    CPF_FAULT_ITEM_COUNT,       // not 2 or 4
    CPF_FAULT_ADDRESS_TYPE,     // first item is no address item we know
    CPF_FAULT_ADDRESS_LENGTH,   // address item of the wrong length
    CPF_FAULT_DATA_TYPE,        // second item is not the data item that goes with the address
    CPF_FAULT_LENGTH_MISMATCH,  // item lengths and the body length disagree
};

const char* CpfFaultName(EN_CPF_FAULT eFault);

struct CpfContext {
    StackMessage* pMsg = nullptr;
    std::span<const std::uint8_t> data; // the data item's content (after the sequence count, if any)
    EN_CPF_KIND eKind = CPF_KIND_NONE;
    std::uint32_t dwConnectionId = 0;
    std::uint16_t wSequenceCount = 0;
    std::uint32_t dwSequenceNumber = 0;
    std::uint16_t wDataItemLength = 0;
    std::span<const std::uint8_t> sockaddr; // the two sockaddr info items, when present
    std::uint16_t wStatusClass = 0;         // internal status class of the message's error
    std::uint32_t dwExtendedCode = 0;
    EN_CPF_FAULT eFault = CPF_FAULT_NONE;
};

// Parses a CPF body (starting at the item count). False with ctx.eFault set when malformed.
bool Cpf_Parse(CpfContext& ctx, std::span<const std::uint8_t> body);

// Writes the items for nDataLength bytes of data that follow: unconnected (null address,
// 0x00B2), connected explicit (0x00A1 with the connection ID, 0x00B1 with the sequence count).
void Cpf_WriteUnconnected(CByteWriter& w, std::size_t nDataLength);
void Cpf_WriteConnected(CByteWriter& w, std::uint32_t dwConnectionId, std::uint16_t wSequenceCount,
                        std::size_t nDataLength);
// The two sockaddr info items (0x8000, 0x8001) written after the data; addresses host order.
void Cpf_WriteSockaddrItems(CByteWriter& w, std::uint32_t dwOtAddr, std::uint16_t wOtPort, std::uint32_t dwToAddr,
                            std::uint16_t wToPort);

// One sockaddr info item: family 2, port and address (host order here).
struct ST_SOCKADDR_ITEM {
    bool bPresent = false;
    std::uint16_t wPort = 0;
    std::uint32_t dwAddr = 0;
};
// Reads the sockaddr info items that follow the data item, in either order. False when an item
// has another type, a length other than 16 or a family other than 2, or bytes are left over.
bool Cpf_ReadSockaddrItems(std::span<const std::uint8_t> items, ST_SOCKADDR_ITEM& ot, ST_SOCKADDR_ITEM& to);

} // namespace eip
