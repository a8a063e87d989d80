// Device nodes of the channel configuration and their EDS data: a device's EDS
// analysed into it (with its rack's modules) when it is needed and dropped
// afterwards, the user's values surviving in "ParamsSaved"; rack-optimised
// module connections; connection display groups. Free functions on the
// user-interface thread, over the library and channel link windows.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"
#include "platform/ui/Messages.h"

class CAppParam;
class CAppParamGroup;
class CComboBox;
class CTreeCtrl;
class CUserParamConnection;
struct XML_ELEMENT;

// The device library tree (its keyword lists, rack-optimisation list); null when none.
CAppParamGroup* GetDeviceLibraryRoot();
// A value under the key that is no group, read as a number; FALSE when the group or the key is
// missing, it is a group, or it is not a number.
BOOL LeafNumberValue(CAppParamGroup* pGroup, const char* pszKey, DWORD& dwValue);

// Analyses the node's INF_FILE_NAME into it, merges the adapter's proxies,
// adds a module's rack-optimised connection and restores the saved values.
// pAdapter is the device holding the module, or the node itself.
BOOL BuildDeviceFromEds(CAppParamGroup* pNode, CAppParamGroup* pAdapter, BOOL bMergeParams);
// Params from ParamsSaved, or ParamsSaved made from Params the first time.
void RestoreSavedParams(CAppParamGroup* pNode);
// Drops the section groups the list names (value 0); Params goes to
// ParamsSaved, or is discarded with nMode 2 (ParamsSaved unchanged).
void DropEdsGroups(CAppParamGroup* pList, CAppParamGroup* pNode, int nMode);
// FALSE only when the device library has no rack-optimisation list.
BOOL AddRackOptimization(CAppParamGroup* pModule);
void AddRackOptimizedConnection(CUserParamConnection* pConnection, CAppParam* pEntry, CAppParamGroup* pConnections);
// The help text of read-only connections (SYS_CONST\HELP_RO_CONN of the library).
void SetReadOnlyConnectionHelp(CAppParam* pParam);
// A copy of the channel's connection template filled for the connection, in
// the holder's DISPLAYGRP_CONN; null without the template.
CAppParamGroup* AddConnectionDisplayGroup(CAppParamGroup* pDevice, CAppParamGroup* pHolder,
    CUserParamConnection* pConnection);

// The device and each module of its rack with an EDS file of its own; 0 at
// the first failure (the caller releases).
int LoadEquipmentEds(CAppParamGroup* pDevice);
// nMode 2 discards the parameter values; a no-op without KEY_EDS_LIST_FULL.
void ReleaseEquipmentEds(CAppParamGroup* pDevice, int nMode);

// ---------------------------------------------------------------------------
// Racks: slot lists, module groups and the questions about them.

// Sets a text of the rack (its EDS file, its catalogue number); a value made or named after its key takes
// the name the library's module template gives that key, the name the listing and the EDS page show.
void SetRackText(CAppParamGroup* pRack, const char* pszKey, const CString& strValue);

// The slot labels from the EDS's slot display rule, else from the rack's
// ONLINE_CHASSIS_SIZE or the EDS's DefineSlotsInRack ("%02d"); replaces
// DISPLAY_SLOT. A count over 256 is reported and changes nothing.
void BuildChassisFromEds(const CString& strFile, CAppParamGroup* pDevice, CStringArray& astrLabels, DWORD& dwCount);
// A copy of the library's module template in the rack at the slot; null on failure.
CAppParamGroup* AddModuleToChassis(const CString& strProductName, const CString& strFile, DWORD dwSlot,
    CAppParamGroup* pRack);
// Per slot of the device's DISPLAY_SLOT, the module group there or null.
void GetModulesBySlot(CPtrArray& arrModules, CAppParamGroup* pRack);
CString GetModuleSlotText(CAppParamGroup* pModule);
// The slot of the module that uses the device's own EDS file; empty when none.
CString GetAdapterSlotText(CAppParamGroup* pDevice);
// The module's name, or "Slot taken by the module %s" on the slots it only spans.
CString GetSlotTakenText(CAppParamGroup* pModule);
// "[slot]  label", or the name alone without INDEX_SLOT.
CString GetSlotLabel(CAppParamGroup* pModule);
// The highest slot of a module whose first display connection is type 63; 0 when none.
DWORD GetLastRackOptimizedSlot(CAppParamGroup* pDevice);

// ---------------------------------------------------------------------------
// Configured connections.

// A copy of the EDS connection in CONFIGURED_CONN (unique key) with its display group.
CAppParamGroup* AddConfiguredConnection(CUserParamConnection* pConnection, CAppParamGroup* pOwner,
    CAppParamGroup* pConfigured, CAppParamGroup* pDevice);
// Once per device: exclusive owner, input only, listen only, redundant owner;
// in rack mode 1 the rack-optimised one. Adapter kinds 0 and 1 only in rack mode.
CAppParamGroup* BuildConfiguredConnections(CAppParamGroup* pDevice, int nRackMode);
// Loads the module's EDS (merging the adapter's parameters) and adds its connection.
void SetupModuleConnection(CAppParamGroup* pModule, CAppParamGroup* pDevice);
// 0 none, 1 one is the adapter's rack-optimised connection, 2 others only.
int GetConfiguredConnectionsKind(CAppParamGroup* pDevice);
// Removes the type-64 connection and every type-64 display group of the device.
BOOL RemoveRackOptimizedConnection(CAppParamGroup* pDevice);
// 1 without a rack, or when another module with its own file rides the rack connection (63).
BOOL FindSameModuleConnection(CAppParamGroup* pRack, CAppParamGroup* pDevice, CAppParamGroup* pLeftOut);
// Sets (never clears) the flags by the children's names.
void FindStatusParams(BOOL& bData, BOOL& bStatus, CAppParamGroup* pGroup);
// One catalogue module over dwWidth slots from dwFirst; nothing is inserted when
// a slot's group cannot be made.
void AddCatalogModulesToChassis(XML_ELEMENT* pEntry, DWORD dwFirst, DWORD dwWidth, CAppParamGroup* pRack);

// ---------------------------------------------------------------------------
// Node utilities.

// The free board numbers ("%03u", the node's own selected); empty for 0xFFFF.
void GetFreeBoardNumber(DWORD& dwCurrent, CComboBox* pCombo, CAppParamGroup* pNode);
// Per number from the parameter's minimum to its maximum, 1 when a node of the root uses it.
BOOL BuildUsedBoardNumbers(CByteArray& arrUsed, CAppParam* pNumber, CAppParamGroup* pNode);
// The module's INDEX_SLOT on a modular device, else 4294967295.
void GetModuleSlotIndex(CAppParamGroup* pDevice, CAppParamGroup* pModule, DWORD& dwSlot);
// "MODULE_<IDENTIFY_MODULE or 4294967295>" followed by the display group's key.
CString MakeConnectionTopicName(CAppParamGroup* pNode, CAppParamGroup* pDisplayGroup);
BOOL IsConnectingSlotOfModule(CAppParamGroup* pModule);
// "Slot<label>_" when the slot has a label; else the prefix stays.
void MakeSlotPrefix(CString& strPrefix, DWORD dwSlot, CAppParamGroup* pDevice);
// The selected network node's NET_IPADDR, else the module's address with its last byte 0.
void GetNodeIPAddress(CByteArray& arrAddress);
int CountTreeChildren(HTREEITEM hItem, CTreeCtrl* pTree);
