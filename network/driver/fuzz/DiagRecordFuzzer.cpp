// libFuzzer entry for the driver's decoders of diagnostic replies (Connection
// Manager, Ethernet Link and TCP/IP Interface records). The decoders are local to
// their file, so the file is compiled into this target. The first byte picks the
// record and whether it is decoded whole or as one attribute.
#include "../src/Diag.cpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 2)
        return 0;
    const int iKind = pData[0] % 3;
    const bool bWhole = pData[1] < 0x80;
    const int iAttribute = pData[1] % 16;
    eip::CByteReader r(pData + 2, nSize - 2);
    const int iFirst = bWhole ? 1 : iAttribute;
    if (iKind == 0) {
        ST_DIAG_CONNECTION_MANAGER st{};
        ParseConnectionManager(r, st, iFirst, bWhole ? 13 : iAttribute);
    } else if (iKind == 1) {
        ST_DIAG_ETHERNET_LINK st{};
        ParseEthernetLink(r, st, iFirst, bWhole ? 5 : iAttribute);
    } else {
        ST_DIAG_TCP_IP st{};
        bool bStopped = false;
        ParseTcpIp(r, st, iFirst, bWhole ? 9 : iAttribute, bWhole, bStopped);
    }
    return 0;
}
