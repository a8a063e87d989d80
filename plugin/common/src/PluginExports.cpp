// The plug-in's 44 entry points. Each is thin: it hands the call to one of the
// three link windows, mostly as a command id. No exception leaves any of them:
// the program calls them from its event loop, where one would end the process.
#define TARVIC_PLUGIN_SIDE
#include "common/PluginInterface.h"

#include "PluginModule.h"
#include "common/BaseLnkConfig.h"
#include "common/ChannelFiles.h"
#include "common/ConfigInfo.h"
#include "user/DiagPolling.h"
#include "user/DriverAccess.h"
#include "common/PluginCommands.h"
#include "common/PluginGlobals.h"
#include "common/PluginResource.h"

#include "edscore/EdsServices.h"
#include "user/UserRuleLoadEds.h"
#include "user/UserRules.h"
#include "pages/EdsWizard.h"
#include "pages/PluginImages.h"

#include "vantor/AppDynamic.h"
#include "vantor/AppLog.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppResources.h"

#include "platform/DiskFull.h"
#include "platform/Format.h"
#include "platform/ui/TreeCtrl.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs the body; any exception is reported once per process with the text. A save a full disk stopped
// says so, with the file it struck, each time: the user frees space and saves again.
template <class F>
bool Guarded(UINT nTextId, F&& body) noexcept
{
    CDiskFullWatch diskFull;
    try {
        // The plug-in's pictures (its tree icons among them) are current while it runs.
        CPluginImages images;
        body();
        return true;
    } catch (...) {
        try {
            if (nTextId == IDS_FATAL_SAVE && diskFull.IsDiskFull())
                WriteOutput(CheckedFormat(LoadPluginString(IDS_FATAL_SAVE_DISK_FULL), diskFull.GetPlace().c_str()) + "\n",
                            0);
            else
                ReportFatalError(nTextId);
        } catch (...) {
            // The report itself failed (the host's output threw): stay silent.
        }
        return false;
    }
}

// The EDS analyser reaches the library tree, the output and the EDS folder
// through its services record.
void UpdateEdsServices()
{
    ST_EDS_SERVICES services;
    services.pLibraryRoot = GetLibraryRoot();
    services.pOutput = g_pOutputInfo;
    services.strEdsLibraryPath = GetEdsLibraryPath();
    services.pResources = GetEquipListLink()->GetResources();
    SetEdsServices(services);
}

void RunCommand(CBaseLnkConfig* pLink, UINT nId)
{
    SetExecuteMode(1);
    pLink->OnUserChange(nId);
}

// The library tree is built again only for another description file (or
// when the library holds no tree).
CString& LastLibraryDescription()
{
    static CString s_strLast;
    return s_strLast;
}

void ShowErrorTreeQuietly(CBaseLnkConfig* pLink)
{
    try {
        pLink->ShowErrorTree();
    } catch (...) {
    }
}

} // namespace

// --- device library ---

BOOL EquipListInit(CTreeCtrl* pTree)
{
    return Guarded(IDS_FATAL_OPEN, [&] {
        try {
            ActivatePluginModule();
            CBaseLnkConfig* pLink = GetEquipListLink();
            const CString strFile = pLink->GetXmlFile();
            // A library whose tree was dropped (globals reset) is built again all the same.
            if (strFile.CompareNoCase(LastLibraryDescription()) == 0 && pLink->GetConfigRoot() != nullptr)
                return;
            LastLibraryDescription() = strFile;
            pLink->ModifyFlags(0, CAppLnkWnd::EN_FLAG_READONLY);
            pLink->OnUserCreate();
            pLink->InitTree(pTree, FALSE, GetRootKey());
            pLink->OnUserInit();
            UpdateEdsServices();
        } catch (...) {
            ShowErrorTreeQuietly(GetEquipListLink());
            throw;
        }
    }) ? TRUE : FALSE;
}

void EquipListRefresh()
{
    Guarded(0, [] { GetEquipListLink()->OnUserActive(); });
}

void EquipListGetFilter(char (*pszNames)[50], int* pnNumbers, int* pnCurrent)
{
    Guarded(0, [&] {
        CBaseLnkConfig* pLink = GetEquipListLink();
        constexpr int kRows = 10;
        for (int i = 0; i < kRows; ++i) {
            const CString strName = pLink->GetOptionName(static_cast<UINT>(i));
            if (pszNames != nullptr) {
                const size_t nLength = std::min<size_t>(static_cast<size_t>(strName.GetLength()), 49);
                std::memcpy(pszNames[i], strName.GetString(), nLength);
                pszNames[i][nLength] = '\0';
            }
            if (strName.IsEmpty())
                break;
            if (pnNumbers != nullptr)
                pnNumbers[i] = i;
        }
        if (pnCurrent != nullptr)
            *pnCurrent = static_cast<int>(pLink->GetOptionIndex());
    });
}

void EquipListSetFilter(int nFilter)
{
    Guarded(0, [&] { GetEquipListLink()->SetOptionIndex(static_cast<UINT>(nFilter)); });
}

BOOL EquipListAddEquipment(const char* pszEdsPath)
{
    Guarded(0, [&] { GetEquipListLink()->AddEquipment(pszEdsPath != nullptr ? pszEdsPath : "", TRUE); });
    return TRUE;
}

void EquipListRemoveEquipment()
{
    Guarded(0, [] { RunCommand(GetEquipListLink(), ID_CMD_DELETE); });
}

void EquipListSupportedCommand(BOOL* pbAvailable)
{
    Guarded(0, [&] {
        if (pbAvailable != nullptr)
            AskCommands(GetEquipListLink(), kEquipListCommandSlots, pbAvailable);
    });
}

void EquipListGetFileFilterBoxString(char* pszFilter, DWORD dwSize)
{
    Guarded(0, [&] {
        SetExecuteMode(1);
        GetEquipListLink()->GetFileFilter(pszFilter, dwSize);
    });
}

void EquipListOnProperty()
{
    Guarded(0, [] { RunCommand(GetEquipListLink(), ID_CMD_PROPERTIES); });
}

void EquipListCopy(TREE_ITEM_DATA)
{
    Guarded(0, [] { RunCommand(GetEquipListLink(), ID_CMD_COPY); });
}

void EquipListSetProtocol(int nProtocol)
{
    Guarded(0, [&] { SetProtocol(static_cast<UINT>(nProtocol)); });
}

void EquipListCopyMulti(TREE_ITEM_DATA)
{
}

// The add-EDS wizard; the program expects this one to catch nothing.
BOOL EquipListCustomAdd()
{
    return RunEdsWizard();
}

// The library's display filter; the program expects these two to catch nothing.
void EquipListShowCombo(CComboBox* pCombo)
{
    ShowLibraryFilterCombo(pCombo);
}

void EquipListComboChanged(CComboBox* pCombo)
{
    OnLibraryFilterChanged(pCombo);
}

// --- channel configuration ---

BOOL UserConfigSave()
{
    BOOL bSaved = FALSE;
    Guarded(IDS_FATAL_SAVE, [&] {
        GetEquipListLink()->Save();
        bSaved = GetUserConfigLink()->Save();
    });
    return bSaved;
}

void UserConfigClose()
{
    Guarded(IDS_FATAL_CLOSE, [] {
        // A running polling ends with the channel, its states back to "not diagnosed".
        EndDiagAtClose();
        GetUserConfigLink()->OnExit();
        GetEquipListLink()->Save();
        GetEquipListLink()->OnExit();
        GetNetConfigLink()->OnExit();
        GetDriverAccess().GoOffline();
    });
    CAppDynamic::VantorExitExtensionModule();
}

BOOL UserConfigOpen(DWORD, DWORD, DWORD, CTreeCtrl* pTree, DWORD* pdwModified, CInterfaceTagConsole* pTags)
{
    return Guarded(IDS_FATAL_OPEN, [&] {
        try {
            SetTagConsoleInterface(pTags);
            ReadConfigPathSetting();
            CBaseLnkConfig* pLink = GetUserConfigLink();
            pLink->OnUserCreate();
            pLink->InitTree(pTree, TRUE, "SYS_ROOT");
            pLink->OnUserInit();
            pLink->OnUserActive();
            if (pdwModified != nullptr)
                *pdwModified = GetOpenModifiedFlag() ? 1 : 0;
        } catch (...) {
            // The program gets FALSE and the tree shows the error instead of
            // an exception it cannot catch.
            ShowErrorTreeQuietly(GetUserConfigLink());
            throw;
        }
    }) ? TRUE : FALSE;
}

void UserConfigOnCommand(UINT nId)
{
    Guarded(IDS_FATAL_COMMAND, [&] { RunCommand(GetUserConfigLink(), nId); });
}

BOOL UserConfigOnSupportedCommand(UINT nId, DWORD* pdwAvailable)
{
    BOOL bAvailable = FALSE;
    Guarded(IDS_FATAL_ENABLE, [&] {
        SetExecuteMode(0);
        bAvailable = GetUserConfigLink()->OnUserChange(nId);
        if (pdwAvailable != nullptr)
            *pdwAvailable = static_cast<DWORD>(bAvailable);
    });
    return bAvailable;
}

void UserConfigDropFromEquipList(TREE_ITEM_DATA)
{
    Guarded(IDS_FATAL_INSERT, [] { RunCommand(GetEquipListLink(), ID_CMD_COPY); });
}

void UserConfigGetTreeImage(TREE_ITEM_DATA data, DWORD* pdwImage)
{
    Guarded(IDS_FATAL_IMAGE, [&] {
        const int nImage = GetUserConfigLink()->GetNodeImage(data);
        if (pdwImage != nullptr)
            *pdwImage = static_cast<DWORD>(nImage);
    });
}

void UserConfigGetTreeString(TREE_ITEM_DATA data, char* pszText)
{
    Guarded(IDS_FATAL_LABEL, [&] {
        const CString strLabel = GetUserConfigLink()->GetNodeLabel(data);
        if (pszText == nullptr)
            return;
        // The program's buffer holds 300 bytes.
        const size_t nLength = std::min<size_t>(static_cast<size_t>(strLabel.GetLength()), 299);
        std::memcpy(pszText, strLabel.GetString(), nLength);
        pszText[nLength] = '\0';
    });
}

void UserConfigWriteChannelLSTFile(CFile* pFile)
{
    Guarded(IDS_FATAL_WRITE, [&] { GetUserConfigLink()->WriteListing(pFile); });
}

BOOL UserConfigIsModified()
{
    BOOL bModified = FALSE;
    Guarded(0, [&] { bModified = IsModified(); });
    return bModified;
}

void UserConfigSetExpertMode(BOOL bExpert)
{
    Guarded(0, [&] {
        SetExpertMode(bExpert);
        for (CBaseLnkConfig* pLink : {GetEquipListLink(), GetUserConfigLink(), GetNetConfigLink()}) {
            CAppResources* pResources = pLink->GetResources();
            if (pResources == nullptr)
                continue;
            if (bExpert)
                pResources->ModifyFlags(0, 8);
            else
                pResources->ModifyFlags(8, 0);
        }
    });
}

void UserConfigSetTDRemoteFlag(DWORD)
{
}

void UserConfigSetInfo(ST_CONFIG_INFO* pInfo)
{
    Guarded(0, [&] {
        // The last channel's close cleared the module's class context, and the protocol
        // description's classes are looked up in it: without it every channel after the
        // first would find no description.
        ActivatePluginModule();
        TakeConfigInfo(pInfo);
    });
    // Whatever was accepted, the analyser sees the current state.
    Guarded(0, [] { UpdateEdsServices(); });
}

void DeleteChannelConfig(DWORD dwBoard, DWORD dwChannel, DWORD dwBoardType)
{
    Guarded(0, [&] { DeleteChannelFiles(dwBoard, dwChannel, dwBoardType); });
}

BOOL UserConfigSetInterfaceApParam(void* pParam)
{
    BOOL bDone = FALSE;
    Guarded(0, [&] {
        SetApParamInterface(pParam);
        bDone = TRUE;
    });
    return bDone;
}

// The modules a device reaches through its rack-optimised connection.
BOOL UserConfigGetROModule(const char* pszEquipmentKey, CTagPtrList* pModules, int* pnRackOptimised)
{
    BOOL bFound = FALSE;
    if (pnRackOptimised != nullptr)
        *pnRackOptimised = 0;
    Guarded(0, [&] { bFound = GetRackOptimizedModules(pszEquipmentKey, pModules, pnRackOptimised); });
    return bFound;
}

// Whether the topic being added belongs to a rack-optimised connection.
BOOL UserConfigIsROTS()
{
    BOOL bRackOptimized = FALSE;
    Guarded(0, [&] { bRackOptimized = IsRackOptimizedTopic(); });
    return bRackOptimized;
}

// Starts (1) or stops the channel's diagnostic polling.
BOOL UserConfigOnDiag(int nMode)
{
    BOOL bDone = FALSE;
    Guarded(0, [&] { bDone = SetDiagMode(nMode); });
    return bDone;
}

void UserConfigUpdateIP(const BYTE* pbyAddress)
{
    Guarded(0, [&] {
        if (pbyAddress == nullptr)
            return;
        SetModuleIpAddress(pbyAddress);
        CAppParamGroup* pRoot = GetUserConfigLink()->GetConfigRoot();
        if (pRoot == nullptr)
            return;
        CAppParamAddress* pAddress = nullptr;
        if (!pRoot->GetAt("TCPIP\\GEN_IPADDR", pAddress) || pAddress == nullptr)
            return;
        pAddress->SetData(pbyAddress, 4);
        if (CTreeCtrl* pTree = GetUserConfigLink()->GetTreeCtrl())
            pTree->Invalidate(TRUE);
    });
}

// --- network ---

void NetConfigGetNetwork(TREE_ITEM_DATA)
{
    Guarded(0, [] {
        SetExecuteMode(1);
        WriteOutput(LoadPluginString(IDS_NETWORK_DETECTION_STARTED), 2);
        GetNetConfigLink()->OnUserChange(ID_CMD_UPLOAD);
        WriteOutput(LoadPluginString(IDS_NETWORK_DETECTION_FINISHED), 2);
        GetNetConfigLink()->OnUserActive();
    });
}

BOOL NetConfigInit(CTreeCtrl* pTree)
{
    return Guarded(IDS_FATAL_OPEN, [&] {
        try {
            CBaseLnkConfig* pLink = GetNetConfigLink();
            pLink->ModifyFlags(0, CAppLnkWnd::EN_FLAG_READONLY);
            pLink->OnUserCreate();
            pLink->InitTree(pTree, FALSE, "SYS_ROOT");
            pLink->OnUserInit();
        } catch (...) {
            ShowErrorTreeQuietly(GetNetConfigLink());
            throw;
        }
    }) ? TRUE : FALSE;
}

void NetConfigRefresh()
{
    Guarded(0, [] { GetNetConfigLink()->OnUserActive(); });
}

void NetConfigSupportedCommand(DWORD* pdwAvailable)
{
    Guarded(0, [&] {
        if (pdwAvailable != nullptr)
            AskCommands(GetNetConfigLink(), kNetConfigCommandSlots, pdwAvailable);
    });
}

void NetConfigImport()
{
    Guarded(0, [] { RunCommand(GetNetConfigLink(), ID_CMD_IMPORT); });
}

void NetConfigOnProperty()
{
    Guarded(0, [] { RunCommand(GetNetConfigLink(), ID_CMD_PROPERTIES); });
}

void NetConfigCopy(TREE_ITEM_DATA)
{
    Guarded(0, [] { RunCommand(GetNetConfigLink(), ID_CMD_COPY); });
}

void UserConfigDropFromOnLineList(TREE_ITEM_DATA)
{
    Guarded(IDS_FATAL_INSERT, [] { RunCommand(GetNetConfigLink(), ID_CMD_COPY); });
}

void NetConfigOnLine()
{
    Guarded(0, [] { RunCommand(GetNetConfigLink(), ID_CMD_ONLINE); });
}

// --- start ---

BOOL InitDLL(COutputInfoInterface* pOutput, UINT nSupportMode)
{
    BOOL bDone = FALSE;
    Guarded(0, [&] {
        ActivatePluginModule();
        SetSupportMode(nSupportMode != 0 ? TRUE : FALSE);
        if (pOutput == nullptr)
            return;
        SetOutputInterface(pOutput);
        CAppLog::SetPtr(pOutput);
        UpdateEdsServices();
        bDone = TRUE;
    });
    return bDone;
}
