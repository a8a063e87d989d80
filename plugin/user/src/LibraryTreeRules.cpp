// How the device library tree looks: "Rule Node Insert" lets every node
// through, "Rule Display Eds" sorts the tree and folds its vendor and type
// folders, "Rule eds Node Name" labels an EDS node; and the display filter of
// the program's combo box, kept in the library folder's "option.ini".
#include "edscore/EdsKeys.h"
#include "edscore/UserResource.h"
#include "user/UserRuleLoadEds.h"
#include "user/UserRules.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/ProfileFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TreeCtrl.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Each rule class is made dynamically creatable and recorded under the quoted name.
IMPLEMENT_DYNCREATE(CUserRuleInsertNode, CAppRuleFilter)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInsertNode, "Rule Node Insert")
IMPLEMENT_DYNCREATE(CUserRuleExpandLibrary, CBaseRuleSortExpandTree)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleExpandLibrary, "Rule Display Eds")
IMPLEMENT_DYNCREATE(CUserRuleEDSNodeName, CAppRuleValue)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleEDSNodeName, "Rule eds Node Name")

void CUserRuleInsertNode::_ResourcesInit(CAppResources* pResources)
{
    // Each rule creates a resource profile named after its own class.
    pResources->CreateProfile("CUserRuleInsertNode");
}

void CUserRuleExpandLibrary::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserRuleExpandLibrary");
}

void CUserRuleEDSNodeName::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserRuleEDSNodeName");
}

namespace {

// The library window's option that shows every node with its file name.
constexpr UINT kOptionFileNames = 2;

UINT LibraryOptionIndex()
{
    CBaseLnkConfig* pLink = GetEquipListLink();
    // With no equipment list link, this gives 0, so the file-name option is then off.
    return pLink != nullptr ? pLink->GetOptionIndex() : 0;
}

CString OptionFile()
{
    // Plain concatenation, so the library path must already end with a separator.
    return GetEdsLibraryPath() + "option.ini";
}

} // namespace

CAppParam* CUserRuleInsertNode::Find(CAppParam* pParam, UINT /*nIndex*/)
{
    // Returns its input unchanged, so every node passes the filter.
    return pParam;
}

void CUserRuleExpandLibrary::SortExpand()
{
    CAppCtrlTreeViewNode* pTreeNode = GetTreeNode();
    CTreeCtrl* pTree = pTreeNode != nullptr ? pTreeNode->GetTreeCtrl() : nullptr;
    // Nothing is sorted or folded while nodes show file names, or when there is no tree control.
    if (pTree == nullptr || LibraryOptionIndex() == kOptionFileNames)
        return;
    POSITION pos = pTreeNode->GetStartPosition();
    while (pos != nullptr) {
        CString strKey;
        HTREEITEM hItem = nullptr;
        pTreeNode->GetNextAssoc(pos, strKey, hItem);
        if (hItem == nullptr)
            continue;
        // Every item's children are sorted except the LIBRARY item's, whose children keep their
        // order.
        if (strKey != "LIBRARY")
            pTree->SortChildren(hItem);
        CAppParam* pParam = pTreeNode->GetParam(hItem);
        if (pParam == nullptr)
            continue;
        const CString strAlias = pParam->GetAlias();
        // Vendor and device-type folders are collapsed; all other items keep their state.
        if (strAlias == "Vendor Name" || strAlias == "Device Type")
            pTree->Expand(hItem, TVE_COLLAPSE);
    }
}

CString CUserRuleEDSNodeName::GetValue(CAppParam* pParam)
{
    if (pParam == nullptr)
        return CString();
    CString strLabel = pParam->GetName(nullptr);
    CAppParamGroup* pGroup = pParam->GetGroup();
    CAppParam* pFile = pGroup != nullptr ? pGroup->_GetAt(KEY_INF_FILE_NAME) : nullptr;
    // Only a group holding a leaf KEY_INF_FILE_NAME row counts as an EDS node; any other param
    // keeps its own name.
    if (pFile == nullptr || pFile->GetGroup() != nullptr)
        return strLabel;
    CString strFile;
    pFile->GetValue(strFile);
    strLabel = GetDeviceDisplayName(pGroup, nullptr);
    if (LibraryOptionIndex() == kOptionFileNames && !strFile.IsEmpty())
        strLabel = strFile + "   " + strLabel;
    return strLabel;
}

void LoadInsertOptions()
{
    CAppParamGroup* pOptions = GetDisplayOptions();
    if (pOptions == nullptr)
        return;
    // 9999 stands for a key the file lacks; an option the group lacks is passed over.
    for (const char* pszKey : {"STORE_INSERT", "DISPLAY_ASK_INSERT", "DISPLAY_NOT_INSERTED"}) {
        const UINT nValue = GetPrivateProfileInt("Option", pszKey, 9999, OptionFile());
        if (nValue != 9999)
            pOptions->SetValue(pszKey, static_cast<UINT>(nValue));
    }
}

void SaveInsertOptions()
{
    CAppParamGroup* pOptions = GetDisplayOptions();
    if (pOptions == nullptr)
        return;
    // The section is read, changed and written back in one file replacement, so
    // the three options are never found half written.
    const CString strFile = OptionFile();
    std::vector<char> buffer(4096);
    DWORD dwLength = 0;
    for (;;) {
        // GetPrivateProfileSection returns the buffer size minus 2 when the section does not fit,
        // so the buffer doubles from 4096 until the result is shorter, stopping at 16 MiB.
        dwLength = GetPrivateProfileSection("Option", buffer.data(), static_cast<DWORD>(buffer.size()), strFile);
        if (dwLength + 2 < buffer.size() || buffer.size() >= (1u << 24))
            break;
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::pair<std::string, std::string>> lines;
    // Entries are NUL-separated "key=value" strings; a line without "=" keeps its text as the key
    // with an empty value.
    for (const char* p = buffer.data(); p < buffer.data() + dwLength && *p != '\0'; p += std::strlen(p) + 1) {
        const std::string strLine(p);
        const size_t nEqual = strLine.find('=');
        if (nEqual == std::string::npos)
            lines.emplace_back(strLine, std::string());
        else
            lines.emplace_back(strLine.substr(0, nEqual), strLine.substr(nEqual + 1));
    }
    BOOL bChanged = FALSE;
    // Keys match case-insensitively; an existing key keeps its place, a missing one is appended,
    // and other keys in the section are kept.
    for (const char* pszKey : {"DISPLAY_NOT_INSERTED", "DISPLAY_ASK_INSERT", "STORE_INSERT"}) {
        CString strValue;
        if (!pOptions->GetValue(pszKey, strValue))
            continue;
        bChanged = TRUE;
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const auto& line) { return CString(line.first.c_str()).CompareNoCase(pszKey) == 0; });
        if (it != lines.end())
            it->second = strValue.GetString();
        else
            lines.emplace_back(pszKey, strValue.GetString());
    }
    // When the group has none of the three options, the file is not touched.
    if (!bChanged)
        return;
    std::string strSection;
    for (const auto& [strKey, strValue] : lines) {
        strSection += strKey + "=" + strValue;
        strSection += '\0';
    }
    // The block ends with two NULs: one after the last entry and one closing the list.
    strSection += '\0';
    WritePrivateProfileSection("Option", strSection.data(), strFile);
}

void ShowLibraryFilterCombo(CComboBox* pCombo)
{
    if (pCombo == nullptr)
        return;
    pCombo->ShowWindow(SW_SHOW);
    pCombo->ResetContent();
    // Item data is the index 0 to 2, the same index that OnLibraryFilterChanged uses into its
    // table.
    const UINT ids[] = {IDS_LIB_FILTER_DEVICES, IDS_LIB_FILTER_MODULES, IDS_LIB_FILTER_ALL};
    for (UINT n = 0; n < 3; ++n) {
        const int nItem = pCombo->AddString(LoadUserString(ids[n]));
        pCombo->SetItemData(nItem, n);
    }
    const UINT nChoice = GetPrivateProfileInt("Option", "Choice", 0, OptionFile());
    // An out-of-range saved choice leaves no selection, so OnLibraryFilterChanged then returns at
    // once.
    pCombo->SetCurSel(static_cast<int>(nChoice));
    // Applying the choice here also writes it back to the file.
    OnLibraryFilterChanged(pCombo);
}

void OnLibraryFilterChanged(CComboBox* pCombo)
{
    if (pCombo == nullptr)
        return;
    const int nSelected = pCombo->GetCurSel();
    if (nSelected < 0)
        return;
    CString strChoice;
    strChoice.Format("%d", nSelected);
    // The choice is saved before the library roots are checked, so it is kept even when those
    // roots are missing.
    WritePrivateProfileString("Option", "Choice", strChoice, OptionFile());
    CAppParamGroup* pRoot = GetLibraryRoot();
    CAppParam* pDevices = pRoot != nullptr ? pRoot->_GetAt(KEY_ETHERNETIP) : nullptr;
    CAppParam* pOthers = pRoot != nullptr ? pRoot->_GetAt(KEY_OTHER_EDS) : nullptr;
    if (pDevices == nullptr || pOthers == nullptr)
        return;
    // Index 0 shows devices only, 1 the other EDS files only, 2 both.
    const struct
    {
        BOOL bDevices;
        BOOL bOthers;
    } shown[] = {{TRUE, FALSE}, {FALSE, TRUE}, {TRUE, TRUE}};
    // Any selection past the table changes no flags.
    if (nSelected > 2)
        return;
    // Flag value 1 goes in the first ModifyFlags argument for a shown root and in the second for a
    // hidden one.
    pDevices->ModifyFlags(shown[nSelected].bDevices ? 1 : 0, shown[nSelected].bDevices ? 0 : 1);
    pOthers->ModifyFlags(shown[nSelected].bOthers ? 1 : 0, shown[nSelected].bOthers ? 0 : 1);
}
