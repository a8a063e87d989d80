// CAppStreamXML: parameter trees as XML files. The writer turns each member a
// parameter hands to its record into an element by the member's type code;
// the reader also accepts a shorter vocabulary, references to top-level
// elements of the same or another file ("ParamRef", "DummyRef") and profile
// elements ("Resources") that fill a CAppResources.
#pragma once

#include "vantor/AppKeyToPtr.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppRecord.h"
#include "vantor/AppToolsXML.h"

#include <vector>

class CAppResources;

class TARVIC_EXPORT CAppStreamXML
{
public:
    using DocumentCache = CAppKeyToPtr<CAppToolsXML::Document>;

    // The document being written.
    class TARVIC_EXPORT SaveStream : public CAppToolsXML::Document
    {
    public:
        // Creates the document, writes the parameter (when given) and saves.
        BOOL Serialize(CString strFileName, CAppParam* pParam);
    };

    class TARVIC_EXPORT SaveRecord : public CAppRecord
    {
    public:
        SaveRecord(SaveStream* pStream, CAppToolsXML::Element* pParent, CAppParam* pParam);
        SaveRecord(const SaveRecord& other);
        SaveRecord& operator=(const SaveRecord& other);
        ~SaveRecord() override;

    protected:
        SaveRecord(SaveRecord* pParent, CAppParam* pParam);
        void Init(SaveStream* pStream, CAppToolsXML::Element* pParent, CAppParam* pParam);
        void Serialize(void* pData, UINT nIndex) override;

    private:
        void WriteValue(const CAppVariant& value, UINT nIndex);

        SaveStream* m_pStream = nullptr;
        CAppToolsXML::Element m_eltParam;
        CAppToolsXML::Element m_eltField;
    };

    class LoadRecord;

    // One opened file reference of a load.
    class TARVIC_EXPORT LoadStream
    {
    public:
        LoadStream(CString strFileName, CAppResources* pResources, DocumentCache* pCache,
            CAppToolsXML::SchemaCollection* pSchema);
        LoadStream(CString strFileName, LoadStream* pParent);
        // A copy shares the document and is not registered.
        LoadStream(const LoadStream& other);
        LoadStream& operator=(const LoadStream& other);
        virtual ~LoadStream();

        void Load(CString strFileName);
        void LoadResources();
        // Reads the top-level element with the key (upper-cased) into a new parameter.
        void GetParam(CAppParam*& pParam, CString strKey);
        // Reads one parameter element into a new parameter.
        void ReadParam(CAppParam*& pParam, const CAppToolsXML::Element& element);
        void ReadAttribut(CAppParam* pParam, const CAppToolsXML::Element& element);
        // The file name followed by ".XML", for messages.
        CString GetFileName() const;

        // Destroys every registered stream when bDelete; empties the registry.
        static void RemoveAll(BOOL bDelete);
        // The number of registered streams (for tests).
        static INT_PTR GetRegisteredCount();

    private:
        friend class CAppStreamXML;
        void Register();
        // Registers, then loads; a failed load takes the stream out again.
        void Open(CString strFileName);
        void ResolveReference(CAppParam*& pParam, const CAppToolsXML::Element& element, const CString& strTag);

        CAppToolsXML::Element m_eltRoot;
        CString m_strFileName;
        CAppResources* m_pResources = nullptr;
        CAppToolsXML::SchemaCollection* m_pSchema = nullptr;
        DocumentCache* m_pCache = nullptr;
    };

    class TARVIC_EXPORT LoadRecord : public CAppRecord
    {
    public:
        enum EN_FIELD { EN_FIELD_NONE, EN_FIELD_PROPERTY, EN_FIELD_PARAM_LIST, EN_FIELD_ARRAY, EN_FIELD_BIT_FIELD };

        LoadRecord(LoadStream* pStream, CAppToolsXML::Element element);
        ~LoadRecord() override;

        BOOL IsModeLoad() override;
        void GetAt(UINT nIndex, CAppToolsXML::Element& element);
        CString GetFileName() const;
        void SetFieldType(CString strTag);
        void Copy(CAppTools::Type::ST_DATA& data, CAppVariant& value);

    protected:
        BOOL GetField() override;
        UINT GetCount() override;
        void Serialize(void* pData, UINT nIndex) override;

    private:
        [[noreturn]] void ThrowContext(const char* pszFile, int nLine, const char* pszWhat);
        CString GetDescClass() const;
        CString GetDescKey() const;
        void ReadBitField(CAppTools::Flags& flags);

        LoadStream* m_pStream;
        EN_FIELD m_nField = EN_FIELD_NONE;
        CAppToolsXML::Element m_eltParam;
        CAppToolsXML::Element m_eltField;
        CAppToolsXML::ListElement m_list;
        // The children with a key, read with the named ones: the members of the
        // parameter's own list, which most elements that have children hold.
        CAppToolsXML::ListElement m_keyed;
        // m_keyed is the list of the current field.
        bool m_bListKeyed = false;
        // The current field is read from the parameter element itself.
        bool m_bFieldIsParam = true;
        // The child elements with a "Name" and those names, in document order.
        CAppToolsXML::ListElement m_named;
        std::vector<const char*> m_apszNames;
        CByteArray m_arrBytes;
    };

    // Writes the tree to m_strPath + file name + ".xml"; FALSE for an empty
    // name or a file that cannot be written.
    static BOOL Save(CString strFileName, CAppParam* pParam);
    // Reads the top-level group with the key; the caller owns the result. Null
    // for an empty name or a schema that cannot be prepared; other failures throw.
    static CAppParamGroup* Load(CString strFileName, CAppResources* pResources, CString strKey);

    // The deepest nesting of parameter elements and references a load follows.
    static constexpr UINT MAX_DEPTH = 200;
    // The most parameter elements one load reads, references counted each time.
    static constexpr UINT MAX_ELEMENTS = 1000000;
    // Changes that limit (for tools and tests); returns the previous one.
    static UINT SetElementLimit(UINT nLimit);

    CAppStreamXML& operator=(const CAppStreamXML&) { return *this; }
};
