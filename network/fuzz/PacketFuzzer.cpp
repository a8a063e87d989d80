// libFuzzer entry for the packet parsers: encapsulation header, CPF items, EPATH and the
// ListIdentity item, each fed the same bytes.
#include "cpf/Cpf.h"
#include "encap/EncapLayer.h"
#include "port/StackMessage.h"
#include "router/Epath.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    std::span<const std::uint8_t> data(pData, nSize);
    eip::EncapHeader h;
    eip::EncapHeader::Read(data, h);
    eip::CpfContext ctx;
    if (eip::Cpf_Parse(ctx, data) && !ctx.data.empty()) {
        eip::EpathInfo info;
        std::uint8_t byGeneral = 0;
        std::uint16_t wExtended = 0;
        eip::Epath_Parse(info, ctx.data, byGeneral, wExtended);
    }
    eip::EpathInfo info;
    std::uint8_t byGeneral = 0;
    std::uint16_t wExtended = 0;
    eip::Epath_Parse(info, data, byGeneral, wExtended);
    eip::ST_LIST_IDENTITY_ITEM item;
    eip::ParseListIdentityReply(data, item);
    // A whole datagram: the identity item after a header.
    if (nSize >= eip::ENCAP_HEADER_SIZE) {
        eip::ParseListIdentityReply(data.subspan(eip::ENCAP_HEADER_SIZE), item);
    }
    return 0;
}
