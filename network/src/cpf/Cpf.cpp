/*
 * Validates a CPF body against three address and data item pairings, records where its data lies,
 * and writes the matching item headers for replies. The data and sockaddr spans that Cpf_Parse
 * stores in the context point into the caller's body, so that body must outlive their use. On any
 * refusal, Fail clears kind and data and records the fault. Cpf_ReadSockaddrItems decodes the
 * 20-byte sockaddr items, and Cpf_WriteSockaddrItems produces the same layout.
 */
#include "cpf/Cpf.h"

#include "common/CipCodes.h"

namespace eip {

const char* CpfFaultName(EN_CPF_FAULT eFault)
{
    switch (eFault) {
    case CPF_FAULT_NONE:
        return "none";
    case CPF_FAULT_SHORT:
        return "short item";
    case CPF_FAULT_ITEM_COUNT:
        return "item count";
    case CPF_FAULT_ADDRESS_TYPE:
        return "address item type";
    case CPF_FAULT_ADDRESS_LENGTH:
        return "address item length";
    case CPF_FAULT_DATA_TYPE:
        return "data item type";
    case CPF_FAULT_LENGTH_MISMATCH:
        return "length mismatch";
    }
    return "unknown";
}

namespace {

bool Fail(CpfContext& ctx, EN_CPF_FAULT eFault)
{
    ctx.eFault = eFault;
    ctx.eKind = CPF_KIND_NONE;
    ctx.data = {};
    return false;
}

} // namespace

bool Cpf_Parse(CpfContext& ctx, std::span<const std::uint8_t> body)
{
    // Only eFault and sockaddr are reset up front. The connection fields keep any earlier values
    // unless this body sets them.
    ctx.eFault = CPF_FAULT_NONE;
    ctx.sockaddr = {};
    if (body.size() < 10) {
        return Fail(ctx, CPF_FAULT_SHORT);
    }
    CByteReader r(body);
    const std::uint16_t wCount = r.U16();
    if (wCount != 2 && wCount != 4) {
        return Fail(ctx, CPF_FAULT_ITEM_COUNT);
    }
    const std::uint16_t wAddrType = r.U16();
    const std::uint16_t wAddrLen = r.U16();
    const std::size_t nTotal = body.size();
    switch (wAddrType) {
    case CPF_NULL_ADDRESS: {
        if (wAddrLen != 0) {
            return Fail(ctx, CPF_FAULT_ADDRESS_LENGTH);
        }
        const std::uint16_t wDataType = r.U16();
        const std::uint16_t wDataLen = r.U16();
        if (!r.Ok() || wDataType != CPF_UNCONNECTED_DATA) {
            return Fail(ctx, r.Ok() ? CPF_FAULT_DATA_TYPE : CPF_FAULT_SHORT);
        }
        // Fixed overhead is 2 for the count, 4 for the address header and 4 for the data header,
        // which makes 10. Four items add two 20-byte sockaddr items, which makes 50. A two-item
        // body with 6 data bytes must be exactly 16 bytes long.
        const std::size_t nExpected = static_cast<std::size_t>(wDataLen) + (wCount == 2 ? 10 : 50);
        if (nExpected != nTotal) {
            return Fail(ctx, CPF_FAULT_LENGTH_MISMATCH);
        }
        ctx.eKind = CPF_KIND_UNCONNECTED;
        ctx.wDataItemLength = wDataLen;
        // The lengths already match the body, so Bytes cannot fail. With four items, Rest is
        // exactly the 40 sockaddr bytes, and they are left for Cpf_ReadSockaddrItems to check.
        ctx.data = r.Bytes(wDataLen);
        if (wCount == 4) {
            ctx.sockaddr = r.Rest();
        }
        return true;
    }
    case CPF_CONNECTED_ADDRESS: {
        if (wAddrLen != 4) {
            return Fail(ctx, CPF_FAULT_ADDRESS_LENGTH);
        }
        // Overhead here is 14: the 10 above plus the 4-byte connection ID. The data item must end
        // the body, so a four-item count passes but no sockaddr span is recorded.
        ctx.dwConnectionId = r.U32();
        const std::uint16_t wDataType = r.U16();
        const std::uint16_t wDataLen = r.U16();
        if (!r.Ok() || wDataType != CPF_CONNECTED_DATA) {
            return Fail(ctx, r.Ok() ? CPF_FAULT_DATA_TYPE : CPF_FAULT_SHORT);
        }
        // The data item starts with its 16-bit sequence count.
        if (static_cast<std::size_t>(wDataLen) + 14 != nTotal || wDataLen < 2) {
            return Fail(ctx, CPF_FAULT_LENGTH_MISMATCH);
        }
        ctx.eKind = CPF_KIND_CONNECTED;
        ctx.wDataItemLength = wDataLen;
        ctx.wSequenceCount = r.U16();
        // wDataLen is at least 2 here, so the subtraction cannot wrap, and data excludes the
        // sequence count.
        ctx.data = r.Bytes(wDataLen - 2u);
        return true;
    }
    case CPF_SEQUENCED_ADDRESS: {
        if (wAddrLen != 8) {
            return Fail(ctx, CPF_FAULT_ADDRESS_LENGTH);
        }
        ctx.dwConnectionId = r.U32();
        ctx.dwSequenceNumber = r.U32();
        const std::uint16_t wDataType = r.U16();
        const std::uint16_t wDataLen = r.U16();
        if (!r.Ok() || wDataType != CPF_CONNECTED_DATA) {
            return Fail(ctx, r.Ok() ? CPF_FAULT_DATA_TYPE : CPF_FAULT_SHORT);
        }
        // Overhead 18 adds the connection ID and the 4-byte sequence number. This data item has no
        // sequence count, so data is the whole item.
        if (static_cast<std::size_t>(wDataLen) + 18 != nTotal) {
            return Fail(ctx, CPF_FAULT_LENGTH_MISMATCH);
        }
        ctx.eKind = CPF_KIND_SEQUENCED;
        ctx.wDataItemLength = wDataLen;
        ctx.data = r.Bytes(wDataLen);
        return true;
    }
    default:
        return Fail(ctx, CPF_FAULT_ADDRESS_TYPE);
    }
}

// Each item is 20 bytes: type and length little-endian, then family, port and address big-endian,
// then 8 skipped bytes. 40 bytes give two items. With 30 bytes the second item fails, so the call
// returns false. An empty span returns true with neither item present.
bool Cpf_ReadSockaddrItems(std::span<const std::uint8_t> items, ST_SOCKADDR_ITEM& ot, ST_SOCKADDR_ITEM& to)
{
    ot = {};
    to = {};
    CByteReader r(items);
    while (r.Ok() && r.Remaining() > 0) {
        const std::uint16_t wType = r.U16();
        const std::uint16_t wLength = r.U16();
        const std::uint16_t wFamily = r.U16Be();
        const std::uint16_t wPort = r.U16Be();
        const std::uint32_t dwAddr = r.U32Be();
        r.Skip(8);
        if (!r.Ok() || wLength != 16 || wFamily != 2 || (wType != CPF_SOCKADDR_OT && wType != CPF_SOCKADDR_TO)) {
            return false;
        }
        ST_SOCKADDR_ITEM& item = wType == CPF_SOCKADDR_OT ? ot : to;
        if (item.bPresent) {
            return false; // the same direction twice
        }
        item = {true, wPort, dwAddr};
    }
    return r.Ok();
}

void Cpf_WriteUnconnected(CByteWriter& w, std::size_t nDataLength)
{
    w.U16(2);
    w.U16(CPF_NULL_ADDRESS);
    w.U16(0);
    w.U16(CPF_UNCONNECTED_DATA);
    w.U16(static_cast<std::uint32_t>(nDataLength));
}

void Cpf_WriteConnected(CByteWriter& w, std::uint32_t dwConnectionId, std::uint16_t wSequenceCount,
                        std::size_t nDataLength)
{
    w.U16(2);
    w.U16(CPF_CONNECTED_ADDRESS);
    w.U16(4);
    w.U32(dwConnectionId);
    w.U16(CPF_CONNECTED_DATA);
    // The length counts the 2-byte sequence count written right after it.
    w.U16(static_cast<std::uint32_t>(nDataLength + 2));
    w.U16(wSequenceCount);
}

// Writes the 20-byte layout that Cpf_ReadSockaddrItems accepts, O->T first, with the 8 padding
// bytes zeroed.
void Cpf_WriteSockaddrItems(CByteWriter& w, std::uint32_t dwOtAddr, std::uint16_t wOtPort, std::uint32_t dwToAddr,
                            std::uint16_t wToPort)
{
    const struct {
        std::uint16_t wType;
        std::uint32_t dwAddr;
        std::uint16_t wPort;
    } items[2] = {{CPF_SOCKADDR_OT, dwOtAddr, wOtPort}, {CPF_SOCKADDR_TO, dwToAddr, wToPort}};
    for (const auto& it : items) {
        w.U16(it.wType);
        w.U16(16);
        w.U16Be(2);
        w.U16Be(it.wPort);
        w.U32Be(it.dwAddr);
        w.Fill(0, 8);
    }
}

} // namespace eip
