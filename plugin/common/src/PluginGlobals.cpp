/*
 * Keeps the plug-in's process-wide state behind plain getter and setter functions: a few true
 * globals, plus one ST_GLOBALS object built on first use and reached through G(). Per-channel
 * values sit together in ST_CHANNEL_VALUES, so ResetGlobals can restore them in a single
 * assignment, while host style, alignment, most callbacks, the tag console, the language and the
 * FATAL-once flag survive it. InitProtocolRoots loads the protocol description and points the link
 * objects at their XML files; GetConfigRoot and GetLibraryRoot then expose the trees those links
 * hold. Device limits, channel limits and tag insertion read those trees through ReadUnsigned and
 * report problems to the output interface and message boxes.
 */
#include "common/PluginGlobals.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginResource.h"

#include "selvane/SysParam.h"

#include "vantor/AppDebug.h"
#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsLnk.h"
#include "vantor/AppToolsXML.h"
#include "vantor/AppVariant.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"

#include <cstring>

// Null until SetOutputInterface is called; while it is null, WriteOutput silently drops every
// message.
COutputInfoInterface* g_pOutputInfo = nullptr;
CString g_strMessage;
// Zero makes GetPlcFamilyName pick the family from the selector; any other value makes it read the
// family from g_pTpfInParam.
DWORD g_dwLaunchMode = 0;
// ReadSystemConstants does nothing while this is null.
const ST_TPF_IN_PARAM* g_pTpfInParam = nullptr;

namespace {

const char* const kRootKey = "SYS_ROOT";
const char* const kLocalSlave = "SLAVE_EIP";
// Aliases counted as remote devices; together with kLocalSlave they make up the device set that
// CountDevices counts.
const char* const kDeviceProfiles[] = {"EQUIPMENT_PROFILE_EIP", "GENERIC NODE", "NETEQUIP"};
// These keys are paths below the configuration root, resolved by ReadUnsigned through _GetAt.
const char* const kMaxDevicesKey = "CHANNEL\\GEN_GROUP_GENERAL\\GEN_MAX_NUMBER_DEVICE";
const char* const kInputOffsetKey = "CHANNEL\\GEN_GROUP_GENERAL\\GEN_INPUT_OFFSET";
const char* const kOutputOffsetKey = "CHANNEL\\GEN_GROUP_GENERAL\\GEN_OUTPUT_OFFSET";
const char* const kMaxConnectionsKey = "CHANNEL\\GEN_GROUP_GENERAL\\GEN_MAX_CONNECTIONS";
const char* const kModuleNameKey = "CHANNEL\\GEN_GROUP_GENERAL\\GEN_MODULE_NAME";
const char* const kKestraneKey = "KESTRANE NUMBER";
// Used when the configuration root has no readable GEN_MAX_NUMBER_DEVICE value.
constexpr UINT kDefaultMaxDevices = 64;

// The values ResetGlobals restores.
struct ST_CHANNEL_VALUES
{
    // InitProtocolRoots replaces this with the protocol entry's SYS_LIBRARY value when that value
    // is not empty.
    CString strRootKey = kRootKey;
    UINT nCard = 1;
    UINT nChannel = 0;
    UINT nProtocol = 0;
    UINT nPlcFamilySelector = 0;
    BOOL bExpert = FALSE;
    BOOL bSupport = FALSE;
    BOOL bModified = FALSE;
    UINT nExecuteMode = 1;
    UINT nCurrentCommand = 20005;
    UINT nConverted = 0;
    BYTE byModuleIp[4] = {0, 0, 0, 0};
    BYTE byOnlineIp[4] = {0, 0, 0, 0};
    PFN_CONFIG_SET_IP_ADDRESS pfnIpAddress = nullptr;
    BOOL bOpenModified = FALSE;
    WORD wVendorId = 0;
    WORD wDeviceType = 0;
    WORD wProductCode = 0;
    BYTE byHeaderMajor = 1;
    BYTE byHeaderMinor = 0;
    WORD wEipHeaderVersion = 0x0101;
    DWORD dwNoTest = 0;
    int nNextKestrane = -1;
};

// The static objects, built on first use in this order and destroyed in the
// reverse order at unload.
struct ST_GLOBALS
{
    CBaseLnkConfig lnkEquipList;
    CBaseLnkConfig lnkNetConfig;
    CBaseLnkConfig lnkUserConfig;
    ST_CHANNEL_VALUES values;
    CAppAutoPtr<CAppParamGroup> pProtocol;
    CString strToolPath;
    CString strConfigPath;
    CString strXmlLibraryPath;
    CString strIniPath;
    CString strEdsLibraryPath;
    CAppAutoPtr<CAppParamGroup> pDisplayOptions;
    CAppAutoPtr<CAppParamGroup> pExtendedTree;
    // Kept across ResetGlobals.
    UINT nHostStyle = 0;
    BYTE byAlignment = 0;
    PFN_CONFIG_SET_ONLINE_STATE pfnOnlineState = nullptr;
    PFN_CONFIG_SET_CHANNEL_LIMITS pfnChannelLimits = nullptr;
    PFN_CONFIG_SET_CHANNEL_STATUS pfnChannelStatus = nullptr;
    UINT nMaxLocalSlaves = 32;
    CInterfaceTagConsole* pTags = nullptr;
    void* pApParam = nullptr;
    UINT nLanguage = 4;
    // Starts at 1; ReportFatalError clears it on the first call, and ResetGlobals leaves it alone,
    // so only one fatal message is written per load.
    DWORD dwFatalOnce = 1;
};

ST_GLOBALS& G()
{
    // As a function-local static it is built on the first call to G(), whatever order the other
    // static initialisers run in.
    static ST_GLOBALS s_globals;
    return s_globals;
}

// Counts only the direct children of pRoot whose alias passes pMatch; a null root gives 0.
UINT CountChildren(CAppParamGroup* pRoot, bool (*pMatch)(const CString&))
{
    if (pRoot == nullptr)
        return 0;
    UINT nCount = 0;
    POSITION pos = pRoot->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        if (pChild != nullptr && pMatch(pChild->GetAlias()))
            ++nCount;
    }
    return nCount;
}

bool IsRemoteDeviceAlias(const CString& strAlias)
{
    for (const char* pszProfile : kDeviceProfiles)
        if (strAlias == pszProfile)
            return true;
    return false;
}

bool IsLocalSlaveAlias(const CString& strAlias)
{
    return strAlias == kLocalSlave;
}

bool IsDeviceAlias(const CString& strAlias)
{
    return IsRemoteDeviceAlias(strAlias) || IsLocalSlaveAlias(strAlias);
}


// Writes the message at level 0 and shows it.
void ReportAndShow(const CString& strText)
{
    g_strMessage = strText;
    WriteOutput(g_strMessage, 0);
    AfxMessageBox(g_strMessage, MB_OK | MB_ICONERROR);
}

} // namespace

// Returns FALSE and leaves dwValue untouched when the group is null, the path is missing, the path
// names a group, or the value is empty or a string. Callers rely on this to keep their defaults.
BOOL ReadUnsigned(CAppParamGroup* pGroup, const CString& strPath, DWORD& dwValue)
{
    if (pGroup == nullptr)
        return FALSE;
    CAppParam* pParam = pGroup->_GetAt(strPath);
    if (pParam == nullptr || pParam->GetGroup() != nullptr)
        return FALSE;
    CAppVariant v = pParam->GetVariant();
    // A string value is refused even when it holds digits; only non-string variants go on to
    // conversion.
    if (v.vt == VT_EMPTY || v.vt == VT_BSTR)
        return FALSE;
    try {
        // A variant that cannot become an unsigned 32-bit value throws here, and the catch turns
        // that into FALSE.
        v.ChangeType(VT_UI4, nullptr, TRUE);
    } catch (...) {
        return FALSE;
    }
    dwValue = static_cast<DWORD>(static_cast<ULONG>(v));
    return TRUE;
}

// --- windows ---

CBaseLnkConfig* GetEquipListLink()
{
    return &G().lnkEquipList;
}

CBaseLnkConfig* GetNetConfigLink()
{
    return &G().lnkNetConfig;
}

CBaseLnkConfig* GetUserConfigLink()
{
    return &G().lnkUserConfig;
}

CAppParamGroup* GetConfigRoot()
{
    return G().lnkUserConfig.GetConfigRoot();
}

CAppParamGroup* GetLibraryRoot()
{
    return G().lnkEquipList.GetConfigRoot();
}

// --- output ---

void SetOutputInterface(COutputInfoInterface* pOutput)
{
    g_pOutputInfo = pOutput;
}

COutputInfoInterface* GetOutputInterface()
{
    return g_pOutputInfo;
}

void WriteOutput(const CString& strText, int nLevel)
{
    if (g_pOutputInfo != nullptr)
        g_pOutputInfo->WriteMessage(strText, nLevel);
}

// 0 stands for "no specific text" and is replaced by IDS_FATAL_INTERNAL; after the first call,
// later calls write nothing.
void ReportFatalError(UINT nTextId)
{
    if (G().dwFatalOnce == 0)
        return;
    G().dwFatalOnce = 0;
    if (nTextId == 0)
        nTextId = IDS_FATAL_INTERNAL;
    WriteOutput(LoadPluginString(nTextId) + "\n", 0);
}

// --- reset ---

BOOL ResetGlobals()
{
    // Restores every ST_CHANNEL_VALUES default, including the root key, both IP addresses, the IP
    // callback, the identity constants and the next KESTRANE number. It drops the protocol and
    // display options and resets the network and user links. The equipment-list link, the extended
    // tree, the folders and the remaining callbacks stay as they are.
    ST_GLOBALS& g = G();
    g.values = ST_CHANNEL_VALUES();
    g.pProtocol = nullptr;
    g.pDisplayOptions = nullptr;
    g.lnkNetConfig.Reset();
    g.lnkUserConfig.Reset();
    return TRUE;
}

// --- channel ---

void SetCardNumber(UINT nBoard)
{
    // Accepts 1 to 8 inclusive; 0 or 9 throws and the previous board stays.
    if (nBoard < 1 || nBoard > 8)
        throw CAppException("PluginGlobals", __LINE__, "Board number %u out of range", nBoard);
    G().values.nCard = nBoard;
}

UINT GetCardNumber()
{
    return G().values.nCard;
}

void SetChannelNumber(UINT nChannel)
{
    // Accepts 0 to 31; 32 throws and the previous channel stays.
    if (nChannel >= 32)
        throw CAppException("PluginGlobals", __LINE__, "Channel number %u out of range", nChannel);
    G().values.nChannel = nChannel;
}

UINT GetChannelNumber()
{
    return G().values.nChannel;
}

void SetProtocol(UINT nProtocol) { G().values.nProtocol = nProtocol; }
UINT GetProtocol() { return G().values.nProtocol; }
void SetPlcFamilySelector(UINT nSelector) { G().values.nPlcFamilySelector = nSelector; }
UINT GetPlcFamilySelector() { return G().values.nPlcFamilySelector; }
void SetExpertMode(BOOL bExpert) { G().values.bExpert = bExpert; }
BOOL IsExpertMode() { return G().values.bExpert; }
void SetSupportMode(BOOL bSupport) { G().values.bSupport = bSupport; }
BOOL GetSupportMode() { return G().values.bSupport; }
void SetModified(BOOL bModified) { G().values.bModified = bModified; }
BOOL IsModified() { return G().values.bModified; }
void SetConvertedFlag(UINT nConverted) { G().values.nConverted = nConverted; }
void SetExecuteMode(UINT nExecute) { G().values.nExecuteMode = nExecute; }
UINT IsExecuteMode() { return G().values.nExecuteMode; }
void SetCurrentCommand(UINT nId) { G().values.nCurrentCommand = nId; }
UINT GetCurrentCommand() { return G().values.nCurrentCommand; }
void SetHostStyleFlag(UINT nFlag) { G().nHostStyle = nFlag; }
UINT GetHostStyleFlag() { return G().nHostStyle; }
void SetIoAlignment(BYTE byAlignment) { G().byAlignment = byAlignment; }
BYTE GetPlcAlignment() { return G().byAlignment; }

// A non-null pointer must reach 4 readable bytes; null clears the address to 0.0.0.0.
void SetModuleIpAddress(const BYTE* pbyAddress)
{
    if (pbyAddress != nullptr)
        std::memcpy(G().values.byModuleIp, pbyAddress, 4);
    else
        std::memset(G().values.byModuleIp, 0, 4);
}

// With a null destination, nothing is written.
void GetModuleIpAddress(BYTE* pbyAddress)
{
    if (pbyAddress != nullptr)
        std::memcpy(pbyAddress, G().values.byModuleIp, 4);
}

void SetOnlineIpAddress(const BYTE* pbyAddress)
{
    if (pbyAddress != nullptr)
        std::memcpy(G().values.byOnlineIp, pbyAddress, 4);
    else
        std::memset(G().values.byOnlineIp, 0, 4);
}

void GetOnlineIpAddress(BYTE* pbyAddress)
{
    if (pbyAddress != nullptr)
        std::memcpy(pbyAddress, G().values.byOnlineIp, 4);
}

void SetIpAddressCallback(PFN_CONFIG_SET_IP_ADDRESS pfn) { G().values.pfnIpAddress = pfn; }
PFN_CONFIG_SET_IP_ADDRESS GetIpAddressCallback() { return G().values.pfnIpAddress; }
void SetOnlineStateCallback(PFN_CONFIG_SET_ONLINE_STATE pfn) { G().pfnOnlineState = pfn; }
PFN_CONFIG_SET_ONLINE_STATE GetOnlineStateCallback() { return G().pfnOnlineState; }
void SetChannelLimitsCallback(PFN_CONFIG_SET_CHANNEL_LIMITS pfn) { G().pfnChannelLimits = pfn; }
PFN_CONFIG_SET_CHANNEL_LIMITS GetChannelLimitsCallback() { return G().pfnChannelLimits; }
void SetChannelStatusCallback(PFN_CONFIG_SET_CHANNEL_STATUS pfn) { G().pfnChannelStatus = pfn; }
PFN_CONFIG_SET_CHANNEL_STATUS GetChannelStatusCallback() { return G().pfnChannelStatus; }
void SetOpenModifiedFlag(BOOL bChanged) { G().values.bOpenModified = bChanged; }
BOOL GetOpenModifiedFlag() { return G().values.bOpenModified; }


// --- identity constants ---

WORD GetModuleVendorId() { return G().values.wVendorId; }
WORD GetModuleDeviceType() { return G().values.wDeviceType; }
WORD GetModuleProductCode() { return G().values.wProductCode; }
BYTE GetHeaderVersionMajor() { return G().values.byHeaderMajor; }
BYTE GetHeaderVersionMinor() { return G().values.byHeaderMinor; }
WORD GetEipHeaderVersion() { return G().values.wEipHeaderVersion; }

// Reads each constant under SYS_CONST\<family>\. A missing or unreadable key keeps the current
// value, so after a ResetGlobals the defaults remain.
void ReadSystemConstants(CAppResources* pResources)
{
    if (pResources == nullptr || g_pTpfInParam == nullptr)
        return;
    ST_CHANNEL_VALUES& v = G().values;
    CString strFamily;
    GetPlcFamilyName(strFamily);
    const CString strPrefix = "SYS_CONST\\" + strFamily + "\\";
    DWORD dwValue = 0;
    if (ReadUnsigned(pResources, strPrefix + "VENDOR_ID", dwValue))
        v.wVendorId = static_cast<WORD>(dwValue & 0xFFFF);
    if (ReadUnsigned(pResources, strPrefix + "DEVICE_TYPE", dwValue))
        v.wDeviceType = static_cast<WORD>(dwValue & 0xFFFF);
    if (ReadUnsigned(pResources, strPrefix + "PRODUCT_CODE", dwValue))
        v.wProductCode = static_cast<WORD>(dwValue & 0xFFFF);
    // The high byte becomes the major number and only the low 4 bits become the minor one: 0x011A
    // gives major 1 and minor 0x0A.
    if (ReadUnsigned(pResources, "SYS_CONST\\GENERAL_HEADER_VERSION", dwValue)) {
        v.byHeaderMajor = static_cast<BYTE>((dwValue >> 8) & 0xFF);
        v.byHeaderMinor = static_cast<BYTE>(dwValue & 0x0F);
    }
    if (ReadUnsigned(pResources, "SYS_CONST\\EIP_HEADER_VERSION", dwValue))
        v.wEipHeaderVersion = static_cast<WORD>(dwValue & 0xFFFF);
}

DWORD GetNoTestFlag() { return G().values.dwNoTest; }

void ReadTestSetting()
{
    char szValue[SYS_VALUE_SIZE] = {};
    char szError[SYS_ERROR_SIZE] = {};
    // When the stored-data setting cannot be read, dwNoTest keeps its current value.
    if (SysGetParam(SYS_PARAM_STORED_DATA, szValue, szError) == 0)
        return;
    const CString strFile = CString(szValue) + "/Config/custom.ini";
    // A missing [Test] NoTest entry gives 0.
    G().values.dwNoTest = static_cast<DWORD>(GetPrivateProfileInt("Test", "NoTest", 0, strFile));
}

// --- limits and numbers ---

void SetMaxLocalSlaves(UINT nMax) { G().nMaxLocalSlaves = nMax; }
UINT GetMaxLocalSlaves() { return G().nMaxLocalSlaves; }
void SetNextKestraneNumber(int nNumber) { G().values.nNextKestrane = nNumber; }
int GetNextKestraneNumber() { return G().values.nNextKestrane; }

// --- host interfaces ---

void SetTagConsoleInterface(CInterfaceTagConsole* pTags) { G().pTags = pTags; }
CInterfaceTagConsole* GetTagConsoleInterface() { return G().pTags; }
void SetApParamInterface(void* pParam) { G().pApParam = pParam; }

// --- language and folders ---

void SetLanguage(UINT nLanguage) { G().nLanguage = nLanguage; }
UINT GetLanguage() { return G().nLanguage; }
void SetToolPath(const CString& strPath) { G().strToolPath = strPath; }
CString GetToolPath() { return G().strToolPath; }
void SetConfigPath(const CString& strPath) { G().strConfigPath = strPath; }
CString GetConfigPath() { return G().strConfigPath; }
void SetXmlLibraryPath(const CString& strPath) { G().strXmlLibraryPath = strPath; }
CString GetXmlLibraryPath() { return G().strXmlLibraryPath; }
void SetIniPath(const CString& strPath) { G().strIniPath = strPath; }
CString GetIniPath() { return G().strIniPath; }
void SetEdsLibraryPath(const CString& strPath) { G().strEdsLibraryPath = strPath; }
CString GetEdsLibraryPath() { return G().strEdsLibraryPath; }

// --- protocol description and display options ---

CString GetRootKey()
{
    return G().values.strRootKey;
}

// Catches every failure instead of rethrowing: it writes the corrupt-file message, and the links
// keep whatever they had before the failing step.
void InitProtocolRoots()
{
    ST_GLOBALS& g = G();
    try {
        // Dropped first, so a failed load leaves no stale protocol description behind.
        g.pProtocol = nullptr;
        CAppParamGroup* pProtocol = CAppStreamXML::Load("Protocol", nullptr, kRootKey);
        if (pProtocol == nullptr)
            throw CAppException("PluginGlobals", __LINE__, "Bad pointer");
        g.pProtocol = pProtocol;

        CAppParamGroup* pEntry = nullptr;
        CString strGroup;
        // With protocol 3 this looks up the group "PROT_3"; if it is missing, the function returns
        // with the links and the root key unchanged.
        strGroup.Format("PROT_%u", GetProtocol());
        if (!pProtocol->GetAt(strGroup, pEntry) || pEntry == nullptr)
            return;
        // A missing key yields the text "UnKnown", which is then handed to SetXmlFile as the file
        // name.
        auto displayName = [pEntry](const char* pszKey) {
            CAppParam* pMember = pEntry->_GetAt(pszKey);
            return pMember != nullptr ? pMember->GetName(nullptr) : CString("UnKnown");
        };
        g.lnkEquipList.SetXmlFile(displayName("SYS_LIBRARY"));
        CString strRoot;
        // The equipment-list file comes from SYS_LIBRARY's name, while the root key comes from its
        // value; an empty value falls back to kRootKey.
        if (CAppParam* pLibrary = pEntry->_GetAt("SYS_LIBRARY"))
            strRoot = pLibrary->GetVariant().vt == VT_EMPTY ? CString() : static_cast<CString>(pLibrary->GetVariant());
        g.values.strRootKey = strRoot.IsEmpty() ? CString(kRootKey) : strRoot;
        g.lnkUserConfig.SetXmlFile(displayName("SYS_CONFIG"));
        g.lnkNetConfig.SetXmlFile(displayName("SYS_NETWORK"));
    } catch (...) {
        // Written whatever the FATAL-once flag says.
        WriteOutput(CheckedFormat(LoadPluginString(IDS_PROTOCOL_FILE_CORRUPT), "PROTOCOL.XML") + "\n", 0);
    }
}

CAppParamGroup* GetProtocolDescription()
{
    return G().pProtocol.Get();
}

// Throws on null, unlike SetExtendedTree, which stores a null as given.
void SetDisplayOptions(CAppParamGroup* pOptions)
{
    if (pOptions == nullptr)
        throw CAppException("PluginGlobals", __LINE__, "Bad pointer");
    G().pDisplayOptions = pOptions;
}

CAppParamGroup* GetDisplayOptions()
{
    return G().pDisplayOptions.Get();
}

void SetExtendedTree(CAppParamGroup* pTree)
{
    G().pExtendedTree = pTree;
}

CAppParamGroup* GetExtendedTree()
{
    return G().pExtendedTree.Get();
}

// --- services ---

void GetPlcFamilyName(CString& strName)
{
    // With launch mode 0, selector 1 gives "Brisant" and any other selector gives "Corvel".
    // Otherwise, a null g_pTpfInParam leaves strName unchanged.
    if (g_dwLaunchMode == 0) {
        strName = GetPlcFamilySelector() == 1 ? "Brisant" : "Corvel";
        return;
    }
    if (g_pTpfInParam != nullptr)
        strName = g_pTpfInParam->PLC_PlateformFamily;
}

UINT CountDevices()
{
    return CountChildren(GetConfigRoot(), IsDeviceAlias);
}

// The order of checks matters. The total device limit is tested first, even for non-device
// aliases. Then remote devices are accepted, other non-device aliases are refused without a
// message, and local slaves are checked against their own limit.
BOOL CanInsertDevice(CAppParam* pNode)
{
    if (pNode == nullptr)
        throw CAppException("PluginGlobals", __LINE__, "Bad pointer");
    const CString strAlias = pNode->GetAlias();
    DWORD dwLimit = kDefaultMaxDevices;
    if (!ReadUnsigned(GetConfigRoot(), kMaxDevicesKey, dwLimit))
        dwLimit = kDefaultMaxDevices;
    // With the default limit of 64 and 64 devices already present, the message shows 64 and
    // insertion is refused.
    if (CountDevices() >= dwLimit) {
        ReportAndShow(CheckedFormat(LoadPluginString(IDS_TOO_MANY_DEVICES), dwLimit));
        return FALSE;
    }
    if (IsRemoteDeviceAlias(strAlias))
        return TRUE;
    if (!IsLocalSlaveAlias(strAlias))
        return FALSE;
    // With 32 local slaves and a maximum of 32, 32 < 32 fails, so the maximum-reached message is
    // shown.
    if (CountChildren(GetConfigRoot(), IsLocalSlaveAlias) < GetMaxLocalSlaves())
        return TRUE;
    ReportAndShow(LoadPluginString(IDS_MAX_LOCAL_SLAVES_REACHED));
    return FALSE;
}

// Returns TRUE when the count is at most the maximum, so exactly 32 of 32 passes. For a save, the
// message starts with the cannot-save text.
BOOL CountLocalSlaves(BOOL bForSave)
{
    const UINT nCount = CountChildren(GetConfigRoot(), IsLocalSlaveAlias);
    if (nCount <= GetMaxLocalSlaves())
        return TRUE;
    CString strText = bForSave ? LoadPluginString(IDS_CANNOT_SAVE) : CString();
    strText += CheckedFormat(LoadPluginString(IDS_TOO_MANY_LOCAL_SLAVES), nCount, GetMaxLocalSlaves());
    ReportAndShow(strText);
    return FALSE;
}

// Without a callback, nothing is read. Keys that are missing stay 0 from the value-initialised
// limits.
void ReportChannelLimits()
{
    PFN_CONFIG_SET_CHANNEL_LIMITS pfn = GetChannelLimitsCallback();
    if (pfn == nullptr)
        return;
    CAppParamGroup* pRoot = GetConfigRoot();
    ST_CHANNEL_LIMITS limits{};
    DWORD dwValue = 0;
    if (ReadUnsigned(pRoot, kOutputOffsetKey, dwValue))
        limits.dwOutputOffset = dwValue;
    if (ReadUnsigned(pRoot, kInputOffsetKey, dwValue))
        limits.dwInputOffset = dwValue;
    if (ReadUnsigned(pRoot, kMaxConnectionsKey, dwValue))
        limits.dwMaxConnections = dwValue;
    CString strName;
    if (pRoot != nullptr)
        pRoot->GetValue(kModuleNameKey, strName);
    // The pointer refers to the local strName, so it is valid only during the callback call below.
    limits.pszModuleName = strName.GetString();
    pfn(&limits);
}

// Insertion-sorts the direct child groups of pGroup that have a KESTRANE NUMBER into list, among
// any entries already there. Groups numbered 5, 2, 5 come out as 2, the first 5, then the second
// 5.
void SortByKestraneNumber(CPtrList& list, CAppParamGroup* pGroup)
{
    if (pGroup == nullptr)
        return;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pGroup->GetNextPtr(pos);
        CAppParamGroup* pChildGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
        DWORD dwNumber = 0;
        if (pChildGroup == nullptr || !ReadUnsigned(pChildGroup, kKestraneKey, dwNumber))
            continue;
        // Before the first listed group whose number is greater, so equal
        // numbers keep the group's order.
        POSITION posList = list.GetHeadPosition();
        while (posList != nullptr) {
            auto* pListed = static_cast<CAppParamGroup*>(list.GetAt(posList));
            DWORD dwListed = 0;
            if (pListed != nullptr && ReadUnsigned(pListed, kKestraneKey, dwListed) && dwListed > dwNumber)
                break;
            list.GetNext(posList);
        }
        if (posList == nullptr)
            list.AddTail(pChildGroup);
        else
            list.InsertBefore(posList, pChildGroup);
    }
}

// Goes to the output window only when both support mode and expert mode are on; the trace is
// written every time.
void ShowSupportMessage(const CString& strText)
{
    if (GetSupportMode() && IsExpertMode())
        WriteOutput(strText + "\n", 1);
    CAppDebug::GetLogger()->Trace("%s", strText);
}

void ShowWarningMessage(const CString& strText)
{
    WriteOutput(strText + "\n", 1);
    CAppDebug::GetLogger()->Trace("%s", strText);
}

void NotifyConfigFileBuilt()
{
}

// --- item database ---

namespace {
// Every TagConsole wrapper below goes through this, so each one throws before doing any work when
// no tag console is set.
CInterfaceTagConsole& Tags()
{
    CInterfaceTagConsole* pTags = GetTagConsoleInterface();
    if (pTags == nullptr)
        throw CAppException("PluginGlobals", __LINE__, "Bad pointer");
    return *pTags;
}
} // namespace

void TagConsoleModuleBegin(TAG_EQUIP_HANDLE hEquip, int nEquip, int nCopyFrom, int bActif, int nImage)
{
    Tags().ModuleBegin(hEquip, nEquip, nCopyFrom, bActif, nImage);
}

void TagConsoleAddTopic(const char* pszName, int nImage, const char* pszKey, int nInputSize, int nOutputSize)
{
    Tags().AddTopic(pszName, nImage, pszKey, nInputSize, nOutputSize);
}

void TagConsoleModuleEnd()
{
    Tags().ModuleEnd();
}

// The item is aligned before it is inserted, so the console receives the possibly rewritten type.
// A nonzero result is logged and also returned.
int TagConsoleInsertItem(CTagItem* pItem, const char* pszKey)
{
    if (pItem == nullptr)
        throw CAppException("PluginGlobals", __LINE__, "Bad pointer");
    AdjustTagToAlignment(pItem);
    const int nResult = Tags().InsertItem(pItem, pszKey);
    if (nResult != 0) {
        // One byte longer than m_szName, so a name filling the whole field is still terminated.
        char szName[sizeof(pItem->m_szName) + 1] = {};
        std::memcpy(szName, pItem->m_szName, sizeof(pItem->m_szName));
        WriteOutput(CheckedFormat(LoadPluginString(IDS_ITEM_NOT_INSERTED), szName), 1);
    }
    return nResult;
}

void TagConsoleSetTagNameRoot(const char* pszRoot, int bRename)
{
    Tags().SetTagNameRoot(pszRoot, bRename);
}

BOOL TagConsoleSetEquipmentName(TAG_EQUIP_HANDLE hEquip, CString& strName)
{
    return Tags().SetEquipmentName(hEquip, strName);
}

// Turns a tag that does not sit on an alignment boundary into type 1, keeping its old type in
// m_byOriginalType. Formats 0 and 1 are never changed.
void AdjustTagToAlignment(CTagItem* pItem)
{
    if (pItem == nullptr)
        return;
    const DWORD dwAlignment = GetPlcAlignment();
    // No record accepted yet: nothing to align to.
    if (dwAlignment == 0)
        return;
    const int nFormat = pItem->m_nTagType;
    if (nFormat == 0 || nFormat == 1)
        return;
    // m_dwOffset is in bits: an offset of 48 is byte 6.
    const DWORD dwByteOffset = pItem->m_dwOffset / 8;
    if (dwByteOffset % dwAlignment == 0)
        return;
    // With an alignment of 4, format 2 only needs an even byte, so byte 6 is kept while byte 5 is
    // rewritten with an array count of 2.
    if (dwAlignment == 4 && nFormat == 2 && dwByteOffset % 2 == 0)
        return;
    // Format 3 at byte 6 with an alignment of 4 gets an array count of 4. Formats above 4 keep
    // their count but are still retyped below.
    if (nFormat == 2)
        pItem->m_dwNbIfArray = 2;
    else if (nFormat == 3 || nFormat == 4)
        pItem->m_dwNbIfArray = 4;
    pItem->m_byOriginalType = static_cast<BYTE>(nFormat);
    pItem->m_nTagType = 1;
    pItem->m_enCategory = 2;
}
