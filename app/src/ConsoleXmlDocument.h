// CConsoleXmlDocument: the program's one XML document, shared by every XML
// reader of the program. Beside the library document's relative loads and
// saves it loads a file by its full path, keeps the parse error with its line
// and position, and finds nodes by XPath or by tag name.
#pragma once

#include "vantor/AppToolsXML.h"

#include <pugixml.hpp>

#include <vector>

struct ST_XML_PARSE_ERROR
{
    long nErrorCode = 0; // 0: no error
    long nLine = 0;      // from 1; 0 when the file could not be read at all
    long nLinePos = 0;   // from 1
    CString strReason;
    CString strUrl;
};

class CConsoleXmlDocument : public CAppToolsXML::Document
{
public:
    static constexpr long XML_E_FILE_NOT_FOUND = static_cast<long>(0x800C0005);
    static constexpr long XML_E_PARSE = static_cast<long>(0x80040100);

    // Loads the file at its full path; FALSE with the parse error kept.
    BOOL LoadFile(const CString& strPath);
    // Forgets the loaded document (the reader is done with it).
    void Abort();
    // Accepted for the callers' sake: documents are only checked for well-formedness.
    void SetValidateOnParse(bool bValidate) { m_bValidateOnParse = bValidate; }

    const ST_XML_PARSE_ERROR& GetParseErrorInfo() const { return m_error; }
    pugi::xml_node GetDocumentElement() const { return m_doc.document_element(); }

    // Every element below the node with that tag, in document order (the node itself excluded).
    static std::vector<pugi::xml_node> GetElementsByTagName(pugi::xml_node node, const char* pszTag);

private:
    pugi::xml_document m_doc;
    ST_XML_PARSE_ERROR m_error;
    bool m_bValidateOnParse = false;
};

// Reports the document's parse error in a box (only when it has a line) and
// returns its code: 0 when there is none.
long CheckXmlParseError(const CConsoleXmlDocument& doc, const CString& strPath);
