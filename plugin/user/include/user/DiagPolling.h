// The channel's diagnostic polling as the plug-in runs it: a timer on the
// channel tree control, the driver and the host behind each tick, and the
// rack-optimised modules the program asks for when it builds its items.
#pragma once

#include "user/DiagTick.h"

#include "common/PluginInterface.h"

#include "platform/ui/Messages.h"

inline constexpr UINT_PTR DIAG_TIMER_ID = 0x12345;
inline constexpr UINT DIAG_TIMER_PERIOD_MS = 1000;

// Mode 1 starts the polling (again: the same timer restarts); any other mode
// stops a running polling: states reset, tree redrawn, the host told (2, 0, 0).
// FALSE, and nothing starts, without the channel tree control.
BOOL SetDiagMode(int nMode);
// The timer's procedure: one tick for the timer 0x12345.
void DiagTimerProc(HWND hWnd, UINT nMsg, UINT_PTR nIDEvent, DWORD dwTime);
// Redraws the channel tree now; nothing without a configuration or a tree.
void RedrawConfigTree();
// At channel close: a running polling ends (timer killed, states reset, tree
// redrawn) without telling the host.
void EndDiagAtClose();
// The device of the "hEquip %d" text (one of the channel tree's items) and its
// rack-optimised modules, appended to pModules as records the program owns.
// FALSE, flag 0, for a text without a handle or a handle the tree does not hold.
BOOL GetRackOptimizedModules(const char* pszEquipmentKey, CTagPtrList* pModules, int* pnFlag);

// The tick's seam over the driver access object and the plug-in's host services.
class CDriverDiagSeam : public CDiagSeam
{
public:
    BOOL IsExplicitWorkerRunning() override;
    BOOL GetModuleAddress(DWORD& dwAdrIP) override;
    BOOL GetIdentity(DWORD dwAdrIP, ST_DIAG_IDENTITY& stIdentity) override;
    BOOL GetModuleInfo(DWORD dwAdrIP, ST_DIAG_MODULE_INFO& stInfo) override;
    BOOL ReadImageHeader(DWORD& dwCrc, WORD& wVersion) override;
    DWORD GetNoTestFlag() override;
    WORD GetVendorId() override;
    WORD GetProductCode() override;
    void ShowBox(UINT nId) override;
    void WriteNoTest() override;
    void StopPolling() override;
    void RedrawTree() override;
    void OnlineState(int nState, int nModuleState, int nDiagMode) override;
};
