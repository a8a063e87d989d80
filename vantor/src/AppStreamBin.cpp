/*
 * Saves a CAppParam tree to a binary image and loads it back, for files and for undo snapshots.
 * Each element is a little-endian header of end offset, name id and type code, followed by its
 * content. An image is a run of three sections: header (ident and version), data (the root
 * parameter with its nested fields and children), and the string table that other name ids and
 * string values index. SaveStream appends elements and patches each header once its end is known.
 * LoadStream indexes the sections, checks the header and reads the table, then lets each
 * parameter's Serialize pull fields by name through a LoadRecord; Save, Load, CreateUndo and
 * MakeUndo route the image through an in-memory chunked buffer.
 */
#include "vantor/AppStreamBin.h"

#include "vantor/AppException.h"
#include "vantor/AppParam.h"
#include "vantor/AppRuleInterface.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <unistd.h>

#include "TypeCodes.h"

namespace {

using namespace TypeCodes;

// Parameter elements nest no deeper than this in a file we accept: the loader
// recurses once per level.
constexpr UINT kMaxDepth = 256;

// Text a load may decode: this many bytes per byte of the stream, plus a fixed
// allowance. A real tree refers to each name a few times; a stream that refers
// to one long name thousands of times would otherwise ask for gigabytes.
constexpr ULONGLONG kTextPerStreamByte = 32;
// Example: a 1000-byte stream may decode 32 * 1000 + 1048576 = 1080576 bytes of text before
// GetText refuses.
constexpr ULONGLONG kTextAllowance = 1u << 20;

// GetName indexes this by dwId - ID_IDENT, so the entries follow the reserved ids in numeric
// order; these names need no string table.
const char* const kReservedNames[] = {
    "SYS_IDENT_VALUE", "SYS_VERSION_VALUE", "SYS_HEADER_SECTION", "SYS_DATA_SECTION", "SYS_STRING_SECTION"};

// Bits of one stored value for counting; 0 for a code without a width.
UINT BitsPerValue(UINT nCode)
{
    // LoadRecord divides a field's data bits by this to count its values: 12 bytes of kVtI2 hold
    // 96 / 16 = 6. Flags, type and string codes count as 32-bit, a string being stored as its
    // table index.
    switch (nCode) {
    case kVtI1:
    case kVtUI1:
        return 8;
    case kVtI2:
    case kVtUI2:
        return 16;
    case kVtI4:
    case kVtUI4:
    case kVtR4:
    case kCodeFlags:
    case kCodeType:
    case kCodeString:
        return 32;
    case kVtR8:
    case kVtI8:
    case kVtUI8:
        return 64;
    default:
        return 0;
    }
}

void PutLE(BYTE* pOut, ULONGLONG nValue, UINT nBytes)
{
    // Least significant byte first: 0x01020304 in 4 bytes becomes 04 03 02 01, and bits beyond
    // nBytes are dropped.
    for (UINT i = 0; i < nBytes; ++i)
        pOut[i] = static_cast<BYTE>(nValue >> (8 * i));
}

ULONGLONG GetLE(const BYTE* pIn, UINT nBytes)
{
    ULONGLONG nValue = 0;
    // Inverse of PutLE; the bits above nBytes come out as zero.
    for (UINT i = 0; i < nBytes; ++i)
        nValue |= static_cast<ULONGLONG>(pIn[i]) << (8 * i);
    return nValue;
}

// The bits of a variant's scalar content, as many as its type holds.
ULONGLONG VariantBits(const VARIANT& v)
{
    // Floats are copied bit for bit so that a load restores them exactly; any other type yields
    // the full 64-bit member, which serves the 8-byte integer types.
    switch (v.vt) {
    case kVtI1:
    case kVtUI1:
        return v.bVal;
    case kVtI2:
    case kVtUI2:
        return v.uiVal;
    case kVtI4:
    case kVtUI4:
        return v.ulVal;
    case kVtR4: {
        DWORD n;
        std::memcpy(&n, &v.fltVal, sizeof n);
        return n;
    }
    case kVtR8: {
        ULONGLONG n;
        std::memcpy(&n, &v.dblVal, sizeof n);
        return n;
    }
    default:
        return v.ullVal;
    }
}

void SetVariantBits(VARIANT& v, UINT nType, ULONGLONG nBits)
{
    v.vt = static_cast<VARTYPE>(nType);
    // Cleared first, so the bytes a narrower type leaves untouched read as zero.
    v.ullVal = 0;
    switch (nType) {
    case kVtI1:
    case kVtUI1:
        v.bVal = static_cast<BYTE>(nBits);
        break;
    case kVtI2:
    case kVtUI2:
        v.uiVal = static_cast<USHORT>(nBits);
        break;
    case kVtI4:
    case kVtUI4:
        v.ulVal = static_cast<ULONG>(nBits);
        break;
    case kVtR4: {
        const DWORD n = static_cast<DWORD>(nBits);
        std::memcpy(&v.fltVal, &n, sizeof n);
        break;
    }
    case kVtR8:
        std::memcpy(&v.dblVal, &nBits, sizeof nBits);
        break;
    default:
        v.ullVal = nBits;
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Stream

CAppStreamBin::Stream::Stream(CAppToolsBin::Stream* pBuffer) : m_pBuffer(pBuffer)
{
    // A null buffer is refused at once; every member later reads through m_pBuffer without
    // checking it.
    if (pBuffer == nullptr)
        APP_THROW("Bad pointer");
}

CAppStreamBin::Stream::~Stream() = default;

CString CAppStreamBin::Stream::GetName(DWORD dwId) const
{
    // Reserved ids resolve without the table, so the sections can be found before the string table
    // has been read.
    if (dwId >= ID_IDENT && dwId <= ID_STRING_SECTION)
        return kReservedNames[dwId - ID_IDENT];
    // A file that names a string its table lacks fails with the library's exception: the table's
    // own integer exception would pass every caller's handler by.
    if (dwId >= m_names.GetCount())
        APP_THROW("Bad file format");
    return m_names.GetString(dwId);
}

DWORD CAppStreamBin::Stream::SetName(const CString& strName)
{
    // The index returned is what the stream stores in place of the text, both for element names
    // and for string values.
    return m_names.GetIndex(strName, TRUE);
}

// ---------------------------------------------------------------------------
// SaveStream

namespace {

// The filter belongs to the save from the start: a buffer refused before the
// save can hold it must not leak it.
CAppToolsBin::Stream* CheckSaveBuffer(CAppToolsBin::Stream* pBuffer, CAppRuleParam* pFilter)
{
    if (pBuffer == nullptr) {
        delete pFilter;
        APP_THROW("Bad pointer");
    }
    return pBuffer;
}

} // namespace

CAppStreamBin::SaveStream::SaveStream(CAppToolsBin::Stream* pBuffer, CAppParam* pRoot, CAppRuleParam* pFilter)
    : Stream(CheckSaveBuffer(pBuffer, pFilter)), m_pFilter(pFilter)
{
    // Strings are written last because writing the data adds each name it uses to the table; the
    // image starts at offset 0.
    m_pBuffer->Seek(0);
    WriteHeader();
    WriteParam(pRoot);
    WriteStrings();
}

CAppStreamBin::SaveStream::~SaveStream() = default;

DWORD CAppStreamBin::SaveStream::BeginElement()
{
    // This always appends, since EndElement may have left the position inside an earlier header;
    // the zeroed header is patched later.
    m_pBuffer->SeekToEnd();
    const DWORD dwOffset = m_pBuffer->GetPosition();
    const BYTE placeholder[FIELD_SIZE] = {};
    m_pBuffer->_Write(placeholder, FIELD_SIZE);
    return dwOffset;
}

void CAppStreamBin::SaveStream::EndElement(DWORD dwId, DWORD dwOffset, DWORD dwType)
{
    // The end is the buffer's length at closing, so the element spans everything nested in it:
    // begun at 100 with FIELD_SIZE header bytes and one 4-byte value, it ends at 100 + FIELD_SIZE
    // + 4.
    const DWORD dwEnd = m_pBuffer->GetLength();
    BYTE header[FIELD_SIZE];
    PutLE(header, dwEnd, 4);
    PutLE(header + 4, dwId, 4);
    PutLE(header + 8, dwType, 4);
    // Seeks back into the header; the next BeginElement returns to the end.
    m_pBuffer->Seek(dwOffset);
    m_pBuffer->_Write(header, FIELD_SIZE);
}

BOOL CAppStreamBin::SaveStream::IsSerializable(CAppParam* pParam)
{
    // Without a filter, every parameter is written.
    return m_pFilter == nullptr || m_pFilter->Run(pParam);
}

void CAppStreamBin::SaveStream::WriteValue(ULONGLONG nValue, UINT nBytes)
{
    BYTE bytes[8];
    PutLE(bytes, nValue, nBytes);
    m_pBuffer->_Write(bytes, nBytes);
}

void CAppStreamBin::SaveStream::WriteHeader()
{
    // The header section holds two unsigned 32-bit elements under reserved names, ident then
    // version, and ReadHeader checks both.
    const DWORD dwSection = BeginElement();
    DWORD dwOffset = BeginElement();
    WriteValue(IDENT_VALUE, 4);
    EndElement(ID_IDENT, dwOffset, kVtUI4);
    dwOffset = BeginElement();
    WriteValue(VERSION_VALUE, 4);
    EndElement(ID_VERSION, dwOffset, kVtUI4);
    EndElement(ID_HEADER_SECTION, dwSection, kCodeSection);
}

void CAppStreamBin::SaveStream::WriteParam(CAppParam* pRoot)
{
    // The root must exist even if the filter rejects it; in that case the data section stays empty
    // and a load yields no root.
    if (pRoot == nullptr)
        APP_THROW("Bad pointer");
    const DWORD dwSection = BeginElement();
    SaveRecord record(this, pRoot);
    pRoot->Serialize(&record);
    record.End();
    EndElement(ID_DATA_SECTION, dwSection, kCodeSection);
}

void CAppStreamBin::SaveStream::WriteStrings()
{
    const DWORD dwSection = BeginElement();
    const UINT nCount = m_names.GetCount();
    // ReadStrings splits this section back at zero bytes and expects one string per table entry.
    for (UINT i = 0; i < nCount; ++i)
        m_pBuffer->Write(m_names.GetString(i));
    EndElement(ID_STRING_SECTION, dwSection, kCodeSection);
}

// ---------------------------------------------------------------------------
// SaveRecord

CAppStreamBin::SaveRecord::SaveRecord(SaveStream* pStream, CAppParam* pParam)
{
    // The first record belongs to the root; child records share their parent's stream.
    Init(pStream, pParam);
}

CAppStreamBin::SaveRecord::SaveRecord(SaveRecord* pParent, CAppParam* pParam)
{
    Init(pParent->m_pStream, pParam);
}

// The element is closed by End, never while an exception unwinds: the stream
// is then abandoned anyway.
CAppStreamBin::SaveRecord::~SaveRecord() = default;

void CAppStreamBin::SaveRecord::Init(SaveStream* pStream, CAppParam* pParam)
{
    if (pStream == nullptr || pParam == nullptr)
        APP_THROW("Bad pointer");
    m_pStream = pStream;
    // A rejected parameter writes nothing: GetField returns FALSE for each of its fields and End
    // skips it, so its children are never reached.
    m_bWritten = pStream->IsSerializable(pParam);
    // 0xFFFFFFFF marks that no element is open.
    m_dwFieldPos = 0xFFFFFFFF;
    if (m_bWritten) {
        m_dwParamPos = pStream->BeginElement();
        m_strClassName = pParam->GetClassNameA();
    } else {
        m_dwParamPos = 0xFFFFFFFF;
    }
}

void CAppStreamBin::SaveRecord::End()
{
    // Closes only once, because the position is reset and a second End does nothing. The class
    // name becomes the element's name id, which the loader uses to create the object.
    if (m_bWritten && m_dwParamPos != 0xFFFFFFFF) {
        EndElement(m_strClassName, m_dwParamPos, kCodeParam);
        m_dwParamPos = 0xFFFFFFFF;
    }
}

void CAppStreamBin::SaveRecord::EndElement(const CString& strName, DWORD dwOffset, DWORD dwType)
{
    m_pStream->EndElement(m_pStream->SetName(strName), dwOffset, dwType);
}

BOOL CAppStreamBin::SaveRecord::GetField()
{
    if (!m_bWritten)
        return FALSE;
    // Opens the field's element; Validate closes it with the field's name and type after the
    // values have been written into it.
    m_dwFieldPos = m_pStream->BeginElement();
    return TRUE;
}

void CAppStreamBin::SaveRecord::Validate()
{
    EndElement(GetName(), m_dwFieldPos, GetType());
    m_dwFieldPos = 0xFFFFFFFF;
}

void CAppStreamBin::SaveRecord::Serialize(void* pData, UINT /*nIndex*/)
{
    if (pData == nullptr)
        APP_THROW("Bad pointer");
    CAppTools::Type::ST_DATA data;
    data.pVoid = pData;
    // Values are appended in the order they are given, so nIndex is not needed; the loader reads
    // them back sequentially.
    switch (GetType() & kTypeMask) {
    case kVtI1:
    case kVtUI1:
        m_pStream->WriteValue(*data.pUI1, 1);
        break;
    case kVtI2:
    case kVtUI2:
        m_pStream->WriteValue(*data.pUI2, 2);
        break;
    case kVtI4:
    case kVtUI4:
        m_pStream->WriteValue(*data.pUI4, 4);
        break;
    case kVtI8:
    case kVtUI8:
        m_pStream->WriteValue(*data.pUI8, 8);
        break;
    case kCodeFlags:
        m_pStream->WriteValue(static_cast<DWORD>(*data.pFlags), 4);
        break;
    case kCodeType:
        m_pStream->WriteValue(data.pType->Get(), 4);
        break;
    case kCodeString:
        // Strings are stored as 4-byte indexes into the name table.
        m_pStream->WriteValue(m_pStream->SetName(*data.pString), 4);
        break;
    case kCodeParam: {
        // A child parameter is a nested element inside the field's element, written by its own
        // record and passed through the filter.
        CAppParam* pChild = *static_cast<CAppParam**>(pData);
        SaveRecord child(this, pChild);
        pChild->Serialize(&child);
        child.End();
        break;
    }
    case kVtVariant: {
        CAppVariant& value = *data.pVariant;
        // The stored type follows the value's current type so the loader can read it back. An
        // empty value writes no bytes, text becomes a string index, a type with a nonzero
        // VariantBytes width writes that many bytes, and anything else is refused.
        const UINT nType = value.vt;
        if (nType == kVtEmpty) {
            SetType(kVtEmpty);
        } else if (nType == kVtBstr || nType == kVtLpstr) {
            SetType(kCodeString);
            CString strText;
            try {
                strText = static_cast<CString>(value);
            } catch (const COleException&) {
                // A conversion failure is reported as the library's exception.
                APP_THROW("Invalid Data");
            }
            m_pStream->WriteValue(m_pStream->SetName(strText), 4);
        } else if (const UINT nBytes = VariantBytes(nType)) {
            SetType(nType);
            m_pStream->WriteValue(VariantBits(value), nBytes);
        } else {
            APP_THROW("Invalid Data");
        }
        break;
    }
    default:
        APP_THROW("Invalid Data");
    }
}

// ---------------------------------------------------------------------------
// LoadStream

CAppStreamBin::LoadStream::LoadStream(CAppToolsBin::Stream* pBuffer, CAppParam*& pRoot,
    const CRuntimeClass* pRootClass)
    : Stream(pBuffer)
{
    m_nTextLeft = kTextPerStreamByte * m_pBuffer->GetLength() + kTextAllowance;
    LoadRecord top(this, 0);
    // Sections are indexed first, then header, strings and data are read in that order: data names
    // refer to the table, while header and section names are reserved. A missing section gives a
    // null entry, which each reader refuses.
    ReadSections(&top);
    ReadHeader(top.FindEntry(GetName(ID_HEADER_SECTION)));
    ReadStrings(top.FindEntry(GetName(ID_STRING_SECTION)));
    ReadParam(top.FindEntry(GetName(ID_DATA_SECTION)), pRoot, pRootClass);
}

ULONGLONG CAppStreamBin::LoadStream::ReadValue(UINT nBytes)
{
    BYTE bytes[8];
    // A short read fails; bytes come least significant first.
    if (m_pBuffer->_Read(bytes, nBytes) != nBytes)
        APP_THROW("Bad file size");
    return GetLE(bytes, nBytes);
}

void CAppStreamBin::LoadStream::ReadField(ST_FIELD& stField, DWORD dwLimit)
{
    const DWORD dwPos = m_pBuffer->GetPosition();
    BYTE header[FIELD_SIZE];
    // The widening cast keeps dwPos + FIELD_SIZE from wrapping near 4 GiB.
    if (static_cast<ULONGLONG>(dwPos) + FIELD_SIZE > dwLimit || m_pBuffer->_Read(header, FIELD_SIZE) != FIELD_SIZE)
        APP_THROW("Bad file size");
    stField.dwEnd = static_cast<DWORD>(GetLE(header, 4));
    stField.dwId = static_cast<DWORD>(GetLE(header + 4, 4));
    stField.dwType = static_cast<DWORD>(GetLE(header + 8, 4));
    // An element ends after its own header and inside what encloses it.
    if (stField.dwEnd < dwPos + FIELD_SIZE || stField.dwEnd > dwLimit)
        APP_THROW("Bad file size");
}

void CAppStreamBin::LoadStream::ReadSections(LoadRecord* pRecord)
{
    if (pRecord == nullptr)
        APP_THROW("Bad pointer");
    const DWORD dwLength = m_pBuffer->GetLength();
    m_pBuffer->Seek(0);
    // The image must be nothing but sections, each with a distinct reserved name; each section's
    // content is skipped here and read later by its own reader.
    while (!m_pBuffer->IsEndOfLimit(dwLength)) {
        ST_FIELD_ENTRY* pEntry = pRecord->ReadEntry(TRUE, dwLength);
        if (pEntry->stField.dwType != kCodeSection)
            APP_THROW("Invalid Data");
        m_pBuffer->Seek(pEntry->stField.dwEnd);
    }
}

void CAppStreamBin::LoadStream::ReadHeader(ST_FIELD_ENTRY* pEntry)
{
    if (pEntry == nullptr)
        APP_THROW("Bad pointer");
    m_pBuffer->Seek(pEntry->dwDataPos);
    LoadRecord record(this, pEntry->stField.dwEnd);
    unsigned int nIdent = 0;
    // A wrong ident means the stream is not in this format; a wrong version means a format this
    // code does not read.
    record.Do(GetName(ID_IDENT), nIdent);
    if (nIdent != IDENT_VALUE)
        APP_THROW("Bad file");
    unsigned int nVersion = 0;
    record.Do(GetName(ID_VERSION), nVersion);
    if (nVersion != VERSION_VALUE)
        APP_THROW("Bad file version");
}

void CAppStreamBin::LoadStream::ReadStrings(ST_FIELD_ENTRY* pEntry)
{
    if (pEntry == nullptr)
        APP_THROW("Bad pointer");
    const DWORD dwSize = pEntry->stField.dwEnd - pEntry->dwDataPos;
    // The size comes from a header already bounded by the stream length.
    std::vector<char> bytes(dwSize);
    m_pBuffer->Seek(pEntry->dwDataPos);
    if (dwSize != 0 && m_pBuffer->_Read(bytes.data(), dwSize) != dwSize)
        APP_THROW("Bad file size");
    // Each string runs to its zero byte; the last one may end with the section.
    UINT nRead = 0;
    // Example: the bytes a, b, 0, c give "ab" and then "c"; the bytes a, b, 0 give only "ab".
    for (DWORD i = 0; i < dwSize;) {
        const void* pZero = std::memchr(bytes.data() + i, 0, dwSize - i);
        const DWORD dwEnd = pZero ? static_cast<DWORD>(static_cast<const char*>(pZero) - bytes.data()) : dwSize;
        SetName(CString(bytes.data() + i, static_cast<int>(dwEnd - i)));
        // m_textLengths is filled in table order, and GetText charges by the same id.
        m_textLengths.push_back(dwEnd - i);
        ++nRead;
        i = pZero ? dwEnd + 1 : dwEnd;
    }
    // The table must end up with one entry per string read.
    if (nRead != m_names.GetCount())
        APP_THROW("Bad file format");
}

CString CAppStreamBin::LoadStream::GetText(DWORD dwId)
{
    // Charged before the copy is made; an id outside the table is GetName's.
    if (dwId < m_textLengths.size()) {
        const DWORD dwLength = m_textLengths[dwId];
        // Example: with 100 bytes left, a 60-byte name passes and leaves 40, and a second use of
        // it fails; reserved ids cost nothing.
        if (dwLength > m_nTextLeft)
            APP_THROW("Too much text");
        m_nTextLeft -= dwLength;
    }
    return GetName(dwId);
}

CAppParam* CAppStreamBin::LoadStream::CreateParam(DWORD dwClassId)
{
    CAppParam* pParam = nullptr;
    // The class is looked up by its stored name; an unregistered name fails.
    if (!CAppDynamic::GetRegisterClass(pParam, GetText(dwClassId)))
        APP_THROW("Bad pointer");
    return pParam;
}

void CAppStreamBin::LoadStream::ReadParam(ST_FIELD_ENTRY* pEntry, CAppParam*& pRoot, const CRuntimeClass* pRootClass)
{
    if (pEntry == nullptr)
        APP_THROW("Bad pointer");
    // An empty data section: the root was not saved.
    if (pEntry->dwDataPos == pEntry->stField.dwEnd)
        return;
    m_pBuffer->Seek(pEntry->dwDataPos);
    ST_FIELD stField;
    ReadField(stField, pEntry->stField.dwEnd);
    // A section element here holds no parameter and is ignored.
    if (stField.dwType == kCodeSection)
        return;
    if (stField.dwType != kCodeParam)
        APP_THROW("Bad file");

    std::unique_ptr<CAppParam> pCreated;
    CAppParam* pTarget = pRoot;
    // With no root given, one is created from the stored class name and held by pCreated until
    // Serialize succeeds, so a failed load frees it and leaves pRoot null.
    if (pTarget == nullptr) {
        pCreated.reset(CreateParam(stField.dwId));
        // A caller that needs a group is not handed anything else.
        if (pRootClass != nullptr && !pCreated->IsKindOf(pRootClass))
            APP_THROW("Root is not a group");
        pTarget = pCreated.get();
    }
    LoadRecord record(this, stField.dwEnd);
    pTarget->Serialize(&record);
    // A root passed in is filled in place and never replaced.
    if (pCreated)
        pRoot = pCreated.release();
}

// ---------------------------------------------------------------------------
// LoadRecord

CAppStreamBin::LoadRecord::LoadRecord(LoadStream* pStream, DWORD dwLimit, UINT nDepth)
    : m_pStream(pStream), m_nDepth(nDepth)
{
    // Indexes every field of one parameter between the current position and dwLimit, by
    // upper-cased name, without reading any values.
    if (pStream == nullptr)
        APP_THROW("Bad pointer");
    // Each child level builds a record one level deeper, so this bounds the recursion through
    // ReadChild.
    if (nDepth > kMaxDepth)
        APP_THROW("Bad data format");
    CAppToolsBin::Stream* pBuffer = pStream->GetBuffer();
    while (!pBuffer->IsEndOfLimit(dwLimit)) {
        ST_FIELD_ENTRY* pEntry = ReadEntry(TRUE, dwLimit);
        const DWORD dwType = pEntry->stField.dwType;
        if ((dwType & kTypeMask) == kCodeParam) {
            // A group field must carry the array flag; its children are indexed without names.
            if ((dwType & ~kTypeMask) != kVtArray)
                APP_THROW("Bad data format");
            // The children are listed here and read when their group loads.
            pEntry->dwDataPos = static_cast<DWORD>(m_entries.GetSize());
            while (!pBuffer->IsEndOfLimit(pEntry->stField.dwEnd)) {
                ST_FIELD_ENTRY* pChild = ReadEntry(FALSE, pEntry->stField.dwEnd);
                ++pEntry->dwCount;
                if ((pChild->stField.dwType & kTypeMask) != kCodeParam)
                    APP_THROW("Bad data format");
                // Each child's content is skipped here; ReadChild reads it later.
                pBuffer->Seek(pChild->stField.dwEnd);
            }
        } else {
            const DWORD dwCode = dwType & kTypeMask;
            const ULONGLONG nBytes = pEntry->stField.dwEnd - pEntry->dwDataPos;
            // Only plain values, or arrays of them, are accepted.
            if ((dwType & ~kTypeMask) != 0 && (dwType & ~kTypeMask) != kVtArray)
                APP_THROW("Invalid Data");
            if (dwCode == kVtEmpty) {
                pEntry->dwCount = 0;
            } else if (const UINT nBits = BitsPerValue(dwCode)) {
                // Leftover bytes that do not fill a value are not counted: 10 bytes of kVtI4 give
                // 80 / 32 = 2 values.
                pEntry->dwCount = static_cast<DWORD>(nBytes * 8 / nBits);
            } else {
                APP_THROW("Invalid Data");
            }
            pBuffer->Seek(pEntry->stField.dwEnd);
        }
    }
}

CAppStreamBin::LoadRecord::~LoadRecord() = default;

BOOL CAppStreamBin::LoadRecord::IsModeLoad()
{
    return TRUE;
}

CAppStreamBin::ST_FIELD_ENTRY* CAppStreamBin::LoadRecord::ReadEntry(BOOL bRegister, DWORD dwLimit)
{
    auto pEntry = std::make_unique<ST_FIELD_ENTRY>();
    m_pStream->ReadField(pEntry->stField, dwLimit);
    // Data begins right after the header that ReadField consumed.
    pEntry->dwDataPos = m_pStream->GetBuffer()->GetPosition();
    pEntry->dwCount = 0;
    if (bRegister) {
        // Fetching the name charges the text budget; a second entry with the same name, in any
        // letter case, is refused.
        CString strName = m_pStream->GetText(pEntry->stField.dwId);
        strName.MakeUpper();
        void* p = nullptr;
        if (m_mapNames.Lookup(strName, p))
            APP_THROW("Record name already exist");
        // The map holds the entry's position in m_entries, not a pointer.
        m_mapNames.SetAt(strName, reinterpret_cast<void*>(static_cast<uintptr_t>(m_entries.GetSize())));
    }
    m_entries.Add(pEntry.get());
    // Released only once m_entries holds it, so a failed Add frees it.
    return pEntry.release();
}

CAppStreamBin::ST_FIELD_ENTRY* CAppStreamBin::LoadRecord::FindEntry(const CString& strName) const
{
    // Lookup ignores case because ReadEntry stored the names upper-cased.
    CString strUpper(strName);
    strUpper.MakeUpper();
    void* p = nullptr;
    if (!m_mapNames.Lookup(strUpper, p))
        return nullptr;
    return m_entries.GetAt(static_cast<INT_PTR>(reinterpret_cast<uintptr_t>(p)));
}

BOOL CAppStreamBin::LoadRecord::GetField()
{
    // A field missing from the file gives FALSE and leaves m_pCurrent null, so GetCount returns 0.
    m_pCurrent = FindEntry(GetName());
    return m_pCurrent != nullptr;
}

UINT CAppStreamBin::LoadRecord::GetCount()
{
    return m_pCurrent != nullptr ? m_pCurrent->dwCount : 0;
}

void CAppStreamBin::LoadRecord::Serialize(void* pData, UINT nIndex)
{
    if (m_pCurrent == nullptr || pData == nullptr)
        APP_THROW("Bad pointer");
    // Indexes are bounded by the count computed when the record was built.
    if (nIndex >= m_pCurrent->dwCount)
        APP_THROW("Bad index");
    // The code comes from the type the parameter declares, not from the one stored; only variants
    // use the stored type.
    const UINT nCode = GetType() & kTypeMask;
    if (nCode == kCodeParam) {
        ReadChild(static_cast<CAppParam**>(pData), nIndex);
        return;
    }
    // A group field holds child elements, never values.
    if ((m_pCurrent->stField.dwType & kTypeMask) == kCodeParam)
        APP_THROW("Bad Field");
    // Only index 0 seeks; later indexes continue where the previous read stopped, so values must
    // be requested in order starting at 0.
    if (nIndex == 0)
        m_pStream->GetBuffer()->Seek(m_pCurrent->dwDataPos);

    CAppTools::Type::ST_DATA data;
    data.pVoid = pData;
    switch (nCode) {
    case kVtI1:
    case kVtUI1:
        *data.pUI1 = static_cast<BYTE>(m_pStream->ReadValue(1));
        break;
    case kVtI2:
    case kVtUI2:
        *data.pUI2 = static_cast<USHORT>(m_pStream->ReadValue(2));
        break;
    case kVtI4:
    case kVtUI4:
        *data.pUI4 = static_cast<DWORD>(m_pStream->ReadValue(4));
        break;
    case kVtI8:
    case kVtUI8:
        *data.pUI8 = m_pStream->ReadValue(8);
        break;
    case kCodeFlags:
        *data.pFlags = static_cast<DWORD>(m_pStream->ReadValue(4));
        break;
    case kCodeType:
        *data.pType = static_cast<unsigned int>(m_pStream->ReadValue(4));
        break;
    case kCodeString:
        *data.pString = m_pStream->GetText(static_cast<DWORD>(m_pStream->ReadValue(4)));
        break;
    case kVtVariant:
        ReadVariant(*data.pVariant);
        break;
    default:
        APP_THROW("Invalid Data");
    }
}

void CAppStreamBin::LoadRecord::ReadVariant(CAppVariant& value)
{
    // The variant takes whatever type the file holds; strings go through the text budget.
    const UINT nStored = m_pCurrent->stField.dwType & kTypeMask;
    if (nStored == kCodeString) {
        value = m_pStream->GetText(static_cast<DWORD>(m_pStream->ReadValue(4)));
        return;
    }
    const UINT nBytes = VariantBytes(nStored);
    if (nBytes == 0)
        APP_THROW("Invalid Data");
    const ULONGLONG nBits = m_pStream->ReadValue(nBytes);
    value.Clear();
    SetVariantBits(value, nStored, nBits);
}

void CAppStreamBin::LoadRecord::ReadChild(CAppParam** ppChild, UINT nIndex)
{
    if ((m_pCurrent->stField.dwType & kTypeMask) != kCodeParam)
        APP_THROW("Bad Field");
    // Example: with children listed from entry 4, nIndex 1 reads entry 5; the widened sum cannot
    // wrap.
    const ULONGLONG nPos = static_cast<ULONGLONG>(m_pCurrent->dwDataPos) + nIndex;
    if (nPos >= static_cast<ULONGLONG>(m_entries.GetSize()))
        APP_THROW("Bad data index");
    const ST_FIELD_ENTRY* pChildEntry = m_entries.GetAt(static_cast<INT_PTR>(nPos));
    if (pChildEntry == nullptr)
        APP_THROW("Bad pointer");
    // A child must be a plain parameter element, without the array flag.
    if (pChildEntry->stField.dwType != kCodeParam)
        APP_THROW("Bad Field");
    // Keys are tracked per group and start over when its first child loads.
    if (nIndex == 0)
        m_mapChildKeys.RemoveAll();

    m_pStream->GetBuffer()->Seek(pChildEntry->dwDataPos);
    std::unique_ptr<CAppParam> pChild(m_pStream->CreateParam(pChildEntry->stField.dwId));
    // The child record is one level deeper and so bounded by kMaxDepth.
    LoadRecord record(m_pStream, pChildEntry->stField.dwEnd, m_nDepth + 1);
    pChild->Serialize(&record);

    // Two children under one key: the group would keep only the first.
    CString strKey = pChild->GetKey();
    strKey.MakeUpper();
    void* p = nullptr;
    // Children without a key are not compared.
    if (!strKey.IsEmpty()) {
        if (m_mapChildKeys.Lookup(strKey, p))
            APP_THROW("Duplicate key %s", pChild->GetKey());
        m_mapChildKeys.SetAt(strKey, nullptr);
    }
    *ppChild = pChild.release();
}

// ---------------------------------------------------------------------------
// Static operations

namespace {

// A memory stream kept in fixed-size chunks: a save appends every element and
// patches its header afterwards; chunks never move, so the image is neither
// copied as it grows nor zeroed before it is written.
class CImageBuffer : public CAppToolsBin::Stream
{
public:
    void RemoveAll() override
    {
        // Drops every chunk, so the buffer starts empty again.
        m_chunks.clear();
        m_nLength = 0;
        m_nPosition = 0;
    }
    DWORD GetPosition() override { return m_nPosition; }
    DWORD GetLength() override { return m_nLength; }
    void Seek(DWORD nPosition) override
    {
        // Never beyond the length, so writes cannot leave unwritten bytes inside the data.
        if (nPosition > m_nLength)
            APP_THROW("Bad Position");
        m_nPosition = nPosition;
    }
    UINT _Read(void* pData, UINT nCount) override
    {
        // Reads are clamped to what is left, giving 0 at the end.
        nCount = std::min<UINT>(nCount, m_nLength - m_nPosition);
        BYTE* pOut = static_cast<BYTE*>(pData);
        for (UINT nDone = 0; nDone < nCount;) {
            // Example: with chunks of 262144 bytes, 10 bytes read from 262140 come as 4 from the
            // first chunk and 6 from the next.
            const UINT nPiece = Piece(nCount - nDone);
            std::memcpy(pOut + nDone, At(), nPiece);
            m_nPosition += nPiece;
            nDone += nPiece;
        }
        return nCount;
    }
    void _Write(const void* pData, UINT nCount) override
    {
        if (nCount == 0)
            return;
        const ULONGLONG nEnd = static_cast<ULONGLONG>(m_nPosition) + nCount;
        // Positions are 32-bit, so an image may not pass 0xFFFFFFFF bytes.
        if (pData == nullptr || nEnd > 0xFFFFFFFFull)
            APP_THROW("Bad pointer");
        // Chunks are added before copying, so At always finds one.
        if (nEnd > m_chunks.size() * kChunkSize)
            AddChunks(nEnd);
        const BYTE* pIn = static_cast<const BYTE*>(pData);
        for (UINT nDone = 0; nDone < nCount;) {
            const UINT nPiece = Piece(nCount - nDone);
            std::memcpy(At(), pIn + nDone, nPiece);
            m_nPosition += nPiece;
            nDone += nPiece;
        }
        // Rewriting a patched header leaves the length as it was.
        m_nLength = std::max(m_nLength, m_nPosition);
    }

private:
    static constexpr UINT kChunkSize = 1u << 18;

    void AddChunks(ULONGLONG nEnd)
    {
        // An allocation failure becomes the library's exception.
        try {
            while (m_chunks.size() * kChunkSize < nEnd)
                m_chunks.emplace_back(new BYTE[kChunkSize]);
        } catch (const std::bad_alloc&) {
            APP_THROW("Bad pointer");
        }
    }

    // Valid only while the position lies inside an allocated chunk, which _Write ensures before
    // copying.
    BYTE* At() const { return m_chunks[m_nPosition / kChunkSize].get() + m_nPosition % kChunkSize; }
    // What of nLeft lies in the chunk of the position.
    UINT Piece(UINT nLeft) const { return std::min(nLeft, kChunkSize - m_nPosition % kChunkSize); }

    std::vector<std::unique_ptr<BYTE[]>> m_chunks;
    DWORD m_nLength = 0;
    DWORD m_nPosition = 0;
};

// Copies the rest of one stream to another, a block at a time.
void CopyStream(CAppToolsBin::Stream& from, CAppToolsBin::Stream& to)
{
    BYTE block[65536];
    for (;;) {
        // The position check avoids a read call at the end; a read that returns 0 also stops the
        // copy.
        const UINT nRead = from.GetPosition() < from.GetLength() ? from._Read(block, sizeof block) : 0;
        if (nRead == 0)
            return;
        to._Write(block, nRead);
    }
}

} // namespace

void CAppStreamBin::Save(CAppParam* pRoot, CString strPath, CAppRuleParam* pFilter)
{
    // The image is built in memory first: a failed save never opens the file,
    // and the file replaces the previous one only once it is complete (a
    // temporary file beside it, flushed, then renamed).
    CImageBuffer image;
    {
        // The scope finishes the save before the image is copied.
        SaveStream save(&image, pRoot, pFilter);
    }
    CAppToolsBin::File file;
    if (!file.Open(strPath, TRUE))
        APP_THROW("File not create");
    // Copies the whole image from its start.
    image.Seek(0);
    CopyStream(image, file);
    file.Close();
}

CAppParamGroup* CAppStreamBin::Load(CString strPath)
{
    try {
        // The whole file is read into memory once: the loader seeks a lot, and
        // every seek would empty the file's read buffer.
        CImageBuffer image;
        {
            // Sized before anything is read: its length is kept in 32 bits, and a file of
            // gigabytes would be read whole before its offsets are found wrong.
            const int fd = OpenRegularFile(strPath.GetString(), nullptr, MAX_PARAM_FILE_SIZE);
            // A file larger than MAX_PARAM_FILE_SIZE fails with EFBIG and is refused; other open
            // errors are left to file.Open below, which then returns nullptr.
            if (fd < 0 && errno == EFBIG)
                APP_THROW("File too large");
            // The descriptor served only the size check.
            if (fd >= 0)
                ::close(fd);
            CAppToolsBin::File file;
            if (!file.Open(strPath, FALSE))
                return nullptr;
            CopyStream(file, image);
            file.Close();
        }
        CAppParam* pRoot = nullptr;
        // The root must be a CAppParamGroup; an empty data section returns nullptr.
        LoadStream load(&image, pRoot, RUNTIME_CLASS(CAppParamGroup));
        return static_cast<CAppParamGroup*>(pRoot);
    } catch (const std::bad_alloc&) {
        // A memory failure anywhere in the load becomes the library's exception.
        APP_THROW("Not enough memory");
    }
}

CAppToolsBin::Stream* CAppStreamBin::CreateUndo(CAppParam* pParam)
{
    // Built in chunks, then copied into a stream that takes it in one allocation.
    CImageBuffer image;
    {
        SaveStream save(&image, pParam, nullptr);
    }
    // Capacity is at least 4096 bytes; the caller owns the returned stream, positioned at 0.
    auto pImage = std::make_unique<CAppToolsBin::Memory>(std::max<UINT>(image.GetLength(), 4096));
    image.Seek(0);
    CopyStream(image, *pImage);
    pImage->Seek(0);
    return pImage.release();
}

void CAppStreamBin::MakeUndo(CAppToolsBin::Stream* pStream, CAppParam* pTarget)
{
    if (pTarget == nullptr)
        APP_THROW("Bad pointer");
    try {
        // The image is first loaded into a fresh object of the target's class,
        // as a load from a file would: only an image that loads whole reaches
        // the target, which a failure therefore leaves as it was.
        // A class that cannot be created by name is loaded in place directly.
        std::unique_ptr<CObject> pObject(pTarget->GetRuntimeClass()->CreateObject());
        // Created objects that are not a CAppParam are skipped, as are classes whose CreateObject
        // returns null.
        if (pObject != nullptr) {
            CAppParam* pTrial =
                static_cast<CAppParam*>(CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParam), pObject.get()));
            if (pTrial != nullptr) {
                // Discarded at the end of this block; its only effect is to throw if the image
                // does not load.
                LoadStream trial(pStream, pTrial);
            }
        }
        // The trial object is destroyed before the real load; ReadSections seeks to 0 itself, so
        // the same stream is read again from the start.
        pObject.reset();
        CAppParam* pRoot = pTarget;
        LoadStream load(pStream, pRoot);
    } catch (const std::bad_alloc&) {
        APP_THROW("Not enough memory");
    }
}
