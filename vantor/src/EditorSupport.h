// What the editors share: the read-only test of a page, the tips of the name
// and description texts, refusing an edit's text, and the rule-driven list.
#pragma once

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppLnkWnd.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppParam.h"
#include "vantor/VantorResource.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ImageList.h"

namespace EditorSupport {

// Read-only: the link was made so, or the parameter is so now.
inline BOOL IsReadOnly(const CAppLnkWnd& link, const CAppParam& param)
{
    return link.IsFlagsEnable(CAppLnkWnd::EN_FLAG_READONLY) || param.IsFlagsEnable(CAppLnkWnd::EN_PARAM_READONLY);
}

// The tips of the description (13515) and name (13516) texts; empty for any other id.
inline CString DescriptionTip(UINT nID)
{
    if (nID == CAppLnkWnd::IDC_HELP_STATIC)
        return VantorLoadString(IDS_APP_TIP_DESCRIPTION);
    if (nID == CAppLnkWnd::IDC_NAME_STATIC)
        return VantorLoadString(IDS_APP_TIP_NAME);
    return CString();
}

// A refused text: the edit takes the focus with all of it selected.
inline void SelectAll(CEdit& edit)
{
    edit.SetFocus();
    edit.SetSel(0, -1, FALSE);
}

// The controls of a choice page: the list of entries and the Default button.
inline CAppCtrlList* AddChoiceCtrls(CAppLnkWnd& link, UINT nListID, UINT nDefaultID)
{
    CAppCtrlList* pList = link.AddCtrl(nListID, new CAppCtrlList(0));
    link.AddCtrl(nDefaultID, new CAppCtrlButton);
    return pList;
}

// The start of showing a choice page: the page takes the parameter's
// read-only state and description, and its list comes back emptied.
template <class TParam>
CAppCtrlList* ShowChoicePage(CAppLnkWnd& link, UINT nListID, UINT nDefaultID, TParam*& pParam,
                             CAppCtrlButton*& pDefault)
{
    CAppCtrlList* pList = nullptr;
    link.GetCtrl(nListID, pList);
    link.GetCtrl(nDefaultID, pDefault);
    link.GetParam(pParam);
    if (IsReadOnly(link, *pParam))
        link.DisableAllCtrl(TRUE);
    link.SetDescription(pParam);
    pList->RemoveAll();
    return pList;
}

// The tips of a choice page: Default, the list (its own text), name and description.
inline CString ChoiceTip(UINT nID, UINT nListID, UINT nDefaultID, UINT nListTip)
{
    if (nID == nDefaultID)
        return VantorLoadString(IDS_APP_TIP_DEFAULT);
    if (nID == nListID)
        return VantorLoadString(nListTip);
    return DescriptionTip(nID);
}

// A list edited in place, with the resources' icons and the columns of the
// profile's "SYS_LIST_0" rule, which pRule then holds (null when there is none).
inline void InitRuleList(CAppLnkWnd& link, CAppCtrlList* pList, CImageList& imageList,
                         CAppAutoPtr<CAppRuleMultiColumns>& pRule)
{
    if (link.GetResources() != nullptr && !imageList.IsValid())
        AppBuildImageList(*link.GetResources()->GetImageList(), imageList);
    if (imageList.IsValid())
        pList->SetImageList(&imageList);
    pList->SetModeEditInPlace(TRUE);
    CAppRuleMultiColumns* pLoaded = nullptr;
    if (link.GetResources() != nullptr)
        link.GetResources()->LoadRule(pLoaded, "SYS_LIST_0", link.GetProfile());
    pRule = pLoaded;
    link.AddColumn(pList, pRule.Get());
}

// A change of the rule-driven list: a double click opens the row's
// properties, any other change goes through the rule.
inline BOOL OnRuleListChange(CAppLnkWnd& link, UINT nListID, CAppCtrlList* pList, CAppRuleMultiColumns* pRule)
{
    if (pList->GetOnChangeType() == CAppLnkWnd::EN_OPERATION_PROPERTIES) {
        link.OnListProperties(nListID);
        return TRUE;
    }
    return link.OnListChange(nListID, pRule);
}

} // namespace EditorSupport
