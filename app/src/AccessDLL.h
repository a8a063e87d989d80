// CAccessDLL: one protocol plug-in, its 44 entry points and a guarded wrapper
// for each. Every wrapper returns 0 when the call did not take place.
#pragma once

#include "DllModule.h"

#include "common/PluginInterface.h"

// Each value indexes both s_entries and m_pfn, so a new entry must go in the same place in both.
// ENTRY_COUNT sizes the two arrays.
enum EN_PLUGIN_ENTRY : int {
    ENTRY_EquipListInit, ENTRY_EquipListRefresh, ENTRY_EquipListGetFilter, ENTRY_EquipListSetFilter,
    ENTRY_EquipListAddEquipment, ENTRY_EquipListRemoveEquipment, ENTRY_EquipListSupportedCommand,
    ENTRY_EquipListGetFileFilterBoxString, ENTRY_UserConfigSave, ENTRY_UserConfigClose, ENTRY_UserConfigOpen,
    ENTRY_UserConfigOnCommand, ENTRY_UserConfigOnSupportedCommand, ENTRY_UserConfigDropFromEquipList,
    ENTRY_EquipListCopy, ENTRY_UserConfigGetTreeImage, ENTRY_UserConfigGetTreeString,
    ENTRY_UserConfigWriteChannelLSTFile, ENTRY_UserConfigIsModified, ENTRY_EquipListOnProperty,
    ENTRY_NetConfigGetNetwork, ENTRY_NetConfigInit, ENTRY_NetConfigRefresh, ENTRY_NetConfigSupportedCommand,
    ENTRY_InitDLL, ENTRY_NetConfigImport, ENTRY_NetConfigOnProperty, ENTRY_NetConfigCopy,
    ENTRY_UserConfigDropFromOnLineList, ENTRY_NetConfigOnLine, ENTRY_UserConfigSetExpertMode,
    ENTRY_UserConfigSetTDRemoteFlag, ENTRY_EquipListSetProtocol, ENTRY_EquipListCopyMulti, ENTRY_UserConfigSetInfo,
    ENTRY_DeleteChannelConfig, ENTRY_UserConfigSetInterfaceApParam, ENTRY_EquipListCustomAdd,
    ENTRY_EquipListShowCombo, ENTRY_EquipListComboChanged, ENTRY_UserConfigGetROModule, ENTRY_UserConfigIsROTS,
    ENTRY_UserConfigOnDiag, ENTRY_UserConfigUpdateIP,
    ENTRY_COUNT
};

// One row of the plug-in's export table.
struct ST_PLUGIN_ENTRY
{
    int nKind;      // 2: never fetched, never called
    BOOL bRequired; // missing: the load fails
    // The export name GetProc looks up in the library.
    const char* pszName;
};

class CAccessDLL : public CDllModule
{
    DECLARE_DYNAMIC(CAccessDLL)

public:
    // Shared by every instance. Only the resolved addresses in m_pfn belong to each object.
    static const ST_PLUGIN_ENTRY s_entries[ENTRY_COUNT];

    CAccessDLL() = default;
    ~CAccessDLL() override = default;

    // Loads the library, fetches every entry and starts the plug-in.
    BOOL LoadPlugin(BOOL bShowMessage);
    // Fetches DeleteChannelConfig alone, from a library already loaded.
    BOOL LoadForDelete();
    // TRUE only when the library is loaded, the index is in range, the kind is not 2 and the slot
    // is filled. It shows a message for an unloaded library, a bad index or a missing required
    // export.
    BOOL CheckFunction(int nIndex);
    // The value 1 switches the prefixed wrappers to the (board, channel) form; any other value
    // keeps the plain form.
    void SetMultiConfig(int n) { m_nMultiConfig = n; }
    // The board last given to UserConfigOpen or UserConfigSetInfo; 0 before either is called.
    DWORD GetBoard() const { return m_dwBoard; }
    // An address inside the loaded library (its first entry point found); null when none.
    const void* GetAnyEntryAddress() const
    {
        // Scans in table order. After LoadForDelete alone, this finds the DeleteChannelConfig
        // slot.
        for (FARPROC p : m_pfn)
            if (p)
                return reinterpret_cast<const void*>(p);
        return nullptr;
    }
    // The channel last given to UserConfigOpen or UserConfigSetInfo.
    DWORD GetChannel() const { return m_dwChannel; }

    BOOL EquipListInit(CTreeCtrl* pTree);
    BOOL EquipListRefresh();
    BOOL EquipListGetFilter(char (*pszNames)[50], int* pnNumbers, int* pnCurrent);
    BOOL EquipListSetFilter(int nFilter);
    BOOL EquipListAddEquipment(const char* pszEdsPath);
    BOOL EquipListRemoveEquipment();
    BOOL EquipListSupportedCommand(BOOL* pbAvailable);
    BOOL EquipListGetFileFilterBoxString(char* pszFilter, DWORD dwSize);
    BOOL UserConfigSave();
    BOOL UserConfigClose();
    // Records dwBoard and dwChannel for later prefixed calls.
    BOOL UserConfigOpen(DWORD dwBoard, DWORD dwChannel, DWORD dwBoardType, CTreeCtrl* pTree, DWORD* pdwModified,
                        CInterfaceTagConsole* pTags);
    BOOL UserConfigOnCommand(UINT nId);
    BOOL UserConfigOnSupportedCommand(UINT nId, DWORD* pdwAvailable);
    BOOL UserConfigDropFromEquipList(TREE_ITEM_DATA data);
    BOOL EquipListCopy(TREE_ITEM_DATA data);
    BOOL UserConfigGetTreeImage(TREE_ITEM_DATA data, DWORD* pdwImage);
    BOOL UserConfigGetTreeString(TREE_ITEM_DATA data, char* pszText);
    BOOL UserConfigWriteChannelLSTFile(CFile* pFile);
    BOOL UserConfigIsModified();
    BOOL EquipListOnProperty();
    BOOL NetConfigGetNetwork(TREE_ITEM_DATA unused);
    BOOL NetConfigInit(CTreeCtrl* pTree);
    BOOL NetConfigRefresh();
    BOOL NetConfigSupportedCommand(DWORD* pdwAvailable);
    BOOL InitDLL(COutputInfoInterface* pOutput, UINT nSupportMode);
    BOOL NetConfigImport();
    BOOL NetConfigOnProperty();
    BOOL NetConfigCopy(TREE_ITEM_DATA data);
    BOOL UserConfigDropFromOnLineList(TREE_ITEM_DATA data);
    BOOL NetConfigOnLine();
    BOOL UserConfigSetExpertMode(BOOL bExpert);
    BOOL UserConfigSetTDRemoteFlag(DWORD dwFlag);
    BOOL EquipListSetProtocol(int nProtocol);
    BOOL EquipListCopyMulti(TREE_ITEM_DATA data);
    // Records the board and channel from pInfo when it is not null.
    BOOL UserConfigSetInfo(ST_CONFIG_INFO* pInfo);
    BOOL DeleteChannelConfig(DWORD dwBoard, DWORD dwChannel, DWORD dwBoardType);
    BOOL EquipListCustomAdd();
    BOOL EquipListShowCombo(CComboBox* pCombo);
    BOOL EquipListComboChanged(CComboBox* pCombo);
    BOOL UserConfigGetROModule(const char* pszEquipmentKey, CTagPtrList* pModules, int* pnRackOptimised);
    BOOL UserConfigIsROTS();
    BOOL UserConfigOnDiag(int nMode);
    BOOL UserConfigUpdateIP(const BYTE* pbyAddress);

private:
    // The index is not checked here. Callers go through CheckFunction first.
    template <class PFN> PFN Entry(int nIndex) const { return reinterpret_cast<PFN>(m_pfn[nIndex]); }
    // The guarded call of an entry taking the listed arguments alone; 1 when it took place.
    template <class PFN, class... Args> BOOL Call(int nIndex, Args... args);
    // The same for an entry that takes (board, channel) first from a multi-configuration plug-in.
    template <class PFN, class PFN_MULTI, class... Args> BOOL CallPrefixed(int nIndex, Args... args);

    // Starts in single-configuration mode until SetMultiConfig(1).
    int m_nMultiConfig = 0;
    DWORD m_dwBoard = 0;
    DWORD m_dwChannel = 0;
    // Null until GetProc fills a slot, so CheckFunction can tell a missing entry from a fetched
    // one.
    FARPROC m_pfn[ENTRY_COUNT] = {};
};
