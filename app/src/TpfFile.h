// CTpfFile: what the three host-file classes share: the program's XML
// document (lent, not owned), the loaded root, the last message and the path,
// and node and attribute reads that show their own messages.
#pragma once

#include "platform/String.h"

#include <pugixml.hpp>

class CConsoleApp;
class CConsoleXmlDocument;

class CTpfFile
{
public:
    explicit CTpfFile(CConsoleApp& app) : m_app(app) {}
    virtual ~CTpfFile() = default;
    CTpfFile(const CTpfFile&) = delete;
    CTpfFile& operator=(const CTpfFile&) = delete;

    // The first node the path selects below the context; 0 when found, else
    // 1 after message 203 with the path and the file.
    int SelectNode(const CString& strXPath, pugi::xml_node* pFound, pugi::xml_node context);
    // The attribute's text; 0 when found, 1 (no message) when the node has no such attribute.
    int ReadAttribute(const CString& strName, CString* pValue, pugi::xml_node element, const CString& strLocation);
    // SelectNode, then ReadAttribute with the path as location.
    int ReadNodeAttribute(const CString& strXPath, const CString& strName, CString* pValue, pugi::xml_node context);

    const CString& GetPath() const { return m_strPath; }
    const CString& GetMessage() const { return m_strMessage; }

protected:
    // Shows the text in a box and keeps it as the last message.
    void ShowMessage(const CString& strText);
    // Also writes it to the output interface as an error.
    void ReportError(const CString& strText);
    // Forgets the loaded file: the document is the program's and lives on.
    void ReleaseDocument();

    CConsoleApp& m_app;
    CConsoleXmlDocument* m_pDocument = nullptr;
    pugi::xml_node m_root;
    CString m_strMessage;
    CString m_strPath;
};

// A host path as the process uses it: "/" for "\", doubled separators made single.
CString HostPath(const CString& strPath);
