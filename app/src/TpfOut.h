// CTpfOut: the program's reports to the host: "TPF_OUT.XML" in the host's
// project folder, filled from one of two templates, the time stamps and
// their copy in "Synchro.ini".
#pragma once

#include "Resource.h"
#include "TpfFile.h"

#include "platform/Time.h"

class CTpfOut : public CTpfFile
{
public:
    explicit CTpfOut(CConsoleApp& app) : CTpfFile(app) {}

    // Writes <ProjectRelatedPath>/TPF_OUT.XML with the status ("UpToDate",
    // "InProgess", "ToBeSynchronized"); the stamp goes only into the full file.
    // FALSE after the message was shown and reported; the previous file stays whole.
    BOOL Write(LPCSTR pszStatus, LPCSTR pszTimeStamp);
    BOOL LoadTemplates();
    // A new stamp: now (UTC) as an OLE date, "%.12f". On failure the text stays as it was.
    void GetTimeStamp(CString* pText);
    // Stores the stamp as [Synchro] ProjectTimeStamp of <directory>/Synchro.ini,
    // for "ToBeSynchronized" and "InProgess" only.
    void WriteSynchroTimeStamp(LPCSTR pszStatus, LPCSTR pszDirectory, LPCSTR pszTimeStamp);

    // The stamp text of an OLE date; FALSE when the date is invalid.
    static BOOL FormatTimeStamp(const COleDateTime& date, CString& strText);
    // A value as XML attribute text: reserved characters escaped, invalid
    // UTF-8 and characters XML forbids replaced, so any parser reads it back.
    static CString EscapeXml(const CString& strValue);

    // The templates' resource ids; tests point them elsewhere.
    void SetTemplateIds(UINT nFull, UINT nShort)
    {
        m_nFullTemplateId = nFull;
        m_nShortTemplateId = nShort;
    }

    static constexpr const char* FILE_NAME = "TPF_OUT.XML";
    static constexpr const char* SYNCHRO_FILE = "Synchro.ini";

private:
    CString m_strFullTemplate;
    CString m_strShortTemplate;
    UINT m_nFullTemplateId = IDR_HTML_TPF_OUT_FULL;
    UINT m_nShortTemplateId = IDR_HTML_TPF_OUT_SHORT;
};
