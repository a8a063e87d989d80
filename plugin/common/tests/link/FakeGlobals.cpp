/*
 * Provides the link-level globals the rule code calls, backed by one function-local
 * ST_FAKE_GLOBALS that tests set and read. The three links are file-static objects that live for
 * the whole run, while the extended tree and display options are owned through unique_ptr.
 * ResetFakeGlobals restores the struct's defaults and frees both owned trees, but leaves the links
 * alone. Calls to the tag console are forwarded only when pTags is set, and messages and support
 * traces are collected in the struct's lists for the tests to inspect.
 */
#include "FakeGlobals.h"

#include "vantor/AppDebug.h"

#include <memory>

namespace {
// The library, network and configuration links that GetEquipListLink, GetNetConfigLink and
// GetUserConfigLink return; each getter always returns the same object.
CBaseLnkConfig g_library;
CBaseLnkConfig g_network;
CBaseLnkConfig g_config;
// Owned extended tree; SetExtendedTree replaces it and deletes the previous one.
std::unique_ptr<CAppParamGroup> g_pExtended;
std::unique_ptr<CAppParamGroup> g_pDisplayOptions;
} // namespace

ST_FAKE_GLOBALS& Fake()
{
    // Created on the first call, so every getter and setter shares this single instance.
    static ST_FAKE_GLOBALS s_fake;
    return s_fake;
}

void ResetFakeGlobals()
{
    // Assigning a default-constructed struct clears the flags, counters, message lists and pTags
    // together.
    Fake() = ST_FAKE_GLOBALS();
    g_pExtended.reset();
    g_pDisplayOptions.reset();
}

CAppParamGroup* FakeDisplayOptions() { return g_pDisplayOptions.get(); }

CBaseLnkConfig* GetEquipListLink() { return &g_library; }
CBaseLnkConfig* GetNetConfigLink() { return &g_network; }
CBaseLnkConfig* GetUserConfigLink() { return &g_config; }

UINT GetCardNumber() { return Fake().nCard; }
UINT GetChannelNumber() { return Fake().nChannel; }
BOOL IsExpertMode() { return Fake().bExpert; }
BOOL GetSupportMode() { return Fake().bSupport; }
UINT GetHostStyleFlag() { return Fake().nHostStyle; }
CString GetConfigPath() { return Fake().strConfigPath; }
CString GetEdsLibraryPath() { return Fake().strEdsLibraryPath; }
void SetModified(BOOL bModified) { Fake().bModified = bModified; }
BOOL IsModified() { return Fake().bModified; }
UINT IsExecuteMode() { return Fake().nExecute; }
void SetCurrentCommand(UINT nId) { Fake().nCurrentCommand = nId; }
UINT GetCurrentCommand() { return Fake().nCurrentCommand; }

// Maps command ids to rule keys; any id not listed, such as 20005 or 20007, gives an empty
// CString.
CString GetCommandKey(UINT nId)
{
    switch (nId) {
    case 20000: return "SYS_CMD_CUT";
    case 20001: return "SYS_CMD_COPY";
    case 20002: return "SYS_CMD_PASTE";
    case 20003: return "SYS_CMD_DELETE";
    case 20004: return "SYS_CMD_ADD";
    case 20006: return "SYS_CMD_OPTION";
    case 20009: return "SYS_CMD_DIAGNOSTIC";
    case 20010: return "SYS_CMD_DUPLICATE";
    case 20011: return "SYS_CMD_MESSAGING";
    case 20012: return "SYS_CMD_INSERT";
    case 20014: return "SYS_CMD_GO_ONLINE";
    case 20015: return "SYS_CMD_GO_OFFLINE";
    case 20016: return "SYS_CMD_GO_DOWNLOAD";
    case 20050: return "SYS_CMD_ADD_MODULE";
    case 0xFFFF0002: return "SYS_CMD_FIND";
    case 0xFFFF0003: return "SYS_CMD_UPLOAD";
    case 0xFFFF0004: return "SYS_CMD_IMPORT";
    case 0xFFFF0005: return "SYS_CMD_ONLINE";
    default: return CString();
    }
}

void SetNextKestraneNumber(int nNumber) { Fake().nNextKestrane = nNumber; }
int GetNextKestraneNumber() { return Fake().nNextKestrane; }
void SetExtendedTree(CAppParamGroup* pTree) { g_pExtended.reset(pTree); }
CAppParamGroup* GetExtendedTree() { return g_pExtended.get(); }

void SetDisplayOptions(CAppParamGroup* pOptions)
{
    g_pDisplayOptions.reset(pOptions);
    // Counts calls so tests can tell how often the options were replaced.
    ++Fake().nDisplayOptionsSet;
}

// Fills the list with the group's child nodes ordered by KESTRANE NUMBER, using an insertion sort.
// Children with no group or no number are skipped. Each node is inserted before the first entry
// with a strictly larger number, so equal numbers keep their encounter order: numbers 3, 1, 3 give
// 1, the first 3, then the second 3.
void SortByKestraneNumber(CPtrList& list, CAppParamGroup* pGroup)
{
    list.RemoveAll();
    if (pGroup == nullptr)
        return;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pGroup->GetNextPtr(pos);
        CAppParamGroup* pNode = pChild != nullptr ? pChild->GetGroup() : nullptr;
        UINT nNumber = 0;
        if (pNode == nullptr || !pNode->GetValue("KESTRANE NUMBER", nNumber))
            continue;
        POSITION at = list.GetHeadPosition();
        while (at != nullptr) {
            POSITION here = at;
            UINT nOther = 0;
            static_cast<CAppParamGroup*>(list.GetNext(at))->GetValue("KESTRANE NUMBER", nOther);
            if (nOther > nNumber) {
                list.InsertBefore(here, pNode);
                pNode = nullptr;
                break;
            }
        }
        // No larger number was found, so the node goes to the end.
        if (pNode != nullptr)
            list.AddTail(pNode);
    }
}

BOOL CanInsertDevice(CAppParamGroup*) { return Fake().bCanInsert; }

CInterfaceTagConsole* GetTagConsoleInterface() { return Fake().pTags; }

// The three tag-console wrappers do nothing while no console is set; SetEquipmentName then returns
// FALSE.
void TagConsoleModuleBegin(TAG_EQUIP_HANDLE hEquip, int nEquip, int nCopyFrom, int bActif, int nImage)
{
    if (Fake().pTags != nullptr)
        Fake().pTags->ModuleBegin(hEquip, nEquip, nCopyFrom, bActif, nImage);
}

void TagConsoleModuleEnd()
{
    if (Fake().pTags != nullptr)
        Fake().pTags->ModuleEnd();
}

BOOL TagConsoleSetEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName)
{
    return Fake().pTags != nullptr ? Fake().pTags->SetEquipmentName(hEquip, strName) : FALSE;
}

// Every message is stored with its level; warnings use level 1 and are also traced to the debug
// logger.
void WriteOutputMessage(const CString& strText, int nLevel) { Fake().messages.emplace_back(strText.GetString(), nLevel); }

void ShowWarningText(const CString& strText)
{
    Fake().messages.emplace_back(strText.GetString(), 1);
    CAppDebug::GetLogger()->Trace("%s", strText);
}

// Each support text is kept in supportTraces and traced, but it is copied to messages only when
// support mode and expert mode are both on.
void ShowSupportText(const CString& strText)
{
    Fake().supportTraces.emplace_back(strText.GetString());
    if (Fake().bSupport && Fake().bExpert)
        Fake().messages.emplace_back(strText.GetString(), 1);
    CAppDebug::GetLogger()->Trace("%s", strText);
}
