// Board configuration record library.
#include "blockfile/CnfLib.h"

#include <cstring>

namespace {

// Zeroes every byte of the record, so each Defaults function below only has to set the fields
// whose default is not zero.
template <typename T> void Clear(T* pRecord) { std::memset(pRecord, 0, sizeof(T)); }

// Copies the smaller of the text length and nField bytes, without the terminator, and relies on
// Clear having zeroed the field first. A 6-character text in a 16-byte field fills 6 bytes; a
// 20-character text is cut to 16.
void SetText(char* pszField, size_t nField, const char* pszText)
{
    size_t n = std::strlen(pszText);
    std::memcpy(pszField, pszText, n < nField ? n : nField);
}

// Always sets the length to 8 and copies exactly eight bytes, so the name passed in needs at least
// eight characters, as each of the four names used below has.
void SetName8(CNF_NAME8& stName, const char* pszName)
{
    stName.byLength = 8;
    std::memcpy(stName.achName, pszName, 8);
}

// Stores the high byte first, so 502 (0x01F6) becomes the bytes 0x01, 0xF6.
void PutBeWord(BYTE* p, WORD w)
{
    p[0] = static_cast<BYTE>(w >> 8);
    p[1] = static_cast<BYTE>(w);
}

}  // namespace

// Zeroes the record and then fills in its defaults; a null pointer is ignored. Fields that are not
// assigned here stay zero.
void CnfGeneralDefaults(CNF_GENERAL* p)
{
    if (p == nullptr)
        return;
    Clear(p);
    p->byProtocol = 73;
    p->byReserved3 = 64;
    SetText(p->szProductTag, sizeof(p->szProductTag), "MULTI-MSG ETH  ");
    p->wReserved23 = 127;
    p->wEquipmentCount = 128;
    p->byTimeOutReqX4 = 40;
    p->byTimeOutReq = 10;
    p->byMaxReq = 24;
    p->abyReserved263[0] = 2;
    p->abyReserved263[1] = 1;
    p->abyReserved263[2] = 1;
    p->byEthBaudRate = 5;
    p->byEthAutoAddr = 1;
    p->byLifetime = 3;
    p->wReserved284 = 60;
    p->wReserved286 = 40;
    p->abyMask[0] = 0xFF;
    p->abyMask[1] = 0xFF;
    p->abyMask[2] = 0xFF;
    p->abyReserved300[0] = 2;
    p->abyReserved300[1] = 2;
    p->abyReserved300[2] = 8;
    p->abyReserved328[0] = 0x12;
    p->abyReserved328[1] = 0x34;
    p->byReserved333 = 62;
    p->byReserved355 = 1;
    SetName8(p->astReservedName[0], "READREAD");
    SetName8(p->astReservedName[1], "WRITWRIT");
    SetName8(p->astReservedName[2], "READTSAP");
    SetName8(p->astReservedName[3], "WRITTSAP");
    // Each message table gets the same header values and a variable list of eight zero WORD
    // entries. Each entry takes 4 bytes (length, type and two data bytes), so the list fills bytes
    // 0 to 31 and has its closing zero at byte 32.
    for (CNF_MSG_TABLE& stTable : p->astMsgTable) {
        stTable.wReserved0 = 1;
        stTable.wReserved2 = 1;
        stTable.byReserved4 = 0;
        AtInitVarList(stTable.abyVarList);
        const WORD wZero = 0;
        for (int i = 0; i < 8; ++i)
            nAtAppendVar(stTable.abyVarList, AT_VAR_WORD, &wZero);
    }
    p->wReserved753 = 30;
    p->wReserved759 = 30;
    p->wReserved769 = 0xF3;
    p->dwReserved771 = 0xFFFFFFFF;
    p->dwReserved779 = 0x001F8240;
    SetText(p->szSnmpCommunitySet, sizeof(p->szSnmpCommunitySet), "tessel");
    SetText(p->szSnmpCommunityGet, sizeof(p->szSnmpCommunityGet), "tessel");
    SetText(p->szSnmpCommunityTrap, sizeof(p->szSnmpCommunityTrap), "tessel");
    p->byIoFwOpenTimeTick = 5;
    p->byIoFwOpenTimeoutTicks = 155;
    p->wEmRequestTimeout = 10;
}

void CnfMsgEntryDefaults(CNF_MSG_ENTRY* p)
{
    if (p != nullptr)
        Clear(p);
}

void CnfEquipmentDefaults(CNF_EQUIPMENT* p)
{
    if (p == nullptr)
        return;
    Clear(p);
    // The only non-zero default is byInUse.
    p->byInUse = 1;
}

void CnfServGeneralDefaults(CNF_SERV_GENERAL* p)
{
    if (p == nullptr)
        return;
    Clear(p);
    p->wReserved0 = 128;
    p->wReserved6 = 5;
    p->byReserved11 = 1;
    p->wReserved12 = 2;
}

void CnfServEntryDefaults(CNF_SERV_ENTRY* p)
{
    if (p == nullptr)
        return;
    Clear(p);
    // The defaults sit at fixed byte offsets inside abyData rather than in named fields.
    p->abyData[51] = 1;
    PutLeWord(&p->abyData[54], 5);
    p->abyData[56] = 2;
}

void CnfAdmioEntryDefaults(CNF_ADMIO_ENTRY* p)
{
    if (p != nullptr)
        Clear(p);
}

void CnfAdmioTableDefaults(CNF_ADMIO_TABLE* p)
{
    if (p != nullptr)
        Clear(p);
}

void CnfMsgEipDefaults(CNF_MSGEIP* p)
{
    if (p == nullptr)
        return;
    Clear(p);
    p->byHeader = 0x38;
    p->byMsgId = CNF_MSG_ID_EIP;
    p->wEquipmentType = CNF_DEVICE_KIND_REMOTE;
    p->awReserved20[0] = 1;
    p->awReserved20[1] = 2;
    p->awReserved20[2] = 1;
    SetText(p->szDriverName, sizeof(p->szDriverName), "PARNOVA.DLL");
    SetText(p->szProtocolName, sizeof(p->szProtocolName), "ETHERNET/IP");
    // To find each entry's awParams index, the code subtracts 62 from wOffset and halves the
    // result. So 62 maps to 0, 98 to 18 and 146 to 42. Indexes that are not listed keep the zero
    // that Clear left.
    static const struct
    {
        WORD wOffset;
        WORD wValue;
    } kParams[] = {
        {62, 0x2FC0},  {64, 0x3030},  {70, 0x3030},  {74, 0x2FC0},  {76, 0x3030},  {98, 0x02FD},
        {100, 0x0303}, {106, 0x0303}, {110, 0x02FD}, {112, 0x0303}, {116, 0x017E}, {118, 0x0181},
        {122, 0x017E}, {124, 0x0181}, {128, 1},      {130, 1},      {132, 1},      {134, 2},
        {136, 1},      {138, 1},      {140, 1},      {142, 1},      {144, 2},      {146, 1},
    };
    for (const auto& stParam : kParams)
        p->awParams[(stParam.wOffset - 62) / 2] = stParam.wValue;
    p->wDeviceCount = 128;
    p->wReserved258 = 0x0630;
}

void CnfEipemDeviceDefaults(CNF_EIPEM_DEVICE* p)
{
    if (p == nullptr)
        return;
    Clear(p);
    p->byMaxRequests = 1;
    p->byReserved51 = 0;
    p->byFixed52 = 10;
    p->byFixed53 = 1;
    p->wMaxMsgSize = 511;
}

void CnfEipioSummaryDefaults(CNF_EIPIO_SUMMARY* p)
{
    if (p != nullptr)
        Clear(p);
}

void CnfEipioDeviceDefaults(CNF_EIPIO_DEVICE* p)
{
    if (p != nullptr)
        Clear(p);
}

void CnfEipioInstanceDefaults(CNF_EIPIO_INSTANCE* p)
{
    if (p != nullptr)
        Clear(p);
}

void CnfEipioAssemblyDefaults(CNF_EIPIO_ASSEMBLY* p)
{
    if (p != nullptr)
        Clear(p);
}

void CnfEipioLocalSlaveDefaults(CNF_EIPIO_LOCAL_SLAVE* p)
{
    if (p != nullptr)
        Clear(p);
}

// Fills a transport record through raw byte offsets, and wKind chooses the layout. A record whose
// first byte is zero counts as fresh. Only a fresh record gets its stored words (bytes 18 to 29)
// set; otherwise the caller's values are kept and only the header and the big-endian copies are
// rewritten.
void CnfTransportDefaults(void* pRecord, WORD wKind, WORD wProtocolCode)
{
    if (pRecord == nullptr)
        return;
    BYTE* p = static_cast<BYTE*>(pRecord);
    const bool bFresh = p[0] == 0;
    // setHeader writes bytes 0 and 1, and setInternet writes bytes 2 and 3.
    auto setHeader = [p](BYTE byMarker, BYTE byKind) {
        p[0] = byMarker;
        p[1] = byKind;
    };
    auto setInternet = [p]() {
        p[2] = 16;
        p[3] = 2;
    };

    switch (wKind) {
    case 1: {
        if (bFresh) {
            WORD wFirst = 0, wSecond = 0;
            // On a fresh kind-1 record, wProtocolCode chooses the words at 22 and 24. Codes that
            // are not listed leave both at zero. For example, code 11 stores 1505 and 0, and code
            // 38 stores 1 and 2.
            if ((wProtocolCode >= 1 && wProtocolCode <= 4) || (wProtocolCode >= 33 && wProtocolCode <= 36)) {
                wFirst = 1;
                wSecond = 1;
            } else if (wProtocolCode == 5 || wProtocolCode == 16 || wProtocolCode == 17) {
                wFirst = 502;
            } else if (wProtocolCode == 11) {
                wFirst = 1505;
            } else if (wProtocolCode == 21 || wProtocolCode == 22) {
                wFirst = 1280;
            } else if (wProtocolCode == 38) {
                wFirst = 1;
                wSecond = 2;
            }
            PutLeWord(p + 22, wFirst);
            PutLeWord(p + 24, wSecond);
        }
        setHeader(30, 1);
        setInternet();
        // Codes 5, 16 and 12 to 15 overwrite the word at 22 even on a record that is not fresh.
        // Code 17 gets 502 only when the record is fresh.
        if (wProtocolCode == 5 || wProtocolCode == 16)
            PutLeWord(p + 22, 502);
        else if (wProtocolCode >= 12 && wProtocolCode <= 15)
            PutLeWord(p + 22, 18245);
        // Bytes 4 and 10 hold big-endian copies of the little-endian words at 22 and 24. With 502
        // at 22, bytes 4 and 5 become 0x01, 0xF6.
        PutBeWord(p + 4, GetLeWord(p + 22));
        PutBeWord(p + 10, GetLeWord(p + 24));
        break;
    }
    case 2:
    case 3:
        // The ISO transport names of some other PLC families are not part of this system.
        setHeader(50, static_cast<BYTE>(wKind));
        // Only kind 2 gets bytes 2 and 3 and the port word at 4; kind 3 gets just its header.
        if (wKind == 2) {
            setInternet();
            PutBeWord(p + 4, 102);
        }
        break;
    case 4:
        // A fresh kind-4 record has bytes 18 to 23 cleared.
        if (bFresh)
            std::memset(p + 18, 0, 6);
        setHeader(30, 4);
        setInternet();
        PutBeWord(p + 4, 502);
        break;
    case 6:
        // A fresh kind-6 record has bytes 18 to 22 cleared.
        if (bFresh)
            std::memset(p + 18, 0, 5);
        setHeader(30, 6);
        setInternet();
        PutBeWord(p + 4, 2222);
        break;
    case 7:
        // A fresh kind-7 record has bytes 18 to 20 cleared and 9600 stored in both words at 26 and
        // 28.
        if (bFresh) {
            std::memset(p + 18, 0, 3);
            PutLeWord(p + 26, 9600);
            PutLeWord(p + 28, 9600);
        }
        setHeader(30, 7);
        setInternet();
        PutBeWord(p + 4, GetLeWord(p + 26));
        // Both big-endian copies come from the word at 26; the word at 28 is not used here.
        PutBeWord(p + 10, GetLeWord(p + 26));
        break;
    // Any other kind leaves the record unchanged.
    default:
        break;
    }
}

// An empty list is a single zero byte, because nAtAppendVar stops walking at the first zero length
// byte.
void AtInitVarList(BYTE* pList)
{
    if (pList != nullptr)
        pList[0] = 0;
}

// Adds one entry laid out as total length, type, then data, and then writes a new zero terminator
// after it. Returns 0 on success. Returns AT_VAR_REFUSED for a null argument, an unknown type, an
// over-long string or a list that is full.
WORD nAtAppendVar(BYTE* pList, BYTE byType, const void* pValue)
{
    if (pList == nullptr || pValue == nullptr)
        return AT_VAR_REFUSED;
    WORD wOffset = 0;
    WORD wEntries = 0;
    // Each entry's first byte is its total size, so adding that byte to the offset jumps to the
    // next entry. The walk refuses once the entry count or the offset reaches its limit.
    while (pList[wOffset] != 0) {
        wOffset = static_cast<WORD>(wOffset + pList[wOffset]);
        ++wEntries;
        if (wEntries >= AT_VAR_MAX_ENTRIES || wOffset >= AT_VAR_MAX_USED)
            return AT_VAR_REFUSED;
    }
    size_t nLength = 0;
    switch (byType) {
    case AT_VAR_BYTE: nLength = 1; break;
    case AT_VAR_WORD: nLength = 2; break;
    case AT_VAR_DWORD:
    case AT_VAR_DWORD2: nLength = 4; break;
    case AT_VAR_STRING:
        // Reads at most AT_VAR_MAX_STRING + 1 characters. A string of exactly the maximum length
        // is accepted, and a longer one is refused without scanning any further. The string's
        // terminator is not stored.
        nLength = strnlen(static_cast<const char*>(pValue), AT_VAR_MAX_STRING + 1);
        if (nLength > AT_VAR_MAX_STRING)
            return AT_VAR_REFUSED;
        break;
    default: return AT_VAR_REFUSED;
    }
    // The length counts the two header bytes, so a WORD entry is 4 bytes long. The value is copied
    // byte for byte as it sits in memory.
    pList[wOffset] = static_cast<BYTE>(nLength + 2);
    pList[wOffset + 1] = byType;
    std::memcpy(pList + wOffset + 2, pValue, nLength);
    pList[wOffset + 2 + nLength] = 0;
    return 0;
}

// Swaps the two bytes, so 0x1234 becomes 0x3412.
WORD SwapWord(WORD w) { return static_cast<WORD>((w >> 8) | (w << 8)); }

// Reverses all four bytes, so 0x11223344 becomes 0x44332211.
DWORD SwapDWord(DWORD dw)
{
    return (dw >> 24) | ((dw >> 8) & 0x0000FF00u) | ((dw << 8) & 0x00FF0000u) | (dw << 24);
}

// wCount counts 4-byte elements, not bytes.
void SwapDWordArray(void* pDest, const void* pSource, WORD wCount) { SwapElements(pDest, pSource, wCount, 4); }

// Reverses the byte order within each element. Because every element is buffered locally first,
// pDest may be the same as pSource. Element sizes of 0 or above 8 are ignored, since the buffer
// holds only 8 bytes.
void SwapElements(void* pDest, const void* pSource, WORD wCount, WORD wElementSize)
{
    if (pDest == nullptr || pSource == nullptr || wElementSize == 0 || wElementSize > 8)
        return;
    BYTE* pbyDest = static_cast<BYTE*>(pDest);
    const BYTE* pbySource = static_cast<const BYTE*>(pSource);
    for (WORD i = 0; i < wCount; ++i) {
        BYTE abyElement[8];
        std::memcpy(abyElement, pbySource + size_t(i) * wElementSize, wElementSize);
        for (WORD j = 0; j < wElementSize; ++j)
            pbyDest[size_t(i) * wElementSize + j] = abyElement[wElementSize - 1 - j];
    }
}

// A non-zero element size copies wCount times that size in bytes, and overlapping buffers are
// allowed. A size of zero treats wCount as a number of bits: it rounds up to whole bytes and
// clears the unused high bits of the last byte. For example, 10 bits copy 2 bytes and mask the
// last one with 0x03.
void CopyElements(void* pDest, const void* pSource, WORD wCount, WORD wElementSize)
{
    if (pDest == nullptr || pSource == nullptr)
        return;
    if (wElementSize != 0) {
        std::memmove(pDest, pSource, size_t(wCount) * wElementSize);
        return;
    }
    size_t nBytes = (size_t(wCount) + 7) / 8;
    std::memmove(pDest, pSource, nBytes);
    if (wCount % 8 != 0) {
        BYTE* pbyLast = static_cast<BYTE*>(pDest) + nBytes - 1;
        *pbyLast = static_cast<BYTE>(*pbyLast & ((1u << (wCount % 8)) - 1));
    }
}

// Copies wCount bytes, allowing overlap, and does nothing if either pointer is null.
void CopyBytes(void* pDest, const void* pSource, WORD wCount)
{
    if (pDest != nullptr && pSource != nullptr)
        std::memmove(pDest, pSource, wCount);
}
