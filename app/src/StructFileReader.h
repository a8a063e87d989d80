// CStructFileReader: reads a ".Bin"/".Def" pair section by section. Every
// length, count and name number is checked against what is there; a broken
// file clears the valid flag and every later read answers FALSE.
#pragma once

#include "StructFile.h"

class CStructFileReader : public CStructFile
{
public:
    void Reset() override;
    virtual BOOL Open();
    using CBufFile::Open;
    // Rewinds and reads the first section; FALSE at the end or on a broken file.
    BOOL First();
    BOOL Next();
    CString GetSectionName() const;
    // Copies nSize bytes of a field whose count × nSize is its data length;
    // a missing field or a count of 0 leaves pDest as it is.
    BOOL ReadValue(const char* pszName, void* pDest, UINT nSize);
    BOOL ReadString(const char* pszName, CString& strDest);
    // Into a fixed field: a text that does not fit in nSize (with its zero) breaks the file.
    BOOL ReadString(const char* pszName, char* pszDest, size_t nSize);
    // Set once the reading stopped on a fault rather than at the end.
    BOOL IsBroken() const { return m_bBroken; }

private:
    BOOL ReadSection();
    BOOL Break();
    const ST_FIELD* FindField(const char* pszName) const;
    BOOL FieldText(const char* pszName, const char*& pszText, size_t& nLength, BOOL& bPresent);

    std::vector<CString> m_nameArray;
    BOOL m_bBroken = FALSE;
};
