// The plug-in's one access object to the network driver. It owns the online
// flag: it starts and stops the driver's stack, and every other wrapper refuses
// to work while the plug-in is offline. The wrappers add the online check, the
// address conversion and the messages (box and output) to the driver call.
#pragma once

#include "platform/String.h"

#include <nethra/Nethra.h>

#include <functional>

// Refused because the plug-in is offline.
constexpr DWORD STATUS_OFFLINE = 0xFFFF0001;

class CDriverAccess
{
public:
    CDriverAccess() = default;
    CDriverAccess(const CDriverAccess&) = delete;
    CDriverAccess& operator=(const CDriverAccess&) = delete;

    BOOL IsOnline() const { return m_bOnline; }
    BOOL GoOnline();
    // TRUE when offline afterwards; nothing is written when already offline.
    BOOL GoOffline();
    // TRUE when online; otherwise the refusal is shown and the status set.
    BOOL CheckOnline(DWORD* pdwStatus);

    // Addresses as 4 bytes, first octet first.
    BOOL DynDeviceHold(BYTE* pbyDeviceId, const BYTE* pbyAddress, DWORD* pdwStatus);
    BOOL DynDeviceFree(BYTE byDeviceId);
    BOOL DynDeviceSendReceive(BYTE byDeviceId, DWORD dwSendMode, WORD wRequestLength, const BYTE* pbyRequest,
                              WORD* pwReplyLength, BYTE* pbyReply, DWORD* pdwStatus, DWORD* pdwExtStatus);
    // The address as a 32-bit value whose bytes in memory are the octets.
    BOOL IcmpDiagPing(DWORD dwAddress, DWORD* pdwRoundTrip, BYTE* pbyTimeToLive, BYTE* pbyByteCount,
                      DWORD* pdwStatus);
    // Asks the user to confirm the broadcast first.
    BOOL NetWorkStartDetection();
    BOOL NetWorkGetStation(WORD* pwLength, ST_NETWORK_STATION* pStation, DWORD* pdwStatus);
    // Sends the channel's binary image to the module's FTP folder.
    BOOL DynDeviceDownloadFtp(DWORD* pdwStatus);
    // The module's identity and module information over the driver's diagnostic
    // connection (address with the first octet most significant). FALSE offline
    // (status STATUS_OFFLINE, nothing shown), when the exchange fails, and for a
    // reply too short for its record, which is never taken as data.
    BOOL DiagGetIdentity(DWORD dwAdrIP, ST_DIAG_IDENTITY* pIdentity, DWORD* pdwStatus);
    BOOL DiagGetModuleInfo(DWORD dwAdrIP, ST_DIAG_MODULE_INFO* pInfo, DWORD* pdwStatus);

private:
    BOOL m_bOnline = FALSE;
};

CDriverAccess& GetDriverAccess();

// Tests put a fake device behind the driver's two send/receive calls; an empty
// function gives the driver back. Each returns the one installed before.
using DriverSendReceive = std::function<DWORD(BYTE byDevice, DWORD dwSendMode, WORD wLength, const BYTE* pbyRequest,
                                              WORD* pwReplyLength, BYTE* pbyReply, DWORD* pdwStatus,
                                              DWORD* pdwExtStatus)>;
using DriverEmSendReceive = std::function<DWORD(DWORD dwAddress, DWORD dwSendMode, BYTE* pbyRequest, WORD* pwLength,
                                                BYTE* pbyReply, DWORD* pdwStatus, DWORD* pdwExtStatus)>;
DriverSendReceive SetDriverSendReceive(DriverSendReceive fn);
DriverEmSendReceive SetDriverEmSendReceive(DriverEmSendReceive fn);

// The wait for the stack to start, which is also the driver's reply time-out: 5000 ms. Tests of a start
// that times out shorten it; returns the one set before.
DWORD SetDriverStartWaitMs(DWORD dwMs);

// The driver's order of an address held as 4 bytes, first octet first.
DWORD DriverAddress(const BYTE* pbyAddress);

// An explicit request for EmUnconnectedSendReceive: the service and its path.
struct ST_EM_REQUEST
{
    BYTE byService;
    BYTE byPathSize; // words
    const BYTE* pbyPath;
};

// Sends one request to the device, wrapped in an Unconnected_Send when a
// wrapper is given (so that it is routed to a module through the backplane).
// The reply's data go to pbyReply, at most wReplyBufferSize bytes.
BOOL EmUnconnectedSendReceive(DWORD dwAddress, const ST_EM_REQUEST* pRequest, const ST_EM_REQUEST* pWrapper,
                              DWORD dwTimeout, BYTE byRouteSize, const BYTE* pbyRoute, const BYTE* pbyData,
                              WORD wDataLength, BYTE* pbyReply, WORD wReplyBufferSize, WORD* pwReplyLength,
                              DWORD* pdwStatus, DWORD* pdwExtStatus, DWORD* pdwGeneralStatus,
                              BYTE* pbyAdditionalStatus);
