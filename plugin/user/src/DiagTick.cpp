// The diagnostic polling's tick.
#include "user/DiagTick.h"

#include "user/DiagStates.h"

// While TRUE, each tick first checks the module's identity; it is cleared by the first tick that
// gets past that check and by Stop.
BOOL g_bDiagFirstTick = FALSE;
// Set for the whole tick so that a tick started while a box is open returns at once; every exit
// from RunDiagTick clears it.
BOOL g_bDiagBusy = FALSE;
std::atomic<BOOL> g_bOnlineActionThreadRunning{FALSE};

WORD DiagModuleState(const ST_DIAG_MODULE_INFO& st)
{
    // Little-endian: bytes 0 and 1 give the state, just as bytes 2 and 3 give the version and
    // bytes 4 to 7 the CRC.
    return static_cast<WORD>(st.abyData[0] | st.abyData[1] << 8);
}

WORD DiagConfigVersion(const ST_DIAG_MODULE_INFO& st)
{
    return static_cast<WORD>(st.abyData[2] | st.abyData[3] << 8);
}

DWORD DiagConfigCrc(const ST_DIAG_MODULE_INFO& st)
{
    return static_cast<DWORD>(st.abyData[4]) | static_cast<DWORD>(st.abyData[5]) << 8 |
           static_cast<DWORD>(st.abyData[6]) << 16 | static_cast<DWORD>(st.abyData[7]) << 24;
}

const BYTE* DiagRunningBitmap(const ST_DIAG_MODULE_INFO& st)
{
    // Bytes 8 and 9 are skipped; the bitmap follows at offset 10.
    return st.abyData + 10;
}

namespace {

// Ends the polling after a box.
void Stop(CDiagSeam& seam, UINT nBox)
{
    seam.ShowBox(nBox);
    seam.StopPolling();
    g_bDiagFirstTick = FALSE;
    g_bDiagBusy = FALSE;
}

} // namespace

void RunDiagTick(CDiagSeam& seam, CAppParamGroup* pConfigRoot)
{
    // A message box of an earlier tick is open, or the explicit message window owns the driver.
    if (g_bDiagBusy || seam.IsExplicitWorkerRunning())
        return;
    g_bDiagBusy = TRUE;
    DWORD dwAdrIP = 0;
    if (pConfigRoot == nullptr || !seam.GetModuleAddress(dwAdrIP)) {
        g_bDiagBusy = FALSE;
        return;
    }
    if (g_bDiagFirstTick) {
        ST_DIAG_IDENTITY stIdentity{};
        if (!seam.GetIdentity(dwAdrIP, stIdentity)) {
            Stop(seam, IDS_DIAG_NO_COMMUNICATION);
            return;
        }
        // With the no-test flag at 1, a product code or vendor mismatch is let through and
        // WriteNoTest is called instead.
        if (seam.GetNoTestFlag() == 1)
            seam.WriteNoTest();
        else if (stIdentity.wProductCode != seam.GetProductCode() || stIdentity.wVendorID != seam.GetVendorId()) {
            Stop(seam, IDS_DIAG_OTHER_MODULE);
            return;
        }
    }
    ST_DIAG_MODULE_INFO stInfo{};
    WORD wModuleState = 4;
    const BYTE* pbyBitmap = nullptr;
    // If the module info cannot be read the tick still goes on, with state 4 and no bitmap, so
    // every module is written 0.
    if (seam.GetModuleInfo(dwAdrIP, stInfo)) {
        DWORD dwCrc = 0;
        WORD wVersion = 0;
        // Without a local image nothing can be compared: saying the module's differs would be a guess.
        const BOOL bImage = seam.ReadImageHeader(dwCrc, wVersion);
        if (!bImage || DiagConfigCrc(stInfo) != dwCrc || DiagConfigVersion(stInfo) != wVersion) {
            if (seam.GetNoTestFlag() != 1) {
                Stop(seam, bImage ? IDS_DIAG_OTHER_CONFIGURATION : IDS_DIAG_NO_IMAGE);
                return;
            }
            seam.WriteNoTest();
        }
        wModuleState = DiagModuleState(stInfo);
        pbyBitmap = DiagRunningBitmap(stInfo);
    }
    // Cleared only here or in Stop, so the identity check repeats on each tick until one gets this
    // far.
    g_bDiagFirstTick = FALSE;
    EvaluateDiagStates(pConfigRoot, pbyBitmap);
    seam.RedrawTree();
    seam.OnlineState(4, wModuleState, g_bDiagMode);
    g_bDiagBusy = FALSE;
}
