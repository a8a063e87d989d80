/*
 * Builds a placeholder property page whose only content is a label showing a class name. The page
 * uses a dialog template that is built in code the first time any such page is constructed. The
 * constructor also sets the help topic and, for a non-empty caption, the page title.
 * GetHelpProfile asks the resources for the profile of the page's parameter.
 */
#include "pages/StandInPages.h"

#include "pages/NextPrevSheet.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/ui/DialogTemplate.h"

namespace {

void EnsureStandInTemplate()
{
    ST_DLG_TEMPLATE tpl;
    // A template already registered under this id is reused, so later pages register nothing.
    if (CDialogTemplates::Find(CStandInPage::IDD_STAND_IN, tpl))
        return;
    tpl.nID = CStandInPage::IDD_STAND_IN;
    tpl.dwStyle = WS_CHILD | DS_SETFONT;
    tpl.cx = 300;
    tpl.cy = 180;
    tpl.strFontFace = "MS Shell Dlg";
    tpl.nFontSize = 8;
    tpl.items.push_back({CStandInPage::IDC_STAND_IN_LABEL, "STATIC", "", WS_VISIBLE, 0, 10, 10, 280, 20});
    CDialogTemplates::Register(tpl);
}

} // namespace

CStandInPage::CStandInPage(const char* pszClass, const char* pszTopic, const CString& strCaption, CAppParam* pParam,
                           CAppResources* pResources)
    : CHelpPage(IDD_STAND_IN), m_strClass(pszClass), m_strCaption(strCaption), m_pParam(pParam),
      m_pResources(pResources)
{
    EnsureStandInTemplate();
    m_strHelpTopic = pszTopic;
    if (!m_strCaption.IsEmpty()) {
        m_psp.dwFlags |= PSP_USETITLE;
        // The title points into m_strCaption's buffer, so that member must stay unchanged for as
        // long as the page uses the title.
        m_psp.pszTitle = m_strCaption.GetString();
    }
}

CAppParamGroup* CStandInPage::GetHelpProfile()
{
    // Either pointer missing means there is no help profile.
    if (m_pResources == nullptr || m_pParam == nullptr)
        return nullptr;
    return m_pResources->FindProfile(m_pParam);
}

BOOL CStandInPage::OnInitDialog()
{
    CHelpPage::OnInitDialog();
    if (CWnd* pLabel = GetDlgItem(IDC_STAND_IN_LABEL))
        pLabel->SetWindowText(m_strClass);
    return TRUE;
}

