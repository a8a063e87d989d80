/*
 * Builds the common packet format item lists the originator sends and finds the data item in a
 * reply, writing with eip::CByteWriter and reading with eip::CByteReader. The builders return
 * vectors they own, while ParseCpfReply points into the caller's buffer, which must outlive the
 * reply.
 */
#include "EncapFrame.h"

#include "common/ByteReader.h"
#include "cpf/Cpf.h"

namespace nethra {

// Appends the header after whatever rOut already holds.
void WriteEncapHeader(std::vector<std::uint8_t>& rOut, const ST_ENCAP_HEADER& stHeader)
{
    const std::size_t nAt = rOut.size();
    rOut.resize(nAt + kEncapHeaderSize);
    stHeader.Write(rOut.data() + nAt);
}

std::vector<std::uint8_t> BuildUnconnectedItems(const std::uint8_t* pbyRequest, std::size_t nLength)
{
    std::vector<std::uint8_t> v;
    eip::CByteWriter w(v);
    eip::Cpf_WriteUnconnected(w, nLength);
    w.Bytes(pbyRequest, nLength);
    return v;
}

std::vector<std::uint8_t> BuildConnectedItems(std::uint32_t dwOtConnId, std::uint16_t wSequenceCount,
                                              const std::uint8_t* pbyRequest, std::size_t nLength)
{
    std::vector<std::uint8_t> v;
    eip::CByteWriter w(v);
    eip::Cpf_WriteConnected(w, dwOtConnId, wSequenceCount, nLength);
    w.Bytes(pbyRequest, nLength);
    return v;
}

// Takes the connected data item only when bUnitData is set, and the unconnected data item only
// when it is not. Other items are skipped, and a later data item overwrites an earlier one.
// dwConnId may be set even when the result is MissingItem.
EN_PARSE_ERROR ParseCpfReply(const std::uint8_t* pbyData, std::size_t nLength, bool bUnitData, ST_CPF_REPLY& rReply)
{
    eip::CByteReader r(pbyData, nLength);
    std::uint16_t wCount = r.U16();
    if (!r.Ok())
        return EN_PARSE_ERROR::ShortItem;
    bool bData = false;
    for (std::uint16_t i = 0; i < wCount; ++i) {
        std::uint16_t wType = r.U16();
        std::uint16_t wLen = r.U16();
        if (!r.Has(wLen))
            return EN_PARSE_ERROR::ShortItem;
        eip::CByteReader item(r.Here(), wLen);
        if (wType == CPF_CONNECTED_ADDRESS) {
            rReply.dwConnId = item.U32();
            if (!item.Ok())
                return EN_PARSE_ERROR::ShortItem;
        } else if (wType == CPF_CONNECTED_DATA && bUnitData) {
            // The connected data item starts with its 2-byte sequence count, so the data is what
            // follows it.
            rReply.wSequenceCount = item.U16();
            if (!item.Ok())
                return EN_PARSE_ERROR::ShortItem;
            rReply.bConnected = true;
            rReply.pbyData = item.Here();
            rReply.nLength = item.Remaining();
            bData = true;
        } else if (wType == CPF_UNCONNECTED_DATA && !bUnitData) {
            rReply.bConnected = false;
            rReply.pbyData = item.Here();
            rReply.nLength = wLen;
            bData = true;
        }
        r.Skip(wLen);
    }
    return bData ? EN_PARSE_ERROR::None : EN_PARSE_ERROR::MissingItem;
}

} // namespace nethra
