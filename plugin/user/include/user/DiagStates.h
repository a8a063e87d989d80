// The diagnostic states (STATE_FOR_DIAG) of a channel's devices, local slaves
// and chassis modules, decided from the module's running-connection bitmap.
#pragma once

#include "platform/Types.h"

class CAppParamGroup;

// Bytes of the running-connection bitmap: bit k runs connection number k + 1.
inline constexpr int DIAG_BITMAP_SIZE = 16;

// dwState gets the state of a device (bModule FALSE) or a chassis module from
// its configured connections; connection ids outside the bitmap are skipped.
void GetConnectionsDiagState(CAppParamGroup* pGroup, DWORD& dwState, const BYTE* pbyBitmap, BOOL bModule);
// dwState becomes 2 when the slave's connection runs, 3 when not; unchanged
// when GEN_CONN_ID is missing or outside the bitmap.
void GetLocalSlaveDiagState(CAppParamGroup* pSlave, DWORD& dwState, const BYTE* pbyBitmap);
// Devices and local slaves back to 1, their chassis modules to 0.
void ResetDiagStates(CAppParamGroup* pConfigRoot);
// One tick's evaluation over the channel; pbyBitmap null when the module
// information could not be read (nothing is evaluated then).
void EvaluateDiagStates(CAppParamGroup* pConfigRoot, const BYTE* pbyBitmap);

// Filled by the connection page while it shows the owner of the connection.
class CUserParamConnection;
using PFN_SHOW_CONNECTION_DIAG_IMAGE = void (*)(CUserParamConnection* pConnection, DWORD dwState, BOOL bModule);
extern PFN_SHOW_CONNECTION_DIAG_IMAGE g_pfnShowConnectionDiagImage;
void ShowConnectionDiagImage(CUserParamConnection* pConnection, DWORD dwState, BOOL bModule);
