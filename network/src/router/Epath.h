// The EPATH parser: a CIP path into a fixed record. Every segment is checked whole
// against the bytes of the path before it is read.
#pragma once

#include <cstdint>
#include <span>

namespace eip {

enum EN_EPATH_ELEMENT : std::uint16_t {
    EPATH_CLASS = 0x01,
    EPATH_INSTANCE = 0x02,
    EPATH_MEMBER = 0x04,
    EPATH_CONNECTION_POINT = 0x08,
    EPATH_ATTRIBUTE = 0x10,
    EPATH_KEY = 0x20,
};

enum EN_EPATH_FAULT : std::uint8_t {
    EPATH_FAULT_NONE = 0,
    EPATH_FAULT_TRUNCATED,      // a segment runs past the end of the path
    EPATH_FAULT_REPEATED,       // a segment that may appear once appeared twice
    EPATH_FAULT_KEY_FORMAT,     // electronic key of a format other than 4
};

const char* EpathFaultName(EN_EPATH_FAULT eFault);

struct EpathInfo {
    std::uint16_t wSegmentFlags = 0; // bit 0 logical seen, bit 1 port seen
    std::uint16_t wElementFlags = 0; // EN_EPATH_ELEMENT
    std::uint16_t wClass = 0;
    std::uint16_t wInstance = 0;
    std::uint16_t wMember = 0;
    std::uint16_t wConnPointCount = 0;
    std::uint16_t wConnPoint1 = 0xFFFF;
    std::uint16_t wConnPoint2 = 0xFFFF;
    std::uint16_t wAttribute = 0;
    std::uint16_t wKeyVendorId = 0;
    std::uint16_t wKeyDeviceType = 0;
    std::uint16_t wKeyProductCode = 0;
    std::uint8_t byKeyMajor = 0;
    std::uint8_t byKeyMinor = 0;
    std::uint16_t wKeyCompatibility = 0;
    std::uint16_t wDataSize = 0; // words
    std::span<const std::uint8_t> dataSegment;
    std::uint16_t wPathLength = 0; // bytes

    bool Has(std::uint16_t wElement) const { return (wElementFlags & wElement) != 0; }
};

// Parses the path bytes (size in words × 2). On failure: general status 0x04 / 0xFFFF,
// or 0x01 / 0x0315 for a bad key format, and the fault.
bool Epath_Parse(EpathInfo& info, std::span<const std::uint8_t> path, std::uint8_t& byGeneral,
                 std::uint16_t& wExtended, EN_EPATH_FAULT* pFault = nullptr);

} // namespace eip
