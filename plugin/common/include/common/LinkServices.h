// What the link-window framework uses of the plug-in's process-wide state:
// the three windows, the open channel, the modes, the folders, the command
// flag and the item database pass-throughs. The plug-in's global state
// defines these; the framework's tests give their own.
#pragma once

#include "common/PluginInterface.h"

#include "vantor/AppDebug.h"
#include "vantor/AppParamGroup.h"

#include "platform/Collections.h"
#include "platform/Format.h"
#include "platform/String.h"

class CBaseLnkConfig;
class CInterfaceTagConsole;

CBaseLnkConfig* GetEquipListLink();
CBaseLnkConfig* GetNetConfigLink();
CBaseLnkConfig* GetUserConfigLink();

UINT GetCardNumber();
UINT GetChannelNumber();
BOOL IsExpertMode();
BOOL GetSupportMode();
UINT GetHostStyleFlag();
CString GetConfigPath();
CString GetEdsLibraryPath();

void SetModified(BOOL bModified);
BOOL IsModified();
UINT IsExecuteMode();
void SetCurrentCommand(UINT nId);
UINT GetCurrentCommand();
CString GetCommandKey(UINT nId);

void SetNextKestraneNumber(int nNumber);
int GetNextKestraneNumber();
// The extended tree (the configuration window's parameter file as last read).
void SetExtendedTree(CAppParamGroup* pTree);
CAppParamGroup* GetExtendedTree();
void SetDisplayOptions(CAppParamGroup* pOptions);

// The children of the group that carry "KESTRANE NUMBER", by that number.
void SortByKestraneNumber(CPtrList& list, CAppParamGroup* pGroup);
BOOL CanInsertDevice(CAppParamGroup* pNode);

CInterfaceTagConsole* GetTagConsoleInterface();
void TagConsoleModuleBegin(TAG_EQUIP_HANDLE hEquip, int nEquip, int nCopyFrom, int bActif, int nImage);
void TagConsoleModuleEnd();
BOOL TagConsoleSetEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName);

// The host's message view (level 0 error, 1 warning, 2 information).
void WriteOutputMessage(const CString& strText, int nLevel);
// Level 1 always, and the debug log.
void ShowWarningText(const CString& strText);
// The debug log; level 1 too when support and expert mode are both on.
void ShowSupportText(const CString& strText);

template <class... Args>
void ShowWarningMessage(const char* pszFormat, const Args&... args)
{
    ShowWarningText(CheckedFormat(pszFormat, args...));
}

template <class... Args>
void ShowSupportMessage(const char* pszFormat, const Args&... args)
{
    ShowSupportText(CheckedFormat(pszFormat, args...));
}
