/*
 * Answers the Ethernet Link object. Class requests go to the shared class services. An instance
 * serves Get_Attributes_All with the whole link block the port fills, or Get_Attribute_Single with
 * one slice of that block, picked from a table of offsets and sizes.
 */
#include "common/CipCodes.h"
#include "objects/Objects.h"
#include "router/MessageRouter.h"
#include "stack/EipStack.h"

#include <array>

namespace eip {

void EthLink_Service(CEipStack& stack, MrRequest& req)
{
    if (!ServeClassOrFindInstance(req, stack.EthLinkClass())) {
        return;
    }
    if (req.byService != CIP_GET_ATTRIBUTES_ALL && req.byService != CIP_GET_ATTRIBUTE_SINGLE) {
        req.SetStatus(CIP_SERVICE_NOT_SUPPORTED);
        return;
    }
    if (req.byService == CIP_GET_ATTRIBUTE_SINGLE && !RequireAttribute(req)) {
        return;
    }
    std::array<std::uint8_t, ETHLINK_BLOCK_SIZE> block{};
    if (!stack.Port().EthernetLinkDataOut(block.data())) {
        req.SetStatus(CIP_EMBEDDED_SERVICE_ERROR);
        return;
    }
    CByteWriter w = req.ReplyWriter();
    if (req.byService == CIP_GET_ATTRIBUTES_ALL) {
        w.Bytes(block.data(), block.size());
    } else {
        // speed, flags, physical address, interface counters, media counters
        struct {
            std::size_t nOffset, nSize;
        } const aAttr[5] = {{0, 4}, {4, 4}, {8, 6}, {14, 44}, {58, 48}};
        if (req.path.wAttribute < 1 || req.path.wAttribute > 5) {
            req.SetStatus(CIP_ATTRIBUTE_NOT_SUPPORTED);
            return;
        }
        // Attribute 3, for example, takes entry 2: the 6 bytes at offset 8. The five slices
        // together cover bytes 0 to 105 of the block.
        const auto& a = aAttr[req.path.wAttribute - 1];
        w.Bytes(block.data() + a.nOffset, a.nSize);
    }
    req.nReplyLength = w.Pos();
    req.SetStatus(CIP_OK);
}

} // namespace eip
