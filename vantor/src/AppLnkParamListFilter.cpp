/*
 * Shows a parameter group as a rule-driven list, narrowed by a category chosen in a combo box.
 * OnUserInit fills the combo and its caption from the SYS_FILTER_NAME key of the link's profile
 * and selects the first category. OnUserActive refills the list with the filter named after the
 * selected index, and a combo change reruns that activation.
 */
#include "vantor/AppLnkParamListFilter.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/VantorResource.h"

#include "platform/Format.h"

#include "EditorSupport.h"
#include "EditorTemplates.h"

IMPLEMENT_DYNCREATE(CAppLnkParamListFilter, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamListFilter, "Link List Filter")

void CAppLnkParamListFilter::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamListFilter");
}

CAppLnkParamListFilter::CAppLnkParamListFilter() = default;

CAppLnkParamListFilter::~CAppLnkParamListFilter()
{
    m_pRule = nullptr;
}

void CAppLnkParamListFilter::OnUserCreate()
{
    EditorTemplates::Register();
    AddView(IDD_PAGE, CString());
}

BOOL CAppLnkParamListFilter::OnUserInit()
{
    CAppCtrlList* pList = AddCtrl(IDC_LIST, new CAppCtrlList(1));
    CAppCtrlCombo* pCombo = AddCtrl(IDC_COMBO, new CAppCtrlCombo);
    CAppCtrlStatic* pCaption = AddCtrl(IDC_CAPTION, new CAppCtrlStatic);
    EditorSupport::InitRuleList(*this, pList, m_imageList, m_pRule);

    // The categories: the link's own profile only, no default profile.
    CAppParamListKey* pNames = nullptr;
    // Without a profile, or without that key, the combo gets no items and the caption is left
    // unset.
    if (GetProfile() != nullptr && GetProfile()->Lookup("SYS_FILTER_NAME", pNames) && pNames != nullptr) {
        const CString strCaption = pNames->GetName(nullptr);
        if (!strCaption.IsEmpty())
            pCaption->SetValue(strCaption);
        // Item i of the key becomes combo item i, so the combo index matches the filter number
        // used in OnUserActive.
        for (UINT i = 0; i < pNames->GetCount(); ++i)
            pCombo->AddItem(i, pNames->GetAt(i));
        pCombo->SetCurrentItem(0);
    }
    return CAppLnkSheet::OnUserInit();
}

void CAppLnkParamListFilter::OnUserActive()
{
    CAppParamGroup* pGroup = nullptr;
    GetParam(pGroup);
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    CAppCtrlCombo* pCombo = nullptr;
    GetCtrl(IDC_COMBO, pCombo);
    // The filter name is built from the combo index: index 2 gives "SYS_FILTER_2".
    SetValue(pList, pGroup, m_pRule.Get(), CheckedFormat("SYS_FILTER_%d", pCombo->GetCurrentItem()));
}

BOOL CAppLnkParamListFilter::OnUserChange(UINT nID)
{
    if (nID == IDC_COMBO) {
        // Reactivating refills the list under the newly chosen filter.
        OnActive();
        return TRUE;
    }
    if (nID == IDC_LIST) {
        CAppCtrlList* pList = nullptr;
        GetCtrl(IDC_LIST, pList);
        // List events go to the shared rule-list handler, and its result is returned.
        return EditorSupport::OnRuleListChange(*this, IDC_LIST, pList, m_pRule.Get());
    }
    return TRUE;
}

CString CAppLnkParamListFilter::OnUserToolTips(UINT nID)
{
    switch (nID) {
    case CAppCtrlList::ID_OPTIONS_BUTTON: return VantorLoadString(IDS_APP_TIP_OPTIONS);
    case IDC_COMBO: return VantorLoadString(IDS_APP_TIP_FILTER);
    case IDC_LIST: return VantorLoadString(IDS_APP_TIP_LIST);
    default: return CString();
    }
}
