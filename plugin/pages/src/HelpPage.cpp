/*
 * Provides a validator that limits text by character count, a helper that writes page errors to
 * the output, and the property page base class that opens help. DDV_MaxChars counts the characters
 * of the text and, when they exceed the limit, shows a warning and fails the data exchange.
 * CHelpPage sets its help flag when it is constructed. On request it looks up its help topic among
 * the entries of a profile and opens the matching compiled help file at the entry's context
 * number.
 */
#include "pages/HelpPage.h"

#include "pages/PagesResource.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppTools.h"

#include "platform/Format.h"
#include "platform/ui/Dialog.h"

namespace {

// The page's help button flag of the sheet header's page records.
constexpr DWORD kPageHasHelp = 0x20;

} // namespace

void DDV_MaxChars(CDataExchange* pDX, const CString& strText, int nMaxChars)
{
    // Checks only while data moves from the controls into variables, and only if no earlier check
    // in the same exchange has failed.
    if (pDX == nullptr || !pDX->m_bSaveAndValidate || pDX->m_bFailed)
        return;
    int nChars = 0;
    // Counts UTF-8 characters, not bytes: continuation bytes (10xxxxxx) are skipped, so "é" (0xC3
    // 0xA9) counts as one.
    for (unsigned char c : strText.str())
        if ((c & 0xC0) != 0x80)
            ++nChars;
    if (nChars <= nMaxChars)
        return;
    CAppTools::MessageBoxA(CheckedFormat(LoadPagesString(IDS_PAGES_TEXT_TOO_LONG).GetString(), nMaxChars),
                           MB_ICONEXCLAMATION | MB_OK);
    pDX->Fail();
}

void ReportPageException(const char* pszWhere, const CString& strMessage)
{
    // Example: ("sheet", "bad") writes the single line "sheet: bad".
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
    // Returns no profile, so ShowHelp on this class returns before searching.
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
        // Only members matching "SYS_HELP_CHM*" are visited. The first one whose help text equals
        // the topic, ignoring case, ends the search, even when no library link is there to open
        // it.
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
