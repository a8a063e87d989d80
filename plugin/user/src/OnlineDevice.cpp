#include "user/OnlineDevice.h"

#include "user/DriverAccess.h"
#include "user/OnlineEdsDevice.h"
#include "user/ToolEIPStatus.h"

#include <cstring>

namespace {

// Vendor class 0x0300 by a 16-bit class segment, instance 1, attribute 1.
const char* const kChassisSizePath = "21 00 00 03 24 01 30 01";

constexpr WORD kConnectionManagerClass = 0x06;
constexpr BYTE kForwardClose = 0x4E;
constexpr BYTE kForwardOpen = 0x54;

// The descriptions tell what the Connection Manager means by its statuses when it refuses to open or close
// a connection; another object gives the same numbers other meanings, so its failure keeps the general
// status alone.
CString DescribeStatus(const COnlineEdsDevice& engine, WORD wClass, BYTE byService)
{
    if (engine.GetStatus() == 0 || wClass != kConnectionManagerClass ||
        (byService != kForwardOpen && byService != kForwardClose))
        return CString();
    return GetCipStatusDescription(static_cast<WORD>(engine.GetStatus()), engine.GetExtendedStatus());
}

// The class a path's first logical segment names (8 or 16 bits); 0xFFFF when it starts otherwise.
WORD PathClass(const CString& strPath)
{
    BYTE aby[MAX_PATH_TEXT_BYTES] = {};
    const int n = ParseHexBytes(strPath, aby, sizeof aby);
    if (n >= 2 && aby[0] == 0x20)
        return aby[1];
    if (n >= 4 && aby[0] == 0x21)
        return static_cast<WORD>(aby[2] | (aby[3] << 8));
    return 0xFFFF;
}

} // namespace

COnlineDevice::~COnlineDevice()
{
    if (m_bOpen)
        Free();
}

BOOL COnlineDevice::OpenBytes(const BYTE* pbyAddress, BOOL bDirect)
{
    std::memcpy(m_abyAddress, pbyAddress, 4);
    m_bDirect = bDirect ? 1 : 0;
    // A failed hold leaves the session closed with device 0: its requests are refused by the
    // driver, and nothing is freed for it.
    if (!m_bOpen && !Hold())
        return FALSE;
    m_bOpen = 1;
    return TRUE;
}

BOOL COnlineDevice::Open(const CByteArray& arrAddress, BOOL bDirect)
{
    BYTE aby[4] = {};
    for (INT_PTR i = 0; i < 4 && i < arrAddress.GetSize(); ++i)
        aby[i] = arrAddress[i];
    return OpenBytes(aby, bDirect);
}

BOOL COnlineDevice::Open(DWORD dwAddress, BOOL bDirect)
{
    BYTE aby[4];
    std::memcpy(aby, &dwAddress, 4);
    return OpenBytes(aby, bDirect);
}

BOOL COnlineDevice::Close()
{
    if (m_bOpen) {
        Free();
        m_bOpen = 0;
    }
    return TRUE;
}

BOOL COnlineDevice::Hold()
{
    DWORD dwStatus = 0;
    BYTE byDeviceId = 0;
    if (!GetDriverAccess().DynDeviceHold(&byDeviceId, m_abyAddress, &dwStatus) || byDeviceId == 0) {
        m_byDeviceId = 0;
        return FALSE;
    }
    m_byDeviceId = byDeviceId;
    return TRUE;
}

BOOL COnlineDevice::Free()
{
    // Only a device this session holds: never slot 0, never one freed already (another session may
    // hold it by now).
    if (m_byDeviceId != 0)
        GetDriverAccess().DynDeviceFree(m_byDeviceId);
    m_byDeviceId = 0;
    return TRUE;
}

BOOL COnlineDevice::SendObjectRequest(DWORD dwKind, BYTE byInstance, BYTE bySlot, void* pBuffer, DWORD dwSize)
{
    const DWORD dwClass = dwKind >> 16;
    const BYTE byService = static_cast<BYTE>(dwKind & 0xFFFF);
    COnlineEdsDevice engine;
    engine.SetDeviceId(m_byDeviceId);
    m_dwStatus = 0;
    switch (dwClass) {
    case 300: {
        const CString strData = pBuffer != nullptr ? *static_cast<const CString*>(pBuffer) : CString();
        engine.SendRequest(0, kChassisSizePath, strData, 0x10, nullptr, 0, &m_dwStatus);
        break;
    }
    case 301:
        engine.SendRequest(0, kChassisSizePath, CString(), 0x0E, pBuffer, dwSize, &m_dwStatus);
        break;
    case 1:
    case 245:
    case 246:
        if (m_bDirect)
            engine.SendClassRequest(0, static_cast<BYTE>(dwClass), byInstance, byService, pBuffer, dwSize,
                                    &m_dwStatus);
        else
            engine.SendRoutedRequest(bySlot, static_cast<BYTE>(dwClass), byInstance, byService, pBuffer, dwSize,
                                     &m_dwStatus);
        break;
    default:
        break; // nothing is sent
    }
    m_dwEipStatus = engine.GetStatus();
    m_strError = DescribeStatus(engine, dwClass == 300 || dwClass == 301 ? 0x0300 : static_cast<WORD>(dwClass),
                                byService);
    m_wReplySize = engine.GetReplyInfo().wDataSize;
    return m_dwStatus == 0 && m_dwEipStatus == 0;
}

BOOL COnlineDevice::SendAttributeRequest(DWORD dwKind, BYTE byInstance, BYTE byAttribute, void* pBuffer, DWORD dwSize)
{
    COnlineEdsDevice engine;
    engine.SetDeviceId(m_byDeviceId);
    m_dwStatus = 0;
    engine.SetAttributePath(static_cast<BYTE>(dwKind >> 16), byInstance, byAttribute);
    engine.SendRequest(0, engine.GetPathText(), CString(), static_cast<BYTE>(dwKind & 0xFFFF), pBuffer, dwSize,
                       &m_dwStatus);
    m_dwEipStatus = engine.GetStatus();
    m_strError = DescribeStatus(engine, static_cast<WORD>(dwKind >> 16), static_cast<BYTE>(dwKind & 0xFFFF));
    return TRUE;
}

BOOL COnlineDevice::SendRequest(CString strPath, BYTE byService, CString strData, void* pBuffer, DWORD dwSize)
{
    COnlineEdsDevice engine;
    engine.SetDeviceId(m_byDeviceId);
    m_dwStatus = 0;
    engine.SendRequest(static_cast<BYTE>(m_dwSendMode), strPath, strData, byService, pBuffer, dwSize, &m_dwStatus);
    m_dwEipStatus = engine.GetStatus();
    m_strError = DescribeStatus(engine, PathClass(strPath), byService);
    return m_dwStatus == 0 && m_dwEipStatus == 0;
}
