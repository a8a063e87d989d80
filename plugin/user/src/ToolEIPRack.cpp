// A modular device's rack: its slot list from the EDS (or the size read on the
// network), module groups from the library's template, and the read-only
// questions about slots and modules.
#include "user/ToolEIPDevice.h"

#include "edscore/AnalyzeEDS.h"
#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "edscore/EdsServices.h"
#include "user/RuleResource.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserResource.h"
#include "user/UserRules.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "platform/Format.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include <memory>

namespace {

// More slots than a rack can hold; a count beyond it is refused, never listed.
constexpr DWORD kMaxSlots = 256;

CAppParamGroup* Parent(CAppParam* p)
{
    return p != nullptr ? p->GetParent() : nullptr;
}

void ReportSlotCount(CAppParamGroup* pDevice, DWORD dwCount)
{
    WriteEdsMessage(CheckedFormat(LoadUserString(IDS_DEV_SLOT_COUNT), pDevice != nullptr ? pDevice->GetName(nullptr) : CString(),
                        static_cast<unsigned long>(dwCount), static_cast<int>(kMaxSlots)),
        0);
}

} // namespace

// Parses the EDS file into a temporary tree, builds the slot labels and count from it, then writes
// them to the device as its slot enum. A slot display rule naming a numeric param gives a label
// for each value from min up to max minus 1; one naming an enum gives each entry's text. Without a
// rule, the count comes from the online chassis size on the rack, else from the EDS slot count,
// with labels "00", "01" and so on.
void BuildChassisFromEds(const CString& strFile, CAppParamGroup* pDevice, CStringArray& astrLabels, DWORD& dwCount)
{
    dwCount = 0;
    astrLabels.RemoveAll();
    if (pDevice == nullptr || !CheckBareFileName(strFile, "a device node"))
        return;
    CAnalyzeEDS analyzer;
    std::unique_ptr<CAppParamGroup> pTree(new CAppParamGroup());
    BOOL bWarning = FALSE;
    if (!analyzer.Init(CAnalyzeEDS::EN_MODE_FULL) || !analyzer.Run(GetEdsLibraryPath() + strFile, pTree.get(), &bWarning))
        return;

    BOOL bRule = FALSE;
    CString strRule;
    CAppParam* pRuleText = pTree->_GetAt(EDS_MODULAR_SLOTDISPLAYRULE);
    if (pRuleText != nullptr && pRuleText->GetGroup() == nullptr) {
        pRuleText->GetValue(strRule);
        strRule.MakeUpper();
        // The rule text is upper-cased before it is looked up under PARAMS.
        CAppParam* pRule = strRule.IsEmpty() ? nullptr : pTree->_GetAt("PARAMS\\" + strRule);
        if (auto* pNumeric = dynamic_cast<CUserParamNumericEIP*>(pRule)) {
            CAppVariant vMin = pNumeric->GetMinValue();
            CAppVariant vMax = pNumeric->GetMaxValue();
            const DWORD dwMin = TryChangeType(vMin, VT_UI4) ? vMin.ulVal : 0;
            const DWORD dwMax = TryChangeType(vMax, VT_UI4) ? vMax.ulVal : 0;
            if (dwMax > kMaxSlots) {
                ReportSlotCount(pDevice, dwMax);
                return;
            }
            // When min is at most max, the loop leaves dwCount at max; min 0 and max 8 give eight
            // labels and a count of 8. The param's value is set to each slot in turn to format its
            // label.
            for (dwCount = dwMin; dwCount < dwMax; ++dwCount) {
                pNumeric->SetValue(dwCount);
                astrLabels.Add(pNumeric->GetFmtValue(nullptr));
            }
            bRule = TRUE;
        } else if (auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pRule)) {
            if (pEnum->GetCount() > kMaxSlots) {
                ReportSlotCount(pDevice, pEnum->GetCount());
                return;
            }
            for (UINT i = 0; i < pEnum->GetCount(); ++i) {
                DWORD dwValue = 0;
                CString strText;
                pEnum->GetEntry(i, dwValue, strText);
                astrLabels.Add(strText);
            }
            dwCount = pEnum->GetCount();
            bRule = TRUE;
        }
    }
    if (!bRule) {
        // Preset so that, when neither source is readable, the function returns with the count at
        // 0xFFFFFFFF and no labels.
        dwCount = 0xFFFFFFFFu;
        // A chassis size read online takes precedence over the slot count in the EDS.
        if (!LeafNumberValue(GetRackGroup(pDevice), KEY_ONLINE_CHASSIS_SIZE, dwCount) &&
            !LeafNumberValue(pTree.get(), EDS_MODULAR_DEFINE_SLOTS, dwCount))
            return;
        if (dwCount > kMaxSlots) {
            ReportSlotCount(pDevice, dwCount);
            return;
        }
        for (DWORD i = 0; i < dwCount; ++i)
            astrLabels.Add(CheckedFormat("%02d", static_cast<int>(i)));
    }
    // The parsed tree is freed before the device is changed.
    pTree.reset();

    if (pDevice->_GetAt(KEY_DISPLAY_SLOT) != nullptr)
        pDevice->RemoveParam(KEY_DISPLAY_SLOT);
    auto* pSlots = pDevice->SetAt(KEY_DISPLAY_SLOT, new CAppParamEnumSingle(), CAppParamGroup::EN_ADD_KEY);
    if (pSlots == nullptr || pSlots->GetParent() != pDevice) {
        delete pSlots;
        return;
    }
    // Each entry's value is its index from 0. The loop stops at whichever of the count and the
    // label list runs out first.
    for (DWORD i = 0; i < dwCount && i < static_cast<DWORD>(astrLabels.GetSize()); ++i)
        pSlots->AddEntry(i, astrLabels[i]);
}

// Sets the text, then gives the param the template's display name when its name still equals its
// key.
void SetRackText(CAppParamGroup* pRack, const char* pszKey, const CString& strValue)
{
    if (pRack == nullptr)
        return;
    SetNodeText(pRack, pszKey, strValue);
    CAppParam* pParam = pRack->_GetAt(pszKey);
    if (pParam == nullptr || pParam->GetName(nullptr) != pParam->GetKey())
        return;
    CBaseLnkConfig* pLibrary = GetEquipListLink();
    CAppResources* pResources = pLibrary != nullptr ? pLibrary->GetResources() : nullptr;
    CAppParam* pTemplate =
        pResources != nullptr ? pResources->_GetAt(CString(KEY_SYS_CONST_GRP_MODULE) + "\\" + pszKey) : nullptr;
    if (pTemplate != nullptr)
        pParam->SetName(pTemplate->GetName(nullptr));
}

// Adds a copy of the library's module template to the rack under a key formatted from the config
// root's auto index. Returns the module, now owned by the rack. Returns null when the resources,
// rack or root are missing, when the template is not a group, or when the insertion is refused;
// the copy is then deleted.
CAppParamGroup* AddModuleToChassis(const CString& strProductName, const CString& strFile, DWORD dwSlot,
    CAppParamGroup* pRack)
{
    CBaseLnkConfig* pLibrary = GetEquipListLink();
    CAppResources* pResources = pLibrary != nullptr ? pLibrary->GetResources() : nullptr;
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    CAppParamGroup* pRoot = pConfig != nullptr ? pConfig->GetConfigRoot() : nullptr;
    if (pResources == nullptr || pRack == nullptr || pRoot == nullptr)
        return nullptr;
    CAppParam* pCopy = CopyParamTree(pResources->_GetAt(KEY_SYS_CONST_GRP_MODULE));
    std::unique_ptr<CAppParam> pOwned(pCopy);
    CAppParamGroup* pModule = pCopy != nullptr ? pCopy->GetGroup() : nullptr;
    if (pModule == nullptr)
        return nullptr;
    pModule->SetName(strProductName);
    SetNodeText(pModule, KEY_INF_FILE_NAME, strFile);
    // When the template has no slot value to set, a numeric param is created to hold it.
    if (!pModule->SetValue(KEY_INDEX_SLOT, dwSlot))
        pModule->SetAt(KEY_INDEX_SLOT, new CAppParamNumeric())->SetValue(dwSlot);
    const CString strKey = CheckedFormat(FMT_GRP_MODULE, static_cast<int>(pRoot->GetAutoIndex()));
    // The auto index advances even when the insertion below is refused.
    pRoot->IncAutoIndex();
    CAppParamGroup* pAdded = pRack->SetAt(strKey, pModule, CAppParamGroup::EN_ADD_AUTO_INDEX);
    if (pAdded != pModule || pModule->GetParent() != pRack)
        return nullptr;
    pOwned.release();
    return pModule;
}

void GetModulesBySlot(CPtrArray& arrModules, CAppParamGroup* pRack)
{
    arrModules.RemoveAll();
    if (pRack == nullptr)
        return;
    // The index is the slot, and the size is the slot count of the rack's parent device. Empty
    // slots stay null and slots beyond the count are ignored. A later module in an already filled
    // slot replaces the earlier one.
    arrModules.SetSize(GetRackSlotCount(pRack->GetParent()));
    POSITION pos = pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRack->GetNextPtr(pos);
        CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
        DWORD dwSlot = 0;
        if (pModule == nullptr || !LeafNumberValue(pModule, KEY_INDEX_SLOT, dwSlot))
            continue;
        if (dwSlot < static_cast<DWORD>(arrModules.GetSize()))
            arrModules[dwSlot] = pModule;
    }
}

CString GetModuleSlotText(CAppParamGroup* pModule)
{
    DWORD dwSlot = 0;
    if (!LeafNumberValue(pModule, KEY_INDEX_SLOT, dwSlot))
        return CString();
    // The rack's parent, two levels up from the module, is the device whose slot labels are used.
    return GetSlotText(Parent(Parent(pModule)), dwSlot);
}

// Gives the slot text of the first rack module that shares the device's EDS file. It is empty when
// there is no such module or no rack.
CString GetAdapterSlotText(CAppParamGroup* pDevice)
{
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    if (pRack == nullptr)
        return CString();
    POSITION pos = pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRack->GetNextPtr(pos);
        CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
        DWORD dwSlot = 0;
        if (pModule != nullptr && LeafNumberValue(pModule, KEY_INDEX_SLOT, dwSlot) && IsSameEdsFile(pModule, pDevice))
            return GetSlotText(pDevice, dwSlot);
    }
    return CString();
}

// Gives the module's display name, wrapped in the slot-taken text when its multiple-slot and
// connecting-slot values differ. A missing value counts as 0, and a module with neither value
// shows the plain name.
CString GetSlotTakenText(CAppParamGroup* pModule)
{
    if (pModule == nullptr)
        return CString();
    const CString strName = GetDeviceDisplayName(pModule, nullptr);
    DWORD dwMultiple = 0;
    DWORD dwConnecting = 0;
    const BOOL bMultiple = LeafNumberValue(pModule, KEY_MULTIPLE_SLOT, dwMultiple);
    const BOOL bConnecting = LeafNumberValue(pModule, KEY_CONNECTING_SLOT, dwConnecting);
    if ((bMultiple || bConnecting) && dwMultiple != dwConnecting)
        return CheckedFormat(LoadRuleString(IDS_RULE_SLOT_TAKEN), strName);
    return strName;
}

CString GetSlotLabel(CAppParamGroup* pModule)
{
    DWORD dwSlot = 0;
    if (!LeafNumberValue(pModule, KEY_INDEX_SLOT, dwSlot))
        return pModule != nullptr ? pModule->GetName(nullptr) : CString();
    CString strSlot;
    // Two levels up reaches the device's slot enum, so slot 3 labelled "03" gives "[03]  name". A
    // slot past the enum's count leaves the label empty, giving "[]  name".
    auto* pSlots = dynamic_cast<CAppParamEnumSingle*>(pModule->_GetAt("..\\..\\" + CString(KEY_DISPLAY_SLOT)));
    if (pSlots != nullptr && dwSlot < pSlots->GetCount()) {
        DWORD dwValue = 0;
        pSlots->GetEntry(dwSlot, dwValue, strSlot);
    }
    return CheckedFormat("[%s]  %s", strSlot, GetSlotTakenText(pModule));
}

// Gives the highest slot among modules whose first display connection is rack-optimized. It is 0
// both when there is no such module and when the only one sits in slot 0.
DWORD GetLastRackOptimizedSlot(CAppParamGroup* pDevice)
{
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    DWORD dwLast = 0;
    if (pRack == nullptr)
        return 0;
    POSITION pos = pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRack->GetNextPtr(pos);
        CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
        CAppParamGroup* pFirst = GetFirstDisplayConnection(pModule);
        DWORD dwSlot = 0;
        if (pFirst != nullptr && GetConnectionType(pFirst) == EN_CONN_TYPE_RACK_OPT_MODULE &&
            LeafNumberValue(pModule, KEY_INDEX_SLOT, dwSlot) && dwSlot > dwLast)
            dwLast = dwSlot;
    }
    return dwLast;
}
