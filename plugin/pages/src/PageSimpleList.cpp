/*
 * Property page that lists one parameter group's entries and highlights the general entries named
 * in kHighlightedKeys. The constructor registers the JSON dialog template and takes the group's
 * name as the tab title. OnInitDialog fills the list and passes ColorGeneralRows to it as the row
 * callback.
 */
#include "pages/PageSimpleList.h"
#include "pages/PagesResource.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

namespace {

const char* const kHighlightedKeys[] = {"GEN_NAME", "GEN_INPUT", "GEN_OUTPUT", "GEN_SIZE", "GEN_TIME_OUT",
                                        "GEN_BEHAVIOR", "GEN_PLC_SCAN_TIME"};

const char kSimpleListTemplate[] = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 20152, "title": "", "size": [300, 180], "font": {"face": "MS Shell Dlg", "size": 8},
    "style": ["WS_CHILD", "DS_SETFONT"],
    "controls": [
      {"id": 13605, "class": "SysListView32", "style": ["WS_VISIBLE", "WS_BORDER", "WS_TABSTOP", "LVS_REPORT",
        "LVS_SINGLESEL", "LVS_SHOWSELALWAYS"], "rect": [7, 7, 286, 120]},
      {"id": 13524, "class": "BUTTON", "text": "Description", "style": ["WS_VISIBLE", "BS_GROUPBOX"],
        "rect": [7, 131, 286, 42]},
      {"id": 13515, "class": "EDIT", "style": ["WS_VISIBLE", "ES_MULTILINE", "ES_READONLY", "WS_VSCROLL"],
        "rect": [13, 142, 274, 27]}
    ]
  }]
})";

void EnsureSimpleListTemplate()
{
    EnsurePagesTemplate(CPageSimpleList::IDD, kSimpleListTemplate, __FILE__, __LINE__);
}

} // namespace

CPageSimpleList::CPageSimpleList(CAppParamGroup* pGroup, CAppResources* pResources, const char* pszTopic)
    : CHelpPage(IDD), m_pResources(pResources)
{
    EnsureSimpleListTemplate();
    SetParam(pGroup);
    m_strHelpTopic = pszTopic;
}

// A null group keeps the default title and leaves OnInitDialog with only the columns.
void CPageSimpleList::SetParam(CAppParamGroup* pGroup)
{
    m_pParam = pGroup;
    if (pGroup == nullptr)
        return;
    // The page keeps the text: the sheet reads the title through the pointer.
    m_strTitle = pGroup->GetName(nullptr);
    m_psp.pszTitle = m_strTitle.GetString();
    m_psp.dwFlags |= PSP_USETITLE;
}

// Exact match against the fixed key table; a key that is not listed returns FALSE.
BOOL CPageSimpleList::IsHighlightedKey(const CString& strKey)
{
    for (const char* pszKey : kHighlightedKeys)
        if (strKey == pszKey)
            return TRUE;
    return FALSE;
}

// Colours and styles each row whose key is in the table, so it has to run after the rows exist.
// Then every column is sized to fit both its header and its contents.
void CPageSimpleList::ColorGeneralRows(CMFCCtrlList* pList)
{
    if (pList == nullptr)
        return;
    for (int nRow = 0; nRow < pList->GetItemCount(); ++nRow) {
        CAppParam* pParam = pList->GetRowParam(nRow);
        if (pParam == nullptr || !IsHighlightedKey(pParam->GetKey()))
            continue;
        pList->SetRowBgColor(nRow, HIGHLIGHT_COLOR, false);
        pList->SetRowStyle(nRow, HIGHLIGHT_STYLE, true);
    }
    for (int nColumn = 0; nColumn < pList->GetColumnCount(); ++nColumn)
        pList->SetColumnWidth(nColumn, LVSCW_AUTOSIZE_USEHEADER);
}

// The help profile is looked up for the group's parent rather than the group itself; a group
// without a parent gives none.
CAppParamGroup* CPageSimpleList::GetHelpProfile()
{
    if (m_pResources == nullptr || m_pParam == nullptr || m_pParam->GetParent() == nullptr)
        return nullptr;
    return m_pResources->FindProfile(m_pParam->GetParent());
}

void CPageSimpleList::DoDataExchange(CDataExchange* pDX)
{
    CHelpPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST, m_list);
}

BOOL CPageSimpleList::OnInitDialog()
{
    CHelpPage::OnInitDialog();
    // An exception while filling is caught by GuardedPageCall, so the page still opens. The list
    // is cleared before it is refilled.
    GuardedPageCall("CPageSimpleList::OnInitDialog", [this] {
        m_list.InitColumns(1);
        if (m_pParam == nullptr)
            return;
        m_list.DeleteAllItems();
        m_list.SetParamGroup(&CPageSimpleList::ColorGeneralRows, m_pParam, m_pResources);
        m_list.FillList();
    });
    return TRUE;
}

TARVIC_TEMPLATE_SOURCE(&EnsureSimpleListTemplate);
