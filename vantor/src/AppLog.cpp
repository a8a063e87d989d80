#include "vantor/AppLog.h"

#include "platform/Format.h"
#include "vantor/OutputInfoInterface.h"
#include "vantor/VantorResource.h"

CString CAppLog::m_strFileName;
CString CAppLog::m_strParentName;
COutputInfoInterface* CAppLog::m_ptrOutputInfoInterface = nullptr;

void CAppLog::WriteInfos(CString& strText)
{
    // The prefixes come from the string table: filled by the checked formatter.
    if (!m_strFileName.IsEmpty())
        strText += CheckedFormat(VantorLoadString(IDS_APP_ERROR_FILE), m_strFileName);
    if (!m_strParentName.IsEmpty())
        strText += CheckedFormat(VantorLoadString(IDS_APP_ERROR_PARENT), m_strParentName);
}

void CAppLog::DisplayErrorMessage(const char* pszText)
{
    if (!m_ptrOutputInfoInterface)
        return;
    try {
        CString strText = VantorLoadString(IDS_APP_ERROR);
        WriteInfos(strText);
        strText += pszText ? pszText : "";
        m_ptrOutputInfoInterface->WriteMessage(strText, 0);
    } catch (...) {
        // An error report must never become a failure of its own.
    }
}
