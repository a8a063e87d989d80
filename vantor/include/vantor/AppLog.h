// Error texts for the host's output window, named after the file and the parent
// item being processed.
#pragma once

#include "platform/String.h"

class COutputInfoInterface;

class TARVIC_EXPORT CAppLog
{
public:
    static void SetFileName(const CString& strFileName) { m_strFileName = strFileName; }
    static void SetParentName(const CString& strParentName) { m_strParentName = strParentName; }
    // The file being processed (empty outside a run).
    static const CString& GetFileName() { return m_strFileName; }
    // The host keeps the object alive while it is set; null switches errors off.
    static void SetPtr(COutputInfoInterface* pOutputInfoInterface) { m_ptrOutputInfoInterface = pOutputInfoInterface; }
    static COutputInfoInterface* GetPtr() { return m_ptrOutputInfoInterface; }
    // Sends "Error: " [+ "File <file>. "] [+ "<parent>. "] + the text at level 0;
    // does nothing without an interface, and never throws.
    static void DisplayErrorMessage(const char* pszText);

    CAppLog& operator=(const CAppLog&) { return *this; }

private:
    static void WriteInfos(CString& strText);

    static CString m_strFileName;
    static CString m_strParentName;
    static COutputInfoInterface* m_ptrOutputInfoInterface;
};
