// The base command rules: copy, insert from the library, add.
#include "common/BaseCommandRules.h"

#include "common/BaseLnkConfig.h"
#include "common/DeviceNumbers.h"
#include "common/LinkResource.h"
#include "common/LinkSeams.h"
#include "common/LinkServices.h"

#include "common/CoreRegistration.h"

#include "vantor/AppException.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamBin.h"

#include "platform/ui/WaitCursor.h"

#include <memory>

// These records are the ones RegisterPluginCoreClasses passes to CAppDynamic, which lets a rule
// class be created by its registered name.
IMPLEMENT_DYNCREATE(CBaseRuleCommand, CAppRule)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleCommand, "")
IMPLEMENT_DYNCREATE(CBaseRuleCommandCopy, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleCommandCopy, "")
IMPLEMENT_DYNCREATE(CBaseRuleCommandInsert, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleCommandInsert, "")
IMPLEMENT_DYNCREATE(CBaseRuleCommandAdd, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleCommandAdd, "")

void CBaseRuleCommand::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleCommand"); }
// Each class creates a profile under its own class name.
void CBaseRuleCommandCopy::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleCommandCopy"); }
void CBaseRuleCommandInsert::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleCommandInsert"); }
void CBaseRuleCommandAdd::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleCommandAdd"); }

namespace {
// Marked noreturn, so callers need no return after it; each caller passes its own __LINE__ for the
// exception.
[[noreturn]] void BadPointer(int nLine)
{
    throw CAppException("basedllrules", nLine, "Bad pointer");
}
} // namespace

BOOL CBaseRuleCommand::Execute(CBaseLnkConfig*)
{
    // Every command rule must override Execute; reaching the base always throws.
    throw CAppException("basedllrules", __LINE__, "Base class call not allowed");
}

// --- copy ---------------------------------------------------------------------------------

BOOL CBaseRuleCommandCopy::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        BadPointer(__LINE__);
    CAppParam* pSelected = pLink->GetTreeNode()->GetParam(nullptr);
    if (pSelected == nullptr)
        return FALSE;
    CAppParamGroup* pGroup = pSelected->GetGroup();
    if (pGroup == nullptr)
        return FALSE;
    // Outside execute mode this only answers whether the command is available: FALSE in diagnostic
    // mode, TRUE otherwise, once a group is selected.
    if (IsExecuteMode() != 1)
        return IsDiagnosticMode() ? FALSE : TRUE;
    if (!CanInsertDevice(pGroup))
        return FALSE;

    CWaitCursor wait;
    // The source is recorded only for copies inside the user configuration; SaveNodeExtended hands
    // it to SaveExtended. Other links leave m_pSource as it was.
    if (pLink == GetUserConfigLink())
        m_pSource = pGroup;
    std::unique_ptr<CAppParam> pTemporary;
    // From the library, the copy is made from the model that GetPropertiesNode loads, not from the
    // list entry. A temporary model is owned by pTemporary.
    if (pLink == GetEquipListLink()) {
        BOOL bTemporary = FALSE;
        CAppParam* pModel = pLink->GetPropertiesNode(&bTemporary);
        if (bTemporary)
            pTemporary.reset(pModel);
        pGroup = pModel != nullptr ? pModel->GetGroup() : nullptr;
        if (pGroup == nullptr)
            return FALSE;
    }
    // Duplicate runs before pTemporary is reset because pGroup points into that model.
    CAppParamGroup* pNew = Duplicate(pGroup);
    // The model of a library entry is not needed once copied.
    pTemporary.reset();
    if (pNew == nullptr)
        return FALSE;
    // Paste takes ownership of pNew on every path.
    return Paste(pNew);
}

// Returns an owned clone that has a free KESTRANE NUMBER and passes CanPaste. It returns nullptr,
// with the clone deleted, when either step fails. Example: a clone whose number cannot be set is
// freed by pHold and nullptr is returned.
CAppParamGroup* CBaseRuleCommandCopy::Duplicate(CAppParamGroup* pSource)
{
    CAppParam* pCopy = nullptr;
    try {
        CAppStreamBin::CloneRecord record(CAppParamGroup::EN_ADD_KEY);
        record.GetClone(pCopy, pSource);
    } catch (...) {
        // Frees a clone already handed back before the exception, then rethrows.
        delete pCopy;
        throw;
    }
    CAppParamGroup* pNew = pCopy != nullptr ? pCopy->GetGroup() : nullptr;
    // A clone that is not a group is freed before the throw.
    if (pNew == nullptr) {
        delete pCopy;
        BadPointer(__LINE__);
    }
    std::unique_ptr<CAppParamGroup> pHold(pNew);
    const UINT nNumber = GetFreeKestraneNumber(pNew);
    if (!pNew->SetValue("KESTRANE NUMBER", static_cast<ULONG>(nNumber)))
        return nullptr;
    if (!CanPaste(pNew))
        return nullptr;
    return pHold.release();
}

// Adds pNew under the configuration root and opens its properties. A result of 2 from OnProperties
// is treated as abandoning the paste: the item and node are removed, and FALSE is returned.
BOOL CBaseRuleCommandCopy::Paste(CAppParamGroup* pNew)
{
    if (pNew == nullptr)
        BadPointer(__LINE__);
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    if (pConfig == nullptr || pConfig->GetResources() == nullptr)
        BadPointer(__LINE__);
    std::unique_ptr<CAppParamGroup> pHold(pNew);
    // If the root refuses the node, pHold deletes it.
    if (!pConfig->AddRootNode(pNew))
        return FALSE;
    pHold.release(); // the root owns it now
    // Kept so an abandoned paste can restore the modified state exactly.
    const BOOL bModified = IsModified();
    if (pConfig->GetResources()->OnProperties(pNew, nullptr) == 2) {
        // Never declared to the item database: only its item and the node go.
        pConfig->GetTreeNode()->DeleteItem(pNew);
        if (CAppParamGroup* pParent = pNew->GetParent())
            pParent->RemoveParam(pNew->GetKey());
        // Nothing was pasted: the configuration stays as it was.
        SetModified(bModified);
        return FALSE;
    }
    // Order matters for the result: extended values are saved, the item is added and sorted among
    // its siblings, and only then is the configuration marked modified and the server notified.
    SaveNodeExtended(pNew);
    HTREEITEM hItem = pConfig->AddNode(pNew);
    pConfig->SortSiblings(hItem);
    SetModified(TRUE);
    NotifyServerNode(pNew);
    return TRUE;
}

void CBaseRuleCommandCopy::SaveNodeExtended(CAppParamGroup* pNew)
{
    SaveExtended(pNew, m_pSource);
}

// --- insert from the library --------------------------------------------------------------

CBaseRuleCommandInsert::CBaseRuleCommandInsert()
    : m_pConfigLink(GetUserConfigLink()), m_pLibraryLink(GetEquipListLink()), m_pNetworkLink(GetNetConfigLink())
{
}

// The links were taken from the global accessors when the rule was constructed.
CBaseRuleCommandInsert::~CBaseRuleCommandInsert() = default;

// Advances pos to the next child group of pRoot that the library can show, that IsInsertable
// accepts and that has a copy rule. It returns nullptr once pos reaches the end. The qualified
// call uses the base class's CanShowParam, so CBaseLnkConfig's fallback to its insert filter does
// not apply. The probe copy rule is deleted at once.
CAppParamGroup* CBaseRuleCommandInsert::GetNextInsertable(CAppParamGroup* pRoot, POSITION& pos)
{
    if (pRoot == nullptr || m_pLibraryLink == nullptr)
        return nullptr;
    while (pos != nullptr) {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pGroup == nullptr)
            continue;
        if (!m_pLibraryLink->CAppLnkWnd::CanShowParam(pGroup, nullptr))
            continue;
        if (!IsInsertable(pGroup))
            continue;
        std::unique_ptr<CBaseRuleCommandCopy> pCopy(m_pLibraryLink->FindCopyRule(pGroup));
        if (pCopy == nullptr)
            continue;
        return pGroup;
    }
    return nullptr;
}

BOOL CBaseRuleCommandInsert::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        BadPointer(__LINE__);
    m_pTarget = pLink;
    CAppParam* pSelected = pLink->GetTreeNode()->GetParam(nullptr);
    if (pSelected == nullptr)
        return FALSE;
    m_pTargetGroup = pSelected->GetGroup();
    if (m_pTargetGroup == nullptr)
        return FALSE;
    CAppParamGroup* pRoot = m_pLibraryLink != nullptr ? m_pLibraryLink->GetConfigRoot() : nullptr;
    if (pRoot == nullptr)
        BadPointer(__LINE__);
    // Outside execute mode the command is available when at least one candidate exists.
    if (IsExecuteMode() != 1) {
        POSITION pos = pRoot->GetStartPosition();
        return GetNextInsertable(pRoot, pos) != nullptr ? TRUE : FALSE;
    }
    if (!CanInsertDevice(m_pTargetGroup))
        return FALSE;

    CPtrList candidates;
    POSITION pos = pRoot->GetStartPosition();
    while (CAppParamGroup* pCandidate = GetNextInsertable(pRoot, pos))
        candidates.AddTail(pCandidate);
    if (candidates.IsEmpty())
        return FALSE;
    INT_PTR nChosen = 0;
    // With one candidate it is taken at index 0 without asking. With three, the user sees entries
    // 0, 1 and 2 named from the library, with 0 preselected.
    if (candidates.GetCount() > 1) {
        CAppParamEnumSingle choice(LinkLoadString(IDS_LINK_CHOOSE_DEVICE));
        choice.SetHelp(LinkLoadString(IDS_LINK_CHOOSE_DEVICE_HELP));
        DWORD dwIndex = 0;
        POSITION at = candidates.GetHeadPosition();
        while (at != nullptr) {
            auto* pCandidate = static_cast<CAppParamGroup*>(candidates.GetNext(at));
            choice.AddEntry(dwIndex++, pCandidate->GetName(m_pLibraryLink->GetResources()));
        }
        choice.SetDefaultValue(0);
        choice.SetValue(static_cast<ULONG>(0));
        CAppResources* pResources = pLink->GetResources();
        if (pResources == nullptr)
            BadPointer(__LINE__);
        // A result of 2 from the choice dialog ends the command with FALSE.
        if (pResources->OnProperties(&choice, nullptr) == 2)
            return FALSE;
        ULONG nValue = 0;
        choice.GetValue(nValue);
        nChosen = static_cast<INT_PTR>(nValue);
    }
    // FindIndex returns null for an index outside the list, which ends the command.
    POSITION at = candidates.FindIndex(nChosen);
    if (at == nullptr)
        return FALSE;
    auto* pGroup = static_cast<CAppParamGroup*>(candidates.GetAt(at));
    m_pCopyRule = m_pLibraryLink->FindCopyRule(pGroup);
    if (m_pCopyRule == nullptr)
        return FALSE;
    CAppParamGroup* pNew = m_pCopyRule->Duplicate(pGroup);
    if (pNew == nullptr)
        return FALSE;
    // Paste has not yet taken the node, so it is freed here.
    if (!CanInsert(pNew)) {
        delete pNew;
        return FALSE;
    }
    // Execute reports TRUE even when Paste returns FALSE; only OnInserted is skipped.
    if (m_pCopyRule->Paste(pNew))
        OnInserted(pNew);
    return TRUE;
}
