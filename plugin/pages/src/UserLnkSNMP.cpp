// "Link SNMP": the module's SNMP settings; the four section titles are drawn
// bold on light blue after every activation.
#include "pages/UserLinks.h"

#include "common/CoreRegistration.h"

#include "vantor/AppCtrlList.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserLnkSNMP, CAppLnkParamList)
IMPLEMENT_CORE_REGISTER_RECORD(CUserLnkSNMP, "Link SNMP")

void CUserLnkSNMP::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserLnkSNMP"); }

void CUserLnkSNMP::OnUserCreate()
{
    // GetParam fills m_pGroup with this link's group before the list template, the user link
    // templates and the IDD_SNMP view are registered.
    GetParam(m_pGroup);
    CAppLnkParamList::RegisterTemplate();
    RegisterUserLinkTemplates();
    AddView(IDD_SNMP, CString());
}

void CUserLnkSNMP::OnUserActive()
{
    // The base activation runs first, and the title styling below is applied again on every
    // activation after it.
    CAppLnkParamList::OnUserActive();
    CAppCtrlList* pList = nullptr;
    // If GetCtrl throws or gives no list, activation ends with no styling.
    try {
        GetCtrl(IDC_LIST, pList);
    } catch (...) {
        return;
    }
    if (pList == nullptr)
        return;
    constexpr DWORD kBoldOwnBackground = 0x21;
    for (int nRow = 0; nRow < pList->GetItemCount(); ++nRow) {
        CAppParam* pParam = GetParam(pList, nRow);
        if (pParam == nullptr)
            continue;
        const CString strKey = pParam->GetKey();
        bool bTitle = false;
        // A row is a title when its key matches any of the four keys, with case ignored; for
        // example, "snmp_text_agent" counts.
        for (const char* psz : {"SNMP_TEXT_IP_MANAGER", "SNMP_TEXT_AGENT", "SNMP_TEXT_COMMUNITY", "SNMP_TEXT_SECURITY"})
            bTitle = bTitle || strKey.CompareNoCase(psz) == 0;
        if (!bTitle)
            continue;
        pList->SetRowBgColor(nRow, TITLE_BACKGROUND, false);
        pList->SetRowStyle(nRow, kBoldOwnBackground, true);
        // The image index is looked up with an empty string and put on column 0 of the title row,
        // with LVIF_IMAGE as the only mask bit.
        const int nImage = static_cast<int>(GetResources()->GetImageIndex(pParam, CString()));
        pList->CListCtrlStyled::SetItem(nRow, 0, LVIF_IMAGE, nullptr, nImage, 0, 0, 0);
    }
    pList->UpdateWindow();
}
