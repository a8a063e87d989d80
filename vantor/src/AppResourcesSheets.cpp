// The property and debug sheets of CAppResources, over the window layer. The
// windowless edition of the parameter model has none (ResourcesNoSheets.cpp).
#include "vantor/AppResources.h"
#include "ResourceSheets.h"

#include "platform/ui/Wnd.h"

#include "vantor/AppDebug.h"
#include "vantor/AppLnkSheet.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppSheet.h"
#include "vantor/AppStreamBin.h"

#include <memory>

using ResourceSheets::HasSheetLinks;
using ResourceSheets::SheetHandlers;

// GetKeyState is negative while the key is down, so this is TRUE only while left Control is held.
BOOL ResourceSheets::IsDebugKeyHeld()
{
    return GetKeyState(VK_LCONTROL) < 0;
}

namespace {
// A sheet made here when the caller gives none, deleted at the end.
struct CSheetHold
{
    // Uses the given sheet or builds one owned by pOwn, so pSheet is never null and a built sheet
    // dies with the holder.
    explicit CSheetHold(CAppSheet* pGiven) : pSheet(pGiven)
    {
        if (pSheet == nullptr) {
            pOwn = std::make_unique<CAppSheet>();
            pSheet = pOwn.get();
        }
    }
    CAppSheet* pSheet;
    std::unique_ptr<CAppSheet> pOwn;
};
} // namespace

// A registered onProperties handler replaces everything below. Without one: debug mode with left
// Shift held opens the debug sheet instead, and a parameter flagged 0x40 answers OK with no sheet.
// Otherwise every shown link is gathered into the sheet, and the answer is cancel if there are
// none.
UINT CAppResources::OnProperties(CAppParam* pParam, CAppSheet* pSheetGiven)
{
    if (const auto& fn = SheetHandlers().onProperties)
        return fn(this, pParam, pSheetGiven);
    if (pParam == nullptr)
        return CAppLnkWnd::EN_RESULT_CANCEL;
    if (IsFlagsEnable(EN_MODE_DEBUG) && GetKeyState(VK_LSHIFT) < 0) {
        OnDebug(pParam, nullptr);
        return CAppLnkWnd::EN_RESULT_CANCEL;
    }
    if (pParam->IsFlagsEnable(0x40))
        return CAppLnkWnd::EN_RESULT_OK;
    CSheetHold hold(pSheetGiven);
    CAppSheet* pSheet = hold.pSheet;
    pSheet->SetName(pParam->GetName(this));
    CAppParam* pHelp = nullptr;
    // The help button text comes from SYS_CONST\HELP_BUTTON when that entry exists.
    if (GetAt("SYS_CONST\\HELP_BUTTON", pHelp) && pHelp != nullptr)
        pSheet->SetButtonNameHelp(pHelp->GetName(nullptr));
    CAppParamGroup* pProfile = FindProfile(pParam);
    CAppRuleCheckParam* pExit = nullptr;
    // The exit rule is bound to this parameter before the sheet takes it.
    if (LoadRule(pExit, "SYS_EXIT", pProfile) && pExit != nullptr) {
        pExit->SetParam(pParam);
        pSheet->SetRuleExit(pExit); // the sheet owns it
    }
    pSheet->SetName(pParam->GetName(this));
    CAppRuleInitParam* pInitRaw = nullptr;
    LoadRule(pInitRaw, "SYS_INIT", pProfile);
    // The init rule is owned here and deleted on return. SetParam is repeated before each GetLink,
    // because GetLink sets the rule's profile to the entry it tests.
    std::unique_ptr<CAppRuleInitParam> pInit(pInitRaw);
    CAppParamGroup* pGroup = pParam->GetGroup();

    CAppPtrInArray<CAppLnkSheet> links(TRUE);
    UINT nIndex = 0;
    for (;;) {
        if (pInit)
            pInit->SetParam(pParam);
        CAppParamGroup* pEntry = GetLink(pProfile, nIndex, pInit.get());
        if (pEntry == nullptr)
            break;
        CAppParam* pEdited = pParam;
        CAppParam* pRootName = nullptr;
        // An entry with SYS_GRP_ROOT edits the member of the parameter's group that it names, not
        // the parameter itself. A missing member, or one flagged 0x40, drops that link.
        if (pGroup != nullptr && pEntry->GetAt("SYS_GRP_ROOT", pRootName) && pRootName != nullptr) {
            CAppParam* pMember = nullptr;
            if (!pGroup->GetAt(pRootName->GetName(nullptr), pMember) || pMember == nullptr || pMember->IsFlagsEnable(0x40))
                continue;
            pEdited = pMember;
        }
        // A link entry whose alias names no link kind is left out, and said so.
        const CString strAlias = pEntry->GetName(nullptr);
        const CString strClass = CAppDynamic::GetClassByAlias(strAlias, "Link ");
        CAppLnkSheet* pLink = nullptr;
        // The alias is mapped with "Link " to a registered class, and an instance of it becomes
        // the link.
        if (strClass.IsEmpty() || !CAppDynamic::GetRegisterClass(pLink, strClass) || pLink == nullptr) {
            CAppDebug::GetLogger()->Warning("No link kind for the link entry %s.", strAlias);
            continue;
        }
        // The index is the link's position, read before Add: the first link gets 0, the second 1.
        pLink->SetLinkIndex(static_cast<UINT>(links.GetSize()));
        links.Add(pLink);
        pLink->SetUserParam(pEdited);
        pLink->SetProfile(pEntry);
        pLink->SetResources(this);
        pLink->SetSheet(pSheet);
        // A read-only sheet, or the entry's flag 0x02, marks the link read-only.
        if (pSheet->IsReadOnly() || pEntry->IsFlagsEnable(0x02))
            pLink->ModifyFlags(0, CAppLnkWnd::EN_FLAG_READONLY);
        pLink->OnUserCreate();
    }
    if (links.GetSize() == 0)
        return CAppLnkWnd::EN_RESULT_CANCEL;
    // A read-only sheet takes no undo snapshot and returns its modal result directly.
    if (pSheet->IsReadOnly())
        return static_cast<UINT>(pSheet->DoModal());

    // The path from the root is kept for a cancel. The undo snapshot is applied to the object
    // found at that path then, and if no object is found there it throws. If the snapshot cannot
    // be made, the sheet is not shown and the answer is cancel.
    CString strPath;
    CAppParamGroup* pRoot = pParam->GetPath(strPath);
    std::unique_ptr<CAppToolsBin::Stream> pUndo(CAppStreamBin::CreateUndo(pParam));
    if (!pUndo)
        return CAppLnkWnd::EN_RESULT_CANCEL;
    const UINT nResult = static_cast<UINT>(pSheet->DoModal());
    if (nResult == CAppLnkWnd::EN_RESULT_CANCEL) {
        // A parameter without a parent is its own root: it is put back in place.
        CAppParam* pTarget = pParam;
        if (pParam->GetParent() != nullptr) {
            pTarget = nullptr;
            if (pRoot == nullptr || !pRoot->GetAt(strPath, pTarget) || pTarget == nullptr)
                throw CAppException(__FILE__, __LINE__, "Bad pointer");
        }
        CAppStreamBin::MakeUndo(pUndo.get(), pTarget);
    }
    return nResult;
}

// Debug mode with left Shift held answers TRUE before any handler is asked. Otherwise a registered
// isProperties handler decides, and without one the answer is whether any link would show.
BOOL CAppResources::IsProperties(CAppParam* pParam, CAppParamGroup* pProfile)
{
    if (pParam == nullptr)
        return FALSE;
    if (IsFlagsEnable(EN_MODE_DEBUG) && GetKeyState(VK_LSHIFT) < 0)
        return TRUE;
    if (const auto& fn = SheetHandlers().isProperties)
        return fn(this, pParam, pProfile);
    return HasSheetLinks(this, pParam, pProfile);
}

// Shows the parameter through the registered CAppLnkDebug link in a read-only sheet, with this
// tree itself as the profile and a title such as "Class : Name". The answer is cancel when that
// class cannot be created. The link is deleted on return.
UINT CAppResources::OnDebug(CAppParam* pParam, CAppSheet* pSheetGiven)
{
    if (const auto& fn = SheetHandlers().onDebug)
        return fn(this, pParam, pSheetGiven);
    if (pParam == nullptr)
        return CAppLnkWnd::EN_RESULT_CANCEL;
    CAppLnkSheet* pRaw = nullptr;
    if (!CAppDynamic::GetRegisterClass(pRaw, "CAppLnkDebug") || pRaw == nullptr)
        return CAppLnkWnd::EN_RESULT_CANCEL;
    std::unique_ptr<CAppLnkSheet> pLink(pRaw);
    CSheetHold hold(pSheetGiven);
    CAppSheet* pSheet = hold.pSheet;
    pSheet->SetName(CString(pParam->GetClassNameA()) + " : " + pParam->GetName(nullptr));
    pSheet->SetReadOnly(TRUE);
    pLink->SetUserParam(pParam);
    pLink->SetResources(this);
    pLink->SetProfile(this);
    pLink->SetSheet(pSheet);
    pLink->ModifyFlags(0, CAppLnkWnd::EN_FLAG_READONLY);
    pLink->OnUserCreate();
    return static_cast<UINT>(pSheet->DoModal());
}
