/*
 * Writes a .Bin/.Def pair. Open creates the .Bin only when no file of that name exists. AddValue
 * and AddString append field records to m_section, reserving the 16-byte section head on the first
 * field. WriteSection fills the head and writes the whole buffer. CloseFiles closes the .Bin and
 * writes the .Def from m_order, numbering names from 1 in first-use order. Abandon drops
 * everything without a dictionary, which is also what destruction does.
 */
#include "StructFileWriter.h"

#include <cstring>

CStructFileWriter::~CStructFileWriter()
{
    // A pair never closed through CloseFiles gets no .Def.
    Abandon();
}

void CStructFileWriter::Abandon()
{
    // Closes the .Bin, discards the .Def and forgets names, order and section, whatever state the
    // writer is in.
    CBufFile::Close();
    m_def.Abort();
    CStructFile::Reset();
    m_order.clear();
}

void CStructFileWriter::Reset()
{
    // A writer still valid writes its dictionary before everything is dropped.
    if (m_bValid) CloseFiles();
    Abandon();
}

BOOL CStructFileWriter::Open()
{
    Abandon();
    // modeCreateNew makes an existing .Bin a failure instead of overwriting it.
    if (!CBufFile::Open(m_strBinName, CFile::modeCreateNew | CFile::modeWrite)) return FALSE;
    m_bValid = TRUE;
    return TRUE;
}

DWORD CStructFileWriter::NameNumber(const char* pszName)
{
    CString strName(pszName);
    auto it = m_names.find(strName);
    if (it != m_names.end()) return it->second;
    // A name must keep its zero within the 50 bytes of its dictionary record.
    if (strName.GetLength() >= static_cast<int>(DEF_NAME_SIZE)) return 0;
    // The first new name gets 1, matching the record index + 1 that CloseFiles writes.
    DWORD dwNumber = m_dwNextName++;
    m_names.emplace(strName, dwNumber);
    m_order.push_back(strName);
    return dwNumber;
}

BOOL CStructFileWriter::AddValue(const char* pszName, const void* pData, UINT nSize)
{
    // A null pData is allowed only together with a size of 0.
    if (!m_bValid || !pszName || (!pData && nSize)) return FALSE;
    DWORD dwName = NameNumber(pszName);
    if (dwName == 0) return FALSE;
    // The first field of a section reserves room for the head that WriteSection fills.
    if (m_section.empty()) m_section.resize(SECTION_HEAD_SIZE);
    size_t nAt = m_section.size();
    m_section.resize(nAt + FIELD_HEAD_SIZE + nSize);
    BYTE* p = m_section.data() + nAt;
    StructPutDword(p, nSize);
    // The count is always 1 here; the reader checks count × element size against the field size.
    StructPutDword(p + 4, 1);
    StructPutDword(p + 8, dwName);
    if (nSize) std::memcpy(p + FIELD_HEAD_SIZE, pData, nSize);
    return TRUE;
}

BOOL CStructFileWriter::AddString(const char* pszName, const char* pszText)
{
    if (!pszText) pszText = "";
    // The size includes the terminating zero: "AB" takes 3 bytes, and null text is stored as an
    // empty string of 1 byte.
    return AddValue(pszName, pszText, static_cast<UINT>(std::strlen(pszText) + 1));
}

BOOL CStructFileWriter::WriteSection(const char* pszName, DWORD dwId, DWORD dwParent)
{
    // A section needs at least one field.
    if (!m_bValid || m_section.size() <= SECTION_HEAD_SIZE) return FALSE;
    DWORD dwName = NameNumber(pszName);
    if (dwName == 0) return FALSE;
    BYTE* p = m_section.data();
    // The length word counts everything after itself. With one DWORD field the buffer is 16 + 12 +
    // 4 = 32 bytes and the word holds 28, exactly what the reader then reads.
    StructPutDword(p, static_cast<DWORD>(m_section.size() - 4));
    StructPutDword(p + 4, dwId);
    StructPutDword(p + 8, dwParent);
    StructPutDword(p + 12, dwName);
    try {
        Write(m_section.data(), static_cast<UINT>(m_section.size()));
    } catch (const CFileException&) {
        // After a failed write the writer is no longer valid, so later adds and sections fail and
        // CloseFiles abandons.
        m_section.clear();
        m_bValid = FALSE;
        return FALSE;
    }
    m_section.clear();
    return TRUE;
}

BOOL CStructFileWriter::CloseFiles()
{
    if (!m_bValid) {
        Abandon();
        return FALSE;
    }
    BOOL bOk = TRUE;
    try {
        CFile::Close();
    } catch (const CFileException&) {
        bOk = FALSE;
    }
    // Cleared whether or not the close succeeded.
    m_bOpen = FALSE;
    // The .Def is written only after the .Bin closed cleanly, and never over an existing file.
    if (bOk && m_def.Open(m_strDefName, CFile::modeCreateNew | CFile::modeWrite)) {
        try {
            // The records start zero-filled, so each name is followed by zeros. NameNumber kept
            // names below 50 characters, so each zero stays inside its field.
            std::vector<BYTE> records(m_order.size() * DEF_RECORD_SIZE, 0);
            for (size_t i = 0; i < m_order.size(); ++i) {
                BYTE* p = records.data() + i * DEF_RECORD_SIZE;
                StructPutDword(p, static_cast<DWORD>(i + 1));
                std::memcpy(p + 4, m_order[i].GetString(), static_cast<size_t>(m_order[i].GetLength()));
            }
            // An empty name list gives an empty .Def, which the reader accepts as zero records.
            if (!records.empty()) m_def.Write(records.data(), static_cast<UINT>(records.size()));
            m_def.Close();
        } catch (const CFileException&) {
            m_def.Abort();
            bOk = FALSE;
        }
    } else {
        bOk = FALSE;
    }
    // The writer is empty again on every path, success or not.
    Abandon();
    return bOk;
}
