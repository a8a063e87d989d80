/*
 * Reads a .Bin/.Def pair. Open loads the dictionary into m_nameArray (number to name) and m_names
 * (name to number), then opens the .Bin through CBufFile. First rewinds and Next continues; each
 * reads one whole section into m_section and indexes its fields by name number in m_fields, with
 * offsets into that buffer. A read by name goes from m_names to m_fields. Break clears the fields
 * and marks the pair broken, so every later read answers FALSE until First rewinds.
 */
#include "StructFileReader.h"

#include <cstring>

// Also forgets the number-to-name array and the broken flag, which the shared Reset does not know
// about.
void CStructFileReader::Reset()
{
    CStructFile::Reset();
    m_nameArray.clear();
    m_bBroken = FALSE;
}

// Always returns FALSE, so failure paths can end with "return Break();".
BOOL CStructFileReader::Break()
{
    m_bValid = FALSE;
    m_bBroken = TRUE;
    m_fields.clear();
    return FALSE;
}

BOOL CStructFileReader::Open()
{
    // Nothing from an earlier pair survives a failed open.
    Reset();
    try {
        CFile def;
        // A missing .Def is a plain failure; m_bBroken stays FALSE, so callers can tell an absent
        // pair from a damaged one.
        if (!def.Open(m_strDefName, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
        ULONGLONG nLength = def.GetLength();
        // Only whole 54-byte records are accepted: 108 bytes gives 2 records, while 110 marks the
        // pair broken.
        if (nLength % DEF_RECORD_SIZE != 0) {
            Reset();
            m_bBroken = TRUE;
            return FALSE;
        }
        size_t nRecords = static_cast<size_t>(nLength / DEF_RECORD_SIZE);
        // One slot more than the record count, so a dictionary numbered from 1 fits. With 2
        // records, numbers 0 to 2 are accepted and 3 breaks the pair.
        m_nameArray.assign(nRecords + 1, CString());
        BYTE record[DEF_RECORD_SIZE];
        for (size_t i = 0; i < nRecords; ++i) {
            // A short read ends the loop early and keeps the names read so far.
            if (def.Read(record, DEF_RECORD_SIZE) != DEF_RECORD_SIZE) break;
            DWORD dwNumber = StructGetDword(record);
            const char* pszName = reinterpret_cast<const char*>(record + 4);
            // The name must end with its zero inside the 50-byte name field.
            const void* pZero = std::memchr(pszName, 0, DEF_NAME_SIZE);
            if (dwNumber >= m_nameArray.size() || !pZero) {
                Reset();
                m_bBroken = TRUE;
                return FALSE;
            }
            CString strName(pszName, static_cast<int>(static_cast<const char*>(pZero) - pszName));
            m_nameArray[dwNumber] = strName;
            // When a name appears twice, the later record's number is the one used by look-ups.
            m_names[strName] = dwNumber;
        }
        def.Close();
        // A missing .Bin fails without the broken flag, as a missing .Def does.
        if (!CBufFile::Open(m_strBinName, CFile::modeRead | CFile::shareDenyWrite)) {
            Reset();
            return FALSE;
        }
    } catch (const CFileException&) {
        Reset();
        m_bBroken = TRUE;
        return FALSE;
    }
    m_bValid = TRUE;
    return TRUE;
}

BOOL CStructFileReader::First()
{
    // Valid and broken are set back, so reading can restart after the end or after a fault.
    if (!IsBufOpen()) return FALSE;
    m_bValid = TRUE;
    m_bBroken = FALSE;
    try {
        Rewind();
    } catch (const CFileException&) {
        return Break();
    }
    return ReadSection();
}

BOOL CStructFileReader::Next()
{
    // Once the end or a fault has cleared the valid flag, Next reads nothing.
    return m_bValid ? ReadSection() : FALSE;
}

// Layout of a section: a 4-byte length, then that many bytes. These hold the id, parent and name
// number (12 bytes), then fields, each a 12-byte head (size, count, name number) followed by size
// data bytes.
BOOL CStructFileReader::ReadSection()
{
    m_fields.clear();
    try {
        BYTE head[4];
        UINT nGot = Read(head, 4);
        // No bytes at a section boundary is the clean end: valid is cleared but the pair is not
        // broken.
        if (nGot == 0) {
            m_bValid = FALSE;
            return FALSE;
        }
        if (nGot < 4) return Break();
        DWORD dwLength = StructGetDword(head);
        // The length is checked against what the file still holds before anything is allocated.
        if (dwLength < 12 || dwLength > GetRemaining()) return Break();
        m_section.resize(dwLength);
        if (Read(m_section.data(), dwLength) != dwLength) return Break();
    } catch (const CFileException&) {
        return Break();
    }
    const BYTE* p = m_section.data();
    m_dwSectionId = StructGetDword(p);
    m_dwParentId = StructGetDword(p + 4);
    m_dwSectionName = StructGetDword(p + 8);
    size_t nPos = 12;
    const size_t nEnd = m_section.size();
    while (nPos < nEnd) {
        if (nEnd - nPos < FIELD_HEAD_SIZE) return Break();
        ST_FIELD field;
        field.dwSize = StructGetDword(p + nPos);
        field.dwCount = StructGetDword(p + nPos + 4);
        DWORD dwName = StructGetDword(p + nPos + 8);
        nPos += FIELD_HEAD_SIZE;
        // The test is written as size > remaining rather than nPos + size > end, so a huge size
        // cannot wrap the sum.
        if (field.dwSize > nEnd - nPos) return Break();
        field.nOffset = nPos;
        // Two fields with the same name number in one section: the later one replaces the earlier.
        m_fields[dwName] = field;
        nPos += field.dwSize;
    }
    return TRUE;
}

CString CStructFileReader::GetSectionName() const
{
    // A name number outside the dictionary gives an empty name.
    return m_dwSectionName < m_nameArray.size() ? m_nameArray[m_dwSectionName] : CString();
}

// Null when the name is not in the dictionary or the current section has no field with its number.
const CStructFile::ST_FIELD* CStructFileReader::FindField(const char* pszName) const
{
    auto itName = m_names.find(CString(pszName));
    if (itName == m_names.end()) return nullptr;
    auto itField = m_fields.find(itName->second);
    return itField == m_fields.end() ? nullptr : &itField->second;
}

BOOL CStructFileReader::ReadValue(const char* pszName, void* pDest, UINT nSize)
{
    if (!m_bValid || !pDest) return FALSE;
    const ST_FIELD* pField = FindField(pszName);
    // A missing field or a count of 0 is success, and pDest keeps whatever the caller put there.
    if (!pField || pField->dwCount == 0) return TRUE;
    // The product is taken in 64 bits so count × nSize cannot wrap. A field of count 3 and size 12
    // read with nSize 4 passes, and only its first element is copied.
    if (static_cast<ULONGLONG>(pField->dwCount) * nSize != pField->dwSize) return Break();
    std::memcpy(pDest, m_section.data() + pField->nOffset, nSize);
    return TRUE;
}

// bPresent tells a missing field (text untouched) from a present one. A present field whose count
// or size is 0, or whose first byte is zero, gives "" with length 0. Otherwise the zero must lie
// inside the field, or the pair breaks.
BOOL CStructFileReader::FieldText(const char* pszName, const char*& pszText, size_t& nLength, BOOL& bPresent)
{
    bPresent = FALSE;
    if (!m_bValid) return FALSE;
    const ST_FIELD* pField = FindField(pszName);
    if (!pField) return TRUE;
    bPresent = TRUE;
    pszText = "";
    nLength = 0;
    if (pField->dwCount == 0 || pField->dwSize == 0 || m_section[pField->nOffset] == 0) return TRUE;
    const char* pszData = reinterpret_cast<const char*>(m_section.data() + pField->nOffset);
    const void* pZero = std::memchr(pszData, 0, pField->dwSize);
    if (!pZero) return Break();
    pszText = pszData;
    nLength = static_cast<size_t>(static_cast<const char*>(pZero) - pszData);
    return TRUE;
}

BOOL CStructFileReader::ReadString(const char* pszName, CString& strDest)
{
    const char* pszText = nullptr;
    size_t nLength = 0;
    BOOL bPresent = FALSE;
    if (!FieldText(pszName, pszText, nLength, bPresent)) return FALSE;
    if (bPresent) strDest = CString(pszText, static_cast<int>(nLength));
    return TRUE;
}

BOOL CStructFileReader::ReadString(const char* pszName, char* pszDest, size_t nSize)
{
    if (!pszDest || nSize == 0) return FALSE;
    const char* pszText = nullptr;
    size_t nLength = 0;
    BOOL bPresent = FALSE;
    if (!FieldText(pszName, pszText, nLength, bPresent)) return FALSE;
    if (!bPresent) return TRUE;
    // The text and its zero must fit: "ABC" needs nSize of at least 4.
    if (nLength + 1 > nSize) return Break();
    std::memcpy(pszDest, pszText, nLength);
    pszDest[nLength] = '\0';
    return TRUE;
}
