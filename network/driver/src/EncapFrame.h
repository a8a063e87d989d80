// Encapsulation frames and common packet format items of the originator side.
#pragma once

#include <cstdint>
#include <vector>

namespace nethra {

enum EN_ENCAP_COMMAND : std::uint16_t {
    ENCAP_LIST_IDENTITY = 0x0063,
    ENCAP_REGISTER_SESSION = 0x0065,
    ENCAP_UNREGISTER_SESSION = 0x0066,
    ENCAP_SEND_RR_DATA = 0x006F,
    ENCAP_SEND_UNIT_DATA = 0x0070,
};

enum EN_CPF_ITEM : std::uint16_t {
    CPF_NULL_ADDRESS = 0x0000,
    CPF_LIST_IDENTITY = 0x000C,
    CPF_CONNECTED_ADDRESS = 0x00A1,
    CPF_CONNECTED_DATA = 0x00B1,
    CPF_UNCONNECTED_DATA = 0x00B2,
};

constexpr std::size_t kEncapHeaderSize = 24;
constexpr std::uint16_t kEncapPort = 44818;
// Largest encapsulation payload the originator accepts; a CIP explicit reply is far smaller.
constexpr std::size_t kMaxEncapPayload = 4096;

struct ST_ENCAP_HEADER {
    std::uint16_t wCommand = 0;
    std::uint16_t wLength = 0;
    std::uint32_t dwSession = 0;
    std::uint32_t dwStatus = 0;
    std::uint8_t abyContext[8] = {};
    std::uint32_t dwOptions = 0;
};

// Why a frame or item was refused; tests and traces name the failed check.
enum class EN_PARSE_ERROR {
    None,
    ShortHeader,
    LengthMismatch,
    ShortItem,
    MissingItem,
    BadIdentity,
};

void WriteEncapHeader(std::vector<std::uint8_t>& rOut, const ST_ENCAP_HEADER& stHeader);
bool ReadEncapHeader(const std::uint8_t* pbyData, std::size_t nLength, ST_ENCAP_HEADER& rHeader);

std::vector<std::uint8_t> BuildRegisterSession();
std::vector<std::uint8_t> BuildListIdentity();
// SendRRData carrying one Message Router request in an unconnected data item.
std::vector<std::uint8_t> BuildSendRRData(std::uint32_t dwSession, const std::uint8_t abyContext[8],
                                          const std::uint8_t* pbyRequest, std::size_t nLength);
// SendUnitData carrying one request on a class-3 connection.
std::vector<std::uint8_t> BuildSendUnitData(std::uint32_t dwSession, std::uint32_t dwOtConnId,
                                            std::uint16_t wSequenceCount, const std::uint8_t* pbyRequest,
                                            std::size_t nLength);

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
