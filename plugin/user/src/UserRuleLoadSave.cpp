// "Rule Load Save": brings the channel's tree in from its file, repairs it for
// the module and the host, and at save validates, writes the block files and
// the tree file and builds the binary image.
#include "PageRuleSupport.h"

#include "edscore/ToolEIP.h"
#include "user/LanguageNames.h"
#include "user/RuleResource.h"
#include "user/ToolEIPChannel.h"
#include "user/ToolEIPDevice.h"
#include "user/UserRules.h"

#include "common/BaseCnfFile.h"
#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/DeviceNumbers.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"

#include "dravo/Dravo.h"

#include "vantor/AppException.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamBin.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"

#include <algorithm>
#include <map>
#include <string>

IMPLEMENT_DYNCREATE(CUserRuleLoadSave, CBaseRuleLoadSave)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleLoadSave, "Rule Load Save")

namespace {

// The general parameters whose read-only flag is set one way when hosted and the other way when
// not.
const char* const kLimitParams[] = {"GEN_MODULE_NAME", "GEN_INPUT_OFFSET", "GEN_INPUT_MAX_SIZE", "GEN_OUTPUT_OFFSET",
                                    "GEN_OUTPUT_MAX_SIZE", "GEN_MAX_NUMBER_DEVICE", "GEN_MAX_CONNECTIONS",
                                    "GEN_MAX_PACKETS"};
// Off host, each SYS_CONST value is copied to the GEN_-prefixed parameter, for example
// INPUT_MAX_SIZE to GEN_INPUT_MAX_SIZE.
const char* const kSystemLimits[] = {"INPUT_MAX_SIZE", "OUTPUT_MAX_SIZE", "MAX_NUMBER_DEVICE", "MAX_CONNECTIONS",
                                     "MAX_PACKETS"};
// Ends with a separator so that a parameter name can be appended directly.
const CString kGeneral = "CHANNEL\\GEN_GROUP_GENERAL\\";
constexpr UINT kProtocol = 156;
constexpr UINT kSupportFlag = 4;
// The default passed to GetPrivateProfileInt. A key that is absent reads as this value, and so
// does a stored 65535.
constexpr int kNoValue = 65535;

// Writes nothing when the group is null or the path is missing.
void WriteUnsigned(CAppParamGroup* pGroup, const CString& strPath, DWORD dwValue)
{
    if (CAppParam* pParam = pGroup != nullptr ? pGroup->_GetAt(strPath) : nullptr)
        pParam->SetValue(static_cast<UINT>(dwValue));
}

// A host number applied when it reads, the parameter holds a number and the
// value differs; TRUE when written.
// A switch the installed data makes a choice shows as that choice in a configuration saved before (a
// plain number there), and every such choice shows the installed texts, in the language of the run; the
// value stays, and a value the choice has no word for keeps its number.
void TakeInstalledChoices(CAppParamGroup* pStored, CAppParamGroup* pInstalled)
{
    // Stored members are indexed by their upper-cased key, so a match ignores case. Only installed
    // members that the stored group also has are visited. Groups recurse. A plain value changes
    // only when the installed member is a choice and the stored value converts to an unsigned
    // number that the choice lists.
    if (pStored == nullptr || pInstalled == nullptr)
        return;
    // The members both have, found by a walk: a key an older configuration lacks is no lookup that failed.
    std::map<std::string, CAppParam*> stored;
    for (POSITION pos = pStored->GetStartPosition(); pos != nullptr;)
        if (CAppParam* p = pStored->GetNextPtr(pos)) {
            CString strKey = p->GetKey();
            strKey.MakeUpper();
            stored[strKey.GetString()] = p;
        }
    POSITION pos = pInstalled->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pTemplate = pInstalled->GetNextPtr(pos);
        CString strKey = pTemplate != nullptr ? pTemplate->GetKey() : CString();
        CString strUpper = strKey;
        strUpper.MakeUpper();
        const auto found = stored.find(strUpper.GetString());
        CAppParam* pParam = found != stored.end() ? found->second : nullptr;
        if (pParam == nullptr)
            continue;
        strKey = pParam->GetKey();
        if (pTemplate->GetGroup() != nullptr) {
            TakeInstalledChoices(pParam->GetGroup(), pTemplate->GetGroup());
            continue;
        }
        auto* pChoice = dynamic_cast<CAppParamEnumSingle*>(pTemplate);
        CAppVariant vValue = pParam->GetVariant();
        if (pChoice == nullptr || pParam->GetGroup() != nullptr || vValue.IsEmpty() || !TryChangeType(vValue, VT_UI4) ||
            pChoice->FindIndex(vValue.ulVal) == CAppParamEnumSingle::NO_INDEX)
            continue;
        // A stored choice takes the installed texts and name only when both lists hold exactly the
        // same values in the same order. Otherwise it is left as it is.
        if (auto* pStoredChoice = dynamic_cast<CAppParamEnumSingle*>(pParam)) {
            CDWordArray arrStored;
            CDWordArray arrInstalled;
            pStoredChoice->GetData(arrStored);
            pChoice->GetData(arrInstalled);
            if (arrStored.GetSize() != arrInstalled.GetSize() ||
                !std::equal(arrStored.GetData(), arrStored.GetData() + arrStored.GetSize(), arrInstalled.GetData()))
                continue;
            CStringArray arrTexts;
            pChoice->GetData(arrTexts);
            pStoredChoice->SetData(arrTexts);
            pStoredChoice->SetName(pChoice->GetName(nullptr));
            continue;
        }
        auto* pCopy = dynamic_cast<CAppParamEnumSingle*>(CopyParamTree(pChoice));
        if (pCopy == nullptr)
            continue;
        pCopy->SetCurrentValue(vValue.ulVal);
        pCopy->ModifyFlags(pCopy->GetFlags(), pParam->GetFlags());
        // In the stored one's place: the lists show the group's members in their order.
        int nPlace = 0;
        // nPlace counts the members before the stored one. After the exchange, MoveUp runs
        // count−1−nPlace times. For example, with 5 members and the stored one at place 1, it runs
        // 3 times.
        for (POSITION p = pStored->GetStartPosition(); p != nullptr && pStored->GetNextPtr(p) != pParam;)
            ++nPlace;
        delete pStored->ExchangeParam(strKey, pCopy);
        for (int n = static_cast<int>(pStored->GetCount()) - 1; n > nPlace; --n)
            pStored->MoveUp(strKey);
    }
}

// The choices of a saved channel: its own and its module's groups, each device's port settings and each
// connection of a device or of a module in its rack; and its chassis's captions.
void TakeInstalledChoices(CAppParamGroup* pLoaded, CAppParamGroup* pInstalledRoot, CAppResources* pResources)
{
    // The whole tree is matched against the installed root first. The port and connection
    // templates from the resources are then applied device by device.
    TakeInstalledChoices(pLoaded, pInstalledRoot);
    CAppParam* pPort = pResources->_GetAt("SYS_CONST\\ONLINE_ADDRESS");
    CAppParam* pConnection = pResources->_GetAt("SYS_CONST\\CONN_TEMP");
    // For each DISPLAY_CONN* member under DISPLAYGRP_CONN, the installed CONN_TEMP choices are
    // applied, and then the custom keying choices are named.
    auto connections = [&](CAppParamGroup* pNode) {
        CAppParam* pDisplay = pNode->_GetAt("DISPLAYGRP_CONN");
        CAppParamGroup* pGroup = pDisplay != nullptr ? pDisplay->GetGroup() : nullptr;
        for (POSITION pos = pGroup != nullptr ? pGroup->GetStartPosition() : nullptr; pos != nullptr;)
            if (CAppParam* p = pGroup->GetNextPtr("DISPLAY_CONN*", pos); p != nullptr && pConnection != nullptr) {
                TakeInstalledChoices(p->GetGroup(), pConnection->GetGroup());
                PageRules::NameCustomKeyingChoices(p->GetGroup());
            }
    };
    for (POSITION pos = pLoaded->GetStartPosition(); pos != nullptr;) {
        CAppParamGroup* pDevice = pLoaded->GetNextPtr(pos)->GetGroup();
        // Remote devices only: a local slave has no port settings and no connections of its own.
        if (pDevice == nullptr || pDevice->GetAlias() != "EQUIPMENT_PROFILE_EIP")
            continue;
        if (CAppParam* pOnline = pDevice->_GetAt("ONLINE_ADDRESS"); pOnline != nullptr && pPort != nullptr)
            TakeInstalledChoices(pOnline->GetGroup(), pPort->GetGroup());
        connections(pDevice);
        // Each GRP_CHASSISMODULE* member is a rack. Its caption texts are set again from its
        // stored values, and then each group inside it has its connections matched.
        for (POSITION posRack = pDevice->GetStartPosition(); posRack != nullptr;) {
            CAppParam* pRack = pDevice->GetNextPtr("GRP_CHASSISMODULE*", posRack);
            CAppParamGroup* pRackGroup = pRack != nullptr ? pRack->GetGroup() : nullptr;
            // A chassis chosen before its texts had captions takes them.
            for (const char* pszKey : {"INF_FILE_NAME", "INF_CATALOG"})
                if (CAppParam* pText = pRackGroup != nullptr ? pRackGroup->_GetAt(pszKey) : nullptr) {
                    CString strText;
                    pText->GetValue(strText);
                    SetRackText(pRackGroup, pszKey, strText);
                }
            for (POSITION posModule = pRackGroup != nullptr ? pRackGroup->GetStartPosition() : nullptr;
                 posModule != nullptr;)
                if (CAppParamGroup* pModule = pRackGroup->GetNextPtr(posModule)->GetGroup())
                    connections(pModule);
        }
    }
}

// FALSE when the host text is not a number, when the stored parameter cannot be read, or when the
// values already agree. For example, host text "64" with halving gives 32. A stored 32 writes
// nothing, while a stored 16 is overwritten with 32.
BOOL ApplyHostNumber(CAppParamGroup* pRoot, const CString& strText, const char* pszParam, BOOL bHalve)
{
    DWORD dwHost = 0;
    DWORD dwStored = 0;
    if (!ParseUnsignedText(strText, dwHost) || !ReadUnsigned(pRoot, kGeneral + pszParam, dwStored))
        return FALSE;
    if (bHalve)
        dwHost /= 2;
    if (dwHost == dwStored)
        return FALSE;
    WriteUnsigned(pRoot, kGeneral + pszParam, dwHost);
    return TRUE;
}

// Empty when the group is null or the path is missing.
CString ReadText(CAppParamGroup* pGroup, const CString& strPath)
{
    CString strText;
    if (pGroup != nullptr && pGroup->_GetAt(strPath) != nullptr)
        pGroup->GetValue(strPath, strText);
    return strText;
}

// The installed descriptions' templates in both editions, read once for the library folder in use.
const ST_TEMPLATE_TEXTS& TemplateTexts()
{
    // Cached along with the folder it came from. The texts are read again only when
    // GetXmlLibraryPath returns a different folder.
    static CString s_strFolder;
    static ST_TEMPLATE_TEXTS s_texts;
    const CString strFolder = GetXmlLibraryPath();
    if (strFolder != s_strFolder) {
        s_strFolder = strFolder;
        CString strEnglish = strFolder;
        CString strFrench = strFolder;
        // For ".../XML_FR/", English becomes ".../XML_UK/" and French keeps the path. Otherwise
        // French is derived from "/XML_UK/". With neither segment present, both editions read the
        // same folder.
        if (strEnglish.Replace("/XML_FR/", "/XML_UK/") == 0)
            strFrench.Replace("/XML_UK/", "/XML_FR/");
        s_texts = ReadTemplateTexts(strEnglish, strFrench);
    }
    return s_texts;
}

} // namespace

void CUserRuleLoadSave::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleLoadSave"); }

// Nothing is reported without a host callback. Kind 2, the new-configuration case, sends only the
// kind. Otherwise, address modes 0 to 2 are named and any other value leaves the mode empty. The
// sizes are doubled, so a stored 10 reports "20".
void CUserRuleLoadSave::ReportStatus(CAppParamGroup* pRoot, DWORD dwKind)
{
    PFN_CONFIG_SET_CHANNEL_STATUS pfnStatus = GetChannelStatusCallback();
    if (pfnStatus == nullptr)
        return;
    CHostChannelStatus status;
    status.dwKind = dwKind;
    if (dwKind != 2 && pRoot != nullptr)
    {
        CBaseLnkConfig* pLink = GetUserConfigLink();
        pRoot->FindFmtValue("TCPIP\\GEN_IPADDR", status.strIpAddress, pLink != nullptr ? pLink->GetResources() : nullptr);
        pRoot->FindFmtValue("TCPIP\\GEN_IPMASK", status.strIpMask, pLink != nullptr ? pLink->GetResources() : nullptr);
        DWORD dwValue = 0;
        static const char* const kModes[] = {"Static", "Flash", "BOOTP"};
        if (ReadUnsigned(pRoot, "TCPIP\\ADDR_MODE", dwValue) && dwValue <= 2)
            status.strAddressMode = kModes[dwValue];
        if (ReadUnsigned(pRoot, kGeneral + "GEN_INPUT_CURRENT_SIZE", dwValue))
            status.strInputSize = CheckedFormat("%d", static_cast<int>(dwValue * 2));
        if (ReadUnsigned(pRoot, kGeneral + "GEN_OUTPUT_CURRENT_SIZE", dwValue))
            status.strOutputSize = CheckedFormat("%d", static_cast<int>(dwValue * 2));
    }
    pfnStatus(&status);
}

void CUserRuleLoadSave::Load()
{
    CBaseLnkConfig* pLink = GetUserConfigLink();
    // With no link or no resources the load throws instead of continuing.
    if (pLink == nullptr)
        throw CAppException("userconfig", __LINE__, "Bad pointer");
    CAppResources* pResources = pLink->GetResources();
    if (pResources == nullptr)
        throw CAppException("userconfig", __LINE__, "Bad pointer");

    static const struct
    {
        const char* pszName;
        UINT nId;
    } kIcons[] = {{"Chassis", 13228}, {"EDSModule", 13229}, {"ModuleOK", 13230}, {"ModuleKO", 13231},
                  {"ModuleRO", 13233}, {"DeviceOK", 298},    {"DeviceKO", 13232}, {"IconKO", 301},
                  {"IconOK", 11222}, {"SlotEmpty", 13234}};
    for (const auto& icon : kIcons)
        pResources->AddIcon(icon.pszName, "", icon.nId, FALSE);

    ReadSystemConstants(pResources);
    ReadTestSetting();
    DWORD dwValue = 0;
    if (ReadUnsigned(pResources, "SYS_CONST\\MAX_NB_LOCAL_SLAVE", dwValue))
        SetMaxLocalSlaves(dwValue);
    // The numbering restarts at 1 on every load.
    SetNextKestraneNumber(1);
    if (GetDisplayOptions() == nullptr)
        pLink->LoadDisplayOptions();

    const CString strConfig = GetConfigPath();
    // Support mode starts only when the value is exactly 1. A missing key reads as kNoValue.
    if (GetPrivateProfileInt("General_parameters", "Support_Mode", kNoValue, strConfig + "configuration.ini") == 1)
    {
        SetSupportMode(TRUE);
        pResources->ModifyFlags(0, kSupportFlag);
    }

    // Cleared here and set back to 1 when nothing was loaded. That covers a new project and also a
    // saved file that failed to load.
    m_nNewConfig = 0;
    const CString strMode = GetProjectOpeningMode();
    DWORD dwKind = 2;
    if (strMode != "New")
    {
        LoadExtendedParams();
        // Card and channel numbers are appended with no separator. Card 1 and channel 2 give
        // "EipIOBin.12".
        const CString strFile = strConfig + CheckedFormat("EipIOBin.%d%d", static_cast<int>(GetCardNumber()),
                                                          static_cast<int>(GetChannelNumber()));
        if (CAppParamGroup* pLoaded = LoadParameterFile(strFile))
        {
            // The root the installed data made, until the saved one takes its place.
            TakeInstalledChoices(pLoaded, pLink->GetConfigRoot(), pResources);
            // From here on, the link's root is the loaded tree, which is why the choices were
            // taken before this call.
            pLink->SetConfigRoot(pLoaded);
            dwKind = 1;
            TakeLanguageNames(pLoaded, TemplateTexts(), GetResourceLanguage());
            // Each top-level group naming an EDS file that cannot be found gets a level-0 message.
            // The load still goes on.
            POSITION pos = pLoaded->GetStartPosition();
            while (pos != nullptr)
            {
                CAppParam* pChild = pLoaded->GetNextPtr(pos);
                CAppParamGroup* pGroup = pChild != nullptr ? dynamic_cast<CAppParamGroup*>(pChild) : nullptr;
                CString strEds;
                if (pGroup == nullptr || !pGroup->GetValue("INF_FILE_NAME", strEds) || strEds.IsEmpty())
                    continue;
                CString strFound;
                if (!pLink->FindEquipmentFile(pGroup, strFound))
                    WriteOutput(CheckedFormat(LoadRuleString(IDS_RULE_EDS_NOT_FOUND), static_cast<const char*>(strEds)),
                                0);
            }
        }
    }
    if (dwKind == 2)
        m_nNewConfig = 1;
    CAppParamGroup* pRoot = pLink->GetConfigRoot();
    ReportStatus(pRoot, dwKind);

    if (pRoot != nullptr)
    {
        AddScanTimeParams(pRoot);
        // For a product whose low 16 bits are 0x401, visibility is not set here. For any other
        // product, the parameters show only when the SYS_CONST value trims to "Yes", compared
        // without case. A missing constant counts as "No".
        if ((GetModuleProductCode() & 0xFFFF) != 0x401)
        {
            CString strShow = "No";
            if (pResources->_GetAt("SYS_CONST\\GEN_SCAN_TIME_FOR_TMQ") != nullptr)
                pResources->GetValue("SYS_CONST\\GEN_SCAN_TIME_FOR_TMQ", strShow);
            strShow.Trim();
            ShowScanTimeParams(pRoot, strShow.CompareNoCase("Yes") == 0);
        }
    }

    const BOOL bHost = g_dwLaunchMode == 1;
    if (!bHost && pRoot != nullptr)
        for (const char* pszName : kSystemLimits)
            if (ReadUnsigned(pResources, CString("SYS_CONST\\") + pszName, dwValue))
                WriteUnsigned(pRoot, kGeneral + "GEN_" + pszName, dwValue);
    // The read-only flag goes in opposite directions depending on bHost, through the swapped
    // arguments.
    if (pRoot != nullptr)
        for (const char* pszName : kLimitParams)
            if (CAppParam* pParam = pRoot->_GetAt(kGeneral + pszName))
                pParam->ModifyFlags(bHost ? 0 : BASE_FLAG_READ_ONLY, bHost ? BASE_FLAG_READ_ONLY : 0);
    if (bHost)
        ApplyHostValues(pRoot);

    ReportChannelLimits();
    if (const auto& fnReset = GetUserRuleSeams().resetDiagStates)
        fnReset();
    SetProtocol(kProtocol);
    // Skipped for a new project. ReadDisplaySettings throws if the display options are still
    // absent.
    if (strMode != "New")
        ReadDisplaySettings();
}

void CUserRuleLoadSave::ApplyHostValues(CAppParamGroup* pRoot)
{
    if (g_pTpfInParam == nullptr || pRoot == nullptr)
        return;
    const ST_TPF_IN_PARAM& host = *g_pTpfInParam;
    // A changed packet count marks the channel modified. The name, offsets and sizes below only
    // set the open-modified flag.
    if (ApplyHostNumber(pRoot, host.NbMaxPacketPerSecond, "GEN_MAX_PACKETS", FALSE))
        SetModified(TRUE);
    // The host name is always written. The flag is set only when the stored text differed.
    if (CAppParam* pName = pRoot->_GetAt(kGeneral + "GEN_MODULE_NAME"))
    {
        if (ReadText(pRoot, kGeneral + "GEN_MODULE_NAME") != host.DeviceName)
            SetOpenModifiedFlag(TRUE);
        pName->SetValue(host.DeviceName);
    }
    const struct
    {
        const CString* pText;
        const char* pszParam;
        BOOL bHalve;
    } kRows[] = {{&host.InputDataWordStartIndex, "GEN_INPUT_OFFSET", FALSE},
                 {&host.OutputDataWordStartIndex, "GEN_OUTPUT_OFFSET", FALSE},
                 {&host.OutputDataMaxSizeinByte, "GEN_OUTPUT_MAX_SIZE", TRUE},
                 {&host.InputDataMaxSizeinByte, "GEN_INPUT_MAX_SIZE", TRUE}};
    for (const auto& row : kRows)
        if (ApplyHostNumber(pRoot, *row.pText, row.pszParam, row.bHalve))
            SetOpenModifiedFlag(TRUE);
}

void CUserRuleLoadSave::ReadDisplaySettings()
{
    CAppParamGroup* pOptions = GetDisplayOptions();
    if (pOptions == nullptr)
        throw CAppException("userconfig", __LINE__, "Bad pointer");
    static const struct
    {
        const char* pszKey;
        const char* pszOption;
    } kRows[] = {{"address", "DISPLAY_ADDRESS"},
                 {"kestrane number", "DISPLAY_KESTRANE NUMBER"},
                 {"catalog or product name", "DISPLAY_CATALOG_PRODUCT"}};
    const CString strFile = GetConfigPath() + "appcnfg.ini";
    // A key absent from the [display] section is skipped. A present key with no matching option is
    // reported and then thrown, which stops the read.
    for (const auto& row : kRows)
    {
        const int nValue = static_cast<int>(GetPrivateProfileInt("display", row.pszKey, kNoValue, strFile));
        if (nValue == kNoValue)
            continue;
        CAppParam* pOption = pOptions->_GetAt(row.pszOption);
        if (pOption == nullptr)
        {
            WriteOutput(CheckedFormat("ERROR reading configuration: %s key not found in group %s. \n", row.pszOption,
                                      static_cast<const char*>(pOptions->GetKey())),
                        0);
            throw CAppException("userconfig", __LINE__, "Error during configuration reading");
        }
        pOption->SetValue(static_cast<UINT>(nValue));
    }
}

BOOL CUserRuleLoadSave::ValidateChannel()
{
    // A failed capacity check refuses the save without asking anything.
    if (CheckChannelCapacity(1) == 0)
        return FALSE;
    CBaseLnkConfig* pLink = GetUserConfigLink();
    CAppParamGroup* pRoot = pLink != nullptr ? pLink->GetConfigRoot() : nullptr;
    if (pRoot == nullptr)
        return TRUE;
    BOOL bSameAddress = FALSE;
    BOOL bSameName = FALSE;
    CPtrArray arrSeen;
    // Names count only for devices with NET_DHCP_TYPE 1 and NET_ENABLE_DHCP 1. A missing value
    // reads as 0.
    auto dhcpByName = [](CAppParamGroup* pDevice) {
        DWORD dwType = 0;
        DWORD dwEnable = 0;
        ReadUnsigned(pDevice, "NET_DHCP_TYPE", dwType);
        ReadUnsigned(pDevice, "NET_ENABLE_DHCP", dwEnable);
        return dwType == 1 && dwEnable == 1;
    };
    POSITION pos = pRoot->GetStartPosition();
    while (pos != nullptr)
    {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        if (pChild == nullptr)
            throw CAppException("userconfig", __LINE__, "Bad pointer");
        CAppParamGroup* pDevice = dynamic_cast<CAppParamGroup*>(pChild);
        CAppParam* pAddress = pDevice != nullptr ? pDevice->_GetAt("NET_IPADDR") : nullptr;
        if (pAddress == nullptr)
            continue;
        CByteArray arrAddress;
        pAddress->GetData(arrAddress);
        BOOL bDuplicate = FALSE;
        for (INT_PTR i = 0; i < arrSeen.GetSize() && !bDuplicate; ++i)
        {
            CByteArray arrOther;
            static_cast<CAppParamGroup*>(arrSeen[i])->_GetAt("NET_IPADDR")->GetData(arrOther);
            // Addresses match when their bytes are equal in the same length. Two empty addresses
            // therefore match.
            bDuplicate = arrOther.GetSize() == arrAddress.GetSize() &&
                         (arrAddress.GetSize() == 0 ||
                          memcmp(arrOther.GetData(), arrAddress.GetData(), static_cast<size_t>(arrAddress.GetSize())) == 0);
        }
        if (bDuplicate)
            bSameAddress = TRUE;
        else
            arrSeen.Add(pDevice);
        if (!dhcpByName(pDevice))
            continue;
        const CString strHost = ReadText(pDevice, "NET_HOST");
        BOOL bNameTaken = FALSE;
        for (INT_PTR i = 0; i < arrSeen.GetSize() && !bNameTaken; ++i)
        {
            auto* pOther = static_cast<CAppParamGroup*>(arrSeen[i]);
            // The device may already be in arrSeen from the address check, so it is skipped rather
            // than matched against itself.
            if (pOther == pDevice || !dhcpByName(pOther))
                continue;
            bNameTaken = pDevice->_GetAt("NET_HOST") != nullptr && pOther->_GetAt("NET_HOST") != nullptr &&
                         ReadText(pOther, "NET_HOST") == strHost;
        }
        if (bNameTaken)
            bSameName = TRUE;
        else
            arrSeen.Add(pDevice);
    }
    if (!bSameAddress && !bSameName)
        return TRUE;
    CString strText = LoadRuleString(IDS_RULE_CAUTION) + LoadRuleString(IDS_RULE_BAD_ADDRESS);
    if (bSameAddress)
        strText += LoadRuleString(IDS_RULE_SAME_IP);
    if (bSameName)
        strText += LoadRuleString(IDS_RULE_SAME_NAME);
    strText += LoadRuleString(IDS_RULE_SAVE_QUESTION);
    // Answering Yes lets the save go ahead despite the duplicates. Any other answer refuses it.
    return AfxMessageBox(strText, MB_YESNO) == IDYES;
}

BOOL CUserRuleLoadSave::Save()
{
    if (!ValidateChannel())
        return FALSE;
    CBaseLnkConfig* pLink = GetUserConfigLink();
    CAppParamGroup* pRoot = pLink != nullptr ? pLink->GetConfigRoot() : nullptr;
    if (pRoot == nullptr)
        throw CAppException("userconfig", __LINE__, "Bad pointer");
    if (const auto& fnGenerate = GetUserRuleSeams().generateLocalSlaveEds)
        fnGenerate();
    CopyConfigurationEdsFiles();
    // The rule's own resources are used first, and the link's only when the rule has none.
    CAppResources* pResources = GetResources() != nullptr ? GetResources() : pLink->GetResources();
    CBaseCnfFile writer;
    // A failed build has reported itself and left the old files; the channel
    // is not saved, so the host keeps its image in step.
    if (!writer.Build(pRoot, pResources))
        return FALSE;
    CString strName;
    GetBinaryConfigFileName(strName);
    DWORD dwError = 0;
    if (!EIP_CreateConfFile(GetConfigPath(), strName, &dwError, static_cast<WORD>(GetCardNumber()),
                            static_cast<WORD>(GetChannelNumber())))
    {
        // Builder codes 0 to 7 map to consecutive reason strings starting at
        // IDS_RULE_BUILDER_ERROR0. Any other code gives an empty reason.
        const CString strReason = dwError <= 7 ? LoadRuleString(IDS_RULE_BUILDER_ERROR0 + dwError) : CString();
        const CString strMessage = CheckedFormat(LoadRuleString(IDS_RULE_CANNOT_CREATE), static_cast<const char*>(strName),
                                                 static_cast<unsigned long>(dwError), static_cast<const char*>(strReason));
        WriteOutput(strMessage, 0);
        AfxMessageBox(strMessage, MB_OK);
        return FALSE;
    }
    // Kind 3 is reported only once the image has been built.
    ReportStatus(pRoot, 3);
    return TRUE;
}
