/*
 * Shows a parameter group as a rule-driven list with add, remove, move up and move down buttons.
 * Each button asks m_pRule to change the group, then OnActive rebuilds the list, and the selection
 * and description are set again. SetButtonContext then enables each button only when the selected
 * row's position allows it and the rule, asked with FALSE, agrees. IsPageReadOnly combines the
 * page and group flags and gates both the button updates and exit validation.
 */
#include "vantor/AppLnkParamListMultiColumns.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/VantorResource.h"

#include "EditorSupport.h"
#include "EditorTemplates.h"

IMPLEMENT_DYNCREATE(CAppLnkParamListMultiColumns, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamListMultiColumns, "Link List Multi Columns")

void CAppLnkParamListMultiColumns::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamListMultiColumns");
}

CAppLnkParamListMultiColumns::CAppLnkParamListMultiColumns() = default;

CAppLnkParamListMultiColumns::~CAppLnkParamListMultiColumns()
{
    m_pRule = nullptr;
}

void CAppLnkParamListMultiColumns::OnUserCreate()
{
    EditorTemplates::Register();
    AddView(IDD_PAGE, CString());
}

BOOL CAppLnkParamListMultiColumns::IsPageReadOnly()
{
    CAppParamGroup* pGroup = nullptr;
    GetParam(pGroup);
    return IsFlagsEnable(EN_FLAG_READONLY) || pGroup->IsFlagsEnable(EN_PARAM_READONLY);
}

BOOL CAppLnkParamListMultiColumns::OnUserInit()
{
    CAppCtrlList* pList = AddCtrl(IDC_LIST, new CAppCtrlList(1));
    for (UINT nID : {IDC_ADD, IDC_REMOVE, IDC_MOVE_UP, IDC_MOVE_DOWN})
        AddCtrl(nID, new CAppCtrlButton);
    EditorSupport::InitRuleList(*this, pList, m_imageList, m_pRule);
    // This runs after InitRuleList has been given m_pRule, so the rule is in place when the
    // buttons are first set.
    SetButtonContext();
    return CAppLnkSheet::OnUserInit();
}

void CAppLnkParamListMultiColumns::OnUserActive()
{
    CAppParamGroup* pGroup = nullptr;
    GetParam(pGroup);
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    DisableAllCtrl(IsPageReadOnly());
    pList->SetModeDisable(pGroup->IsFlagsEnable(EN_PARAM_READONLY));
    SetValue(pList, pGroup, m_pRule.Get(), CString());
    // Enabling every control above must not leave a button on that the rule refuses.
    SetButtonContext();
}

void CAppLnkParamListMultiColumns::SetButtonContext()
{
    // On a read-only page the buttons keep whatever state DisableAllCtrl gave them.
    if (IsPageReadOnly())
        return;
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    CAppCtrlButton* pAdd = nullptr;
    GetCtrl(IDC_ADD, pAdd);
    CAppCtrlButton* pRemove = nullptr;
    GetCtrl(IDC_REMOVE, pRemove);
    CAppCtrlButton* pUp = nullptr;
    GetCtrl(IDC_MOVE_UP, pUp);
    CAppCtrlButton* pDown = nullptr;
    GetCtrl(IDC_MOVE_DOWN, pDown);
    const int nCount = pList->GetCount();
    // An empty list, or a selection past the end, counts as no row (-1).
    int nCurrent = nCount > 0 ? pList->GetCurrentItem() : -1;
    if (nCurrent >= nCount)
        nCurrent = -1;
    CAppParam* pMember = GetParam(pList, nCurrent);
    CAppRuleMultiColumns* pRule = m_pRule.Get();
    // Without a rule, the buttons follow position only and Add stays off. Example: with 3 rows and
    // row 2 selected, Up and Remove are on and Down is off.
    if (pRule == nullptr) {
        pUp->EnableWindow(nCurrent > 0);
        pDown->EnableWindow(nCurrent > -1 && nCurrent < nCount - 1);
        pRemove->EnableWindow(nCurrent > -1);
        pAdd->EnableWindow(FALSE);
        return;
    }
    // Each button state comes from the same rule call OnUserChange makes, but asked with FALSE
    // instead of TRUE.
    pAdd->EnableWindow(pRule->AddParam(GetUserParam(), FALSE));
    pUp->EnableWindow(nCurrent > 0 && pRule->MoveUpParam(pMember, FALSE));
    pDown->EnableWindow(nCurrent > -1 && nCurrent < nCount - 1 && pRule->MoveDownParam(pMember, FALSE));
    pRemove->EnableWindow(nCurrent > -1 && pRule->RemoveParam(pMember, FALSE));
}

BOOL CAppLnkParamListMultiColumns::OnUserChange(UINT nID)
{
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    // Count, selection and member are read before any action, so each case works from the row that
    // was selected when the button was pressed.
    const int nCount = pList->GetCount();
    const int nCurrent = pList->GetCurrentItem();
    CAppParam* pMember = GetParam(pList, nCurrent);
    // Without a rule the buttons change nothing; only the description and button states below are
    // refreshed.
    if (CAppRuleMultiColumns* pRule = m_pRule.Get()) {
        switch (nID) {
        case IDC_ADD:
            pRule->AddParam(GetUserParam(), TRUE);
            // OnActive rebuilds the list from the changed group, so the member is looked up again
            // from the new current row.
            OnActive();
            pMember = GetParam(pList, pList->GetCurrentItem());
            break;
        case IDC_REMOVE:
            if (nCurrent > -1 && pMember != nullptr) {
                pRule->RemoveParam(pMember, TRUE);
                OnActive();
                pMember = GetParam(pList, pList->GetCurrentItem());
            }
            break;
        case IDC_MOVE_UP:
            if (nCurrent > 0 && pMember != nullptr) {
                pRule->MoveUpParam(pMember, TRUE);
                OnActive();
                // After the rebuild, the selection moves to where the row went; for example, row 2
                // moved up is selected as row 1.
                pList->SetCurrentItem(static_cast<UINT>(nCurrent - 1));
                pMember = GetParam(pList, nCurrent - 1);
            }
            break;
        case IDC_MOVE_DOWN:
            if (nCurrent > -1 && nCurrent < nCount - 1 && pMember != nullptr) {
                pRule->MoveDownParam(pMember, TRUE);
                OnActive();
                pList->SetCurrentItem(static_cast<UINT>(nCurrent + 1));
                pMember = GetParam(pList, nCurrent + 1);
            }
            break;
        default:
            break;
        }
    }
    if (nID == IDC_LIST) {
        if (pList->GetOnChangeType() == EN_OPERATION_PROPERTIES) {
            // A properties operation goes to OnListProperties and returns at once, leaving the
            // description and buttons as they were.
            OnListProperties(IDC_LIST);
            return TRUE;
        }
        // If the shared handler refuses the change, FALSE is returned before the description and
        // buttons are updated.
        if (!OnListChange(IDC_LIST, m_pRule.Get()))
            return FALSE;
        pMember = GetParam(pList, pList->GetCurrentItem());
    }
    SetDescription(pMember);
    SetButtonContext();
    return TRUE;
}

BOOL CAppLnkParamListMultiColumns::OnUserExit()
{
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    pList->OnExitInPlaceControl();
    // Read-only pages and pages without a check rule always exit; in both cases the in-place
    // control has already been closed.
    if (IsPageReadOnly() || GetCheckRule() == nullptr)
        return TRUE;
    return GetCheckRule()->IsValid();
}

CString CAppLnkParamListMultiColumns::OnUserToolTips(UINT nID)
{
    switch (nID) {
    case CAppCtrlList::ID_OPTIONS_BUTTON: return VantorLoadString(IDS_APP_TIP_OPTIONS);
    case IDC_LIST: return VantorLoadString(IDS_APP_TIP_LIST);
    case IDC_ADD: return VantorLoadString(IDS_APP_TIP_ADD);
    case IDC_REMOVE: return VantorLoadString(IDS_APP_TIP_REMOVE);
    case IDC_MOVE_UP: return VantorLoadString(IDS_APP_TIP_UP);
    case IDC_MOVE_DOWN: return VantorLoadString(IDS_APP_TIP_DOWN);
    case IDC_NAME_STATIC: return VantorLoadString(IDS_APP_TIP_NAME);
    case IDC_HELP_STATIC: return VantorLoadString(IDS_APP_TIP_DESCRIPTION);
    default: return CString();
    }
}
