/*
 * Drives one protocol plug-in library through a fixed table of named exports. LoadPlugin loads the
 * library and resolves each export into m_pfn at the same index as s_entries. It then calls
 * InitDLL and passes the expert mode and protocol. Every wrapper checks the entry through
 * CheckFunction, then casts the stored address to its typed pointer with Entry<PFN>. When
 * m_nMultiConfig is 1, prefixed wrappers pass the board and channel remembered from UserConfigOpen
 * or UserConfigSetInfo. LoadPlugin, or LoadForDelete for deletion alone, must come before any
 * wrapper; in multi mode, UserConfigOpen or UserConfigSetInfo must also come before the prefixed
 * wrappers.
 */
#include "AccessDLL.h"

#include "ConsoleApp.h"
#include "ConsoleResources.h"
#include "Resource.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WaitCursor.h"

IMPLEMENT_DYNAMIC(CAccessDLL, CObject)

const ST_PLUGIN_ENTRY CAccessDLL::s_entries[ENTRY_COUNT] = {
    {0, TRUE, "EquipListInit"},
    {0, TRUE, "EquipListRefresh"},
    {0, TRUE, "EquipListGetFilter"},
    {0, TRUE, "EquipListSetFilter"},
    {0, TRUE, "EquipListAddEquipment"},
    {0, TRUE, "EquipListRemoveEquipment"},
    {0, TRUE, "EquipListSupportedCommand"},
    {0, TRUE, "EquipListGetFileFilterBoxString"},
    {0, TRUE, "UserConfigSave"},
    {0, TRUE, "UserConfigClose"},
    {0, TRUE, "UserConfigOpen"},
    {0, TRUE, "UserConfigOnCommand"},
    {0, TRUE, "UserConfigOnSupportedCommand"},
    {0, TRUE, "UserConfigDropFromEquipList"},
    {0, TRUE, "EquipListCopy"},
    {0, TRUE, "UserConfigGetTreeImage"},
    {0, TRUE, "UserConfigGetTreeString"},
    {0, TRUE, "UserConfigWriteChannelLSTFile"},
    {0, TRUE, "UserConfigIsModified"},
    {0, TRUE, "EquipListOnProperty"},
    {0, TRUE, "NetConfigGetNetwork"},
    {0, TRUE, "NetConfigInit"},
    {0, TRUE, "NetConfigRefresh"},
    {0, TRUE, "NetConfigSupportedCommand"},
    {0, TRUE, "InitDLL"},
    {0, TRUE, "NetConfigImport"},
    {0, TRUE, "NetConfigOnProperty"},
    {0, TRUE, "NetConfigCopy"},
    {0, TRUE, "UserConfigDropFromOnLineList"},
    {0, TRUE, "NetConfigOnLine"},
    {0, TRUE, "UserConfigSetExpertMode"},
    {1, TRUE, "UserConfigSetTDRemoteFlag"},
    {0, FALSE, "EquipListSetProtocol"},
    {2, TRUE, "EquipListCopyMulti"},
    {0, FALSE, "UserConfigSetInfo"},
    {0, TRUE, "DeleteChannelConfig"},
    {2, FALSE, "UserConfigSetInterfaceApParam"},
    {0, FALSE, "EquipListCustomAdd"},
    {0, FALSE, "EquipListShowCombo"},
    {0, FALSE, "EquipListComboChanged"},
    {1, FALSE, "UserConfigGetROModule"},
    {1, FALSE, "UserConfigIsROTS"},
    {1, FALSE, "UserConfigOnDiag"},
    {1, FALSE, "UserConfigUpdateIP"},
};

BOOL CAccessDLL::LoadPlugin(BOOL bShowMessage)
{
    // The wait cursor stays up for the whole load, including InitDLL.
    CWaitCursor wait;
    if (!Load(bShowMessage))
        return FALSE;
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        // Kind-2 slots stay null. CheckFunction refuses them as well, so they are never called.
        if (s_entries[i].nKind == 2)
            continue;
        // GetProc is told whether the export is required. Its first FALSE stops the load, and the
        // slots filled so far are kept.
        if (!GetProc(s_entries[i].pszName, &m_pfn[i], s_entries[i].bRequired))
            return FALSE;
    }
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return FALSE;
    // Runs only after every slot is resolved. The application's logger is handed to the plug-in as
    // its output.
    if (!InitDLL(&pApp->GetLogger(), 0)) {
        AfxMessageBox(LoadConsoleString(IDS_INITDLL_ERROR), MB_ICONSTOP);
        return FALSE;
    }
    // Expert mode is passed on every load. The protocol is passed only when the settings are not
    // converted, and only after the device library tree is cleared.
    UserConfigSetExpertMode(pApp->GetSettings().GetExpertMode());
    if (!pApp->GetSettings().IsConverted()) {
        pApp->ClearDeviceLibraryTree();
        EquipListSetProtocol(static_cast<short>(pApp->GetCurrentProtocol()));
    }
    return TRUE;
}

BOOL CAccessDLL::LoadForDelete()
{
    CWaitCursor wait;
    // Resolves only the DeleteChannelConfig slot. Every other slot keeps whatever it held, which
    // is null if nothing was fetched before.
    return GetProc(s_entries[ENTRY_DeleteChannelConfig].pszName, &m_pfn[ENTRY_DeleteChannelConfig], TRUE);
}

BOOL CAccessDLL::CheckFunction(int nIndex)
{
    // An index outside the table, or a library that is not loaded, is reported with the library
    // name.
    if (nIndex < 0 || nIndex >= ENTRY_COUNT || !IsLoaded()) {
        AfxMessageBox(CheckedFormat(LoadConsoleString(IDS_LIBRARY_NOT_LOADED), m_strName));
        return FALSE;
    }
    const ST_PLUGIN_ENTRY& entry = s_entries[nIndex];
    // Kind-2 entries are refused without a message, before the pointer is looked at.
    if (entry.nKind == 2)
        return FALSE;
    if (m_pfn[nIndex])
        return TRUE;
    // A missing optional entry returns FALSE quietly. A missing required one, possible after
    // LoadForDelete alone, is reported.
    if (!entry.bRequired)
        return FALSE;
    AfxMessageBox(CheckedFormat(LoadConsoleString(IDS_FUNCTION_NOT_FOUND), entry.pszName, m_strName), MB_ICONSTOP);
    return FALSE;
}

template <class PFN, class... Args> BOOL CAccessDLL::Call(int nIndex, Args... args)
{
    if (!CheckFunction(nIndex))
        return FALSE;
    // The plug-in's own result is dropped. TRUE only means the call took place.
    Entry<PFN>(nIndex)(args...);
    return TRUE;
}

template <class PFN, class PFN_MULTI, class... Args> BOOL CAccessDLL::CallPrefixed(int nIndex, Args... args)
{
    if (!CheckFunction(nIndex))
        return FALSE;
    // Example: in multi mode after UserConfigOpen(2, 1, ...), UserConfigClose calls the export
    // with (2, 1). In single mode it calls the export with no arguments.
    if (m_nMultiConfig == 1)
        Entry<PFN_MULTI>(nIndex)(m_dwBoard, m_dwChannel, args...);
    else
        Entry<PFN>(nIndex)(args...);
    return TRUE;
}

BOOL CAccessDLL::EquipListInit(CTreeCtrl* pTree)
{
    return Call<PFN_EquipListInit>(ENTRY_EquipListInit, pTree);
}

BOOL CAccessDLL::EquipListRefresh()
{
    return Call<PFN_EquipListRefresh>(ENTRY_EquipListRefresh);
}

BOOL CAccessDLL::EquipListGetFilter(char (*pszNames)[50], int* pnNumbers, int* pnCurrent)
{
    return Call<PFN_EquipListGetFilter>(ENTRY_EquipListGetFilter, pszNames, pnNumbers, pnCurrent);
}

BOOL CAccessDLL::EquipListSetFilter(int nFilter)
{
    return Call<PFN_EquipListSetFilter>(ENTRY_EquipListSetFilter, nFilter);
}

BOOL CAccessDLL::EquipListAddEquipment(const char* pszEdsPath)
{
    return Call<PFN_EquipListAddEquipment>(ENTRY_EquipListAddEquipment, pszEdsPath);
}

BOOL CAccessDLL::EquipListRemoveEquipment()
{
    return Call<PFN_EquipListRemoveEquipment>(ENTRY_EquipListRemoveEquipment);
}

BOOL CAccessDLL::EquipListSupportedCommand(BOOL* pbAvailable)
{
    return Call<PFN_EquipListSupportedCommand>(ENTRY_EquipListSupportedCommand, pbAvailable);
}

BOOL CAccessDLL::EquipListGetFileFilterBoxString(char* pszFilter, DWORD dwSize)
{
    return Call<PFN_EquipListGetFileFilterBoxString>(ENTRY_EquipListGetFileFilterBoxString, pszFilter, dwSize);
}

BOOL CAccessDLL::UserConfigSave()
{
    if (!CheckFunction(ENTRY_UserConfigSave))
        return FALSE;
    // Unlike CallPrefixed, this returns the plug-in's own result, so FALSE can mean either "not
    // called" or "save failed".
    if (m_nMultiConfig == 1)
        return Entry<PFN_UserConfigSave_Multi>(ENTRY_UserConfigSave)(m_dwBoard, m_dwChannel);
    return Entry<PFN_UserConfigSave>(ENTRY_UserConfigSave)();
}

BOOL CAccessDLL::UserConfigClose()
{
    return CallPrefixed<PFN_UserConfigClose, PFN_UserConfigClose_Multi>(ENTRY_UserConfigClose);
}

BOOL CAccessDLL::UserConfigOpen(DWORD dwBoard, DWORD dwChannel, DWORD dwBoardType, CTreeCtrl* pTree,
                                DWORD* pdwModified, CInterfaceTagConsole* pTags)
{
    // Board and channel are stored before the call, even when the call fails, because later
    // prefixed calls use them.
    m_dwBoard = dwBoard;
    m_dwChannel = dwChannel;
    // The open entry always takes board and channel explicitly, so it has no multi form.
    return Call<PFN_UserConfigOpen>(ENTRY_UserConfigOpen, dwBoard, dwChannel, dwBoardType, pTree, pdwModified, pTags);
}

BOOL CAccessDLL::UserConfigOnCommand(UINT nId)
{
    if (!CallPrefixed<PFN_UserConfigOnCommand, PFN_UserConfigOnCommand_Multi>(ENTRY_UserConfigOnCommand, nId))
        return FALSE;
    // The message view is repainted only when the command actually reached the plug-in.
    if (CConsoleApp* pApp = AfxGetConsoleApp())
        pApp->RepaintMessageView();
    return TRUE;
}

BOOL CAccessDLL::UserConfigOnSupportedCommand(UINT nId, DWORD* pdwAvailable)
{
    return CallPrefixed<PFN_UserConfigOnSupportedCommand, PFN_UserConfigOnSupportedCommand_Multi>(
        ENTRY_UserConfigOnSupportedCommand, nId, pdwAvailable);
}

BOOL CAccessDLL::UserConfigDropFromEquipList(TREE_ITEM_DATA data)
{
    return CallPrefixed<PFN_UserConfigDropFromEquipList, PFN_UserConfigDropFromEquipList_Multi>(
        ENTRY_UserConfigDropFromEquipList, data);
}

BOOL CAccessDLL::EquipListCopy(TREE_ITEM_DATA data)
{
    return CallPrefixed<PFN_EquipListCopy, PFN_EquipListCopy_Multi>(ENTRY_EquipListCopy, data);
}

BOOL CAccessDLL::UserConfigGetTreeImage(TREE_ITEM_DATA data, DWORD* pdwImage)
{
    return CallPrefixed<PFN_UserConfigGetTreeImage, PFN_UserConfigGetTreeImage_Multi>(ENTRY_UserConfigGetTreeImage,
                                                                                      data, pdwImage);
}

BOOL CAccessDLL::UserConfigGetTreeString(TREE_ITEM_DATA data, char* pszText)
{
    return CallPrefixed<PFN_UserConfigGetTreeString, PFN_UserConfigGetTreeString_Multi>(
        ENTRY_UserConfigGetTreeString, data, pszText);
}

BOOL CAccessDLL::UserConfigWriteChannelLSTFile(CFile* pFile)
{
    return CallPrefixed<PFN_UserConfigWriteChannelLSTFile, PFN_UserConfigWriteChannelLSTFile_Multi>(
        ENTRY_UserConfigWriteChannelLSTFile, pFile);
}

BOOL CAccessDLL::UserConfigIsModified()
{
    // Returns the plug-in's answer. An unavailable entry also reads as "not modified".
    if (!CheckFunction(ENTRY_UserConfigIsModified))
        return FALSE;
    if (m_nMultiConfig == 1)
        return Entry<PFN_UserConfigIsModified_Multi>(ENTRY_UserConfigIsModified)(m_dwBoard, m_dwChannel);
    return Entry<PFN_UserConfigIsModified>(ENTRY_UserConfigIsModified)();
}

BOOL CAccessDLL::EquipListOnProperty()
{
    return Call<PFN_EquipListOnProperty>(ENTRY_EquipListOnProperty);
}

BOOL CAccessDLL::NetConfigGetNetwork(TREE_ITEM_DATA unused)
{
    return CallPrefixed<PFN_NetConfigGetNetwork, PFN_NetConfigGetNetwork_Multi>(ENTRY_NetConfigGetNetwork, unused);
}

BOOL CAccessDLL::NetConfigInit(CTreeCtrl* pTree)
{
    return CallPrefixed<PFN_NetConfigInit, PFN_NetConfigInit_Multi>(ENTRY_NetConfigInit, pTree);
}

BOOL CAccessDLL::NetConfigRefresh()
{
    return CallPrefixed<PFN_NetConfigRefresh, PFN_NetConfigRefresh_Multi>(ENTRY_NetConfigRefresh);
}

BOOL CAccessDLL::NetConfigSupportedCommand(DWORD* pdwAvailable)
{
    return CallPrefixed<PFN_NetConfigSupportedCommand, PFN_NetConfigSupportedCommand_Multi>(
        ENTRY_NetConfigSupportedCommand, pdwAvailable);
}

BOOL CAccessDLL::InitDLL(COutputInfoInterface* pOutput, UINT nSupportMode)
{
    if (!CheckFunction(ENTRY_InitDLL))
        return FALSE;
    // The plug-in's own result decides whether LoadPlugin goes on.
    return Entry<PFN_InitDLL>(ENTRY_InitDLL)(pOutput, nSupportMode);
}

BOOL CAccessDLL::NetConfigImport()
{
    return CallPrefixed<PFN_NetConfigImport, PFN_NetConfigImport_Multi>(ENTRY_NetConfigImport);
}

BOOL CAccessDLL::NetConfigOnProperty()
{
    return CallPrefixed<PFN_NetConfigOnProperty, PFN_NetConfigOnProperty_Multi>(ENTRY_NetConfigOnProperty);
}

BOOL CAccessDLL::NetConfigCopy(TREE_ITEM_DATA data)
{
    return CallPrefixed<PFN_NetConfigCopy, PFN_NetConfigCopy_Multi>(ENTRY_NetConfigCopy, data);
}

BOOL CAccessDLL::UserConfigDropFromOnLineList(TREE_ITEM_DATA data)
{
    return CallPrefixed<PFN_UserConfigDropFromOnLineList, PFN_UserConfigDropFromOnLineList_Multi>(
        ENTRY_UserConfigDropFromOnLineList, data);
}

BOOL CAccessDLL::NetConfigOnLine()
{
    return CallPrefixed<PFN_NetConfigOnLine, PFN_NetConfigOnLine_Multi>(ENTRY_NetConfigOnLine);
}

BOOL CAccessDLL::UserConfigSetExpertMode(BOOL bExpert)
{
    return Call<PFN_UserConfigSetExpertMode>(ENTRY_UserConfigSetExpertMode, bExpert);
}

BOOL CAccessDLL::UserConfigSetTDRemoteFlag(DWORD dwFlag)
{
    return Call<PFN_UserConfigSetTDRemoteFlag>(ENTRY_UserConfigSetTDRemoteFlag, dwFlag);
}

BOOL CAccessDLL::EquipListSetProtocol(int nProtocol)
{
    return Call<PFN_EquipListSetProtocol>(ENTRY_EquipListSetProtocol, nProtocol);
}

BOOL CAccessDLL::EquipListCopyMulti(TREE_ITEM_DATA data)
{
    return Call<PFN_EquipListCopyMulti>(ENTRY_EquipListCopyMulti, data);
}

BOOL CAccessDLL::UserConfigSetInfo(ST_CONFIG_INFO* pInfo)
{
    // A null pointer leaves the board and channel from earlier calls in place.
    if (pInfo) {
        m_dwBoard = pInfo->dwBoard;
        m_dwChannel = pInfo->dwChannel;
    }
    return Call<PFN_UserConfigSetInfo>(ENTRY_UserConfigSetInfo, pInfo);
}

BOOL CAccessDLL::DeleteChannelConfig(DWORD dwBoard, DWORD dwChannel, DWORD dwBoardType)
{
    return Call<PFN_DeleteChannelConfig>(ENTRY_DeleteChannelConfig, dwBoard, dwChannel, dwBoardType);
}

BOOL CAccessDLL::EquipListCustomAdd(BOOL* pbAdded)
{
    if (!CheckFunction(ENTRY_EquipListCustomAdd))
        return FALSE;
    // The plug-in's answer goes to *pbAdded when it is given. The return value only says whether
    // the call took place.
    const BOOL bAdded = Entry<PFN_EquipListCustomAdd>(ENTRY_EquipListCustomAdd)();
    if (pbAdded)
        *pbAdded = bAdded;
    return TRUE;
}

BOOL CAccessDLL::EquipListShowCombo(CComboBox* pCombo)
{
    // When the export is not available, an existing combo box is hidden so that it does not show
    // for this plug-in.
    if (!CheckFunction(ENTRY_EquipListShowCombo)) {
        if (pCombo && pCombo->GetSafeHwnd())
            pCombo->ShowWindow(SW_HIDE);
        return FALSE;
    }
    Entry<PFN_EquipListShowCombo>(ENTRY_EquipListShowCombo)(pCombo);
    return TRUE;
}

BOOL CAccessDLL::EquipListComboChanged(CComboBox* pCombo)
{
    return Call<PFN_EquipListComboChanged>(ENTRY_EquipListComboChanged, pCombo);
}

BOOL CAccessDLL::UserConfigGetROModule(const char* pszEquipmentKey, CTagPtrList* pModules, int* pnRackOptimised)
{
    if (!CheckFunction(ENTRY_UserConfigGetROModule))
        return FALSE;
    // Returns the plug-in's own result; FALSE also covers an unavailable entry.
    return Entry<PFN_UserConfigGetROModule>(ENTRY_UserConfigGetROModule)(pszEquipmentKey, pModules, pnRackOptimised);
}

BOOL CAccessDLL::UserConfigIsROTS()
{
    if (!CheckFunction(ENTRY_UserConfigIsROTS))
        return FALSE;
    return Entry<PFN_UserConfigIsROTS>(ENTRY_UserConfigIsROTS)();
}

BOOL CAccessDLL::UserConfigOnDiag(int nMode)
{
    return CallPrefixed<PFN_UserConfigOnDiag, PFN_UserConfigOnDiag_Multi>(ENTRY_UserConfigOnDiag, nMode);
}

BOOL CAccessDLL::UserConfigUpdateIP(const BYTE* pbyAddress)
{
    return CallPrefixed<PFN_UserConfigUpdateIP, PFN_UserConfigUpdateIP_Multi>(ENTRY_UserConfigUpdateIP, pbyAddress);
}
