// The network driver's C interface: explicit messaging, detection, diagnostics, ping and FTP download.
// Every export returns 1 on success and 0 on failure; the last argument receives a status code
// (a null status pointer makes the call return 0 and do nothing). IPv4 addresses are in host byte order.
#pragma once

#include <cstdint>

#include <platform/Types.h>

// Status codes shared with the plug-in's board status vocabulary.
enum EN_NETHRA_STATUS : std::uint32_t {
    STAT_OK = 0,
    STAT_ERR_FONC = 1,       // a thread, event or mutex could not be made; device set-up or clear refused
    STAT_LOCK_DATA = 4,      // nothing to return; the device refused with a CIP error; the slot is busy
    STAT_PAR = 32,           // an argument is missing or out of range
    STAT_TIMEOUT = 33,       // no reply within the time-out
    STAT_ESCL_INCONNU = 36,  // the slot is not set up in the stack
    STAT_BUG = 52,           // FTP failure; the request could not be built or sent; malformed reply
    STAT_NET_NO_READY = 58,  // link failure to the device
    STAT_NOT_CONNECT = 65,   // the class-3 connection could not be opened
    STAT_RESSOURCE = 66,     // driver not running, no free slot, slot not held, start time-out
    STAT_ABORT_USER = 70,    // the device's encapsulation layer refused the request
};

// The named mutex every process that runs the driver's stack takes for each pass (platform/Sync.h): a
// start that another process keeps from it times out.
inline constexpr const char* NETHRA_STACK_MUTEX = "RovevEvaz";

#pragma pack(push, 1)

// One station found by ListIdentity: fields as they came in the identity item (CIP fields
// little-endian, the address in network byte order).
struct ST_NETWORK_STATION {
    std::uint16_t wEncapVersion;
    std::uint32_t dwAdrIP;
    std::uint16_t wVendorID;
    std::uint16_t wDeviceType;
    std::uint16_t wProductCode;
    std::uint8_t byMajorRevision;
    std::uint8_t byMinorRevision;
    std::uint16_t wStatus;
    std::uint32_t dwSerialNumber;
    std::uint8_t byState;
    char szProductName[256];
};
static_assert(sizeof(ST_NETWORK_STATION) == 277);

struct ST_DIAG_MODULE_INFO {
    std::uint8_t abyData[28];
};
static_assert(sizeof(ST_DIAG_MODULE_INFO) == 28);

struct ST_DIAG_IDENTITY {
    std::uint16_t wVendorID;
    std::uint16_t wDeviceType;
    std::uint16_t wProductCode;
    std::uint8_t byMajorRevision;
    std::uint8_t byMinorRevision;
    std::uint16_t wStatus;
    std::uint32_t dwSerialNumber;
    std::uint8_t byNameLength;
    char szProductName[255];
};
static_assert(sizeof(ST_DIAG_IDENTITY) == 270);

// In-memory record: the buffer pointer is pointer-sized.
struct ST_DIAG_IN_OUT {
    std::uint16_t wLength;   // out: number of data bytes copied into pyBuffer
    std::uint16_t wWord0;    // out: the word at data offset 0
    std::uintptr_t pyBuffer; // in: caller's buffer of at least 505 bytes
};

struct ST_DIAG_IO_CNX_STAT {
    std::uint8_t abyData[150];
};
static_assert(sizeof(ST_DIAG_IO_CNX_STAT) == 150);

struct ST_DIAG_CONNECTION_MANAGER {
    std::uint16_t wOpenRequests;
    std::uint16_t wOpenFormatRejects;
    std::uint16_t wOpenResourceRejects;
    std::uint16_t wOpenOtherRejects;
    std::uint16_t wCloseRequests;
    std::uint16_t wCloseFormatRequests;
    std::uint16_t wCloseOtherRequests;
    std::uint16_t wConnectionTimeouts;
    std::uint16_t wNumConnEntries;
    std::uint8_t abyConnOpenBits[128];
    std::uint16_t wCpuUtilization;
    std::uint32_t dwMaxBufferSize;
    std::uint32_t dwBufferSizeRemaining;
};
static_assert(sizeof(ST_DIAG_CONNECTION_MANAGER) == 156);

struct ST_DIAG_ETHERNET_LINK {
    std::uint32_t dwInterfaceSpeed;
    std::uint32_t dwInterfaceFlags;
    std::uint8_t abyPhysicalAddress[6];
    std::uint32_t adwInterfaceCounters[11];
    std::uint32_t adwMediaCounters[12];
};
static_assert(sizeof(ST_DIAG_ETHERNET_LINK) == 106);

struct ST_DIAG_TCP_IP {
    std::uint32_t dwStatus;
    std::uint32_t dwConfigCapability;
    std::uint32_t dwConfigControl;
    std::uint16_t wPhysLinkPathSize;
    std::uint8_t abyPhysLinkPath[12];
    std::uint32_t dwIpAddress;
    std::uint32_t dwNetworkMask;
    std::uint32_t dwGatewayAddress;
    std::uint32_t dwNameServer;
    std::uint32_t dwNameServer2;
    std::uint16_t wDomainNameLength;
    char szDomainName[256];
    std::uint16_t wHostNameLength;
    char szHostName[256];
    std::uint32_t dwSafetyNetworkNumberRead;
    std::uint8_t abySafetyNetworkNumber[6];
    std::uint32_t dwTtlRead;
    std::uint8_t byMulticastTtl;
    std::uint32_t dwMulticastConfigRead;
    std::uint8_t abyMulticastConfig[8];
};
static_assert(sizeof(ST_DIAG_TCP_IP) == 589);

// Description of a request to wrap in an Unconnected_Send; in-memory record, pointers pointer-sized.
struct ST_UCMM_MESSAGE {
    std::uint32_t dwTimeout;      // ms, time-out of the embedded request
    std::uintptr_t pbyRequest;    // embedded Message Router request
    std::uint16_t wRequestLength; // its length in bytes
    std::uintptr_t pbyRoutePath;  // route path (port segments)
    std::uint8_t byRoutePathSize; // route path size in 16-bit words
};

#pragma pack(pop)

TARVIC_C_EXPORT DWORD Interface_Init(DWORD dwIgnored, DWORD dwTimeout, DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD Interface_Exit(DWORD* pdwStatus);

TARVIC_C_EXPORT DWORD DynDevice_Hold(DWORD dwAdrIP, BYTE* pbySlot, DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD DynDevice_Free(BYTE bySlot, DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD DynDevice_SendReceive(BYTE bySlot, DWORD dwKind, WORD wRequestLength, const BYTE* pbyRequest,
                                            WORD* pwReplyLength, BYTE* pbyReply, DWORD* pdwStatus,
                                            DWORD* pdwExtStatus);
TARVIC_C_EXPORT DWORD EIP_EMSendReceive(DWORD dwAdrIP, DWORD dwKind, BYTE* lpbyBufTx, WORD* pwLength,
                                        BYTE* lpbyBufRx, DWORD* pdwStatus, DWORD* pdwExtStatus);
TARVIC_C_EXPORT DWORD EIP_EMUnconnectedSend(DWORD dwAdrIP, const ST_UCMM_MESSAGE* pstMessage, BYTE* pbyReply,
                                            WORD* pwReplyLength, DWORD* pdwStatus, DWORD* pdwExtStatus);
TARVIC_C_EXPORT DWORD CalculTimeTickAndTimeoutTicks(DWORD dwTimeout, BYTE* pbyTimeTick, BYTE* pbyTimeoutTicks);

TARVIC_C_EXPORT DWORD NetWork_StartDetection();
TARVIC_C_EXPORT DWORD NetWork_GetStation(WORD* pwSize, ST_NETWORK_STATION* pstStation, DWORD* pdwStatus);

TARVIC_C_EXPORT DWORD EIP_DiagInit(DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagExit(DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagGetModuleInfo(DWORD dwAdrIP, ST_DIAG_MODULE_INFO* pstDiagModuleInfo, WORD* pwLength,
                                            DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagGetIdentity(DWORD dwAdrIP, ST_DIAG_IDENTITY* pstDiagIdentity, WORD* pwLength,
                                          DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagGetInputIOCnx(DWORD dwAdrIP, WORD wIDConnection, ST_DIAG_IN_OUT* pstDiagInOut,
                                            DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagGetOutputIOCnx(DWORD dwAdrIP, WORD wIDConnection, ST_DIAG_IN_OUT* pstDiagInOut,
                                             DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagGetIOCnxStat(DWORD dwAdrIP, WORD wIDConnection, ST_DIAG_IO_CNX_STAT* pstDiagIOCnxStat,
                                           WORD* pwLength, DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagGetInputLocalSlave(DWORD dwAdrIP, WORD wLocalSlaveID, ST_DIAG_IN_OUT* pstDiagInOut,
                                                 DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagGetOutputLocalSlave(DWORD dwAdrIP, WORD wLocalSlaveID, ST_DIAG_IN_OUT* pstDiagInOut,
                                                  DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagGetLocalSlaveStat(DWORD dwAdrIP, WORD wLocalSlaveID,
                                                ST_DIAG_IO_CNX_STAT* pstDiagIOCnxStat, WORD* pwLength,
                                                DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagGetClassConnectionManager(DWORD dwAdrIP,
                                                        ST_DIAG_CONNECTION_MANAGER* pstDiagConnectionManager,
                                                        WORD* pwLength, DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagGetClassEthernetLink(DWORD dwAdrIP, ST_DIAG_ETHERNET_LINK* pstDiagEthernetLink,
                                                   WORD* pwLength, DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagGetClassTcpIp(DWORD dwAdrIP, ST_DIAG_TCP_IP* pstDiagTcpIp, WORD* pwLength,
                                            DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagSetIOCnxDiagCounters(DWORD dwAdrIP, WORD wIDConnection, DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagSetLocalSlaveDiagCounters(DWORD dwAdrIP, WORD wLocalSlaveID, DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagSetCcoAccess(DWORD dwAdrIP, WORD wAccessMode, DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagSetIOCnxCheckingTime(DWORD dwAdrIP, WORD wIDConnection, WORD wCheckingTime,
                                                   DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD EIP_DiagSetLocalSlaveCheckingTime(DWORD dwAdrIP, WORD wLocalSlaveID, WORD wCheckingTime,
                                                        DWORD* pdwStatus);

TARVIC_C_EXPORT DWORD ICMP_DiagPing(DWORD dwAdrIP, DWORD* pdwRoundTrip, BYTE* pbyTimeToLive, BYTE* pbyByteCount,
                                    DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD DynDevice_DownloadFtp(DWORD dwAdrIP, const char* pszFileName, const char* pszLocalFolder,
                                            const char* pszRemoteDirectory, DWORD* pdwStatus);
TARVIC_C_EXPORT DWORD DynDevice_DownloadCco(BYTE bySlot, const char* pszConfigFolder, DWORD* pdwStatus);
