// CStructFileWriter: writes a ".Bin"/".Def" pair. Fields gather in the section
// buffer; WriteSection writes them out; Close writes the dictionary.
#pragma once

#include "StructFile.h"

class CStructFileWriter : public CStructFile
{
public:
    ~CStructFileWriter() override;
    void Reset() override;
    BOOL Open();
    using CBufFile::Open;
    BOOL AddValue(const char* pszName, const void* pData, UINT nSize);
    BOOL AddValue(const char* pszName, DWORD dwValue) { return AddValue(pszName, &dwValue, sizeof dwValue); }
    BOOL AddString(const char* pszName, const char* pszText);
    BOOL AddString(const char* pszName, const CString& strText) { return AddString(pszName, strText.GetString()); }
    BOOL WriteSection(const char* pszName, DWORD dwId, DWORD dwParent);
    // Closes ".Bin" and writes ".Def"; FALSE when anything could not be written.
    BOOL CloseFiles();

private:
    DWORD NameNumber(const char* pszName);
    void Abandon();

    std::vector<CString> m_order;
    CFile m_def;
};
