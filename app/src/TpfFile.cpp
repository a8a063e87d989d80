/*
 * Shared XML reads for the host-file classes. SelectNode finds a node by XPath below a context and
 * shows a message when nothing matches. ReadAttribute fetches one attribute and shows nothing.
 * ReadNodeAttribute chains the two. Messages go through ShowMessage, which also keeps the text for
 * GetMessage, and ReportError adds a log entry. ReleaseDocument drops the root and aborts the lent
 * document.
 */
#include "TpfFile.h"

#include "ConsoleApp.h"
#include "ConsoleResources.h"
#include "Resource.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

int CTpfFile::SelectNode(const CString& strXPath, pugi::xml_node* pFound, pugi::xml_node context)
{
    pugi::xml_node found;
    // A malformed path makes pugixml throw, and that counts as not found. A null context, such as
    // an absent root, is not searched. Both cases end in the not-found message and a return of 1,
    // never in an exception.
    try {
        if (context)
            found = context.select_node(strXPath.GetString()).node();
    } catch (const pugi::xpath_exception&) {
        found = pugi::xml_node();
    }
    // The out-parameter is written even on a miss, so the caller gets an empty node rather than a
    // stale one.
    if (pFound)
        *pFound = found;
    if (found)
        return 0;
    ShowMessage(CheckedFormat(LoadConsoleString(IDS_TPF_NODE_NOT_FOUND), strXPath, m_strPath));
    return 1;
}

int CTpfFile::ReadAttribute(const CString& strName, CString* pValue, pugi::xml_node element, const CString&)
{
    // A parsed attribute always has a readable text, so the location of message 202 never shows here.
    pugi::xml_attribute attribute = element.attribute(strName.GetString());
    if (!attribute)
        return 1;
    if (pValue)
        *pValue = attribute.value();
    return 0;
}

int CTpfFile::ReadNodeAttribute(const CString& strXPath, const CString& strName, CString* pValue,
                                pugi::xml_node context)
{
    pugi::xml_node node;
    if (SelectNode(strXPath, &node, context))
        return 1;
    return ReadAttribute(strName, pValue, node, strXPath);
}

void CTpfFile::ShowMessage(const CString& strText)
{
    m_strMessage = strText;
    AfxMessageBox(strText, MB_OK);
}

void CTpfFile::ReportError(const CString& strText)
{
    ShowMessage(strText);
    m_app.GetLogger().WriteMessage(strText, 0);
}

void CTpfFile::ReleaseDocument()
{
    m_root = pugi::xml_node();
    if (m_pDocument)
        m_pDocument->Abort();
}

CString HostPath(const CString& strPath)
{
    CString str = AfxFromStoredPath(strPath);
    // One pass over the text: "dir/" + "/" + "TPF_IN.XML" gives "dir//TPF_IN.XML", which becomes
    // "dir/TPF_IN.XML".
    str.Replace("//", "/");
    return str;
}
