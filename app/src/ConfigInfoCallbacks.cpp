#include "ConfigInfoCallbacks.h"

#include "ConsoleApp.h"
#include "MainFrame.h"

// The plug-in calls these from inside its entry points: an exception must not
// unwind into its frames.

void ConfigInfoSetIpAddress(const BYTE* pbyAddress)
{
    try {
        // The call names no board: the address is board 1's.
        if (CConsoleApp* pApp = AfxGetConsoleApp())
            pApp->SetModuleIpAddress(1, pbyAddress);
    } catch (...) {
    }
}

void ConfigInfoSetOnlineState(DWORD dwCommMode, DWORD dwModuleState, DWORD dwDiagFlag)
{
    try {
        if (CConsoleApp* pApp = AfxGetConsoleApp())
            pApp->SetOnlineState(dwCommMode, dwModuleState, dwDiagFlag);
        if (auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
            pFrame->ConfigInfoSetOnlineState(dwCommMode, dwModuleState, dwDiagFlag);
    } catch (...) {
    }
}

void ConfigInfoSetChannelLimits(const ST_CHANNEL_LIMITS* pLimits)
{
    try {
        if (CConsoleApp* pApp = AfxGetConsoleApp())
            pApp->SetChannelLimits(pLimits);
    } catch (...) {
    }
}

void ConfigInfoSetChannelStatus(const CHostChannelStatus* pStatus)
{
    try {
        if (CConsoleApp* pApp = AfxGetConsoleApp())
            pApp->SetChannelStatus(pStatus);
    } catch (...) {
    }
}
