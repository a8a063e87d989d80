// CStructFile: what the reader and the writer of a structured file pair share:
// the ".Bin" data file (sections of named fields) and the ".Def" dictionary
// of 54-byte records that numbers the names.
#pragma once

#include "BufFile.h"
#include "platform/String.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

class CStructFile : public CBufFile
{
public:
    static constexpr UINT DEF_RECORD_SIZE = 54;
    static constexpr UINT DEF_NAME_SIZE = 50;
    static constexpr UINT SECTION_HEAD_SIZE = 16;
    static constexpr UINT FIELD_HEAD_SIZE = 12;

    // "<folder><base><board>_<channel>.Bin" and ".Def".
    void SetChannelNames(const char* pszFolder, const char* pszBase, int nBoard, int nChannel);
    void SetFileNames(const CString& strBin, const CString& strDef);
    const CString& GetBinName() const { return m_strBinName; }
    const CString& GetDefName() const { return m_strDefName; }
    BOOL IsValid() const { return m_bValid; }

    // Closes the file and forgets the names and the section.
    virtual void Reset();

protected:
    struct ST_FIELD
    {
        size_t nOffset = 0; // of the data in the section buffer
        DWORD dwSize = 0;
        DWORD dwCount = 0;
    };

    std::vector<BYTE> m_section;
    std::unordered_map<DWORD, ST_FIELD> m_fields;
    std::map<CString, DWORD> m_names;
    CString m_strBinName;
    CString m_strDefName;
    BOOL m_bValid = FALSE;
    DWORD m_dwSectionId = 0;
    DWORD m_dwParentId = 0;
    DWORD m_dwSectionName = 0;
    DWORD m_dwNextName = 1;
};

// Little-endian words of the files, whatever the machine.
inline DWORD StructGetDword(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

inline void StructPutDword(BYTE* p, DWORD dw)
{
    p[0] = static_cast<BYTE>(dw);
    p[1] = static_cast<BYTE>(dw >> 8);
    p[2] = static_cast<BYTE>(dw >> 16);
    p[3] = static_cast<BYTE>(dw >> 24);
}
