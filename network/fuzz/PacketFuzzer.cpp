// libFuzzer entry for the packet parsers: encapsulation header, CPF items, EPATH, the
// ListIdentity item, sockaddr info items, CCO attribute values and I/O datagrams, each fed the same bytes.
#include "common/ByteReader.h"
#include "cpf/Cpf.h"
#include "encap/EncapLayer.h"
#include "io/IoLayer.h"
#include "objects/Cco.h"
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
    eip::ST_SOCKADDR_ITEM ot, to;
    eip::Cpf_ReadSockaddrItems(data, ot, to);
    eip::CcoInstance inst;
    eip::CByteReader r(data);
    for (std::uint16_t wAttribute : eip::CCO_SET_ALL_ORDER) {
        eip::Cco_ReadAttribute(r, wAttribute, inst);
    }
    // An I/O datagram against consumptions of each header mode.
    static eip::CIoLayer s_io;
    static std::uint8_t s_abyIn[3][8];
    static std::uint16_t s_wRunIdle = 0;
    static bool s_bInit = false;
    if (!s_bInit) {
        s_io.Init(nullptr, nullptr, nullptr);
        for (int i = 0; i < 3; ++i) {
            eip::ST_IO_CONSUMPTION c;
            c.dwConnectionId = static_cast<std::uint32_t>(i);
            c.dwPeerAddr = 1;
            c.pData = s_abyIn[i];
            c.wSize = 8;
            c.eMode = static_cast<eip::EN_IO_HEADER_MODE>(i);
            c.bClass1 = i != 1;
            c.pwRunIdle = &s_wRunIdle;
            s_io.AddConsumption(c);
        }
        s_bInit = true;
    }
    eip::CpfContext io;
    if (eip::Cpf_Parse(io, data)) {
        s_io.Consume(io, 1, 0);
    }
    // A whole datagram: the identity item after a header.
    if (nSize >= eip::ENCAP_HEADER_SIZE) {
        eip::ParseListIdentityReply(data.subspan(eip::ENCAP_HEADER_SIZE), item);
    }
    return 0;
}
