/*
 * Wraps the network driver's C functions behind one CDriverAccess object, reached through
 * GetDriverAccess, plus a free function for unconnected explicit messages. GoOnline starts the
 * interface and then diagnostics, and sets m_bOnline only when both succeed. GoOffline stops them
 * in the reverse order. Most other methods check m_bOnline first and fail with STATUS_OFFLINE;
 * those going through CheckOnline also show a box. Failures are reported through ShowError, which
 * fills the shared g_strMessage, shows it and writes it to the output. Send and receive calls go
 * through a replaceable hook when one is set, and straight to the driver otherwise.
 */
#include "user/DriverAccess.h"

#include "user/OnlineResource.h"
#include "user/UserRules.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Sync.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The wait for the stack to start, and the driver's reply time-out.
std::atomic<DWORD> g_dwStartWaitMs{5000};

// Format, box, line break, output 0: the order of every error of the driver access.
void ShowError(const CString& strText, BOOL bLineBreak = TRUE)
{
    // g_strMessage is set before the box and gets its line break only after it, so the box shows
    // the text without the break while the output gets it.
    g_strMessage = strText;
    AfxMessageBox(g_strMessage, MB_OK);
    if (bLineBreak)
        g_strMessage += "\n";
    WriteOutput(g_strMessage, 0);
}

// After a start that timed out (the driver stopped its own thread): whether another process holds the
// stack's mutex still, which kept the scanner from its first pass, rather than a machine too busy to run it.
bool IsStackHeldElsewhere()
{
    CNamedMutex stack(NETHRA_STACK_MUTEX);
    if (!stack.IsValid())
        return false;
    // Lock(0) only tries: if the mutex is free it is taken and given back at once, and only a
    // timed-out try counts as held elsewhere.
    const DWORD dwLock = stack.Lock(0);
    if (dwLock == WAIT_OBJECT_0)
        stack.Unlock();
    return dwLock == WAIT_TIMEOUT;
}

void WriteInformation(unsigned nId)
{
    const CString strText = LoadResourceString(nId);
    // Information goes to output 2 without any box, unlike errors.
    WriteOutput(strText, 2);
}

DriverSendReceive& SendReceiveHook()
{
    // A default hook tests false, so the driver function is used until a hook is set.
    static DriverSendReceive s_fn;
    return s_fn;
}

DriverEmSendReceive& EmSendReceiveHook()
{
    static DriverEmSendReceive s_fn;
    return s_fn;
}

} // namespace

DriverSendReceive SetDriverSendReceive(DriverSendReceive fn)
{
    // The old hook is handed back, so a caller can restore it later with a second call.
    std::swap(SendReceiveHook(), fn);
    return fn;
}

DriverEmSendReceive SetDriverEmSendReceive(DriverEmSendReceive fn)
{
    std::swap(EmSendReceiveHook(), fn);
    return fn;
}

DWORD SetDriverStartWaitMs(DWORD dwMs)
{
    // Returns the previous wait; GoOnline reads the value once per call.
    return g_dwStartWaitMs.exchange(dwMs);
}

DWORD DriverAddress(const BYTE* pbyAddress)
{
    // Most significant byte first: bytes 1, 2, 3, 4 give 0x01020304.
    return (DWORD(pbyAddress[0]) << 24) | (DWORD(pbyAddress[1]) << 16) | (DWORD(pbyAddress[2]) << 8) |
           DWORD(pbyAddress[3]);
}

CDriverAccess& GetDriverAccess()
{
    static CDriverAccess s_driver;
    return s_driver;
}

BOOL CDriverAccess::GoOnline()
{
    DWORD dwStatus = 0;
    const DWORD dwStartWaitMs = g_dwStartWaitMs.load();
    const auto tStart = std::chrono::steady_clock::now();
    if (!Interface_Init(0, dwStartWaitMs, &dwStatus)) {
        // The driver gives 66 for a stack that could not start (at once) and for one that did not
        // start in time (after the whole wait): the user is told which.
        const auto llWaitedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
        // With a 5000 ms wait, STAT_RESSOURCE after 5002 ms is shown as a timeout or a held stack;
        // the same status after 3 ms gets the generic Interface_Init message.
        if (dwStatus == STAT_RESSOURCE && llWaitedMs >= static_cast<long long>(dwStartWaitMs))
            ShowError(CheckedFormat(LoadResourceString(IsStackHeldElsewhere() ? IDS_ONLINE_STACK_HELD
                                                                              : IDS_ONLINE_START_TIMEOUT),
                                    dwStartWaitMs, dwStatus));
        else
            ShowError(CheckedFormat(LoadResourceString(IDS_ONLINE_FUNCTION_FAILED_LAN), "Interface_Init", dwStatus));
        return FALSE;
    }
    if (!EIP_DiagInit(&dwStatus)) {
        // Online without diagnostics is a state the host is never told of: the start is undone.
        ShowError(CheckedFormat(LoadResourceString(IDS_ONLINE_DIAG_FAILED), dwStatus));
        DWORD dwExit = 0;
        Interface_Exit(&dwExit);
        return FALSE;
    }
    WriteInformation(IDS_ONLINE_ONLINE);
    // Set only after both starts have succeeded.
    m_bOnline = TRUE;
    return TRUE;
}

BOOL CDriverAccess::GoOffline()
{
    if (!m_bOnline)
        return TRUE;
    DWORD dwStatus = 0;
    // The diagnostic stop's result is ignored and its status cleared, so only Interface_Exit's
    // status can be reported.
    EIP_DiagExit(&dwStatus);
    dwStatus = 0;
    if (!Interface_Exit(&dwStatus)) {
        ShowError(CheckedFormat(LoadResourceString(IDS_ONLINE_FUNCTION_FAILED_LAN), "Interface_Exit", dwStatus));
        // m_bOnline stays TRUE on this failure, so another GoOffline tries both stops again.
        return FALSE;
    }
    WriteInformation(IDS_ONLINE_OFFLINE);
    m_bOnline = FALSE;
    return TRUE;
}

BOOL CDriverAccess::CheckOnline(DWORD* pdwStatus)
{
    if (m_bOnline)
        return TRUE;
    ShowError(LoadResourceString(IDS_ONLINE_OFFLINE_REFUSED));
    if (pdwStatus != nullptr)
        *pdwStatus = STATUS_OFFLINE;
    return FALSE;
}

BOOL CDriverAccess::DynDeviceHold(BYTE* pbyDeviceId, const BYTE* pbyAddress, DWORD* pdwStatus)
{
    if (!CheckOnline(pdwStatus))
        return FALSE;
    // A null address is refused with STAT_PAR before the driver is called.
    if (pbyAddress == nullptr) {
        if (pdwStatus != nullptr)
            *pdwStatus = STAT_PAR;
        return FALSE;
    }
    return DynDevice_Hold(DriverAddress(pbyAddress), pbyDeviceId, pdwStatus) != 0;
}

BOOL CDriverAccess::DynDeviceFree(BYTE byDeviceId)
{
    DWORD dwStatus = 0;
    if (!CheckOnline(&dwStatus))
        return FALSE;
    if (!DynDevice_Free(byDeviceId, &dwStatus)) {
        ShowError(CheckedFormat(LoadResourceString(IDS_ONLINE_FUNCTION_FAILED), "DynDevice_Free", dwStatus));
        return FALSE;
    }
    return TRUE;
}

BOOL CDriverAccess::DynDeviceSendReceive(BYTE byDeviceId, DWORD dwSendMode, WORD wRequestLength,
                                         const BYTE* pbyRequest, WORD* pwReplyLength, BYTE* pbyReply,
                                         DWORD* pdwStatus, DWORD* pdwExtStatus)
{
    if (!CheckOnline(pdwStatus))
        return FALSE;
    // Both statuses are zeroed before the call, so a hook or driver that leaves them untouched
    // reports 0.
    if (pdwStatus != nullptr)
        *pdwStatus = 0;
    if (pdwExtStatus != nullptr)
        *pdwExtStatus = 0;
    if (SendReceiveHook())
        return SendReceiveHook()(byDeviceId, dwSendMode, wRequestLength, pbyRequest, pwReplyLength, pbyReply,
                                 pdwStatus, pdwExtStatus) != 0;
    return DynDevice_SendReceive(byDeviceId, dwSendMode, wRequestLength, pbyRequest, pwReplyLength, pbyReply,
                                 pdwStatus, pdwExtStatus) != 0;
}

BOOL CDriverAccess::IcmpDiagPing(DWORD dwAddress, DWORD* pdwRoundTrip, BYTE* pbyTimeToLive, BYTE* pbyByteCount,
                                 DWORD* pdwStatus)
{
    if (!CheckOnline(pdwStatus))
        return FALSE;
    BYTE abyAddress[4];
    // The DWORD's bytes are copied in memory order and then read most significant first: on a
    // little-endian host 0x04030201 becomes 0x01020304.
    std::memcpy(abyAddress, &dwAddress, 4);
    return ICMP_DiagPing(DriverAddress(abyAddress), pdwRoundTrip, pbyTimeToLive, pbyByteCount, pdwStatus) != 0;
}

BOOL CDriverAccess::NetWorkStartDetection()
{
    DWORD dwStatus = 0;
    if (!CheckOnline(&dwStatus))
        return FALSE;
    // Cancelling the broadcast returns FALSE without an error message.
    if (AfxMessageBox(LoadResourceString(IDS_ONLINE_BROADCAST), MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return FALSE;
    if (!NetWork_StartDetection()) {
        ShowError(CheckedFormat(LoadResourceString(IDS_ONLINE_FUNCTION_FAILED), "Network_StartDetection", dwStatus));
        return FALSE;
    }
    return TRUE;
}

BOOL CDriverAccess::NetWorkGetStation(WORD* pwLength, ST_NETWORK_STATION* pStation, DWORD* pdwStatus)
{
    if (!CheckOnline(pdwStatus))
        return FALSE;
    return NetWork_GetStation(pwLength, pStation, pdwStatus) != 0;
}

BOOL CDriverAccess::DynDeviceDownloadFtp(DWORD* pdwStatus)
{
    DWORD dwLocal = 0;
    // Callers may pass no status; a local one is used instead so the code below can always write
    // through pdw.
    DWORD* pdw = pdwStatus != nullptr ? pdwStatus : &dwLocal;
    *pdw = 0;
    CAppParamGroup* pRoot = GetConfigRoot();
    if (pRoot == nullptr)
        return FALSE;
    CAppParam* pAddress = pRoot->_GetAt("TCPIP\\GEN_IPADDR");
    if (pAddress == nullptr)
        return FALSE;
    CByteArray arrAddress;
    pAddress->GetData(arrAddress);
    BYTE abyAddress[4] = {};
    // An address shorter than four bytes leaves the missing bytes at 0.
    std::memcpy(abyAddress, arrAddress.GetData(), std::min<size_t>(4, arrAddress.GetSize()));

    BYTE byDevice = 0;
    // From here on each return frees the held device first, whether the FTP path is missing, the
    // download fails or it succeeds.
    if (!DynDeviceHold(&byDevice, abyAddress, pdw))
        return FALSE;
    const CString strLocalFolder = GetConfigPath();
    const DWORD dwAddress = DriverAddress(abyAddress);

    CString strFtpPath;
    CBaseLnkConfig* pLink = GetUserConfigLink();
    CAppResources* pResources = pLink != nullptr ? pLink->GetResources() : nullptr;
    if (pResources == nullptr || pResources->_GetAt("SYS_CONST\\FTP_PATH") == nullptr ||
        !pResources->GetValue("SYS_CONST\\FTP_PATH", strFtpPath)) {
        ShowError(LoadResourceString(IDS_ONLINE_NO_FTP_PATH), FALSE);
        DynDeviceFree(byDevice);
        return FALSE;
    }
    CString strFile;
    GetBinaryConfigFileName(strFile);
    if (!DynDevice_DownloadFtp(dwAddress, strFile.GetString(), strLocalFolder.GetString(), strFtpPath.GetString(),
                               pdw)) {
        ShowError(CheckedFormat(LoadResourceString(IDS_ONLINE_DOWNLOAD_FAILED), *pdw), FALSE);
        DynDeviceFree(byDevice);
        return FALSE;
    }
    WriteInformation(IDS_ONLINE_DOWNLOAD_DONE);
    DynDeviceFree(byDevice);
    return TRUE;
}

namespace {

// Fixed part of the identity record before the product name's characters.
constexpr WORD kIdentityHeadLength = 15;
// Module state, version, CRC, count, the 16-byte bitmap and the final word.
constexpr WORD kModuleInfoLength = sizeof(ST_DIAG_MODULE_INFO);

} // namespace

BOOL CDriverAccess::DiagGetIdentity(DWORD dwAdrIP, ST_DIAG_IDENTITY* pIdentity, DWORD* pdwStatus)
{
    DWORD dwLocal = 0;
    DWORD* pdw = pdwStatus != nullptr ? pdwStatus : &dwLocal;
    if (!m_bOnline) {
        *pdw = STATUS_OFFLINE;
        return FALSE;
    }
    ST_DIAG_IDENTITY st{};
    WORD wLength = sizeof(ST_DIAG_IDENTITY) + 1; // the 271 bytes the driver is told
    if (!EIP_DiagGetIdentity(dwAdrIP, &st, &wLength, pdw))
        return FALSE;
    // The reply must hold the fixed head and the name's characters: with byNameLength 20, a length
    // of 30 is below 35 and is refused with STAT_LOCK_DATA.
    if (wLength < kIdentityHeadLength || wLength < kIdentityHeadLength + st.byNameLength) {
        *pdw = STAT_LOCK_DATA;
        return FALSE;
    }
    // The caller's record is written only on success; with a null pIdentity the call only checks
    // that the module answers.
    if (pIdentity != nullptr)
        *pIdentity = st;
    return TRUE;
}

BOOL CDriverAccess::DiagGetModuleInfo(DWORD dwAdrIP, ST_DIAG_MODULE_INFO* pInfo, DWORD* pdwStatus)
{
    DWORD dwLocal = 0;
    DWORD* pdw = pdwStatus != nullptr ? pdwStatus : &dwLocal;
    if (!m_bOnline) {
        *pdw = STATUS_OFFLINE;
        return FALSE;
    }
    ST_DIAG_MODULE_INFO st{};
    // wLength goes in as the buffer size and comes back as the reply's length.
    WORD wLength = kModuleInfoLength;
    if (!EIP_DiagGetModuleInfo(dwAdrIP, &st, &wLength, pdw))
        return FALSE;
    // The length is the record's count + 12: a bitmap shorter than 16 bytes is no record.
    if (wLength < kModuleInfoLength) {
        *pdw = STAT_LOCK_DATA;
        return FALSE;
    }
    if (pInfo != nullptr)
        *pInfo = st;
    return TRUE;
}

BOOL EmUnconnectedSendReceive(DWORD dwAddress, const ST_EM_REQUEST* pRequest, const ST_EM_REQUEST* pWrapper,
                              DWORD dwTimeout, BYTE byRouteSize, const BYTE* pbyRoute, const BYTE* pbyData,
                              WORD wDataLength, BYTE* pbyReply, WORD wReplyBufferSize, WORD* pwReplyLength,
                              DWORD* pdwStatus, DWORD* pdwExtStatus, DWORD* pdwGeneralStatus,
                              BYTE* pbyAdditionalStatus)
{
    DWORD dwLocal = 0;
    DWORD* pdw = pdwStatus != nullptr ? pdwStatus : &dwLocal;
    DWORD dwExtLocal = 0;
    DWORD* pdwExt = pdwExtStatus != nullptr ? pdwExtStatus : &dwExtLocal;
    WORD wLengthLocal = 0;
    WORD* pwLength = pwReplyLength != nullptr ? pwReplyLength : &wLengthLocal;
    // Every pointer used below must be non-null, even pbyRoute and pbyData when their sizes are 0;
    // a path pointer may be null only with a path size of 0.
    if (dwAddress == 0 || pRequest == nullptr || dwTimeout == 0 || pbyRoute == nullptr || pbyData == nullptr ||
        pbyReply == nullptr || (pRequest->byPathSize != 0 && pRequest->pbyPath == nullptr) ||
        (pWrapper != nullptr && pWrapper->byPathSize != 0 && pWrapper->pbyPath == nullptr)) {
        std::fputs("EIP_EMUnconnectedSend Failed Pointeur == APP_NULL !\n", stdout);
        *pdw = STAT_PAR;
        return FALSE;
    }
    // The driver's limit for one request.
    BYTE abyRequest[511] = {};
    size_t nLength = 0;
    bool bFits = true;
    // Once a piece does not fit, bFits stays false and later pieces are dropped, so one check
    // after the build catches any overflow.
    auto put = [&](const BYTE* p, size_t n) {
        if (!bFits || n > sizeof abyRequest - nLength) {
            bFits = false;
            return;
        }
        if (n != 0)
            std::memcpy(abyRequest + nLength, p, n);
        nLength += n;
    };
    auto putByte = [&](BYTE by) { put(&by, 1); };

    // Length of the embedded request: the service and path size bytes, the path words and the
    // data. Path size 2 and 5 data bytes give 2 + 4 + 5 = 11, written as 0x0B 0x00, low byte
    // first.
    const size_t nEmbedded = 2 + 2 * size_t(pRequest->byPathSize) + wDataLength;
    if (pWrapper != nullptr) {
        BYTE byTick = 0;
        BYTE byTicks = 0;
        // A timeout that CalculTimeTickAndTimeoutTicks cannot express refuses the request with
        // STAT_PAR.
        if (!CalculTimeTickAndTimeoutTicks(dwTimeout, &byTick, &byTicks)) {
            *pdw = STAT_PAR;
            return FALSE;
        }
        putByte(pWrapper->byService);
        putByte(pWrapper->byPathSize);
        put(pWrapper->pbyPath, 2 * size_t(pWrapper->byPathSize));
        putByte(byTick);
        putByte(byTicks);
        putByte(BYTE(nEmbedded & 0xFF));
        putByte(BYTE((nEmbedded >> 8) & 0xFF));
    }
    putByte(pRequest->byService);
    putByte(pRequest->byPathSize);
    put(pRequest->pbyPath, 2 * size_t(pRequest->byPathSize));
    put(pbyData, wDataLength);
    // The pad belongs to Unconnected_Send's embedded request (not counted in its length); sent
    // directly it would be one more data byte.
    if (pWrapper != nullptr && wDataLength % 2 != 0)
        putByte(0);
    // The route follows the request as its size, a reserved 0 and its words, also for a request
    // sent without a wrapper.
    if (byRouteSize > 0) {
        putByte(byRouteSize);
        putByte(0);
        put(pbyRoute, 2 * size_t(byRouteSize));
    }
    if (!bFits) {
        *pdw = STAT_PAR;
        return FALSE;
    }

    // wLength goes in as the request's length and comes back as the reply's, which is clamped
    // below to the 512-byte buffer.
    WORD wLength = static_cast<WORD>(nLength);
    BYTE abyReply[512] = {};
    const DWORD dwResult = EmSendReceiveHook() ? EmSendReceiveHook()(dwAddress, 0, abyRequest, &wLength, abyReply, pdw, pdwExt)
                                               : EIP_EMSendReceive(dwAddress, 0, abyRequest, &wLength, abyReply, pdw, pdwExt);
    if (!dwResult) {
        *pwLength = 0;
        return FALSE;
    }
    // The reply header (service, reserved, general status, additional size) and
    // the additional status must be inside the reply.
    const size_t nReply = std::min<size_t>(wLength, sizeof abyReply);
    // abyReply[3] counts the additional status in words, so a count of 2 needs at least 8 bytes.
    if (nReply < 4 || nReply < 4 + 2 * size_t(abyReply[3])) {
        *pdw = STAT_BUG;
        *pwLength = 0;
        return FALSE;
    }
    const BYTE byGeneral = abyReply[2];
    const size_t nAdditional = 2 * size_t(abyReply[3]);
    // Any general or additional status makes the call fail with an empty reply; at most 4 bytes of
    // the additional status reach the caller, and pdwGeneralStatus is written only here.
    if (byGeneral != 0 || nAdditional != 0) {
        if (pdwGeneralStatus != nullptr)
            *pdwGeneralStatus = byGeneral;
        if (pbyAdditionalStatus != nullptr)
            std::memcpy(pbyAdditionalStatus, abyReply + 4, std::min<size_t>(nAdditional, 4));
        *pwLength = 0;
        return FALSE;
    }
    // On success the data after the 4-byte header is copied, cut to wReplyBufferSize.
    const size_t nData = std::min<size_t>(nReply - 4, wReplyBufferSize);
    if (nData != 0)
        std::memcpy(pbyReply, abyReply + 4, nData);
    *pwLength = static_cast<WORD>(nData);
    return TRUE;
}
