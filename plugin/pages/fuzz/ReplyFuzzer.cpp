// libFuzzer entry for the pages' and the online core's decoders of device
// replies: the identity, a parameter's numeric or string value, and the TCP/IP
// Interface (port) object whole or one attribute. The first byte picks the
// decoder, the second its type or attribute.
#include "pages/PageOnlineInfo.h"
#include "pages/ParamOnlineCodec.h"
#include "user/OnlineEdsDevice.h"

#include "vantor/AppVariant.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 2)
        return 0;
    const BYTE bySelect = pData[0];
    const BYTE byArgument = pData[1];
    const BYTE* pReply = pData + 2;
    const std::size_t nReply = nSize - 2;
    const int nLength = static_cast<int>(nReply);
    switch (bySelect % 5) {
    case 0: {
        ST_DIAG_IDENTITY st{};
        DecodeIdentityReply(pReply, nLength, st);
        break;
    }
    case 1: {
        CAppVariant v;
        DecodeNumericReply(byArgument, pReply, nLength, v);
        break;
    }
    case 2: {
        CString strText;
        DecodeStringReply(pReply, nLength, static_cast<DWORD>(byArgument) * 4, strText);
        break;
    }
    case 3: {
        ST_TCPIP_OBJECT st{};
        ParseTcpIpAttributes(pReply, nReply, &st);
        break;
    }
    default: {
        ST_TCPIP_OBJECT st{};
        ParseTcpIpAttribute(byArgument, pReply, nReply, &st);
        break;
    }
    }
    return 0;
}
