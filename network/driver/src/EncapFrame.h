// Common packet format items of the originator side; the stack frames and sends them on its links.
#pragma once

#include <cstdint>
#include <vector>

#include "common/CipCodes.h"
#include "encap/EncapLayer.h"
#include "port/StackMessage.h"

namespace nethra {

// The stack's code table serves the originator side too.
using enum eip::EN_ENCAP_COMMAND;
using enum eip::EN_CPF_ITEM;

constexpr std::size_t kEncapHeaderSize = eip::ENCAP_HEADER_SIZE;

using ST_ENCAP_HEADER = eip::EncapHeader;

// Why a frame or item was refused; tests and traces name the failed check.
enum class EN_PARSE_ERROR {
    None,
    ShortItem,
    MissingItem,
};

void WriteEncapHeader(std::vector<std::uint8_t>& rOut, const ST_ENCAP_HEADER& stHeader);

// CPF items (item count first) of an unconnected and of a connected request.
std::vector<std::uint8_t> BuildUnconnectedItems(const std::uint8_t* pbyRequest, std::size_t nLength);
std::vector<std::uint8_t> BuildConnectedItems(std::uint32_t dwOtConnId, std::uint16_t wSequenceCount,
                                              const std::uint8_t* pbyRequest, std::size_t nLength);

// The data item of a SendRRData or SendUnitData reply.
struct ST_CPF_REPLY {
    bool bConnected = false;
    std::uint32_t dwConnId = 0;       // connected address item
    std::uint16_t wSequenceCount = 0; // connected data item
    const std::uint8_t* pbyData = nullptr;
    std::size_t nLength = 0;
};

// pbyData/nLength: the CPF items from the item count on (after the interface handle and time-out).
EN_PARSE_ERROR ParseCpfReply(const std::uint8_t* pbyData, std::size_t nLength, bool bUnitData, ST_CPF_REPLY& rReply);

} // namespace nethra
