// A short session with one device on the network: it holds a driver device
// for the address while open, sends explicit requests through a fresh request
// engine each and keeps the two statuses of the last one (the driver's and
// the CIP general status, with the description of its cause).
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

#include <cstdint>

// Request kinds: the object class (or a special code) in the high word, the
// service in the low word.
constexpr DWORD KIND_IDENTITY_GET_ALL = 0x00010001;
constexpr DWORD KIND_IDENTITY_RESET = 0x00010005;
constexpr DWORD KIND_TCPIP_GET_ALL = 0x00F50001;
constexpr DWORD KIND_TCPIP_GET_SINGLE = 0x00F5000E;
constexpr DWORD KIND_CHASSIS_SIZE_SET = 0x012C0000; // 300: the data text is a CString given as the buffer
constexpr DWORD KIND_CHASSIS_SIZE_GET = 0x012D0000; // 301

class COnlineDevice
{
public:
    COnlineDevice() = default;
    virtual ~COnlineDevice();
    COnlineDevice(const COnlineDevice&) = delete;
    COnlineDevice& operator=(const COnlineDevice&) = delete;

    // bDirect FALSE: the objects are in a module reached through the
    // device's backplane, at the slot given with each request.
    BOOL Open(const CByteArray& arrAddress, BOOL bDirect);
    // The 4 bytes of the value in memory are the octets.
    BOOL Open(DWORD dwAddress, BOOL bDirect);
    BOOL Close();
    BOOL Hold();
    BOOL Free();

    BOOL SendObjectRequest(DWORD dwKind, BYTE byInstance, BYTE bySlot, void* pBuffer, DWORD dwSize);
    // Always TRUE: the caller reads GetStatus and GetEipStatus.
    BOOL SendAttributeRequest(DWORD dwKind, BYTE byInstance, BYTE byAttribute, void* pBuffer, DWORD dwSize);
    BOOL SendRequest(CString strPath, BYTE byService, CString strData, void* pBuffer, DWORD dwSize);

    DWORD GetStatus() const { return m_dwStatus; }
    DWORD GetEipStatus() const { return m_dwEipStatus; }
    // What the last request's CIP status means, as the status descriptions give it (may be empty).
    CString GetErrorText() const { return m_strError; }
    // Data bytes of the last object request's reply (0 when none came).
    WORD GetReplySize() const { return m_wReplySize; }
    void SetSendMode(DWORD dwMode) { m_dwSendMode = dwMode; }
    BYTE GetDeviceId() const { return m_byDeviceId; }

private:
    BOOL OpenBytes(const BYTE* pbyAddress, BOOL bDirect);

    BYTE m_byDeviceId = 0;
    DWORD m_dwStatus = 0;
    DWORD m_dwEipStatus = 0;
    BYTE m_bDirect = 1;
    BYTE m_abyAddress[4] = {};
    BYTE m_bOpen = 0;
    DWORD m_dwSendMode = 0;
    WORD m_wReplySize = 0;
    CString m_strError;
};
