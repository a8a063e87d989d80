/*
 * Serves the TCP/IP Interface object from the block the port keeps. Each read fetches the block,
 * forces the physical link path to a fixed value and writes the requested attributes into the
 * reply. A set fetches the block, changes the control or interface configuration bytes in it and
 * hands the whole block back to the port. Get_Attributes_All pads each string to an even length;
 * Get_Attribute_Single does not.
 */
#include "common/CipCodes.h"
#include "objects/Objects.h"
#include "router/MessageRouter.h"
#include "stack/EipStack.h"

#include <array>
#include <cstring>

namespace eip {

namespace {

// The value is little-endian: bytes 01 02 03 04 give 0x04030201.
std::uint32_t GetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t GetU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The interface configuration: five addresses, domain name length and characters.
void WriteInterfaceConfiguration(CByteWriter& w, const std::uint8_t* pBlock, bool bPad)
{
    // The first 20 bytes are the five 4-byte addresses, copied as stored.
    w.Bytes(pBlock + TCPIP_IFCONFIG, 20);
    std::size_t nDomain = GetU16(pBlock + TCPIP_DOMAIN_LENGTH);
    // A stored length over 48 is cut to 48, so the copy stays inside the domain field.
    if (nDomain > TCPIP_DOMAIN_MAX) {
        nDomain = TCPIP_DOMAIN_MAX;
    }
    w.U16(static_cast<std::uint32_t>(nDomain));
    w.Bytes(pBlock + TCPIP_DOMAIN, nDomain);
    // Example: a 5-character domain gives 2 + 5 + 1 = 8 bytes when padded, and 7 when not.
    if (bPad && (nDomain & 1) != 0) {
        w.U8(0);
    }
}

void WriteHostName(CByteWriter& w, const std::uint8_t* pBlock, bool bPad)
{
    std::size_t nHost = GetU16(pBlock + TCPIP_HOSTNAME_LENGTH);
    // The host name uses the same clamp and padding as the domain name, with 64 as the limit.
    if (nHost > TCPIP_HOSTNAME_MAX) {
        nHost = TCPIP_HOSTNAME_MAX;
    }
    w.U16(static_cast<std::uint32_t>(nHost));
    w.Bytes(pBlock + TCPIP_HOSTNAME, nHost);
    if (bPad && (nHost & 1) != 0) {
        w.U8(0);
    }
}

void ResetPhysicalLinkPath(std::uint8_t* pBlock)
{
    // The path size is written as 2 in its low byte with a zero high byte, followed by the fixed
    // 4-byte path. Whatever path the port holds is never reported.
    pBlock[TCPIP_PATH_SIZE] = 2;
    pBlock[TCPIP_PATH_SIZE + 1] = 0;
    const std::uint8_t abyPath[4] = {0x20, 0xF6, 0x24, 0x01};
    std::memcpy(pBlock + TCPIP_PATH, abyPath, 4);
}

} // namespace

void TcpIp_Service(CEipStack& stack, MrRequest& req)
{
    if (!ServeClassOrFindInstance(req, stack.TcpIpClass())) {
        return;
    }
    std::array<std::uint8_t, TCPIP_BLOCK_SIZE> block{};
    CByteWriter w = req.ReplyWriter();
    switch (req.byService) {
    case CIP_GET_ATTRIBUTES_ALL:
        if (!stack.Port().TcpIpDataOut(block.data())) {
            req.SetStatus(CIP_EMBEDDED_SERVICE_ERROR);
            return;
        }
        ResetPhysicalLinkPath(block.data());
        // Status, capability and control: 12 bytes from offset 0.
        w.Bytes(block.data() + TCPIP_STATUS, 12);
        w.U16(2);
        w.Bytes(block.data() + TCPIP_PATH, 4);
        WriteInterfaceConfiguration(w, block.data(), true);
        WriteHostName(w, block.data(), true);
        break;
    case CIP_GET_ATTRIBUTE_SINGLE:
        if (!RequireAttribute(req)) {
            return;
        }
        if (!stack.Port().TcpIpDataOut(block.data())) {
            req.SetStatus(CIP_EMBEDDED_SERVICE_ERROR);
            return;
        }
        ResetPhysicalLinkPath(block.data());
        switch (req.path.wAttribute) {
        case 1:
            w.Bytes(block.data() + TCPIP_STATUS, 4);
            break;
        case 2:
            w.Bytes(block.data() + TCPIP_CAPABILITY, 4);
            break;
        case 3:
            w.Bytes(block.data() + TCPIP_CONTROL, 4);
            break;
        case 4:
            w.U16(2);
            w.Bytes(block.data() + TCPIP_PATH, 4);
            break;
        case 5:
            WriteInterfaceConfiguration(w, block.data(), false);
            break;
        case 6:
            WriteHostName(w, block.data(), false);
            break;
        default:
            req.SetStatus(CIP_ATTRIBUTE_NOT_SUPPORTED);
            return;
        }
        break;
    case CIP_SET_ATTRIBUTE_SINGLE: {
        if (!RequireAttribute(req)) {
            return;
        }
        if (!stack.Port().TcpIpDataOut(block.data())) {
            req.SetStatus(CIP_EMBEDDED_SERVICE_ERROR);
            return;
        }
        // Sets are allowed only when capability bit 0x10 is set in the port's block.
        if ((GetU32(block.data() + TCPIP_CAPABILITY) & 0x10) == 0) {
            req.SetStatus(CIP_ATTRIBUTE_NOT_SETTABLE);
            return;
        }
        const auto value = req.requestData;
        switch (req.path.wAttribute) {
        case 3: {
            if (value.size() != 4) {
                req.SetStatus(CIP_INVALID_ATTRIBUTE_VALUE);
                return;
            }
            const std::uint32_t dwControl = GetU32(value.data());
            // Only the low four bits may be set, and the low three bits must be 0 to 2. For
            // example, 0x0A passes, while 0x03 and 0x12 are refused.
            if ((dwControl & 0x07) >= 3 || dwControl >= 16) {
                req.SetStatus(CIP_INVALID_ATTRIBUTE_VALUE);
                return;
            }
            // The value is written little-endian into the control field; all other bytes of the
            // block keep the port's values.
            CByteWriter(block.data() + TCPIP_CONTROL, block.size() - TCPIP_CONTROL).U32(dwControl);
            break;
        }
        case 5: {
            if (value.size() > TCPIP_IFCONFIG_SIZE) {
                req.SetStatus(CIP_INVALID_PARAMETER_VALUE);
                return;
            }
            // The value must hold its own domain name: a length that runs past the bytes
            // received (or past the 48 characters kept) is refused, not copied.
            if (value.size() < 22) {
                req.SetStatus(CIP_NOT_ENOUGH_DATA);
                return;
            }
            const std::size_t nDomain = GetU16(value.data() + 20);
            // Example: a length of 10 needs at least 32 bytes and copies exactly 32, and the rest
            // of the 70-byte field stays zero.
            if (nDomain > TCPIP_DOMAIN_MAX || 22 + nDomain > value.size()) {
                req.SetStatus(CIP_INVALID_ATTRIBUTE_VALUE);
                return;
            }
            std::memset(block.data() + TCPIP_IFCONFIG, 0, TCPIP_IFCONFIG_SIZE);
            std::memcpy(block.data() + TCPIP_IFCONFIG, value.data(), 22 + nDomain);
            break;
        }
        default:
            req.SetStatus(CIP_ATTRIBUTE_NOT_SUPPORTED);
            return;
        }
        // The changed block goes back to the port whole; if the port refuses it, the reply is an
        // embedded service error.
        if (!stack.Port().TcpIpDataIn(block.data())) {
            req.SetStatus(CIP_EMBEDDED_SERVICE_ERROR);
            return;
        }
        break;
    }
    default:
        req.SetStatus(CIP_SERVICE_NOT_SUPPORTED);
        return;
    }
    req.nReplyLength = w.Pos();
    req.SetStatus(CIP_OK);
}

} // namespace eip
