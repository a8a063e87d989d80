// CAppToolsXML: the library's thin layer over the XML document model. The XML
// stream never touches the parser directly: it opens, builds, searches and
// saves documents through the four nested wrappers, which add the library's
// conventions (file names relative to the configured folders, Boolean results
// where a miss is normal, a CAppException where a failure is not).
//
// Every wrapper is a value type over a shared document: copies stand for the
// same document, element or list, and the document lives as long as any
// wrapper still holds a part of it.
#pragma once

#include "platform/String.h"
#include "vantor/AppVariant.h"

#include <memory>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

class TARVIC_EXPORT CAppToolsXML
{
public:
    struct ST_DOCUMENT; // the parsed document with its last parse error
    struct ST_SCHEMA;   // the schema files added to a collection

    class Element;
    class ListElement;

    // A schema cache. Here it checks that each added schema file exists and is
    // well-formed XML; documents are not validated against it.
    class TARVIC_EXPORT SchemaCollection
    {
    public:
        SchemaCollection();
        SchemaCollection(const SchemaCollection& other);
        SchemaCollection& operator=(const SchemaCollection& other);
        virtual ~SchemaCollection();

        // FALSE when the cache cannot be made.
        BOOL Create();
        // Adds m_strSchemaPath + file name + ".xdr" under the namespace URI;
        // FALSE for a missing or unreadable schema file or a cache not created.
        BOOL Add(CString strUri, CString strFileName);
        // The cache, null when not created; for identity tests only.
        void* GetPtr() const;
        // The paths added so far, in order.
        CStringArray& GetFiles() const;

    private:
        std::shared_ptr<ST_SCHEMA> m_pSchema;
    };

    class TARVIC_EXPORT Element
    {
    public:
        Element();
        Element(const Element& other);
        Element& operator=(const Element& other);
        virtual ~Element();

        // Holds the same element as another wrapper (nothing when it holds nothing).
        void Attach(const Element& other);
        // The first node the path selects from this element; FALSE and the
        // result emptied when none. "Bad pointer" when this holds nothing.
        BOOL Select(CString strPath, Element& result);
        // All nodes the path selects; FALSE when there are none.
        BOOL Select(CString strPath, ListElement& result);
        // The first child element whose attribute has exactly this value,
        // compared in code, so the value may hold any character.
        BOOL SelectChild(CString strAttribut, CString strValue, Element& result);
        // The child elements that have the attribute, in document order.
        BOOL SelectChildren(CString strAttribut, ListElement& result);
        // SelectChildren for two attributes in one walk of the children, with
        // the texts of the first attribute (as FindAttribut gives them).
        void SelectChildrenWith(const char* pszFirst, ListElement& first, std::vector<const char*>& firstTexts,
            const char* pszSecond, ListElement& second) const;
        // The child elements with this tag (exact), in document order.
        BOOL SelectChildrenByName(CString strName, ListElement& result);
        // TRUE and the value as a text (VT_BSTR); FALSE and VT_NULL when absent.
        BOOL GetAttribut(CString strName, CAppVariant& value);
        // The attribute's text, null when absent; it lives as long as the
        // document. "Bad pointer" when this holds nothing.
        const char* FindAttribut(const char* pszName) const;
        // FindAttribut for several names (distinct), in one walk of the attributes.
        void FindAttributs(const char* const* apszNames, size_t nCount, const char** apszTexts) const;
        CString GetName() const;
        // Only for a test against 0: "Only for NULL test" otherwise.
        BOOL operator==(int nNull) const;
        BOOL operator!=(int nNull) const;

    private:
        friend class CAppToolsXML;
        std::shared_ptr<ST_DOCUMENT> m_pDoc;
        pugi::xml_node_struct* m_pNode = nullptr;
    };

    class TARVIC_EXPORT ListElement
    {
    public:
        ListElement();
        ListElement(const ListElement& other);
        ListElement& operator=(const ListElement& other);
        virtual ~ListElement();

        UINT GetCount();
        // The node at the index; "Bad pointer" at or past the count.
        void GetAt(UINT nIndex, Element& result);

    private:
        friend class CAppToolsXML;
        std::shared_ptr<ST_DOCUMENT> m_pDoc;
        std::vector<pugi::xml_node_struct*> m_nodes;
    };

    class TARVIC_EXPORT Document
    {
    public:
        Document();
        Document(const Document& other);
        Document& operator=(const Document& other);
        virtual ~Document();

        // A new document with its root "Description", attached to root.
        BOOL Create(Element& root);
        // A new document loaded from m_strPath + file name + ".xml"; a missing
        // file or a parse error throws with the parse-error text.
        BOOL Load(CString strFileName, SchemaCollection* pSchema);
        // Writes m_strPath + file name + ".xml" (through a temporary file, so a
        // failed write leaves the old file); FALSE on any failure.
        BOOL Save(CString strFileName);
        void GetRootElt(Element& root);
        // Appends a new element to the parent, or to the document (its root)
        // when there is no parent.
        BOOL CreateElement(CString strName, Element& result, Element* pParent);
        // Sets the attribute to the value's text, replacing one of the same name.
        BOOL CreateAttribut(CString strName, CAppVariant value, Element* pElement);
        // "Unknown Parse Error\n" unless the last load failed.
        CString GetParseError();

    private:
        void New();
        [[noreturn]] void ThrowParseError(const char* pszFile, int nLine);
        std::shared_ptr<ST_DOCUMENT> m_pDoc;
    };

    static void SetPath(CString strPath) { m_strPath = strPath; }
    static CString GetPath() { return m_strPath; }
    static void SetSchemaPath(CString strPath) { m_strSchemaPath = strPath; }
    static CString GetSchemaPath() { return m_strSchemaPath; }
    // The documents made from now on take their memory through operator new, for a
    // program whose operator new is a heap of its own; called before the first one.
    static void AllocateWithNew();
    // Nothing for 0 or positive codes; "CAppToolsXML Exception hr=0x%08x" otherwise.
    static void TestHR(long hr);
    // The file prefix + name + extension, with stored backslashes turned into
    // slashes and the name's case matched against what exists on disk.
    static CString MakeFilePath(const CString& strPrefix, const CString& strName, const char* pszExtension);
    // TRUE for a name XML accepts as a tag or attribute name.
    static BOOL IsXmlName(const CString& strName);
    // TRUE for a text XML 1.0 can carry (valid UTF-8, no forbidden control character).
    static BOOL IsXmlText(const CString& strText);

    CAppToolsXML& operator=(const CAppToolsXML&) { return *this; }

private:
    CAppToolsXML() {}

    static CString m_strPath;
    static CString m_strSchemaPath;
};
