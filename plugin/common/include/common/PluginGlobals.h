// The plug-in's process-wide state: it serves one channel at a time and keeps
// that channel's context here rather than in an object. Every other part of the
// plug-in reaches it through these accessors. Everything belongs to the
// user-interface thread; nothing is locked.
#pragma once

#include "common/PluginInterface.h"

#include "platform/Collections.h"
#include "platform/String.h"

class CAppParam;
class CAppParamGroup;
class CAppResources;
class CBaseLnkConfig;
class COutputInfoInterface;
class CInterfaceTagConsole;

// --- the three link windows (live from load to unload) ---
CBaseLnkConfig* GetEquipListLink(); // device library
CBaseLnkConfig* GetNetConfigLink(); // detected network
CBaseLnkConfig* GetUserConfigLink(); // the open channel's configuration
// Their roots: null while no tree is loaded.
CAppParamGroup* GetConfigRoot();  // the configuration window's root
CAppParamGroup* GetLibraryRoot(); // the device library window's root

// --- the host's output interface and the shared message text ---
// Given by InitDLL; not owned; null until then (nothing is written).
extern COutputInfoInterface* g_pOutputInfo;
// One text into which operations format their last message before they show
// or write it.
extern CString g_strMessage;
void SetOutputInterface(COutputInfoInterface* pOutput);
COutputInfoInterface* GetOutputInterface();
// Writes one line at a level (0 error, 1 warning, 2 information) when there is
// an output interface.
void WriteOutput(const CString& strText, int nLevel);
// Once per process: loads the text of the id (0 gives 11192) and writes it with
// a line feed at level 0. Later calls are silent.
void ReportFatalError(UINT nTextId);

// --- reset ---
// Restores every resettable value and resets the network and configuration
// windows; the library window keeps its state. TRUE.
BOOL ResetGlobals();

// --- the channel ---
void SetCardNumber(UINT nBoard); // 1..8, else throws
UINT GetCardNumber();
void SetChannelNumber(UINT nChannel); // below 32, else throws
UINT GetChannelNumber();
void SetProtocol(UINT nProtocol);
UINT GetProtocol();
void SetPlcFamilySelector(UINT nSelector);
UINT GetPlcFamilySelector();
void SetExpertMode(BOOL bExpert);
BOOL IsExpertMode();
void SetSupportMode(BOOL bSupport);
BOOL GetSupportMode();
void SetModified(BOOL bModified);
BOOL IsModified();
void SetConvertedFlag(UINT nConverted);
// The execute-or-query flag: 1 carry the next command out, 0 only ask whether
// it is available. The current command is recorded in execute mode only.
void SetExecuteMode(UINT nExecute);
UINT IsExecuteMode();
void SetCurrentCommand(UINT nId);
UINT GetCurrentCommand();
void SetHostStyleFlag(UINT nFlag);
UINT GetHostStyleFlag();
void SetIoAlignment(BYTE byAlignment);
BYTE GetPlcAlignment();
void SetModuleIpAddress(const BYTE* pbyAddress); // copies 4 bytes; null clears
void GetModuleIpAddress(BYTE* pbyAddress);       // 4 bytes
void SetOnlineIpAddress(const BYTE* pbyAddress);
void GetOnlineIpAddress(BYTE* pbyAddress);
void SetIpAddressCallback(PFN_CONFIG_SET_IP_ADDRESS pfn);
PFN_CONFIG_SET_IP_ADDRESS GetIpAddressCallback();
void SetOnlineStateCallback(PFN_CONFIG_SET_ONLINE_STATE pfn);
PFN_CONFIG_SET_ONLINE_STATE GetOnlineStateCallback();
void SetChannelLimitsCallback(PFN_CONFIG_SET_CHANNEL_LIMITS pfn);
PFN_CONFIG_SET_CHANNEL_LIMITS GetChannelLimitsCallback();
void SetChannelStatusCallback(PFN_CONFIG_SET_CHANNEL_STATUS pfn);
PFN_CONFIG_SET_CHANNEL_STATUS GetChannelStatusCallback();
// How the host started the program (0 /STEP_DEV, 1 /TPF_IN) and its values of
// "TPF_IN.XML" (not owned; null when not given).
extern DWORD g_dwLaunchMode;
extern const ST_TPF_IN_PARAM* g_pTpfInParam;
void SetOpenModifiedFlag(BOOL bChanged);
BOOL GetOpenModifiedFlag();

// --- the module's identity constants ---
WORD GetModuleVendorId();
WORD GetModuleDeviceType();
WORD GetModuleProductCode();
BYTE GetHeaderVersionMajor();
BYTE GetHeaderVersionMinor();
WORD GetEipHeaderVersion();
// Reads SYS_CONST\<family>\VENDOR_ID, DEVICE_TYPE, PRODUCT_CODE and the two
// header versions; a value not found keeps the previous one. Nothing without
// resources or without the host's values.
void ReadSystemConstants(CAppResources* pResources);
// The unsigned number at the path under the group; FALSE when absent, a group
// or no number.
BOOL ReadUnsigned(CAppParamGroup* pGroup, const CString& strPath, DWORD& dwValue);
DWORD GetNoTestFlag();
void ReadTestSetting();

// --- limits and numbers ---
void SetMaxLocalSlaves(UINT nMax);
UINT GetMaxLocalSlaves();
void SetNextKestraneNumber(int nNumber);
int GetNextKestraneNumber();

// --- host interfaces ---
void SetTagConsoleInterface(CInterfaceTagConsole* pTags);
CInterfaceTagConsole* GetTagConsoleInterface();
void SetApParamInterface(void* pParam);

// --- language and folders (set at load; paths end with "/") ---
void SetLanguage(UINT nLanguage); // 0 French, 4 English
UINT GetLanguage();
void SetToolPath(const CString& strPath);
CString GetToolPath();
void SetConfigPath(const CString& strPath);
CString GetConfigPath();
void SetXmlLibraryPath(const CString& strPath);
CString GetXmlLibraryPath();
void SetIniPath(const CString& strPath);
CString GetIniPath();
void SetEdsLibraryPath(const CString& strPath);
CString GetEdsLibraryPath();

// --- the protocol description and the display options ---
CString GetRootKey();
// Reads "Protocol" from the XML library folder and gives the three windows
// their description files. Never throws: a failure writes 11147.
void InitProtocolRoots();
CAppParamGroup* GetProtocolDescription();
// Takes ownership (releasing the previous group); null throws "Bad pointer".
void SetDisplayOptions(CAppParamGroup* pOptions);
CAppParamGroup* GetDisplayOptions();
// The extended node data tree; owned here, kept across ResetGlobals.
void SetExtendedTree(CAppParamGroup* pTree);
CAppParamGroup* GetExtendedTree();
// The device library's one further text.

// --- services ---
// Launch mode 0: "Brisant" for selector 1, else "Corvel"; launch mode 1: the
// host's PLC family, or the text unchanged without host values.
void GetPlcFamilyName(CString& strName);
// Children of the configuration root that are devices or local slaves.
UINT CountDevices();
// Whether one more node of that profile fits the channel; refusals are written
// and shown (11482, 11493).
BOOL CanInsertDevice(CAppParam* pNode);
// FALSE (with 11551 for a save, then 11477 written and shown) when the local
// slaves are above their maximum.
BOOL CountLocalSlaves(BOOL bForSave);
// Hands the channel's general limits to the host's callback, if any.
void ReportChannelLimits();
// The groups of the children that carry "KESTRANE NUMBER", in ascending order;
// equal numbers keep the group's order, children without the key are left out.
void SortByKestraneNumber(CPtrList& list, CAppParamGroup* pGroup);
// Formats with the checked formatter; the support message reaches the output
// (level 1) only in support and expert mode, the warning always. Both go to the
// debug log.
void ShowSupportMessage(const CString& strText);
void ShowWarningMessage(const CString& strText);
template <class... Args>
void ShowSupportMessage(const char* pszFormat, const Args&... args);
template <class... Args>
void ShowWarningMessage(const char* pszFormat, const Args&... args);
// Called after the block files are written; nothing to do.
void NotifyConfigFileBuilt();

// --- the item database, forwarded unchanged (only after UserConfigOpen) ---
void TagConsoleModuleBegin(TAG_EQUIP_HANDLE hEquip, int nEquip, int nCopyFrom, int bActif, int nImage);
void TagConsoleAddTopic(const char* pszName, int nImage, const char* pszKey, int nInputSize, int nOutputSize);
void TagConsoleModuleEnd();
// Aligns the record to the PLC first; a refusal writes 11163 at level 1.
int TagConsoleInsertItem(CTagItem* pItem, const char* pszKey);
void TagConsoleSetTagNameRoot(const char* pszRoot, int bRename);
BOOL TagConsoleSetEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName);
// Rewrites an item that the PLC's alignment cannot hold as a byte array (the
// former type kept in its last byte); alignment 0 leaves the record unchanged.
void AdjustTagToAlignment(CTagItem* pItem);

#include "platform/Format.h"

template <class... Args>
void ShowSupportMessage(const char* pszFormat, const Args&... args)
{
    ShowSupportMessage(CheckedFormat(pszFormat, args...));
}

template <class... Args>
void ShowWarningMessage(const char* pszFormat, const Args&... args)
{
    ShowWarningMessage(CheckedFormat(pszFormat, args...));
}
