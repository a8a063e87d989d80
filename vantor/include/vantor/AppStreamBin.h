// CAppStreamBin: whole parameter trees as binary element streams (the
// parameter files, the undo images) and in-memory copies of trees.
//
// The stream: a header section (identification, version), a data section with
// the root parameter element and a string section; every element is a 12-byte
// little-endian header {end, id, type} and its payload. Names and string values
// are stored once, in the string section, and referred to by index.
#pragma once

#include "vantor/AppKeyToPtr.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppRecord.h"
#include "vantor/AppTools.h"
#include "vantor/AppToolsBin.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAppRuleParam;

class TARVIC_EXPORT CAppStreamBin
{
    CAppStreamBin() = delete;

public:
    // The stored header of every element.
    struct ST_FIELD
    {
        DWORD dwEnd;  // absolute offset of the first byte after the element
        DWORD dwId;   // string index of the name, or a reserved id
        DWORD dwType; // type code of the payload
    };
    static constexpr UINT FIELD_SIZE = 12;

    // One element as the loader lists it.
    struct ST_FIELD_ENTRY
    {
        ST_FIELD stField;
        DWORD dwDataPos; // payload offset; for a group field, the list position of its first child
        DWORD dwCount;   // number of values, or of children
    };

    enum : DWORD {
        ID_IDENT = 0xFFFF0000,
        ID_VERSION = 0xFFFF0001,
        ID_HEADER_SECTION = 0xFFFF0002,
        ID_DATA_SECTION = 0xFFFF0003,
        ID_STRING_SECTION = 0xFFFF0004,
    };
    static constexpr DWORD IDENT_VALUE = 0x12345678;
    static constexpr DWORD VERSION_VALUE = 0x07082001;

    // Writes the tree to the file (the previous file stays whole when the save
    // fails). Takes the filter, which decides which parameters are written,
    // and deletes it.
    static void Save(CAppParam* pRoot, CString strPath, CAppRuleParam* pFilter);
    // The tree of a file, owned by the caller; null when the file cannot be
    // opened or holds no tree. A file over MAX_PARAM_FILE_SIZE is not read
    // ("File too large").
    static CAppParamGroup* Load(CString strPath);
    // The tree in a new memory stream, owned by the caller.
    static CAppToolsBin::Stream* CreateUndo(CAppParam* pParam);
    // Loads an image of CreateUndo into the target in place; a failure leaves
    // the target as it was.
    static void MakeUndo(CAppToolsBin::Stream* pStream, CAppParam* pTarget);

    // Merges the source into the existing destination: members by name,
    // children with the same key merged, missing children copied.
    static void MergeParam(CAppParam* pDest, CAppParam* pSrc);
    // Copies into the destination group the children it lacks of the member of
    // the source parent that has the destination's key.
    static void AddGroupParams(CAppParam* pDest, CAppParamGroup* pSrcParent);
    // For each key: completes the destination's member from the source, or
    // copies the source's member when the destination has none.
    static void AddParams(CAppParamGroup* pDest, CAppParamGroup* pSrc, CStringArray& keys);

    class SaveRecord;
    class LoadRecord;

    // What a save and a load share: the byte stream and the string table.
    class TARVIC_EXPORT Stream
    {
    public:
        // "Bad pointer" for a null buffer.
        explicit Stream(CAppToolsBin::Stream* pBuffer);
        virtual ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        CAppToolsBin::Stream* GetBuffer() const { return m_pBuffer; }
        // The reserved names for the reserved ids, else the string of that
        // index ("Bad file format" for an index outside the table).
        CString GetName(DWORD dwId) const;
        // The index of the string, added at the end of the table when new.
        DWORD SetName(const CString& strName);

    protected:
        CAppTools::MapStringToIndex m_names;
        CAppToolsBin::Stream* m_pBuffer;
    };

    class TARVIC_EXPORT SaveStream : public Stream
    {
    public:
        // Performs the whole save; takes the filter (deleted even when the
        // save fails).
        SaveStream(CAppToolsBin::Stream* pBuffer, CAppParam* pRoot, CAppRuleParam* pFilter);
        ~SaveStream() override;

        DWORD BeginElement();
        void EndElement(DWORD dwId, DWORD dwOffset, DWORD dwType);
        BOOL IsSerializable(CAppParam* pParam);
        void WriteHeader();
        void WriteParam(CAppParam* pRoot);
        void WriteStrings();
        // One value of nBytes bytes, little-endian.
        void WriteValue(ULONGLONG nValue, UINT nBytes);

    private:
        std::unique_ptr<CAppRuleParam> m_pFilter;
    };

    // The writing record of one parameter; its element is open from Init to End.
    class TARVIC_EXPORT SaveRecord : public CAppRecord
    {
    public:
        SaveRecord(SaveStream* pStream, CAppParam* pParam);
        ~SaveRecord() override;
        // Closes the parameter's element (when it was written).
        void End();

    protected:
        SaveRecord(SaveRecord* pParent, CAppParam* pParam);
        void Init(SaveStream* pStream, CAppParam* pParam);
        void EndElement(const CString& strName, DWORD dwOffset, DWORD dwType);

        BOOL GetField() override;
        void Validate() override;
        void Serialize(void* pData, UINT nIndex) override;

    private:
        DWORD m_dwFieldPos = 0xFFFFFFFF;
        DWORD m_dwParamPos = 0xFFFFFFFF;
        CString m_strClassName;
        SaveStream* m_pStream = nullptr;
        BOOL m_bWritten = FALSE;
    };

    class TARVIC_EXPORT LoadStream : public Stream
    {
    public:
        // Performs the whole load. A null root is created from the stored
        // class, which must derive from pRootClass; a given root is loaded in
        // place. A created root is deleted again when the load fails.
        LoadStream(CAppToolsBin::Stream* pBuffer, CAppParam*& pRoot, const CRuntimeClass* pRootClass = nullptr);

        void ReadSections(LoadRecord* pRecord);
        void ReadHeader(ST_FIELD_ENTRY* pEntry);
        void ReadStrings(ST_FIELD_ENTRY* pEntry);
        void ReadParam(ST_FIELD_ENTRY* pEntry, CAppParam*& pRoot, const CRuntimeClass* pRootClass);

        // Reads one little-endian value of nBytes bytes ("Bad file size" when short).
        ULONGLONG ReadValue(UINT nBytes);
        // Reads one element header at the position; it must end inside
        // [position + 12, limit] ("Bad file size" otherwise).
        void ReadField(ST_FIELD& stField, DWORD dwLimit);
        // A new object of the named class, derived from CAppParam ("Bad pointer" when none).
        CAppParam* CreateParam(DWORD dwClassId);
        // The name or string value of that id, as GetName, counted against
        // the text the stream may decode ("Too much text" past it).
        CString GetText(DWORD dwId);

    private:
        // Every string is stored once and may be referred to many times: what
        // a load decodes is bounded by a multiple of the stream's own size.
        std::vector<DWORD> m_textLengths;
        ULONGLONG m_nTextLeft = 0;
    };

    class TARVIC_EXPORT LoadRecord : public CAppRecord
    {
    public:
        // Lists the elements from the buffer's position up to the limit.
        LoadRecord(LoadStream* pStream, DWORD dwLimit, UINT nDepth = 0);
        ~LoadRecord() override;

        BOOL IsModeLoad() override;
        // The entry registered under a name (any case); null when none.
        ST_FIELD_ENTRY* FindEntry(const CString& strName) const;
        // Reads the element header at the position into a new entry.
        ST_FIELD_ENTRY* ReadEntry(BOOL bRegister, DWORD dwLimit);

    protected:
        BOOL GetField() override;
        UINT GetCount() override;
        void Serialize(void* pData, UINT nIndex) override;

    private:
        void ReadVariant(CAppVariant& value);
        void ReadChild(CAppParam** ppChild, UINT nIndex);

        LoadStream* m_pStream;
        ST_FIELD_ENTRY* m_pCurrent = nullptr;
        CMapStringToPtr m_mapNames{10};
        CAppPtrInArray<ST_FIELD_ENTRY> m_entries{TRUE};
        UINT m_nDepth;
        // Upper-cased keys of the children loaded so far into the current group field.
        CMapStringToPtr m_mapChildKeys{10};
    };

    // ---------------------------------------------------------------------
    // In-memory copies.

    class CloneRecord;

    // Captures a parameter's members by field name: addresses of its values,
    // its children, and copies of its strings and numbers.
    class TARVIC_EXPORT CloneStore : public CAppRecord
    {
    public:
        struct ST_ENTRY
        {
            CString strName;
            UINT nType = 0;
            // Its values, m_values[nFirst] onwards.
            size_t nFirst = 0;
            UINT nCount = 0;
        };

        CloneStore();
        ~CloneStore() override;

        // Makes the first entry of that name (without regard to case) current;
        // FALSE when there is none. An empty name finds nothing.
        BOOL Find(const CString& strName);
        const ST_ENTRY* GetCurrent() const { return m_nCurrent < m_entries.size() ? &m_entries[m_nCurrent] : nullptr; }
        // "Clone Error" without a current entry or outside its values.
        void* GetValue(UINT nIndex);
        // Empties the store; it keeps its room for the next parameter.
        void Clear();

    protected:
        BOOL GetField() override;
        UINT GetCount() override;
        void Validate() override;
        void Serialize(void* pData, UINT nIndex) override;

    private:
        static constexpr size_t NO_ENTRY = static_cast<size_t>(-1);

        // Every entry, in the order of the members. A class has a few members:
        // a walk finds one sooner than a hashed, upper-cased key.
        std::vector<ST_ENTRY> m_entries;
        size_t m_nCurrent = NO_ENTRY;
        // Per value: the member's address (a child: the child itself), or, for
        // the kinds kept as copies, the copy's place in its array below. A class
        // may hand over a local copy of a member (checked before it is taken),
        // gone once its Serialize returns.
        std::vector<void*> m_values;
        std::vector<size_t> m_copies;
        std::vector<CString> m_strings;
        std::vector<std::uint64_t> m_numbers;
        std::vector<CAppTools::Flags> m_flags;
        std::vector<CAppTools::Type> m_types;
    };

    class TARVIC_EXPORT CloneRecord : public CAppRecord
    {
    public:
        explicit CloneRecord(CAppParamGroup::EN_ADD_MODE nAddMode = CAppParamGroup::EN_ADD_KEY);
        ~CloneRecord() override;

        // Makes the destination (created from the source's class when null) a
        // copy of the source; the reference then holds the destination.
        void GetClone(CAppParam*& pDest, CAppParam* pSrc);

        BOOL IsModeLoad() override;
        CAppParamGroup::EN_ADD_MODE GetAddMode() override;

    protected:
        explicit CloneRecord(CloneRecord* pParent);

        BOOL GetField() override;
        UINT GetCount() override;
        void Serialize(void* pData, UINT nIndex) override;

    private:
        CAppParamGroup* m_pMergeGroup = nullptr;
        CloneStore m_store;
        CAppParamGroup::EN_ADD_MODE m_nAddMode;
        // Copies the children, one after the other: its store's room serves them all.
        std::unique_ptr<CloneRecord> m_pChild;
    };
};
