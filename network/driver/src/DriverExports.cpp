// Exports of the driver interface, the device slots and explicit messaging, and detection.
#include <cstdio>
#include <cstring>
#include <vector>

#include <nethra/Nethra.h>

#include "common/ByteReader.h"
#include "CcoDownload.h"
#include "Driver.h"

using nethra::CNethraDriver;

// Each export that takes a status pointer returns 0 and writes nothing when that pointer is null,
// since there is nowhere to report. Here the driver singleton's Init sets the status, and the
// first argument is never read.
DWORD Interface_Init(DWORD /*dwIgnored*/, DWORD dwTimeout, DWORD* pdwStatus)
{
    if (!pdwStatus)
        return 0;
    return CNethraDriver::Instance().Init(dwTimeout, pdwStatus) ? 1 : 0;
}

// With a null status pointer the driver is not stopped at all; otherwise Exit runs and the status
// is always STAT_OK.
DWORD Interface_Exit(DWORD* pdwStatus)
{
    if (!pdwStatus)
        return 0;
    CNethraDriver::Instance().Exit();
    *pdwStatus = STAT_OK;
    return 1;
}

DWORD DynDevice_Hold(DWORD dwAdrIP, BYTE* pbySlot, DWORD* pdwStatus)
{
    if (!pdwStatus)
        return 0;
    return CNethraDriver::Instance().Hold(dwAdrIP, pbySlot, pdwStatus) ? 1 : 0;
}

DWORD DynDevice_Free(BYTE bySlot, DWORD* pdwStatus)
{
    if (!pdwStatus)
        return 0;
    return CNethraDriver::Instance().Free(bySlot, pdwStatus) ? 1 : 0;
}

DWORD DynDevice_SendReceive(BYTE bySlot, DWORD dwKind, WORD wRequestLength, const BYTE* pbyRequest,
                            WORD* pwReplyLength, BYTE* pbyReply, DWORD* pdwStatus, DWORD* pdwExtStatus)
{
    if (!pdwStatus || !pdwExtStatus)
        return 0;
    return CNethraDriver::Instance().SendReceive(bySlot, dwKind, wRequestLength, pbyRequest, pwReplyLength, pbyReply,
                                                 pdwStatus, pdwExtStatus)
               ? 1
               : 0;
}

// One complete exchange with an address: it holds a slot, sends, copies the reply and frees the
// slot. *pwLength is the request length on entry and the reply length on success. The reply is
// first staged in a 512-byte local buffer, so lpbyBufRx must have room for as many bytes as the
// reply carries.
DWORD EIP_EMSendReceive(DWORD dwAdrIP, DWORD dwKind, BYTE* lpbyBufTx, WORD* pwLength, BYTE* lpbyBufRx,
                        DWORD* pdwStatus, DWORD* pdwExtStatus)
{
    if (!pdwStatus || !pdwExtStatus)
        return 0;
    if (!lpbyBufTx || !pwLength || !lpbyBufRx) {
        std::fputs("EIP_EMSendReceive Failed lpbyBufTx/Rx == APP_NULL !\n", stdout);
        *pdwStatus = STAT_PAR;
        return 0;
    }
    BYTE bySlot = 0;
    DWORD dwHold = 0;
    // The hold's own status is only printed; the caller always sees STAT_PAR.
    if (!DynDevice_Hold(dwAdrIP, &bySlot, &dwHold)) {
        std::printf("DynDevice_Hold Failed dwStatus = %d!\n", static_cast<int>(dwHold));
        *pdwStatus = STAT_PAR;
        return 0;
    }
    BYTE abyReply[512];
    WORD wReply = 0;
    DWORD dwStatus = 0;
    DWORD dwExt = 0;
    // The return value is not used: success is judged by dwStatus alone. On failure, lpbyBufRx and
    // *pwLength keep what they held on entry.
    DynDevice_SendReceive(bySlot, dwKind, *pwLength, lpbyBufTx, &wReply, abyReply, &dwStatus, &dwExt);
    if (dwStatus != STAT_OK) {
        *pdwStatus = dwStatus;
        *pdwExtStatus = dwExt;
    } else {
        std::memcpy(lpbyBufRx, abyReply, wReply);
        *pwLength = wReply;
        *pdwStatus = STAT_OK;
        *pdwExtStatus = 0;
    }
    // The slot is freed whatever the exchange gave. A failed free turns the result into STAT_PAR
    // and 0 even after a good exchange, whose reply is then already in lpbyBufRx.
    DWORD dwFree = 0;
    if (!DynDevice_Free(bySlot, &dwFree)) {
        std::printf("DynDevice_Free Failed dwStatus = %d!\n", static_cast<int>(dwFree));
        *pdwStatus = STAT_PAR;
        return 0;
    }
    return *pdwStatus == STAT_OK ? 1 : 0;
}

DWORD EIP_EMUnconnectedSend(DWORD dwAdrIP, const ST_UCMM_MESSAGE* pstMessage, BYTE* pbyReply, WORD* pwReplyLength,
                            DWORD* pdwStatus, DWORD* pdwExtStatus)
{
    if (!pdwStatus || !pdwExtStatus)
        return 0;
    if (!pstMessage || !pbyReply || dwAdrIP == 0 || !pwReplyLength ||
        (pstMessage->wRequestLength && !pstMessage->pbyRequest) ||
        (pstMessage->byRoutePathSize && !pstMessage->pbyRoutePath)) {
        std::fputs("EIP_EMUnconnectedSend Failed Pointeur == APP_NULL !\n", stdout);
        *pdwStatus = STAT_PAR;
        return 0;
    }
    BYTE byTick = 0;
    BYTE byTicks = 0;
    if (!CalculTimeTickAndTimeoutTicks(pstMessage->dwTimeout, &byTick, &byTicks)) {
        *pdwStatus = STAT_PAR;
        return 0;
    }
    const std::size_t nEmbedded = pstMessage->wRequestLength;
    // The request has 10 bytes before the embedded request (6 fixed, tick, tick count and a 2-byte
    // length), then the request, a pad byte when its length is odd, the route size and a zero
    // byte, and the route path in 16-bit words. Example: 7 request bytes and a route of 2 words
    // give 10 + 7 + 1 + 2 + 4 = 24.
    const std::size_t nTotal = 10 + nEmbedded + (nEmbedded & 1) + 2 + 2u * pstMessage->byRoutePathSize;
    if (nTotal > 511) {
        *pdwStatus = STAT_PAR;
        return 0;
    }
    std::vector<std::uint8_t> vecRequest;
    eip::CByteWriter w(vecRequest);
    const std::uint8_t abyHead[] = {0x52, 0x02, 0x20, 0x06, 0x24, 0x01};
    w.Bytes(abyHead, sizeof abyHead);
    w.U8(byTick);
    w.U8(byTicks);
    w.U16(static_cast<std::uint16_t>(nEmbedded));
    w.Bytes(reinterpret_cast<const void*>(pstMessage->pbyRequest), nEmbedded);
    // The pad keeps the route path on an even offset; it is the (nEmbedded & 1) term counted
    // above.
    if (nEmbedded & 1)
        w.U8(0);
    // byRoutePathSize counts 16-bit words, so twice as many bytes are copied below.
    w.U8(pstMessage->byRoutePathSize);
    w.U8(0);
    w.Bytes(reinterpret_cast<const void*>(pstMessage->pbyRoutePath), 2u * pstMessage->byRoutePathSize);
    WORD wLength = static_cast<WORD>(vecRequest.size());
    // On failure the statuses set by EIP_EMSendReceive stand and *pwReplyLength is left alone; on
    // success the reply length comes back in wLength.
    if (!EIP_EMSendReceive(dwAdrIP, 0, vecRequest.data(), &wLength, pbyReply, pdwStatus, pdwExtStatus))
        return 0;
    *pwReplyLength = wLength;
    return 1;
}

// Picks the smallest n in 0..15 with 255 × 2^n above the timeout and sets the count to timeout >>
// n, so the count stays at most 254 and 2^n × count never exceeds the timeout. Example: 4960 ms
// fails for n = 0..4 (255 up to 4080) and stops at n = 5 (8160), giving 4960 >> 5 = 155. A timeout
// of 255 × 2^15 = 8,355,840 ms or more returns 0.
DWORD CalculTimeTickAndTimeoutTicks(DWORD dwTimeout, BYTE* pbyTimeTick, BYTE* pbyTimeoutTicks)
{
    if (!pbyTimeTick || !pbyTimeoutTicks)
        return 0;
    // The tick field has 4 bits: 2^15 ms is the longest tick it can name.
    for (unsigned n = 0; n <= 15; ++n) {
        if (255ull * (1ull << n) > dwTimeout) {
            *pbyTimeTick = static_cast<BYTE>(n);
            *pbyTimeoutTicks = static_cast<BYTE>(dwTimeout >> n);
            return 1;
        }
    }
    return 0;
}

DWORD NetWork_StartDetection()
{
    return CNethraDriver::Instance().StartDetection() ? 1 : 0;
}

// *pwSize is the caller's buffer size on entry and the structure size on success. When TakeOldest
// yields nothing, the status is STAT_LOCK_DATA.
DWORD NetWork_GetStation(WORD* pwSize, ST_NETWORK_STATION* pstStation, DWORD* pdwStatus)
{
    if (!pdwStatus)
        return 0;
    if (!pwSize || !pstStation || *pwSize < sizeof(ST_NETWORK_STATION)) {
        *pdwStatus = STAT_PAR;
        return 0;
    }
    if (!CNethraDriver::Instance().Stations().TakeOldest(*pstStation)) {
        *pdwStatus = STAT_LOCK_DATA;
        return 0;
    }
    *pwSize = sizeof(ST_NETWORK_STATION);
    *pdwStatus = STAT_OK;
    return 1;
}

DWORD DynDevice_DownloadCco(BYTE bySlot, const char* pszConfigFolder, DWORD* pdwStatus)
{
    if (!pdwStatus)
        return 0;
    if (bySlot < 1 || bySlot >= nethra::kSlotCount || !pszConfigFolder) {
        *pdwStatus = STAT_PAR;
        return 0;
    }
    nethra::CCcoDownload download(bySlot, pszConfigFolder,
                                  [](BYTE s, WORD l, const BYTE* q, WORD* pl, BYTE* r, DWORD* st, DWORD* ext) {
                                      return DynDevice_SendReceive(s, 0, l, q, pl, r, st, ext);
                                  });
    const bool bOk = download.Run();
    std::printf("InitScannerCco, bRetIntScannerCco = %d\n", bOk ? 1 : 0);
    std::fflush(stdout);
    *pdwStatus = bOk ? STAT_OK : STAT_ERR_FONC;
    return bOk ? 1 : 0;
}

namespace {
// Unloading the library stops the scanner thread even when the caller forgot to go offline.
__attribute__((destructor)) void OnUnload()
{
    CNethraDriver& driver = CNethraDriver::Instance();
    if (driver.IsRunning()) {
        DWORD dwStatus = 0;
        // Slots 1 to kSlotCount - 1 are freed before the exit, and the status of each free is
        // ignored.
        for (int i = 1; i < nethra::kSlotCount; ++i)
            DynDevice_Free(static_cast<BYTE>(i), &dwStatus);
        Interface_Exit(&dwStatus);
    }
    CNethraDriver::DestroyInstance();
}
} // namespace
