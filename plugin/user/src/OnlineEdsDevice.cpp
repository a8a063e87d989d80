/*
 * Sends CIP explicit requests to a device held by the driver and decodes the replies. Path and
 * data text are parsed into bytes, and Transmit frames them as service, path size in words, path,
 * and data. SendRoutedRequest wraps the request in a Connection Manager Unconnected Send (service
 * 0x52) built by UnconnectedSend. SendRequest and SendRoutedRequest point m_reply at stack buffers
 * only for the call, keep the general status and the first additional status word, and copy the
 * reply data to the caller. Replies from the TCP/IP object are decoded field by field into
 * ST_TCPIP_OBJECT.
 */
#include "user/OnlineEdsDevice.h"

#include "user/DriverAccess.h"

#include "edscore/NumberParser.h"

#include "platform/Format.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A bounded little-endian reader over reply data.
class CReplyReader
{
public:
    // Every read checks the bytes left first; a short read fails without moving the position.
    CReplyReader(const BYTE* p, size_t n) : m_p(p), m_n(n) {}
    size_t Left() const { return m_n - m_i; }
    bool Bytes(void* pOut, size_t n)
    {
        if (n > Left())
            return false;
        if (n != 0)
            std::memcpy(pOut, m_p + m_i, n);
        m_i += n;
        return true;
    }
    bool Word(std::uint16_t& w)
    {
        BYTE ab[2];
        if (!Bytes(ab, 2))
            return false;
        // Bytes are combined low byte first.
        w = static_cast<std::uint16_t>(ab[0] | (ab[1] << 8));
        return true;
    }
    bool Dword(std::uint32_t& dw)
    {
        BYTE ab[4];
        if (!Bytes(ab, 4))
            return false;
        dw = std::uint32_t(ab[0]) | (std::uint32_t(ab[1]) << 8) | (std::uint32_t(ab[2]) << 16) |
             (std::uint32_t(ab[3]) << 24);
        return true;
    }
    bool Skip(size_t n)
    {
        if (n > Left())
            return false;
        m_i += n;
        return true;
    }

private:
    const BYTE* m_p;
    size_t m_n;
    size_t m_i = 0;
};

// A counted name: taken only when it fits in what is left and in nMax.
bool ReadName(CReplyReader& r, std::uint16_t& wLength, char* pszName, size_t nMax, bool bPad)
{
    std::uint16_t w = 0;
    // The length word is consumed even when the name is rejected; a name of w bytes is copied with
    // no terminator added.
    if (!r.Word(w) || w > r.Left() || w > nMax)
        return false;
    r.Bytes(pszName, w);
    wLength = w;
    // With bPad, an odd length is followed by one pad byte: a length of 5 consumes 2 + 5 + 1
    // bytes.
    if (bPad && w % 2 != 0)
        r.Skip(1);
    return true;
}

// The five 4-byte addresses are taken all together or not at all, which is why 20 bytes are
// checked up front.
bool ReadAddresses(CReplyReader& r, ST_TCPIP_OBJECT* p)
{
    if (r.Left() < 20)
        return false;
    r.Bytes(p->abyIpAddress, 4);
    r.Bytes(p->abyNetworkMask, 4);
    r.Bytes(p->abyGateway, 4);
    r.Bytes(p->abyNameServer, 4);
    r.Bytes(p->abyNameServer2, 4);
    return true;
}

} // namespace

// Spaces are skipped and every other character must start a pair of adjacent hex digits: "21 00"
// gives 2 bytes, while "2 1", a lone final digit, or more bytes than nCapacity give -1. Empty text
// gives 0.
int ParseHexBytes(const CString& strText, BYTE* pbyOut, size_t nCapacity)
{
    const char* p = strText.GetString();
    const size_t n = static_cast<size_t>(strText.GetLength());
    size_t nOut = 0;
    for (size_t i = 0; i < n;) {
        if (p[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= n)
            return -1; // a digit alone at the end
        const int nHigh = HexDigit(p[i]);
        const int nLow = HexDigit(p[i + 1]);
        if (nHigh < 0 || nLow < 0 || nOut >= nCapacity)
            return -1;
        pbyOut[nOut++] = static_cast<BYTE>(nHigh * 16 + nLow);
        i += 2;
    }
    return static_cast<int>(nOut);
}

// The analyser's keyword table is built when an EDS is first loaded, not for
// every request: most objects only send one request and never analyse.
COnlineEdsDevice::COnlineEdsDevice() = default;

COnlineEdsDevice::~COnlineEdsDevice() = default;

BYTE COnlineEdsDevice::ParseHexText(CString strText, BYTE* pbyBuffer, size_t nCapacity, BOOL* pbOk)
{
    // The output is capped at MAX_DATA_TEXT_BYTES even when the buffer is larger.
    const int n = ParseHexBytes(strText, pbyBuffer, std::min(nCapacity, MAX_DATA_TEXT_BYTES));
    if (pbOk != nullptr)
        *pbOk = n >= 0;
    return n < 0 ? 0 : static_cast<BYTE>(n);
}

BYTE COnlineEdsDevice::ParsePathText(CString strText, BYTE* pbyBuffer, size_t nCapacity, BOOL* pbOk)
{
    const int n = ParseHexBytes(strText, pbyBuffer, std::min(nCapacity, MAX_PATH_TEXT_BYTES));
    if (pbOk != nullptr)
        *pbOk = n >= 0;
    // Returns the size in 16-bit words: "20 F5 24 01" is 4 bytes, so 2 words; an odd byte count
    // rounds down.
    return n < 0 ? 0 : static_cast<BYTE>(n / 2);
}

BOOL COnlineEdsDevice::Transmit(WORD wDeviceId, const ST_MR_REQUEST* pRequest, ST_MR_REPLY* pReply, DWORD* pdwStatus,
                                WORD wBufferSize)
{
    if (pdwStatus == nullptr)
        return FALSE;
    if (pReply == nullptr || pRequest == nullptr || pRequest->byPathSize == 0 ||
        (pRequest->wDataSize > 0 && pRequest->pbyData == nullptr) || pRequest->pbyPath == nullptr ||
        pReply->pbyAdditional == nullptr || pReply->pbyData == nullptr) {
        *pdwStatus = STATUS_BAD_ARGUMENT;
        return FALSE;
    }
    // A two-byte header (service and path words) plus the path and the data: a 2-word path with 3
    // data bytes gives 3 + 4 + 2 = 9.
    const size_t nLength = size_t(pRequest->wDataSize) + 2 * size_t(pRequest->byPathSize) + 2;
    if (nLength > MAX_REQUEST_BYTES) {
        *pdwStatus = STATUS_BAD_ARGUMENT;
        return FALSE;
    }
    BYTE abyRequest[MAX_REQUEST_BYTES];
    abyRequest[0] = pRequest->byService;
    abyRequest[1] = pRequest->byPathSize;
    std::memcpy(abyRequest + 2, pRequest->pbyPath, 2 * size_t(pRequest->byPathSize));
    if (pRequest->wDataSize != 0)
        std::memcpy(abyRequest + 2 + 2 * size_t(pRequest->byPathSize), pRequest->pbyData, pRequest->wDataSize);

    BYTE abyReply[MAX_REQUEST_BYTES + 1] = {};
    // wReply goes in as the capacity and comes back as the received length.
    WORD wReply = MAX_REQUEST_BYTES;
    DWORD dwExt = 0;
    if (!GetDriverAccess().DynDeviceSendReceive(static_cast<BYTE>(wDeviceId), m_bySendMode,
                                                static_cast<WORD>(nLength), abyRequest, &wReply, abyReply,
                                                pdwStatus, &dwExt))
        return FALSE;
    if (wReply == 0) {
        *pdwStatus = STATUS_EMPTY_REPLY;
        return FALSE;
    }
    if (*pdwStatus != 0)
        return FALSE;
    // The header and the additional status it announces must be in the reply.
    const size_t nReply = std::min<size_t>(wReply, MAX_REQUEST_BYTES);
    // The additional status size is in words: a size of 1 needs at least 4 + 2 = 6 bytes.
    if (nReply < 4 || nReply < 4 + 2 * size_t(abyReply[3])) {
        *pdwStatus = STATUS_EMPTY_REPLY;
        return FALSE;
    }
    pReply->byService = abyReply[0];
    pReply->byReserved = abyReply[1];
    pReply->byGeneralStatus = abyReply[2];
    pReply->byAdditionalSize = abyReply[3];
    const size_t nAdditional = 2 * size_t(abyReply[3]);
    // Both copies are clipped to wBufferSize.
    std::memcpy(pReply->pbyAdditional, abyReply + 4, std::min<size_t>(nAdditional, wBufferSize));
    // wDataSize is set only when data follows the status; both callers reset m_reply to zero
    // first, so a reply without data reads as size 0.
    if (nReply > 4 + nAdditional) {
        const size_t nData = std::min<size_t>(nReply - 4 - nAdditional, wBufferSize);
        pReply->wDataSize = static_cast<WORD>(nData);
        std::memcpy(pReply->pbyData, abyReply + 4 + nAdditional, nData);
    }
    *pdwStatus = 0;
    return TRUE;
}

// The outer data is laid out as time tick, timeout ticks, embedded size (little-endian), the
// embedded request, route size in words, a reserved byte, and the route. wEmbeddedSize is taken
// from params, not computed. Errors are reported only through pdwStatus; the return value is TRUE
// on every path.
BOOL COnlineEdsDevice::UnconnectedSend(WORD wDeviceId, ST_MR_REQUEST* pOuter, const ST_MR_REQUEST* pEmbedded,
                                       ST_UNCONNECTED_SEND params, ST_MR_REPLY* pReply, DWORD* pdwStatus,
                                       WORD wBufferSize)
{
    if (pOuter == nullptr || pOuter->pbyData == nullptr || pEmbedded == nullptr) {
        if (pdwStatus != nullptr)
            *pdwStatus = STATUS_BAD_ARGUMENT;
        return TRUE;
    }
    std::vector<BYTE> vec;
    vec.push_back(params.byTimeTick);
    vec.push_back(params.byTimeoutTicks);
    vec.push_back(static_cast<BYTE>(params.wEmbeddedSize & 0xFF));
    vec.push_back(static_cast<BYTE>(params.wEmbeddedSize >> 8));
    if (params.wEmbeddedSize != 0) {
        vec.push_back(pEmbedded->byService);
        vec.push_back(pEmbedded->byPathSize);
        if (pEmbedded->pbyPath != nullptr)
            vec.insert(vec.end(), pEmbedded->pbyPath, pEmbedded->pbyPath + 2 * size_t(pEmbedded->byPathSize));
        if (pEmbedded->wDataSize != 0 && pEmbedded->pbyData != nullptr)
            vec.insert(vec.end(), pEmbedded->pbyData, pEmbedded->pbyData + pEmbedded->wDataSize);
    }
    vec.push_back(params.byRouteSize);
    vec.push_back(params.byReserved);
    if (params.pbyRoute != nullptr)
        vec.insert(vec.end(), params.pbyRoute, params.pbyRoute + 2 * size_t(params.byRouteSize));
    if (vec.size() > MAX_REQUEST_BYTES) {
        if (pdwStatus != nullptr)
            *pdwStatus = STATUS_BAD_ARGUMENT;
        return TRUE;
    }
    // This writes into the caller's outer buffer, so that buffer must hold MAX_REQUEST_BYTES;
    // SendRoutedRequest sizes it that way.
    std::memcpy(const_cast<BYTE*>(pOuter->pbyData), vec.data(), vec.size());
    pOuter->wDataSize = static_cast<WORD>(vec.size());
    Transmit(wDeviceId, pOuter, pReply, pdwStatus, wBufferSize);
    return TRUE;
}

namespace
{
// The extended status a CIP error names its cause by; its buffer is still the caller's.
WORD FirstAdditionalWord(const ST_MR_REPLY& reply)
{
    // With at least one additional word, its two bytes are read little-endian.
    if (reply.byAdditionalSize == 0 || reply.pbyAdditional == nullptr)
        return 0;
    return static_cast<WORD>(reply.pbyAdditional[0] | (reply.pbyAdditional[1] << 8));
}
} // namespace

BOOL COnlineEdsDevice::SendRequest(BYTE bySendMode, CString strPath, CString strData, BYTE byService, void* pReply,
                                   DWORD dwReplySize, DWORD* pdwStatus)
{
    // The send mode is kept for Transmit to pass on to the driver.
    m_bySendMode = bySendMode;
    m_reply = ST_MR_REPLY{};
    m_dwStatus = 0;
    BYTE abyAdditional[REPLY_BUFFER_BYTES] = {};
    BYTE abyData[REPLY_BUFFER_BYTES] = {};
    // The reply buffers live on this stack frame; m_reply is unhooked from them before returning,
    // so no pointer into the dead frame is kept.
    m_reply.pbyAdditional = abyAdditional;
    m_reply.pbyData = abyData;

    BYTE abyPath[MAX_PATH_TEXT_BYTES] = {};
    BYTE abyRequestData[MAX_DATA_TEXT_BYTES] = {};
    BOOL bPathOk = FALSE;
    // Starts TRUE, so empty data text sends no data instead of failing.
    BOOL bDataOk = TRUE;
    ST_MR_REQUEST request{};
    request.byService = byService;
    request.byPathSize = ParsePathText(strPath, abyPath, sizeof abyPath, &bPathOk);
    request.pbyPath = abyPath;
    if (!strData.IsEmpty())
        request.wDataSize = ParseHexText(strData, abyRequestData, sizeof abyRequestData, &bDataOk);
    request.pbyData = abyRequestData;
    // A path or data text that does not parse skips the transmit and sets only *pdwStatus.
    if (!bPathOk || !bDataOk) {
        if (pdwStatus != nullptr)
            *pdwStatus = STATUS_BAD_ARGUMENT;
    } else {
        Transmit(m_wDeviceId, &request, &m_reply, pdwStatus);
    }
    m_dwStatus = m_reply.byGeneralStatus;
    m_wExtendedStatus = FirstAdditionalWord(m_reply);
    const ST_MR_REPLY reply = m_reply;
    m_reply.pbyAdditional = nullptr;
    m_reply.pbyData = nullptr;
    if (m_dwStatus != 0)
        return FALSE;
    if (pReply == nullptr)
        return TRUE;
    // A path starting with class 0xF5 (TCP/IP) is decoded into ST_TCPIP_OBJECT. Get_Attributes_All
    // (0x01) decodes every field. Get_Attribute_Single (0x0E) with an attribute segment as byte 4
    // decodes one attribute, whose id is byte 5, which a path of 3 words always holds. Other
    // services copy nothing but return TRUE.
    if (request.byPathSize >= 1 && abyPath[0] == 0x20 && abyPath[1] == 0xF5 && dwReplySize >= sizeof(ST_TCPIP_OBJECT)) {
        auto* pObject = static_cast<ST_TCPIP_OBJECT*>(pReply);
        if (byService == 0x01)
            ParseTcpIpAttributes(abyData, reply.wDataSize, pObject);
        else if (byService == 0x0E && request.byPathSize >= 3 && abyPath[4] == 0x30)
            ParseTcpIpAttribute(abyPath[5], abyData, reply.wDataSize, pObject);
        return TRUE;
    }
    // The copy is clipped to the smaller of the reply data and the caller's buffer.
    const size_t n = std::min<size_t>(reply.wDataSize, dwReplySize);
    if (n != 0)
        std::memcpy(pReply, abyData, n);
    return TRUE;
}

BOOL COnlineEdsDevice::SendClassRequest(BYTE bySendMode, BYTE byClass, BYTE byInstance, BYTE byService, void* pReply,
                                        DWORD dwReplySize, DWORD* pdwStatus)
{
    // Class 1 and instance 1 give "20 01 24 01".
    m_strPath = CheckedFormat("20 %02X 24 %02X", byClass, byInstance);
    return SendRequest(bySendMode, m_strPath, CString(), byService, pReply, dwReplySize, pdwStatus);
}

void COnlineEdsDevice::SetAttributePath(BYTE byClass, BYTE byInstance, BYTE byAttribute)
{
    // Only stores the path; the caller fetches it with GetPathText and sends it itself.
    m_strPath = CheckedFormat("20 %02X 24 %02X 30 %02X", byClass, byInstance, byAttribute);
}

BOOL COnlineEdsDevice::SendRoutedRequest(BYTE bySlot, BYTE byClass, BYTE byInstance, BYTE byService, void* pReply,
                                         DWORD dwReplySize, DWORD* pdwStatus)
{
    static const BYTE kConnectionManager[] = {0x20, 0x06, 0x24, 0x01};
    BYTE abyOuterData[MAX_REQUEST_BYTES] = {};
    // The outer request targets the Connection Manager, instance 1, with a 2-word path and its
    // data buffer filled in by UnconnectedSend.
    ST_MR_REQUEST outer{0x52, 2, kConnectionManager, 0, abyOuterData};
    const BYTE abyPath[] = {0x20, byClass, 0x24, byInstance};
    const ST_MR_REQUEST embedded{byService, 2, abyPath, 0, nullptr};
    const BYTE abyRoute[] = {0x01, bySlot};
    // The embedded size 6 is the 2 header bytes plus the 4-byte path; the route is 1 word, port 1
    // followed by the slot.
    const ST_UNCONNECTED_SEND params{0x06, 0x9A, 6, nullptr, 1, 0, abyRoute};

    BYTE abyAdditional[REPLY_BUFFER_BYTES] = {};
    BYTE abyData[REPLY_BUFFER_BYTES] = {};
    m_reply = ST_MR_REPLY{};
    m_reply.pbyAdditional = abyAdditional;
    m_reply.pbyData = abyData;
    UnconnectedSend(m_wDeviceId, &outer, &embedded, params, &m_reply, pdwStatus);
    m_wExtendedStatus = FirstAdditionalWord(m_reply);
    const ST_MR_REPLY reply = m_reply;
    m_reply.pbyAdditional = nullptr;
    m_reply.pbyData = nullptr;
    // Only the general status marks failure; on success m_dwStatus is left as it was.
    if (reply.byGeneralStatus != 0) {
        m_dwStatus = reply.byGeneralStatus;
        return FALSE;
    }
    if (pReply != nullptr) {
        const size_t n = std::min<size_t>(reply.wDataSize, dwReplySize);
        if (n != 0)
            std::memcpy(pReply, abyData, n);
    }
    return TRUE;
}

// Fields are read in order, and the first one that does not fit stops the decoding, leaving every
// later field unchanged. The domain name is padded to even length, and the host name is read only
// when at least 2 bytes remain.
void ParseTcpIpAttributes(const BYTE* pbyData, size_t nSize, ST_TCPIP_OBJECT* p)
{
    CReplyReader r(pbyData, nSize);
    std::uint16_t wWords = 0;
    if (!r.Dword(p->dwStatus) || !r.Dword(p->dwConfigCapability) || !r.Dword(p->dwConfigControl) || !r.Word(wWords))
        return;
    const size_t nPath = 2 * size_t(wWords);
    if (nPath > sizeof p->abyPhysLinkPath || !r.Bytes(p->abyPhysLinkPath, nPath))
        return;
    p->wPhysLinkPathSize = static_cast<std::uint16_t>(nPath);
    if (!ReadAddresses(r, p))
        return;
    if (r.Left() < 2 || !ReadName(r, p->wDomainNameLength, p->szDomainName, 48, true))
        return;
    if (r.Left() >= 2)
        ReadName(r, p->wHostNameLength, p->szHostName, 64, false);
}

void ParseTcpIpAttribute(BYTE byAttribute, const BYTE* pbyData, size_t nSize, ST_TCPIP_OBJECT* p)
{
    CReplyReader r(pbyData, nSize);
    switch (byAttribute) {
    case 1:
    case 2:
    case 3: {
        std::uint32_t* pdw = byAttribute == 1 ? &p->dwStatus : byAttribute == 2 ? &p->dwConfigCapability
                                                                                 : &p->dwConfigControl;
        // For attributes 1 to 3 only the low byte is replaced from the first reply byte; the upper
        // 24 bits are kept.
        if (nSize >= 1)
            *pdw = (*pdw & 0xFFFFFF00u) | pbyData[0];
        break;
    }
    case 4: {
        std::uint16_t wWords = 0;
        if (!r.Word(wWords))
            break;
        const size_t nPath = std::min<size_t>(2 * size_t(wWords), sizeof p->abyPhysLinkPath);
        if (r.Bytes(p->abyPhysLinkPath, nPath))
            p->wPhysLinkPathSize = static_cast<std::uint16_t>(nPath);
        break;
    }
    case 5:
        // Attribute 5 decodes the name only when 2 bytes follow the 20 address bytes; unlike the
        // full decode, the domain name is read without padding.
        if (ReadAddresses(r, p) && nSize >= 22)
            ReadName(r, p->wDomainNameLength, p->szDomainName, 48, false);
        break;
    case 6:
        if (nSize >= 2)
            ReadName(r, p->wHostNameLength, p->szHostName, 64, false);
        break;
    default:
        break;
    }
}
