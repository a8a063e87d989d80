// Device nodes of the channel configuration and their EDS data: a device's EDS
// analysed into it (with its rack's modules) when it is needed and dropped
// afterwards, the user's values surviving in "ParamsSaved"; rack-optimised
// module connections; connection display groups. Free functions on the
// user-interface thread, over the library and channel link windows.
#pragma once

#include "platform/String.h"

class CAppParam;
class CAppParamGroup;
class CUserParamConnection;

// The device library tree (its keyword lists, rack-optimisation list); null when none.
CAppParamGroup* GetDeviceLibraryRoot();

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
