/*
 * Shows a parameter group as a rule-driven list on a page whose dialog template is loaded from the
 * JSON below when no template with that id is registered yet. RegisterTemplate loads the template,
 * translating its group box caption when the resource language is French, and OnUserCreate calls
 * it before adding the view. OnUserInit sets up the list, image list and rule through
 * EditorSupport. OnUserActive fills the list with the group's members under m_strFilter, and
 * OnUserExit validates through the check rule.
 */
#include "vantor/AppLnkParamList.h"

#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/VantorResource.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include "EditorSupport.h"

IMPLEMENT_DYNCREATE(CAppLnkParamList, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamList, "Link List")

namespace {
// The page of the link: the list, and the description of the selected row.
constexpr const char* kTemplate = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 13589, "title": "", "size": [250, 160],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": 13605, "class": "SysListView32",
       "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"],
       "rect": [7, 7, 236, 100]},
      {"id": 13524, "class": "BUTTON", "text": "Parameter", "style": ["BS_GROUPBOX"], "rect": [7, 111, 236, 44]},
      {"id": 13519, "class": "STATIC", "text": "Description :", "style": ["SS_LEFT"], "rect": [13, 122, 60, 8]},
      {"id": 13515, "class": "EDIT",
       "style": ["ES_MULTILINE", "ES_READONLY", "ES_AUTOVSCROLL", "WS_VSCROLL", "WS_BORDER"],
       "rect": [13, 132, 224, 19]}
    ]
  }]
})";
} // namespace

void CAppLnkParamList::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamList");
}

void CAppLnkParamList::RegisterTemplate()
{
    ST_DLG_TEMPLATE tpl;
    // When the template is already found for this instance, the JSON is not loaded again. This
    // means repeated calls, from OnUserCreate and from the template source registration, load it
    // only once.
    if (CDialogTemplates::Find(AfxGetThisInstance(), IDD_LINK_LIST, tpl))
        return;
    // In French the page's own texts are French, as the library's string table is.
    static const ST_TEMPLATE_TEXT kFrench[] = {{"Parameter", "Paramètre"}};
    QByteArray json(kTemplate);
    // Only the texts listed in kFrench are replaced; every other language uses the JSON as
    // written.
    if (GetResourceLanguage() == LANGUAGE_FRENCH)
        json = CDialogTemplates::TranslateTexts(json, kFrench, std::size(kFrench));
    CString strError;
    // A load failure throws CAppException carrying the error text the loader filled in.
    if (!CDialogTemplates::LoadJson(AfxGetThisInstance(), json, &strError))
        throw CAppException(__FILE__, __LINE__, strError);
}

CAppLnkParamList::CAppLnkParamList() = default;

CAppLnkParamList::~CAppLnkParamList()
{
    m_pRule = nullptr;
}

void CAppLnkParamList::OnUserCreate()
{
    // The template has to be registered before AddView refers to it by id.
    RegisterTemplate();
    AddView(IDD_LINK_LIST, CString());
}

BOOL CAppLnkParamList::OnUserInit()
{
    CAppCtrlList* pList = AddCtrl(IDC_LIST, new CAppCtrlList(1));
    EditorSupport::InitRuleList(*this, pList, m_imageList, m_pRule);
    return CAppLnkSheet::OnUserInit();
}

void CAppLnkParamList::OnUserActive()
{
    CAppLnkSheet::OnUserActive();
    CAppParamGroup* pGroup = nullptr;
    GetParam(pGroup);
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    const BOOL bGroupReadOnly = pGroup->IsFlagsEnable(EN_PARAM_READONLY);
    // Controls are disabled when either the page or the group is read-only, but the list's
    // disabled mode follows the group flag alone.
    DisableAllCtrl(IsFlagsEnable(EN_FLAG_READONLY) || bGroupReadOnly);
    pList->SetModeDisable(bGroupReadOnly);
    SetValue(pList, pGroup, m_pRule.Get(), m_strFilter);
}

BOOL CAppLnkParamList::OnUserChange(UINT nID)
{
    if (nID != IDC_LIST)
        return TRUE;
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    return EditorSupport::OnRuleListChange(*this, IDC_LIST, pList, m_pRule.Get());
}

BOOL CAppLnkParamList::OnUserExit()
{
    CAppParamGroup* pGroup = nullptr;
    GetParam(pGroup);
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    // The in-place control is closed before the read-only check, so this happens on every exit.
    pList->OnExitInPlaceControl();
    // When nothing is writable or there is no check rule, exit is always allowed.
    if (IsFlagsEnable(EN_FLAG_READONLY) || pGroup->IsFlagsEnable(EN_PARAM_READONLY) || GetCheckRule() == nullptr)
        return TRUE;
    return GetCheckRule()->IsValid();
}

CString CAppLnkParamList::OnUserToolTips(UINT nID)
{
    if (nID == CAppCtrlList::ID_OPTIONS_BUTTON)
        return VantorLoadString(IDS_APP_TIP_OPTIONS);
    if (nID == IDC_LIST)
        return VantorLoadString(IDS_APP_TIP_LIST);
    return CString();
}

TARVIC_TEMPLATE_SOURCE(&CAppLnkParamList::RegisterTemplate);
