/*
 * Provides a link page with two report lists and four buttons, built from a dialog template held
 * as JSON. Creation registers the template with this module's instance unless it is already there,
 * then adds the view. Initialisation attaches the list and button controls and gives both lists
 * the resources' image list and two columns. Activation empties both lists. The button and label
 * texts are French or English, chosen when the template is built.
 */
#include "vantor/AppLnkConfigList.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppException.h"
#include "vantor/AppResources.h"
#include "vantor/AppTools.h"
#include "vantor/VantorResource.h"

#include "platform/Format.h"
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QByteArray>

IMPLEMENT_DYNCREATE(CAppLnkConfigList, CAppLnkParamList)
IMPLEMENT_REGISTER_CLASS(CAppLnkConfigList, "Link ConfigList")

namespace {
// Button and label texts for one language, in the order the format arguments use them.
struct ST_TEXTS
{
    const char* pszGroup;
    const char* pszName;
    const char* pszDescription;
    const char* pszAdd;
    const char* pszRemove;
    const char* pszUp;
    const char* pszDown;
};

CString TemplateJson()
{
    static const ST_TEXTS kEnglish = {"Parameter", "Name :", "Description :", "&Add", "&Remove", "Move &Up",
                                      "Move &Down"};
    static const ST_TEXTS kFrench = {"Paramètre", "Nom :", "Description :", "A&jouter", "S&upprimer", "&Monter",
                                     "&Descendre"};
    // French in the French edition, and in the English one when the program runs in French (the
    // plug-in links the English edition).
    const bool bFrench = CString(VantorEditionName()) == "VantorFR" || GetResourceLanguage() == LANGUAGE_FRENCH;
    const ST_TEXTS& t = bFrench ? kFrench : kEnglish;
    // The arguments fill the %s slots in document order: the four buttons, the group box, then the
    // two labels. A new %s control needs an argument at the same place.
    return CheckedFormat(R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 13592, "title": "", "size": [288, 192],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": 13512, "class": "SysListView32",
       "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"], "rect": [7, 7, 200, 58]},
      {"id": 13528, "class": "SysListView32",
       "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"], "rect": [7, 70, 200, 58]},
      {"id": 13506, "class": "BUTTON", "text": "%s", "style": ["WS_TABSTOP"], "rect": [226, 7, 55, 14]},
      {"id": 13508, "class": "BUTTON", "text": "%s", "style": ["WS_TABSTOP"], "rect": [226, 25, 55, 14]},
      {"id": 13510, "class": "BUTTON", "text": "%s", "style": ["WS_TABSTOP"], "rect": [226, 70, 55, 14]},
      {"id": 13511, "class": "BUTTON", "text": "%s", "style": ["WS_TABSTOP"], "rect": [226, 88, 55, 14]},
      {"id": 13524, "class": "BUTTON", "text": "%s", "style": ["BS_GROUPBOX"], "rect": [7, 132, 274, 54]},
      {"id": 13523, "class": "STATIC", "text": "%s", "style": ["SS_LEFT"], "rect": [13, 143, 50, 8]},
      {"id": 13516, "class": "STATIC", "text": "", "style": ["SS_LEFT"], "rect": [66, 143, 210, 8]},
      {"id": 13519, "class": "STATIC", "text": "%s", "style": ["SS_LEFT"], "rect": [13, 155, 50, 8]},
      {"id": 13515, "class": "EDIT",
       "style": ["ES_MULTILINE", "ES_READONLY", "ES_AUTOVSCROLL", "WS_VSCROLL", "WS_BORDER"], "rect": [66, 154, 210, 28]}
    ]
  }]
})", t.pszAdd, t.pszRemove, t.pszUp, t.pszDown, t.pszGroup, t.pszName, t.pszDescription);
}
} // namespace

void CAppLnkConfigList::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkConfigList");
}

// Registers the template only when this instance lacks it, so repeated creation is cheap. A JSON
// load failure throws with the loader's message.
void CAppLnkConfigList::RegisterConfigTemplate()
{
    ST_DLG_TEMPLATE tpl;
    if (CDialogTemplates::Find(AfxGetThisInstance(), IDD_CONFIG_LIST, tpl))
        return;
    CString strError;
    if (!CDialogTemplates::LoadJson(AfxGetThisInstance(), QByteArray(TemplateJson().GetString()), &strError))
        throw CAppException(__FILE__, __LINE__, strError);
}

CAppLnkConfigList::CAppLnkConfigList() = default;
CAppLnkConfigList::~CAppLnkConfigList() = default;

void CAppLnkConfigList::OnUserCreate()
{
    // Registration must come first, because the view is built from that template id.
    RegisterConfigTemplate();
    AddView(IDD_CONFIG_LIST, CString());
}

BOOL CAppLnkConfigList::OnUserInit()
{
    // Each list and each button is handed to AddCtrl as a new object.
    CAppCtrlList* pLists[2] = {AddCtrl(IDC_AVAILABLE, new CAppCtrlList(1)),
                               AddCtrl(IDC_CONFIGURED, new CAppCtrlList(1))};
    for (UINT nID : {IDC_ADD, IDC_REMOVE, IDC_MOVE_UP, IDC_MOVE_DOWN})
        AddCtrl(nID, new CAppCtrlButton());
    // The image list is built once from the resources, and only when resources exist.
    if (GetResources() != nullptr && !m_imageList.IsValid())
        AppBuildImageList(*GetResources()->GetImageList(), m_imageList);
    for (CAppCtrlList* pList : pLists) {
        if (m_imageList.IsValid())
            pList->SetImageList(&m_imageList);
        pList->AddColumn("Name");
        pList->AddColumn("Value");
    }
    // The base initialisation runs after every control has been added.
    return CAppLnkWnd::OnUserInit();
}

// Both lists are emptied on each activation; a missing control is skipped.
void CAppLnkConfigList::OnUserActive()
{
    for (UINT nID : {IDC_AVAILABLE, IDC_CONFIGURED}) {
        CAppCtrlList* pList = nullptr;
        GetCtrl(nID, pList);
        if (pList != nullptr)
            pList->RemoveAll();
    }
}

// Ids without a tip give an empty string.
CString CAppLnkConfigList::OnUserToolTips(UINT nID)
{
    UINT nString = 0;
    switch (nID) {
    case IDC_OPTIONS_BUTTON: nString = IDS_APP_TIP_OPTIONS; break;
    case IDC_ADD: nString = IDS_APP_TIP_ADD; break;
    case IDC_REMOVE: nString = IDS_APP_TIP_REMOVE; break;
    case IDC_MOVE_UP: nString = IDS_APP_TIP_UP; break;
    case IDC_MOVE_DOWN: nString = IDS_APP_TIP_DOWN; break;
    case IDC_AVAILABLE: nString = IDS_APP_TIP_AVAILABLE; break;
    case IDC_CONFIGURED: nString = IDS_APP_TIP_CONFIGURED; break;
    default: break;
    }
    return nString != 0 ? CAppTools::LoadStringA(nString) : CString();
}

TARVIC_TEMPLATE_SOURCE(&CAppLnkConfigList::RegisterConfigTemplate);
