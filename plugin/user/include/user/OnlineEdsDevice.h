// The CIP path text ("20 F5 24 01 30 06": bytes as two hexadecimal digits)
// and the engine that turns such texts into explicit requests through a
// driver device the caller holds, directly or routed through a backplane.
#pragma once

#include "edscore/AnalyzeEDS.h"
#include "user/EDSIdentity.h"

#include "platform/String.h"

#include <cstdint>

#pragma pack(push, 1)

struct ST_MR_REQUEST
{
    BYTE byService;
    BYTE byPathSize; // words
    const BYTE* pbyPath;
    WORD wDataSize;
    const BYTE* pbyData;
};

struct ST_MR_REPLY
{
    BYTE byService;
    BYTE byReserved;
    BYTE byGeneralStatus;
    BYTE byAdditionalSize; // words
    BYTE* pbyAdditional;
    WORD wDataSize;
    BYTE* pbyData;
};

struct ST_TCPIP_OBJECT
{
    std::uint32_t dwStatus;
    std::uint32_t dwConfigCapability;
    std::uint32_t dwConfigControl;
    std::uint16_t wPhysLinkPathSize; // bytes
    BYTE abyPhysLinkPath[12];
    BYTE abyIpAddress[4];
    BYTE abyNetworkMask[4];
    BYTE abyGateway[4];
    BYTE abyNameServer[4];
    BYTE abyNameServer2[4];
    std::uint16_t wDomainNameLength;
    char szDomainName[96];
    std::uint16_t wHostNameLength;
    char szHostName[128];
};

struct ST_UNCONNECTED_SEND
{
    BYTE byTimeTick;
    BYTE byTimeoutTicks;
    WORD wEmbeddedSize;
    const void* pUnused;
    BYTE byRouteSize; // words
    BYTE byReserved;
    const BYTE* pbyRoute;
};

#pragma pack(pop)

struct ST_DETECTED_DEVICE;
class CAppParamGroup;

// The modular query of a device EDS ("Modular\\Query").
struct ST_MODULAR_QUERY
{
    DWORD dwService = 0;
    DWORD dwPatternSize = 0;
    CString strPattern;
    CString strPath;
};

// The backplane port of a device EDS ("1_Virtual_Backplane").
struct ST_BACKPLANE_PORT
{
    DWORD dwPortNumber = 0;
    CString strObjectPath;
};

// The backplane object's Get_Attributes_All reply: its slot count (the chassis identity that
// follows goes into a CEDSIdentity).
struct ST_BACKPLANE_RECORD
{
    DWORD dwSlotCount = 0;
};

// Request status codes of the engine besides the driver's.
constexpr DWORD STATUS_BAD_ARGUMENT = 32;
constexpr DWORD STATUS_EMPTY_REPLY = 52;

// Largest path text (bytes) and data text (bytes) a request takes.
constexpr size_t MAX_PATH_TEXT_BYTES = 256;
constexpr size_t MAX_DATA_TEXT_BYTES = 255;
// Largest request the driver sends.
constexpr size_t MAX_REQUEST_BYTES = 511;
// Buffers for a reply's data and additional status.
constexpr size_t REPLY_BUFFER_BYTES = 530;

// The bytes of a hexadecimal text, at most nCapacity: spaces anywhere are
// skipped, each other character starts a pair. -1 when a pair is not
// hexadecimal, a digit stands alone at the end or the bytes do not fit.
int ParseHexBytes(const CString& strText, BYTE* pbyOut, size_t nCapacity);

class COnlineEdsDevice
{
public:
    COnlineEdsDevice();
    virtual ~COnlineEdsDevice();
    COnlineEdsDevice(const COnlineEdsDevice&) = delete;
    COnlineEdsDevice& operator=(const COnlineEdsDevice&) = delete;

    void SetDeviceId(WORD wDeviceId) { m_wDeviceId = wDeviceId; }
    DWORD GetStatus() const { return m_dwStatus; }
    // The first word of the last reply's additional status (0 when it had none).
    WORD GetExtendedStatus() const { return m_wExtendedStatus; }
    // The header of the last reply (its pointers are not valid any more).
    ST_MR_REPLY GetReplyInfo() const { return m_reply; }
    CString GetPathText() const { return m_strPath; }

    // Byte count; *pbOk FALSE for a bad text (see ParseHexBytes).
    BYTE ParseHexText(CString strText, BYTE* pbyBuffer, size_t nCapacity, BOOL* pbOk);
    // Path size in words (an odd last byte is dropped).
    BYTE ParsePathText(CString strText, BYTE* pbyBuffer, size_t nCapacity, BOOL* pbOk);

    // One request, one reply; the reply's additional status and data go to
    // the record's buffers, each of wBufferSize bytes at least.
    BOOL Transmit(WORD wDeviceId, const ST_MR_REQUEST* pRequest, ST_MR_REPLY* pReply, DWORD* pdwStatus,
                  WORD wBufferSize = REPLY_BUFFER_BYTES);
    // pOuter->pbyData must point to a buffer of MAX_REQUEST_BYTES at least.
    BOOL UnconnectedSend(WORD wDeviceId, ST_MR_REQUEST* pOuter, const ST_MR_REQUEST* pEmbedded,
                         ST_UNCONNECTED_SEND params, ST_MR_REPLY* pReply, DWORD* pdwStatus,
                         WORD wBufferSize = REPLY_BUFFER_BYTES);

    // FALSE only when the reply's general status is not 0; the transport
    // status is in *pdwStatus. A reply of the TCP/IP Interface object (path
    // "20 F5 ...") fills an ST_TCPIP_OBJECT given as the buffer.
    BOOL SendRequest(BYTE bySendMode, CString strPath, CString strData, BYTE byService, void* pReply,
                     DWORD dwReplySize, DWORD* pdwStatus);
    BOOL SendClassRequest(BYTE bySendMode, BYTE byClass, BYTE byInstance, BYTE byService, void* pReply,
                          DWORD dwReplySize, DWORD* pdwStatus);
    void SetAttributePath(BYTE byClass, BYTE byInstance, BYTE byAttribute);
    // The object of the module in the slot of the device's backplane.
    BOOL SendRoutedRequest(BYTE bySlot, BYTE byClass, BYTE byInstance, BYTE byService, void* pReply,
                           DWORD dwReplySize, DWORD* pdwStatus);

    // The modular query or the backplane scan of a detected device, driven by
    // its EDS; the identities it makes belong to the record.
    BOOL QueryModules(CEDSIdentity identity, ST_DETECTED_DEVICE* pDevice, DWORD* pdwStatus);
    // The device's EDS analysed into a new group the caller owns; null on failure.
    CAppParamGroup* LoadEds(CEDSIdentity identity);
    BOOL ReadModularQuery(CAppParamGroup* pEds, ST_MODULAR_QUERY& query);
    BOOL FindBackplanePort(CAppParamGroup* pEds, ST_BACKPLANE_PORT& port);
    BOOL FindRackBySlotCount(CAppParamGroup* pEds, ST_DETECTED_DEVICE* pDevice);
    WORD FillModulesFromPattern(size_t nSize, const ST_MODULAR_QUERY& query, const BYTE* pbyData,
                                ST_DETECTED_DEVICE* pDevice);
    BOOL CheckBackplaneRack(CAppParamGroup* pEds, ST_DETECTED_DEVICE* pDevice, ST_BACKPLANE_RECORD record);

protected:
    // Sends the service to the object that the path text names; the reply's data goes to pbyData
    // (REPLY_BUFFER_BYTES). FALSE for a bad path, a failed request or an error status (kept).
    BOOL RequestPath(WORD wDeviceId, BYTE byService, const CString& strPath, BYTE* pbyData, WORD& wDataSize);
    BOOL RunModularQuery(CAppParamGroup* pEds, const CEDSIdentity& identity, ST_DETECTED_DEVICE* pDevice);
    BOOL RunBackplaneScan(CAppParamGroup* pEds, const CEDSIdentity& identity, ST_DETECTED_DEVICE* pDevice);

    CAnalyzeEDS m_eds;
    WORD m_wDeviceId = 0;
    BYTE m_bySendMode = 0;
    DWORD m_dwStatus = 0;
    DWORD m_dwUnused = 0;
    WORD m_wExtendedStatus = 0;
    ST_MR_REPLY m_reply{};
    CString m_strPath;
};

// Decodes reply data of the TCP/IP Interface object into the record.
void ParseTcpIpAttributes(const BYTE* pbyData, size_t nSize, ST_TCPIP_OBJECT* pObject);
void ParseTcpIpAttribute(BYTE byAttribute, const BYTE* pbyData, size_t nSize, ST_TCPIP_OBJECT* pObject);
