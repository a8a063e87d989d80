#include "pages/HelpPage.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"

namespace {

// The page's help button flag of the sheet header's page records.
constexpr DWORD kPageHasHelp = 0x20;

} // namespace

void ReportPageException(const char* pszWhere, const CString& strMessage)
{
    CString strLine(pszWhere);
    strLine += ": ";
    strLine += strMessage;
    WriteOutput(strLine, 0);
}

CHelpPage::CHelpPage()
{
    m_psp.dwFlags |= kPageHasHelp;
}

CHelpPage::CHelpPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate)
{
    m_psp.dwFlags |= kPageHasHelp;
}

CAppParamGroup* CHelpPage::GetHelpProfile()
{
    return nullptr;
}

CString CHelpPage::GetHelpTopic()
{
    return m_strHelpTopic;
}

void CHelpPage::ShowHelp()
{
    CAppParamGroup* pProfile = GetHelpProfile();
    if (pProfile == nullptr)
        return;
    GetHelpTopic();
    POSITION pos = pProfile->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pEntry = pProfile->GetNextPtr("SYS_HELP_CHM*", pos);
        if (pEntry == nullptr)
            break;
        if (pEntry->GetHelp().CompareNoCase(m_strHelpTopic) != 0)
            continue;
        DWORD dwContext = 0;
        pEntry->GetValue(dwContext);
        if (CBaseLnkConfig* pLibrary = GetEquipListLink())
            pLibrary->RunChm(pEntry->GetName(nullptr), dwContext);
        return;
    }
}
