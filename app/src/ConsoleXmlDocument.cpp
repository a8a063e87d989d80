/*
 * Loads an XML file into the pugixml document held by CConsoleXmlDocument. On failure it records
 * the reason, line and position in the error record, which CheckXmlParseError later shows and
 * returns. LoadFile clears the previous document and error first, so the record describes the
 * latest load. GetElementsByTagName walks a subtree without recursion.
 */
#include "ConsoleXmlDocument.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <string>

BOOL CConsoleXmlDocument::LoadFile(const CString& strPath)
{
    Abort();
    m_error.strUrl = strPath;
    // Only a regular file, read up to the size it has: a FIFO or a device never ends.
    std::string text;
    if (!ReadRegularFile(strPath.GetString(), text, MAX_XML_FILE_SIZE)) {
        // errno is saved at once, before string building can change it. nLine stays 0 on this
        // path, so CheckXmlParseError shows no box for a file that could not be read.
        const int nError = errno;
        m_error.nErrorCode = XML_E_FILE_NOT_FOUND;
        m_error.strReason = nError == ENOENT ? CString("The system cannot locate the object specified.")
                                             : CString(("The file " + RefusedFileReason(nError, MAX_XML_FILE_SIZE) + ".").c_str());
        return FALSE;
    }
    // Comments are kept: a comment ends the list of help entries.
    pugi::xml_parse_result result =
        m_doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments);
    if (result && m_doc.document_element())
        return TRUE;
    size_t nOffset = result ? text.size() : static_cast<size_t>(result.offset);
    if (nOffset > text.size())
        nOffset = text.size();
    long nLine = 1, nPos = 1;
    for (size_t i = 0; i < nOffset; ++i) {
        if (text[i] == '\n') {
            ++nLine;
            nPos = 1;
        } else {
            ++nPos;
        }
    }
    m_error.nErrorCode = XML_E_PARSE;
    m_error.nLine = nLine;
    m_error.nLinePos = nPos;
    m_error.strReason = result ? "The document has no root element." : result.description();
    // The partial tree is dropped, so GetDocumentElement returns an empty node after a failure.
    m_doc.reset();
    return FALSE;
}

void CConsoleXmlDocument::Abort()
{
    m_doc.reset();
    m_error = ST_XML_PARSE_ERROR();
}

std::vector<pugi::xml_node> CConsoleXmlDocument::GetElementsByTagName(pugi::xml_node node, const char* pszTag)
{
    std::vector<pugi::xml_node> result;
    if (!node)
        return result;
    // Iterative walk: nesting depth in a file must not grow the stack.
    pugi::xml_node cur = node.first_child();
    while (cur) {
        if (cur.type() == pugi::node_element && std::strcmp(cur.name(), pszTag) == 0)
            result.push_back(cur);
        if (cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        // Climbs until it finds a node with a next sibling. Reaching the start node ends the walk,
        // which keeps it inside the subtree.
        while (cur && cur != node && !cur.next_sibling())
            cur = cur.parent();
        if (!cur || cur == node)
            break;
        cur = cur.next_sibling();
    }
    return result;
}

long CheckXmlParseError(const CConsoleXmlDocument& doc, const CString& strPath)
{
    const ST_XML_PARSE_ERROR& error = doc.GetParseErrorInfo();
    if (error.nErrorCode != 0 && error.nLine > 0)
        AfxMessageBox(CheckedFormat("Error processing XML file: %s\nError on line %d, position %d\nError (%x) text: %s",
                                    strPath, error.nLine, error.nLinePos, static_cast<unsigned long>(error.nErrorCode),
                                    error.strReason));
    return error.nErrorCode;
}
