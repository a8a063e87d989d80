// One tick of the channel's diagnostic polling, over a seam that holds the
// driver calls and the host's services, so the rules run on a fake.
#pragma once

#include "nethra/Nethra.h"
#include "platform/Types.h"

#include <atomic>

class CAppParamGroup;

extern BOOL g_bDiagMode;       // polling runs (kept by the plug-in core)
extern BOOL g_bDiagFirstTick;  // the identity is still to be checked
extern BOOL g_bDiagBusy;       // a tick is running
// Set by the explicit message window's worker thread from its start to its end:
// the worker and a tick never share the driver's diagnostic connection.
extern std::atomic<BOOL> g_bOnlineActionThreadRunning;

inline constexpr UINT IDS_DIAG_NO_COMMUNICATION = 11420;
inline constexpr UINT IDS_DIAG_OTHER_MODULE = 11464;
inline constexpr UINT IDS_DIAG_OTHER_CONFIGURATION = 11465;
inline constexpr UINT IDS_DIAG_NO_TEST = 11546;
inline constexpr UINT IDS_DIAG_NO_IMAGE = 11547;

class CDiagSeam
{
public:
    virtual ~CDiagSeam() = default;
    virtual BOOL IsExplicitWorkerRunning() = 0;
    // The channel's module address, first octet most significant; FALSE without one.
    virtual BOOL GetModuleAddress(DWORD& dwAdrIP) = 0;
    // FALSE for a failed or short reply.
    virtual BOOL GetIdentity(DWORD dwAdrIP, ST_DIAG_IDENTITY& stIdentity) = 0;
    virtual BOOL GetModuleInfo(DWORD dwAdrIP, ST_DIAG_MODULE_INFO& stInfo) = 0;
    // The image header's CRC and version; FALSE when the channel's image is missing or its header
    // cannot be read.
    virtual BOOL ReadImageHeader(DWORD& dwCrc, WORD& wVersion) = 0;
    virtual DWORD GetNoTestFlag() = 0;
    virtual WORD GetVendorId() = 0;
    virtual WORD GetProductCode() = 0;
    virtual void ShowBox(UINT nId) = 0;
    virtual void WriteNoTest() = 0;     // 11546 to the output at level 2
    virtual void StopPolling() = 0;     // as the export with mode 0
    virtual void RedrawTree() = 0;
    virtual void OnlineState(int nState, int nModuleState, int nDiagMode) = 0;
};

// Fields of the module information record.
WORD DiagModuleState(const ST_DIAG_MODULE_INFO& st);
WORD DiagConfigVersion(const ST_DIAG_MODULE_INFO& st);
DWORD DiagConfigCrc(const ST_DIAG_MODULE_INFO& st);
const BYTE* DiagRunningBitmap(const ST_DIAG_MODULE_INFO& st);

// One tick over the channel configuration root.
void RunDiagTick(CDiagSeam& seam, CAppParamGroup* pConfigRoot);
