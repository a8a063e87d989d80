// Diagnostic exports: one explicit request each, on one cached device slot, and a reply copied field
// by field into the caller's record. Every field is checked against the reply's length.
#include <cstdio>
#include <cstring>
#include <mutex>

#include <nethra/Nethra.h>

#include "common/ByteReader.h"

namespace {

// Slot cache shared by every export: the address whose slot is held, the slot number, and dwHeld,
// which is 1 while a slot is held. Only one address holds a slot at a time.
struct ST_DIAG_CACHE {
    DWORD dwAdrIP = 0;
    BYTE bySlot = 0;
    DWORD dwHeld = 0;
};
ST_DIAG_CACHE g_stCache;
// The cache is shared by every diagnostic export; callers on several threads take turns.
std::recursive_mutex g_mtxCache;

// Returns the cached slot when it is held for this same address. Otherwise it frees the old slot
// and holds a new one, so alternating between two addresses costs a free and a hold on each call.
// It returns 0 on failure, and callers treat 0 as no slot. It takes no lock itself; the exports
// call it with g_mtxCache held.
BYTE GetNumEquip(DWORD dwAdrIP)
{
    if (g_stCache.dwHeld == 1 && g_stCache.dwAdrIP == dwAdrIP)
        return g_stCache.bySlot;
    DWORD dwStatus = 0;
    if (g_stCache.dwHeld == 1) {
        if (!DynDevice_Free(g_stCache.bySlot, &dwStatus)) {
            std::printf("DynDevice_Free Failed dwStatus = %d!\n", static_cast<int>(dwStatus));
            // A slot the driver no longer knows (driver restarted) is forgotten, not kept forever.
            if (dwStatus != STAT_RESSOURCE)
                return 0;
        }
        // Reached when the free succeeded or failed with STAT_RESSOURCE. If the hold below then
        // fails, the cache stays empty and the next call holds afresh.
        g_stCache.dwHeld = 0;
    }
    BYTE bySlot = 0;
    if (!DynDevice_Hold(dwAdrIP, &bySlot, &dwStatus)) {
        std::printf("DynDevice_Hold Failed dwStatus = %d!\n", static_cast<int>(dwStatus));
        return 0;
    }
    g_stCache.dwAdrIP = dwAdrIP;
    g_stCache.bySlot = bySlot;
    g_stCache.dwHeld = 1;
    return bySlot;
}

// The reply of one request: its Message Router header split off.
struct ST_DIAG_REPLY {
    // Raw reply with room for 512 bytes. pbyData points into this object's own abyRaw, so a copy
    // of the struct keeps pointing into the original's buffer.
    BYTE abyRaw[512] = {};
    WORD wLength = 0;
    BYTE byGeneral = 0;
    const BYTE* pbyData = nullptr;
    std::size_t nData = 0;
};

// SEND_CIP_ERROR means a reply arrived with a nonzero general status, which is kept in byGeneral.
enum EN_SEND { SEND_OK, SEND_FAILED, SEND_CIP_ERROR };

// Sends one request on a slot and splits the Message Router header off the reply.
// SEND_FAILED leaves the status to report in *pdwStatus.
EN_SEND SendOnSlot(BYTE bySlot, const BYTE* pbyRequest, WORD wLength, ST_DIAG_REPLY& rReply, DWORD* pdwStatus)
{
    DWORD dwExt = 0;
    if (!DynDevice_SendReceive(bySlot, 0, wLength, pbyRequest, &rReply.wLength, rReply.abyRaw, pdwStatus, &dwExt))
        return SEND_FAILED;
    // The four fixed header bytes must be present before abyRaw[2] and abyRaw[3] are read.
    if (rReply.wLength < 4) {
        *pdwStatus = STAT_LOCK_DATA;
        return SEND_FAILED;
    }
    rReply.byGeneral = rReply.abyRaw[2];
    // The header is 4 bytes plus 2 per additional-status word, so one word gives 6.
    const std::size_t nHeader = 4 + 2u * rReply.abyRaw[3];
    // Tested before the header length, so an error reply counts as SEND_CIP_ERROR even when its
    // additional status is cut short. byGeneral is already set, so GetClass can look for 0x08.
    if (rReply.byGeneral != 0)
        return SEND_CIP_ERROR;
    if (nHeader > rReply.wLength) {
        *pdwStatus = STAT_LOCK_DATA;
        return SEND_FAILED;
    }
    // On SEND_OK the data is whatever follows the header, possibly nothing.
    rReply.pbyData = rReply.abyRaw + nHeader;
    rReply.nData = rReply.wLength - nHeader;
    return SEND_OK;
}

// Sends one request on the cached slot. SEND_FAILED leaves the status to report in *pdwStatus.
EN_SEND Send(DWORD dwAdrIP, const BYTE* pbyRequest, WORD wLength, const char* pszCacheLine, ST_DIAG_REPLY& rReply,
             DWORD* pdwStatus)
{
    const BYTE bySlot = GetNumEquip(dwAdrIP);
    // Slot 0 means GetNumEquip could not hold a slot: the caller's line is printed and the status
    // becomes STAT_PAR.
    if (bySlot == 0) {
        std::fputs(pszCacheLine, stdout);
        *pdwStatus = STAT_PAR;
        return SEND_FAILED;
    }
    return SendOnSlot(bySlot, pbyRequest, wLength, rReply, pdwStatus);
}

// Always returns false, which the DWORD exports return as 0; the optional line is printed first.
bool Fail(DWORD* pdwStatus, DWORD dwStatus, const char* pszLine = nullptr)
{
    if (pszLine)
        std::fputs(pszLine, stdout);
    *pdwStatus = dwStatus;
    return false;
}

// Send for the requests whose CIP error is only a failure: false with *pdwStatus set
// (STAT_LOCK_DATA for an error reply).
bool SendExpectOk(DWORD dwAdrIP, const BYTE* pbyRequest, WORD wLength, const char* pszCacheLine, ST_DIAG_REPLY& rReply,
                  DWORD* pdwStatus)
{
    switch (Send(dwAdrIP, pbyRequest, wLength, pszCacheLine, rReply, pdwStatus)) {
    case SEND_FAILED:
        return false;
    case SEND_CIP_ERROR:
        return Fail(pdwStatus, STAT_LOCK_DATA);
    case SEND_OK:
        break;
    }
    return true;
}

// Read input or output data of an I/O connection (class 0x301) or a local slave (class 0x302).
DWORD GetInOut(DWORD dwAdrIP, BYTE byService, BYTE byClassLow, WORD wId, ST_DIAG_IN_OUT* pst, DWORD* pdwStatus,
               const char* pszRecordLine, const char* pszBufferLine)
{
    if (!pst)
        return Fail(pdwStatus, STAT_PAR, pszRecordLine);
    if (!pst->pyBuffer)
        return Fail(pdwStatus, STAT_PAR, pszBufferLine);
    // Path of 3 words: a 16-bit class segment (0x21, pad, class 0x300 plus byClassLow,
    // little-endian) and an 8-bit instance segment. wId is cut to one byte, and the exports keep
    // it within 1..128 or 1..32.
    const BYTE abyRequest[] = {byService, 0x03, 0x21, 0x00, byClassLow, 0x03, 0x24, static_cast<BYTE>(wId)};
    ST_DIAG_REPLY reply;
    if (!SendExpectOk(dwAdrIP, abyRequest, sizeof abyRequest, "EIP_DiagGetNumEquip Failed !\n", reply, pdwStatus))
        return 0;
    eip::CByteReader r(reply.pbyData, reply.nData);
    // The first reply WORD goes to wWord0. Everything after it is copied to the caller's buffer
    // and its count stored in wLength, so the buffer must hold the rest of the reply.
    const WORD wWord0 = r.U16();
    if (!r.Ok())
        return Fail(pdwStatus, STAT_LOCK_DATA);
    pst->wWord0 = wWord0;
    pst->wLength = static_cast<WORD>(r.Remaining());
    std::memcpy(reinterpret_cast<void*>(pst->pyBuffer), r.Here(), r.Remaining());
    *pdwStatus = STAT_OK;
    return 1;
}

DWORD GetStat(DWORD dwAdrIP, BYTE byClassLow, WORD wId, ST_DIAG_IO_CNX_STAT* pst, WORD* pwLength, DWORD* pdwStatus)
{
    // Service 0x01, Get_Attributes_All, on the same class-0x3xx instance path as GetInOut.
    const BYTE abyRequest[] = {0x01, 0x03, 0x21, 0x00, byClassLow, 0x03, 0x24, static_cast<BYTE>(wId)};
    ST_DIAG_REPLY reply;
    if (!SendExpectOk(dwAdrIP, abyRequest, sizeof abyRequest, "GetNumEquip Failed !\n", reply, pdwStatus))
        return 0;
    // The first two data bytes are skipped, and the reply must carry the whole of abyData after
    // them. Exactly sizeof abyData is copied and reported, whatever the reply's length.
    if (reply.nData < 2 + sizeof pst->abyData)
        return Fail(pdwStatus, STAT_LOCK_DATA);
    std::memcpy(pst->abyData, reply.pbyData + 2, sizeof pst->abyData);
    *pwLength = sizeof pst->abyData;
    *pdwStatus = STAT_OK;
    return 1;
}

DWORD SetRequest(DWORD dwAdrIP, const BYTE* pbyRequest, WORD wLength, DWORD* pdwStatus)
{
    // Only the reply's status matters; its data is discarded.
    ST_DIAG_REPLY reply;
    if (!SendExpectOk(dwAdrIP, pbyRequest, wLength, "EIP_DiagGetNumEquip Failed !\n", reply, pdwStatus))
        return 0;
    *pdwStatus = STAT_OK;
    return 1;
}

// Service 0x63 on an I/O connection (class 0x301) or a local slave (class 0x302): its counters restart.
DWORD ResetCounters(DWORD dwAdrIP, BYTE byClassLow, WORD wId, DWORD* pdwStatus)
{
    const BYTE abyRequest[] = {0x63, 0x03, 0x21, 0x00, byClassLow, 0x03, 0x24, static_cast<BYTE>(wId)};
    return SetRequest(dwAdrIP, abyRequest, sizeof abyRequest, pdwStatus);
}

// Set_Attribute_Single of attribute 1 (the checking time) of an I/O connection or a local slave.
DWORD SetCheckingTime(DWORD dwAdrIP, BYTE byClassLow, WORD wId, WORD wCheckingTime, DWORD* pdwStatus)
{
    // The 4-word path now ends with attribute segment 0x30 0x01. The checking time follows
    // little-endian, so 500 becomes F4 01.
    const BYTE abyRequest[] = {0x10, 0x04, 0x21, 0x00, byClassLow, 0x03, 0x24, static_cast<BYTE>(wId), 0x30, 0x01,
                               static_cast<BYTE>(wCheckingTime), static_cast<BYTE>(wCheckingTime >> 8)};
    return SetRequest(dwAdrIP, abyRequest, sizeof abyRequest, pdwStatus);
}

// Get_Attribute_Single of one attribute of instance 1 of a class, for the fall-backs.
// Returns SEND_OK with the reply, SEND_CIP_ERROR, or SEND_FAILED with the driver status.
EN_SEND GetAttribute(BYTE bySlot, BYTE byClass, BYTE byAttribute, ST_DIAG_REPLY& rReply, DWORD* pdwStatus)
{
    // Service 0x0E, Get_Attribute_Single, on an 8-bit class, instance 1 and the given attribute.
    // The slot is used as given, without GetNumEquip.
    const BYTE abyRequest[] = {0x0E, 0x03, 0x20, byClass, 0x24, 0x01, 0x30, byAttribute};
    return SendOnSlot(bySlot, abyRequest, sizeof abyRequest, rReply, pdwStatus);
}

// The records are packed: their fields are written through memcpy, never bound to references.
template <typename T>
void SetPacked(void* pField, T value)
{
    std::memcpy(pField, &value, sizeof value);
}

// Reads the Connection Manager attributes in record order while the data lasts.
std::size_t ParseConnectionManager(eip::CByteReader& r, ST_DIAG_CONNECTION_MANAGER& rst, int iFirst, int iLast)
{
    // Fills attributes iFirst..iLast in order and stops at the first whose bytes are missing,
    // leaving later fields as they were. It returns the bytes consumed, which the callers report
    // as the record length. Attribute 10 has no branch and consumes nothing.
    const std::size_t nStart = r.Pos();
    void* apwCounters[] = {&rst.wOpenRequests,      &rst.wOpenFormatRejects,   &rst.wOpenResourceRejects,
                           &rst.wOpenOtherRejects,  &rst.wCloseRequests,       &rst.wCloseFormatRequests,
                           &rst.wCloseOtherRequests, &rst.wConnectionTimeouts};
    for (int a = iFirst; a <= iLast; ++a) {
        if (a >= 1 && a <= 8) {
            if (!r.Has(2))
                break;
            // Attributes 1 to 8 are WORD counters reached through the pointer table at index a −
            // 1, so the table order must follow the attribute numbers.
            SetPacked(apwCounters[a - 1], r.U16());
        } else if (a == 9) {
            if (!r.Has(2))
                break;
            const WORD wCount = r.U16();
            // Attribute 9 is a connection count followed by one bit per connection, rounded up to
            // whole bytes, so 20 connections take 3 bytes. The full count is stored, but only as
            // many bytes as abyConnOpenBits holds are copied; the rest are skipped so the reader
            // stays aligned for 11 to 13.
            const std::size_t nBytes = (static_cast<std::size_t>(wCount) + 7) / 8;
            if (!r.Has(nBytes))
                break;
            rst.wNumConnEntries = wCount;
            r.Copy(rst.abyConnOpenBits, std::min<std::size_t>(nBytes, sizeof rst.abyConnOpenBits));
            if (nBytes > sizeof rst.abyConnOpenBits)
                r.Skip(nBytes - sizeof rst.abyConnOpenBits);
        } else if (a == 11) {
            if (!r.Has(2))
                break;
            rst.wCpuUtilization = r.U16();
        } else if (a == 12) {
            if (!r.Has(4))
                break;
            rst.dwMaxBufferSize = r.U32();
        } else if (a == 13) {
            if (!r.Has(4))
                break;
            rst.dwBufferSizeRemaining = r.U32();
        }
    }
    return r.Pos() - nStart;
}

std::size_t ParseEthernetLink(eip::CByteReader& r, ST_DIAG_ETHERNET_LINK& rst, int iFirst, int iLast)
{
    const std::size_t nStart = r.Pos();
    for (int a = iFirst; a <= iLast; ++a) {
        // Byte sizes: attribute 3 is six bytes, 4 is eleven DWORDs (44), 5 is twelve DWORDs (48),
        // and all others are one DWORD. An attribute is read only when its whole size is present.
        std::size_t nSize = a == 3 ? 6 : a == 4 ? 44 : a == 5 ? 48 : 4;
        if (!r.Has(nSize))
            break;
        switch (a) {
        case 1: rst.dwInterfaceSpeed = r.U32(); break;
        case 2: rst.dwInterfaceFlags = r.U32(); break;
        case 3: r.Copy(rst.abyPhysicalAddress, 6); break;
        case 4: for (int i = 0; i < 11; ++i) SetPacked(&rst.adwInterfaceCounters[i], r.U32()); break;
        case 5: for (int i = 0; i < 12; ++i) SetPacked(&rst.adwMediaCounters[i], r.U32()); break;
        default: break;
        }
    }
    return r.Pos() - nStart;
}

// Reads a CIP STRING (u16 length, characters, pad to even) within a limit; false stops the parse.
bool ReadName(eip::CByteReader& r, void* pwLength, char* pszDest, WORD wLimit)
{
    // "plc1" takes 2 + 4 bytes, and "abc" takes 2 + 3 plus 1 pad byte. A length over wLimit, or
    // longer than what remains, stops the parse before anything is stored.
    if (!r.Has(2))
        return false;
    const WORD wLen = r.U16();
    if (wLen > wLimit || !r.Has(wLen))
        return false;
    SetPacked(pwLength, wLen);
    r.Copy(pszDest, wLen);
    if (wLen & 1)
        r.Skip(1);
    return true;
}

// TCP/IP Interface attributes from iFirst to iLast; a stop leaves the record as far as it got.
std::size_t ParseTcpIp(eip::CByteReader& r, ST_DIAG_TCP_IP& rst, int iFirst, int iLast, bool bAll, bool& rbStopped)
{
    const std::size_t nStart = r.Pos();
    rbStopped = false;
    // rbStopped ends the loop; the breaks inside the cases only leave the switch. Attributes 1 to
    // 6 stop on missing data in both modes. For the optional 7 to 9, missing data stops the
    // whole-reply parse (bAll), but in the single-attribute fall-back it only leaves that
    // attribute's Read flag at 0.
    for (int a = iFirst; a <= iLast && !rbStopped; ++a) {
        switch (a) {
        case 1: case 2: case 3: {
            if (!r.Has(4)) { rbStopped = true; break; }
            const DWORD dw = r.U32();
            if (a == 1)
                rst.dwStatus = dw;
            else if (a == 2)
                rst.dwConfigCapability = dw;
            else
                rst.dwConfigControl = dw;
            break;
        }
        case 4: {
            if (!r.Has(2)) { rbStopped = true; break; }
            const WORD wSize = r.U16();
            // The size counts words: twice that many bytes must fit abyPhysLinkPath and be present
            // in full.
            if (2u * wSize > sizeof rst.abyPhysLinkPath || !r.Has(2u * wSize)) { rbStopped = true; break; }
            rst.wPhysLinkPathSize = wSize;
            r.Copy(rst.abyPhysLinkPath, 2u * wSize);
            break;
        }
        case 5:
            // Five address DWORDs (20 bytes) come before the domain name, which may have at most
            // 48 characters.
            if (!r.Has(20)) { rbStopped = true; break; }
            rst.dwIpAddress = r.U32();
            rst.dwNetworkMask = r.U32();
            rst.dwGatewayAddress = r.U32();
            rst.dwNameServer = r.U32();
            rst.dwNameServer2 = r.U32();
            if (!ReadName(r, &rst.wDomainNameLength, rst.szDomainName, 48))
                rbStopped = true;
            break;
        case 6:
            if (!ReadName(r, &rst.wHostNameLength, rst.szHostName, 64))
                rbStopped = true;
            break;
        case 7:
            if (!r.Has(6)) { rbStopped = bAll; break; }
            r.Copy(rst.abySafetyNetworkNumber, 6);
            rst.dwSafetyNetworkNumberRead = 1;
            break;
        case 8:
            if (!r.Has(1)) { rbStopped = bAll; break; }
            rst.byMulticastTtl = r.U8();
            rst.dwTtlRead = 1;
            break;
        case 9:
            if (!r.Has(8)) { rbStopped = bAll; break; }
            r.Copy(rst.abyMulticastConfig, 8);
            rst.dwMulticastConfigRead = 1;
            break;
        default: break;
        }
    }
    return r.Pos() - nStart;
}

// Connection Manager, Ethernet Link and TCP/IP Interface class codes, sent as 8-bit class
// segments.
enum EN_CLASS { CLASS_CM = 0x06, CLASS_ETH = 0xF6, CLASS_TCPIP = 0xF5 };

// Attribute by attribute, for a device that does not serve Get_Attributes_All.
DWORD FallBack(BYTE bySlot, EN_CLASS eClass, void* pRecord, WORD* pwLength, DWORD* pdwStatus)
{
    // Only slots 1..65 are accepted.
    if (bySlot == 0 || bySlot > 65 || !pwLength)
        return Fail(pdwStatus, STAT_PAR);
    // Attribute count per class: 13 for the Connection Manager, 5 for Ethernet Link and 9 for
    // TCP/IP.
    const int iLast = eClass == CLASS_CM ? 13 : eClass == CLASS_ETH ? 5 : 9;
    std::size_t nTotal = 0;
    for (int a = 1; a <= iLast; ++a) {
        // Attribute 10 of the Connection Manager is never requested.
        if (eClass == CLASS_CM && a == 10)
            continue;
        ST_DIAG_REPLY reply;
        switch (GetAttribute(bySlot, static_cast<BYTE>(eClass), static_cast<BYTE>(a), reply, pdwStatus)) {
        case SEND_FAILED:
            return 0;
        case SEND_CIP_ERROR:
            // TCP/IP attributes 7 to 9 are optional, so an error for them is skipped. Any other
            // error fails with STAT_LOCK_DATA, and a transport failure keeps the driver's status.
            if (eClass == CLASS_TCPIP && a >= 7)
                continue;
            return Fail(pdwStatus, STAT_LOCK_DATA);
        case SEND_OK:
            break;
        }
        eip::CByteReader r(reply.pbyData, reply.nData);
        if (eClass == CLASS_CM) {
            // Each reply holds one attribute, so the parser gets a = iFirst = iLast, and the
            // lengths consumed are summed.
            nTotal += ParseConnectionManager(r, *static_cast<ST_DIAG_CONNECTION_MANAGER*>(pRecord), a, a);
        } else if (eClass == CLASS_ETH) {
            nTotal += ParseEthernetLink(r, *static_cast<ST_DIAG_ETHERNET_LINK*>(pRecord), a, a);
        } else {
            bool bStopped = false;
            nTotal += ParseTcpIp(r, *static_cast<ST_DIAG_TCP_IP*>(pRecord), a, a, false, bStopped);
            // This break leaves the for loop: a stopped TCP/IP attribute ends the fall-back with
            // the length reached so far.
            if (bStopped)
                break;
        }
    }
    *pwLength = static_cast<WORD>(nTotal);
    *pdwStatus = STAT_OK;
    return 1;
}

DWORD GetClass(DWORD dwAdrIP, EN_CLASS eClass, void* pRecord, std::size_t nRecord, WORD* pwLength, DWORD* pdwStatus)
{
    // Zeroing first means any field a reply leaves out, in either path, reads 0.
    std::memset(pRecord, 0, nRecord);
    // Get_Attributes_All (0x01) on the class's instance 1.
    const BYTE abyRequest[] = {0x01, 0x02, 0x20, static_cast<BYTE>(eClass), 0x24, 0x01};
    ST_DIAG_REPLY reply;
    switch (Send(dwAdrIP, abyRequest, sizeof abyRequest, "GetNumEquip Failed !\n", reply, pdwStatus)) {
    case SEND_FAILED:
        return 0;
    case SEND_CIP_ERROR:
        // General status 0x08 is CIP's "service not supported". The device is then asked attribute
        // by attribute on the slot Send has just cached for this address.
        if (reply.byGeneral == 0x08)
            return FallBack(g_stCache.bySlot, eClass, pRecord, pwLength, pdwStatus);
        return Fail(pdwStatus, STAT_LOCK_DATA);
    case SEND_OK:
        break;
    }
    eip::CByteReader r(reply.pbyData, reply.nData);
    // The reported length is the number of bytes the parser consumed, not the reply length.
    std::size_t nReached = 0;
    if (eClass == CLASS_CM) {
        nReached = ParseConnectionManager(r, *static_cast<ST_DIAG_CONNECTION_MANAGER*>(pRecord), 1, 13);
    } else if (eClass == CLASS_ETH) {
        nReached = ParseEthernetLink(r, *static_cast<ST_DIAG_ETHERNET_LINK*>(pRecord), 1, 5);
    } else {
        bool bStopped = false;
        nReached = ParseTcpIp(r, *static_cast<ST_DIAG_TCP_IP*>(pRecord), 1, 9, true, bStopped);
    }
    *pwLength = static_cast<WORD>(nReached);
    *pdwStatus = STAT_OK;
    return 1;
}

} // namespace

DWORD EIP_DiagInit(DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    // Forgets any cached slot without freeing it. The reset happens even when pdwStatus is null,
    // though 0 is returned then.
    g_stCache = ST_DIAG_CACHE{};
    if (!pdwStatus)
        return 0;
    *pdwStatus = STAT_OK;
    return 1;
}

DWORD EIP_DiagExit(DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    // When the free fails, the cache still marks the slot held and the driver's status is
    // returned, so a later Exit can try again.
    if (g_stCache.dwHeld == 1) {
        DWORD dwStatus = 0;
        if (!DynDevice_Free(g_stCache.bySlot, &dwStatus)) {
            std::printf("DynDevice_Free Failed dwStatus = %d!\n", static_cast<int>(dwStatus));
            *pdwStatus = dwStatus;
            return 0;
        }
    }
    g_stCache.dwHeld = 0;
    *pdwStatus = STAT_OK;
    return 1;
}

DWORD EIP_DiagGetModuleInfo(DWORD dwAdrIP, ST_DIAG_MODULE_INFO* pstDiagModuleInfo, WORD* pwLength, DWORD* pdwStatus)
{
    // Each export follows one pattern: lock the cache, return 0 with no status when pdwStatus is
    // null, reject bad parameters with STAT_PAR, then send.
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || !pwLength)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetModuleInfo Failed STAT_PAR!\n");
    if (!pstDiagModuleInfo)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetModuleInfo Failed pstDiagModuleInfo == APP_NULL !\n");
    // Get_Attributes_All on class 0x300, instance 1.
    const BYTE abyRequest[] = {0x01, 0x03, 0x21, 0x00, 0x00, 0x03, 0x24, 0x01};
    ST_DIAG_REPLY reply;
    if (!SendExpectOk(dwAdrIP, abyRequest, sizeof abyRequest, "GetNumEquip Failed !\n", reply, pdwStatus))
        return 0;
    if (reply.nData < sizeof pstDiagModuleInfo->abyData)
        return Fail(pdwStatus, STAT_LOCK_DATA);
    std::memcpy(pstDiagModuleInfo->abyData, reply.pbyData, sizeof pstDiagModuleInfo->abyData);
    // The reported length is the WORD at data bytes 8 and 9 plus 12, so 20 there gives 32.
    const WORD wN = static_cast<WORD>(reply.pbyData[8] | (reply.pbyData[9] << 8));
    *pwLength = static_cast<WORD>(wN + 12);
    *pdwStatus = STAT_OK;
    return 1;
}

DWORD EIP_DiagGetIdentity(DWORD dwAdrIP, ST_DIAG_IDENTITY* pstDiagIdentity, WORD* pwLength, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || !pwLength)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetIdentity Failed!\n");
    if (!pstDiagIdentity)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetIdentity Failed pstDiagIdentity == APP_NULL !\n");
    // Get_Attributes_All on the Identity class 1, instance 1.
    const BYTE abyRequest[] = {0x01, 0x02, 0x20, 0x01, 0x24, 0x01};
    ST_DIAG_REPLY reply;
    if (!SendExpectOk(dwAdrIP, abyRequest, sizeof abyRequest, "GetNumEquip Failed !\n", reply, pdwStatus))
        return 0;
    eip::CByteReader r(reply.pbyData, reply.nData);
    // Parsing goes into a local record, so a short reply leaves the caller's record untouched and
    // returns STAT_LOCK_DATA.
    ST_DIAG_IDENTITY st{};
    st.wVendorID = r.U16();
    st.wDeviceType = r.U16();
    st.wProductCode = r.U16();
    st.byMajorRevision = r.U8();
    st.byMinorRevision = r.U8();
    st.wStatus = r.U16();
    st.dwSerialNumber = r.U32();
    st.byNameLength = r.U8();
    r.Copy(st.szProductName, st.byNameLength);
    if (!r.Ok())
        return Fail(pdwStatus, STAT_LOCK_DATA);
    // 15 is the byte sum of the fixed fields read above (2+2+2+1+1+2+4+1). Only they and the
    // name's bytes are copied and reported.
    std::memcpy(pstDiagIdentity, &st, 15u + st.byNameLength);
    *pwLength = static_cast<WORD>(15 + st.byNameLength);
    *pdwStatus = STAT_OK;
    return 1;
}

DWORD EIP_DiagGetInputIOCnx(DWORD dwAdrIP, WORD wIDConnection, ST_DIAG_IN_OUT* pstDiagInOut, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetInputIOCnx Failed dwAdrIP == 0 !\n");
    // Connection ids run 1..128; the local-slave exports below accept 1..32.
    if (wIDConnection == 0 || wIDConnection > 128)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetInputIOCnx Failed wIDConnection == 0 or wIDConnection > 128!\n");
    // Input and output differ only in the service byte, 0x62 here and 0x61 for output. The class
    // low byte is 0x01 for connections and 0x02 for local slaves.
    return GetInOut(dwAdrIP, 0x62, 0x01, wIDConnection, pstDiagInOut, pdwStatus,
                    "EIP_DiagGetInput Failed pstDiagInOut == APP_NULL !\n",
                    "EIP_DiagGetInput Failed pstDiagInOut->pyBuffer == APP_NULL !\n");
}

DWORD EIP_DiagGetOutputIOCnx(DWORD dwAdrIP, WORD wIDConnection, ST_DIAG_IN_OUT* pstDiagInOut, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetOutputIOCnx Failed!\n");
    if (wIDConnection == 0 || wIDConnection > 128)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetOutputIOCnx Failed wIDConnection == 0 or wIDConnection > 128!\n");
    return GetInOut(dwAdrIP, 0x61, 0x01, wIDConnection, pstDiagInOut, pdwStatus,
                    "EIP_DiagGetOutput Failed pstDiagInOut == APP_NULL !\n",
                    "EIP_DiagGetOutput Failed pstDiagInOut->pyBuffer == APP_NULL !\n");
}

DWORD EIP_DiagGetIOCnxStat(DWORD dwAdrIP, WORD wIDConnection, ST_DIAG_IO_CNX_STAT* pstDiagIOCnxStat, WORD* pwLength,
                           DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || !pwLength)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetIOCnxStat Failed dwAdrIP == 0 !\n");
    if (wIDConnection == 0 || wIDConnection > 128)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetIOCnxStat Failed wIDConnection == 0 or wIDConnection > 128!\n");
    if (!pstDiagIOCnxStat)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetIOCnxStat Failed pstDiagIOCnxStat == APP_NULL !\n");
    // The same connection instance path, read with Get_Attributes_All.
    return GetStat(dwAdrIP, 0x01, wIDConnection, pstDiagIOCnxStat, pwLength, pdwStatus);
}

DWORD EIP_DiagGetInputLocalSlave(DWORD dwAdrIP, WORD wLocalSlaveID, ST_DIAG_IN_OUT* pstDiagInOut, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetInputLocalSlave Failed dwAdrIP == 0 !\n");
    if (wLocalSlaveID == 0 || wLocalSlaveID > 32)
        return Fail(pdwStatus, STAT_PAR,
                    "EIP_DiagGetInputLocalSlave Failed wLocalSlaveID == 0 or wLocalSlaveID > 32!\n");
    return GetInOut(dwAdrIP, 0x62, 0x02, wLocalSlaveID, pstDiagInOut, pdwStatus,
                    "EIP_DiagGetInput Failed pstDiagInOut == APP_NULL !\n",
                    "EIP_DiagGetInput Failed pstDiagInOut->pyBuffer == APP_NULL !\n");
}

DWORD EIP_DiagGetOutputLocalSlave(DWORD dwAdrIP, WORD wLocalSlaveID, ST_DIAG_IN_OUT* pstDiagInOut, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetOutputLocalSlave Failed dwAdrIP == 0 !\n");
    if (wLocalSlaveID == 0 || wLocalSlaveID > 32)
        return Fail(pdwStatus, STAT_PAR,
                    "EIP_DiagGetOutputLocalSlave Failed wLocalSlaveID == 0 or wLocalSlaveID > 32!\n");
    return GetInOut(dwAdrIP, 0x61, 0x02, wLocalSlaveID, pstDiagInOut, pdwStatus,
                    "EIP_DiagGetOutput Failed pstDiagInOut == APP_NULL !\n",
                    "EIP_DiagGetOutput Failed pstDiagInOut->pyBuffer == APP_NULL !\n");
}

DWORD EIP_DiagGetLocalSlaveStat(DWORD dwAdrIP, WORD wLocalSlaveID, ST_DIAG_IO_CNX_STAT* pstDiagIOCnxStat,
                                WORD* pwLength, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || !pwLength)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetLocalSlaveStat Failed dwAdrIP == 0 !\n");
    if (wLocalSlaveID == 0 || wLocalSlaveID > 32)
        return Fail(pdwStatus, STAT_PAR,
                    "EIP_DiagGetLocalSlaveStat Failed wLocalSlaveID == 0 or wLocalSlaveID > 32!\n");
    if (!pstDiagIOCnxStat)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetLocalSlaveStat Failed pstDiagIOCnxStat == APP_NULL !\n");
    // The local-slave class 0x302 variant of the statistics read.
    return GetStat(dwAdrIP, 0x02, wLocalSlaveID, pstDiagIOCnxStat, pwLength, pdwStatus);
}

DWORD EIP_DiagGetClassConnectionManager(DWORD dwAdrIP, ST_DIAG_CONNECTION_MANAGER* pstDiagConnectionManager,
                                        WORD* pwLength, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || !pwLength)
        return Fail(pdwStatus, STAT_PAR);
    if (!pstDiagConnectionManager)
        return Fail(pdwStatus, STAT_PAR,
                    "EIP_DiagGetClassConnectionManager Failed pstDiagConnectionManager == APP_NULL !\n");
    // The record size is passed so GetClass can zero the whole record before parsing.
    return GetClass(dwAdrIP, CLASS_CM, pstDiagConnectionManager, sizeof *pstDiagConnectionManager, pwLength,
                    pdwStatus);
}

DWORD EIP_DiagGetClassEthernetLink(DWORD dwAdrIP, ST_DIAG_ETHERNET_LINK* pstDiagEthernetLink, WORD* pwLength,
                                   DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || !pwLength)
        return Fail(pdwStatus, STAT_PAR);
    if (!pstDiagEthernetLink)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetClassEthernetLink Failed pstDiagEthernetLink == APP_NULL !\n");
    return GetClass(dwAdrIP, CLASS_ETH, pstDiagEthernetLink, sizeof *pstDiagEthernetLink, pwLength, pdwStatus);
}

DWORD EIP_DiagGetClassTcpIp(DWORD dwAdrIP, ST_DIAG_TCP_IP* pstDiagTcpIp, WORD* pwLength, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || !pwLength)
        return Fail(pdwStatus, STAT_PAR);
    if (!pstDiagTcpIp)
        return Fail(pdwStatus, STAT_PAR, "EIP_DiagGetClassTcpIp Failed pstDiagTcpIp == APP_NULL !\n");
    return GetClass(dwAdrIP, CLASS_TCPIP, pstDiagTcpIp, sizeof *pstDiagTcpIp, pwLength, pdwStatus);
}

DWORD EIP_DiagSetIOCnxDiagCounters(DWORD dwAdrIP, WORD wIDConnection, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || wIDConnection == 0 || wIDConnection > 128)
        return Fail(pdwStatus, STAT_PAR);
    // Sends service 0x63 on the connection instance; the reply data is ignored.
    return ResetCounters(dwAdrIP, 0x01, wIDConnection, pdwStatus);
}

DWORD EIP_DiagSetLocalSlaveDiagCounters(DWORD dwAdrIP, WORD wLocalSlaveID, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || wLocalSlaveID == 0 || wLocalSlaveID > 32)
        return Fail(pdwStatus, STAT_PAR);
    return ResetCounters(dwAdrIP, 0x02, wLocalSlaveID, pdwStatus);
}

DWORD EIP_DiagSetCcoAccess(DWORD dwAdrIP, WORD wAccessMode, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || wAccessMode > 1)
        return Fail(pdwStatus, STAT_PAR);
    // Access mode 0 or 1, sent as a little-endian WORD with service 0x10 on class 0x300, instance
    // 1.
    const BYTE abyRequest[] = {0x10, 0x03, 0x21, 0x00, 0x00, 0x03, 0x24, 0x01, static_cast<BYTE>(wAccessMode), 0x00};
    return SetRequest(dwAdrIP, abyRequest, sizeof abyRequest, pdwStatus);
}

DWORD EIP_DiagSetIOCnxCheckingTime(DWORD dwAdrIP, WORD wIDConnection, WORD wCheckingTime, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || wIDConnection == 0 || wIDConnection > 128)
        return Fail(pdwStatus, STAT_PAR);
    // The checking time is passed through unchecked; only the address and id are validated.
    return SetCheckingTime(dwAdrIP, 0x01, wIDConnection, wCheckingTime, pdwStatus);
}

DWORD EIP_DiagSetLocalSlaveCheckingTime(DWORD dwAdrIP, WORD wLocalSlaveID, WORD wCheckingTime, DWORD* pdwStatus)
{
    std::lock_guard lock(g_mtxCache);
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || wLocalSlaveID == 0 || wLocalSlaveID > 32)
        return Fail(pdwStatus, STAT_PAR);
    return SetCheckingTime(dwAdrIP, 0x02, wLocalSlaveID, wCheckingTime, pdwStatus);
}
