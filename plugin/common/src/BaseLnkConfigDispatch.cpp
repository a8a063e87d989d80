// Tree commands reach the rule that the node's profile names; the properties
// command runs the node's sheet with Previous and Next.
#include "common/BaseLnkConfig.h"

#include "common/BaseCommandRules.h"
#include "common/BaseRules.h"
#include "common/DeviceNumbers.h"
#include "common/LinkSeams.h"
#include "common/LinkServices.h"
#include "common/PluginCommands.h"

#include "vantor/AppException.h"
#include "vantor/AppSheet.h"

#include "platform/ui/TreeCtrl.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// Command whose answer is only whether sort options exist.
constexpr UINT kCmdSortOptions = 0xFFFF0000;

// Resources loaded with the debug mark: the left Shift key asks for a node's debug sheet, also for the
// nodes that the plug-in's own sheets edit.
bool WantsDebugSheet(CAppResources* pResources)
{
    // GetKeyState is negative while the key is held down.
    return pResources->IsFlagsEnable(CAppResources::EN_MODE_DEBUG) && GetKeyState(VK_LSHIFT) < 0;
}

// Commands whose rule the configuration root's profile names.
bool IsTreeWideCommand(UINT nId)
{
    // For these ids the rule comes from the configuration root's profile rather than from the
    // selected node's.
    switch (nId) {
    case 20004:
    case 20006:
    case 20009:
    case 20011:
    case 20014:
    case 20015:
    case 20016:
    case 0xFFFF0003:
    case 0xFFFF0004:
    case 0xFFFF0005:
        return true;
    default:
        return false;
    }
}

} // namespace

// Records the command in execute mode, then routes it. Properties go to OnNodeProperties and the
// sort command to HasOptions. Any other command loads the rule that its key names in the root's or
// the selected node's profile, and returns that rule's Execute. Outside execute mode the same
// Execute serves as the availability test, as the copy and insert rules show.
BOOL CBaseLnkConfig::OnUserChange(UINT nID)
{
    if (IsExecuteMode() == 1)
        SetCurrentCommand(nID);
    if (nID == ID_CMD_PROPERTIES)
        return OnNodeProperties();
    if (nID == kCmdSortOptions)
        return HasOptions();
    if (m_pResources == nullptr)
        return FALSE;

    CAppParamGroup* pProfile = nullptr;
    if (IsTreeWideCommand(nID)) {
        if (m_pRoot == nullptr)
            return FALSE;
        pProfile = m_pResources->FindProfile(m_pRoot.Get());
    } else {
        CAppParam* pNode = m_treeNode.GetParam(nullptr);
        if (pNode == nullptr)
            return FALSE;
        pProfile = m_pResources->FindProfile(pNode);
    }
    if (pProfile == nullptr)
        return FALSE;
    const CString strKey = GetCommandKey(nID);
    if (strKey.IsEmpty())
        return FALSE;
    CBaseRuleCommand* pRule = nullptr;
    m_pResources->LoadRule(pRule, strKey, pProfile);
    // The rule lives for this call only, so any state it keeps is gone after the command.
    std::unique_ptr<CBaseRuleCommand> pHold(pRule);
    if (pRule == nullptr)
        return FALSE;
    return pRule->Execute(this);
}

// Outside execute mode, answers whether properties are available. A node whose profile has a
// SYS_MFC entry answers TRUE for the debug sheet and otherwise only when it is a multi-slot
// module. Other nodes ask the resources. In execute mode the editor runs and TRUE is returned.
BOOL CBaseLnkConfig::OnNodeProperties()
{
    if (IsExecuteMode() != 1) {
        CAppParam* pNode = m_treeNode.GetParam(nullptr);
        if (pNode == nullptr || m_pResources == nullptr)
            return FALSE;
        CAppParamGroup* pProfile = m_pResources->FindProfile(pNode);
        CAppParam* pMfc = nullptr;
        if (pProfile != nullptr && m_pResources->LookupWithDefault(pProfile, "SYS_MFC", pMfc)) {
            if (WantsDebugSheet(m_pResources.Get()))
                return TRUE;
            CNodeProperties properties;
            return properties.IsMultiSlotModule(pNode);
        }
        return m_pResources->IsProperties(pNode, nullptr);
    }
    EditNodeProperties();
    return TRUE;
}

// Edits the selected node, then follows Previous or Next to a sibling until the sheet ends with
// another result. Afterwards it either sorts the parent's children or lets the last rule refresh
// the parent item.
void CBaseLnkConfig::EditNodeProperties()
{
    CTreeCtrl* pTree = m_treeNode.GetTreeCtrl();
    if (pTree == nullptr || pTree->m_hWnd == nullptr || m_pResources == nullptr)
        throw CAppException("baselnkconfig", __LINE__, "Bad pointer");
    CNodeProperties properties(&m_treeNode);
    CAppSheet sheet(0);
    const BOOL bReadOnlyWindow = IsFlagsEnable(EN_FLAG_READONLY);
    sheet.SetReadOnly(bReadOnlyWindow);
    BOOL bSortAfter = TRUE;
    std::unique_ptr<CBaseRuleNodeManagement> pRule;
    HTREEITEM hParent = nullptr;

    if (IsConfigWindow())
        CheckChannelCapacity(0);

    // Exit used on cancel and for a vanished node; it skips both the sort and the UpdateItem at
    // the end.
    auto endWithoutSort = [&] {
        pTree->SetFocus();
        ForgetModuleItems();
    };

    HTREEITEM hItem = m_treeNode.GetSelectedItem();
    while (hItem != nullptr) {
        hParent = pTree->GetParentItem(hItem);
        m_treeNode.SelectItem(hItem);
        HTREEITEM hNext = pTree->GetNextSiblingItem(hItem);
        HTREEITEM hPrevious = pTree->GetPrevSiblingItem(hItem);
        // Siblings the tree node does not know are left out of Previous and Next.
        if (!m_treeNode.IsKnownItem(hNext))
            hNext = nullptr;
        if (!m_treeNode.IsKnownItem(hPrevious))
            hPrevious = nullptr;
        // A direction is enabled only when its sibling exists and has properties.
        sheet.EnableNext(hNext != nullptr && IsProperties(m_treeNode.GetParam(hNext)));
        sheet.EnablePrevious(hPrevious != nullptr && IsProperties(m_treeNode.GetParam(hPrevious)));

        BOOL bTemporary = FALSE;
        // In the library this may be a temporary model loaded from its file; pTemporary frees it
        // at the end of the pass or on return.
        CAppParam* pNode = GetPropertiesNode(&bTemporary);
        if (pNode == nullptr)
            return;
        std::unique_ptr<CAppParam> pTemporary(bTemporary ? pNode : nullptr);
        CAppParamGroup* pGroup = pNode->GetGroup();

        // The previous node's rule is freed before this node's is loaded.
        pRule.reset();
        CAppParamGroup* pProfile = m_pResources->FindProfile(pNode);
        CBaseRuleNodeManagement* pLoaded = nullptr;
        if (pProfile != nullptr)
            m_pResources->LoadRule(pLoaded, "SYS_NODEMANAGEMENT", pProfile);
        pRule.reset(pLoaded);
        if (pRule != nullptr) {
            // The sort flag and read-only state follow the last node's rule; a node without a rule
            // keeps the last values.
            bSortAfter = pRule->SortAfterProperties();
            sheet.SetReadOnly(pRule->IsReadOnly());
            // A rule that refuses ends the command with no sort and no focus change.
            if (!pRule->BeforeProperties(pGroup))
                return;
            // One idle pass, so that what the rule changed is drawn before the sheet.
            QCoreApplication::processEvents();
        }

        CollectChassisModules(pNode);

        UINT nResult = CAppSheet::EN_RESULT_OK;
        CAppParam* pMfc = nullptr;
        const bool bOwnSheet = pProfile != nullptr && m_pResources->LookupWithDefault(pProfile, "SYS_MFC", pMfc);
        if (bOwnSheet && WantsDebugSheet(m_pResources.Get())) {
            // As the library's property sheets do: the read-only debug sheet, and the command ends as cancelled.
            m_pResources->OnDebug(pNode, nullptr);
            nResult = CAppSheet::EN_RESULT_CANCEL;
        } else if (bOwnSheet) {
            // Without a group nothing can be shown. Clearing the rule and the parent makes the
            // final block skip both the sort and UpdateItem.
            if (pGroup == nullptr) {
                pRule.reset();
                ForgetModuleItems();
                hParent = nullptr;
                break;
            }
            CAppParamGroup* pSheetNode = pGroup;
            // ShowNodeSheet may change pSheetNode and the sibling handles used for the next step.
            nResult = properties.ShowNodeSheet(&pSheetNode, m_pResources.Get(), 0, &hNext, &hPrevious);
            // A node that could not be found again after Cancel is gone: stop at once.
            if (pSheetNode == nullptr) {
                endWithoutSort();
                return;
            }
        } else {
            nResult = m_pResources->OnProperties(pNode, &sheet);
        }

        // On cancel the rule refreshes the node, except a temporary library model, then the parent
        // item, and is told the result.
        if (nResult == CAppSheet::EN_RESULT_CANCEL) {
            if (pRule != nullptr) {
                if (!bTemporary)
                    pRule->UpdateNode(pGroup);
                pRule->UpdateItem(hParent);
                pRule->AfterProperties(pGroup, static_cast<int>(nResult));
            }
            endWithoutSort();
            return;
        }
        // Only a writable window saves the extended values and repaints the tree.
        if (!bReadOnlyWindow) {
            if (pGroup != nullptr)
                SaveExtended(pGroup, nullptr);
            pTree->Invalidate();
        }
        if (pRule != nullptr)
            pRule->AfterProperties(pGroup, static_cast<int>(nResult));
        pTemporary.reset();
        ForgetModuleItems();
        // For example, Next makes the next pass select hNext and recompute its siblings; any other
        // result ends the loop.
        if (nResult == CAppSheet::EN_RESULT_PREVIOUS)
            hItem = hPrevious;
        else if (nResult == CAppSheet::EN_RESULT_NEXT)
            hItem = hNext;
        else
            hItem = nullptr;
    }

    // With no rule, bSortAfter stays TRUE, so the configuration window sorts the parent.
    if (hParent != nullptr && IsConfigWindow() && bSortAfter)
        pTree->SortChildren(hParent);
    else if (pRule != nullptr)
        pRule->UpdateItem(hParent);
    pTree->SetFocus();
}

// Returns the selected node. In the library, a node with INF_FILE_NAME and a load/save rule yields
// the model loaded from that file instead, and *pbTemporary is TRUE; the caller then owns it. If
// that load fails, nullptr is returned rather than the selected node.
CAppParam* CBaseLnkConfig::GetPropertiesNode(BOOL* pbTemporary)
{
    if (pbTemporary != nullptr)
        *pbTemporary = FALSE;
    CAppParam* pNode = m_treeNode.GetParam(nullptr);
    if (pNode == nullptr || !IsLibraryWindow())
        return pNode;
    CAppParamGroup* pGroup = pNode->GetGroup();
    CString strFile;
    if (pGroup == nullptr || !pGroup->GetValue("INF_FILE_NAME", strFile) || m_pLoadSave == nullptr)
        return pNode;
    CAppParamGroup* pModel = m_pLoadSave->LoadFile(strFile, 0);
    if (pModel != nullptr && pbTemporary != nullptr)
        *pbTemporary = TRUE;
    return pModel;
}

// Returns the group of the model loaded from INF_FILE_NAME, which the caller owns when
// *pbTemporary is TRUE. Without that value it returns the node's own group. It returns nullptr
// when the file is named but cannot be loaded.
CAppParamGroup* CBaseLnkConfig::GetEquipmentGroup(CAppParamGroup* pNode, BOOL* pbTemporary)
{
    if (pbTemporary != nullptr)
        *pbTemporary = FALSE;
    if (pNode == nullptr)
        return nullptr;
    CString strFile;
    if (pNode->GetValue("INF_FILE_NAME", strFile)) {
        if (m_pLoadSave == nullptr)
            return nullptr;
        CAppParamGroup* pModel = m_pLoadSave->LoadFile(strFile, 0);
        if (pModel == nullptr)
            return nullptr;
        if (pbTemporary != nullptr)
            *pbTemporary = TRUE;
        return pModel->GetGroup();
    }
    return pNode->GetGroup();
}

// The caller owns the returned rule; GetNextInsertable deletes it at once.
CBaseRuleCommandCopy* CBaseLnkConfig::FindCopyRule(CAppParam* pNode)
{
    if (pNode == nullptr || m_pResources == nullptr)
        return nullptr;
    CAppParamGroup* pProfile = m_pResources->FindProfile(pNode);
    if (pProfile == nullptr)
        return nullptr;
    CBaseRuleCommandCopy* pRule = nullptr;
    m_pResources->LoadRule(pRule, "SYS_CMD_COPY", pProfile);
    return pRule;
}

// The filter comes from the SYS_CMD_ADD rule of the root's profile. The buffer is emptied first,
// so every early return leaves an empty string; dwSize is passed on as the full buffer size.
void CBaseLnkConfig::GetFileFilter(char* pszBuffer, DWORD dwSize)
{
    if (pszBuffer == nullptr || dwSize == 0)
        return;
    // Without a filter rule the caller gets an empty text rather than
    // whatever its buffer held.
    pszBuffer[0] = '\0';
    const size_t nSize = dwSize;
    if (m_pResources == nullptr || m_pRoot == nullptr)
        return;
    CAppParamGroup* pProfile = m_pResources->FindProfile(m_pRoot.Get());
    if (pProfile == nullptr)
        return;
    CBaseRuleCommandAdd* pRule = nullptr;
    m_pResources->LoadRule(pRule, "SYS_CMD_ADD", pProfile);
    std::unique_ptr<CBaseRuleCommandAdd> pHold(pRule);
    if (pRule != nullptr)
        pRule->GetFileFilter(pszBuffer, nSize);
}
