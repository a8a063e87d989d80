// Resources by id: each deliverable owns one bundle holding its string tables
// (English and French, or one edition-fixed table) and its data resources. The
// bundles of every loaded module form the module chain that lookups search, in
// load order. The language setting picks the table of each bundle.
//
// A deliverable declares its bundle once, as a static object in one of its
// sources, so it joins the chain when the module loads and leaves it when the
// module unloads:
//
//     const ST_STRING_RESOURCE kEnglish[] = {{IDS_FATAL, "Fatal error."}, ...};
//     const ST_STRING_RESOURCE kFrench[] = {{IDS_FATAL, "Erreur fatale."}, ...};
//     CResourceBundle g_resources("Tarvic", kEnglish, kFrench);
//
// and reads its texts with g_resources.LoadString(id, text) (its own table
// only) or AfxLoadString / CString::LoadString (the whole chain). The program
// calls SetResourceLanguage at start from the language setting. A library
// edition fixed to one language registers its one table as LANGUAGE_NEUTRAL.
#pragma once

#include "platform/String.h"

#include <cstddef>
#include <vector>

enum EN_LANGUAGE {
    LANGUAGE_ENGLISH = 0,
    LANGUAGE_FRENCH = 1,
    LANGUAGE_NEUTRAL = 2 // an edition's only table, used whatever the language
};

struct ST_STRING_RESOURCE
{
    UINT nId;
    const char* pszText;
};

struct ST_DATA_RESOURCE
{
    UINT nId;
    UINT nType; // e.g. RT_HTML
    const void* pData;
    UINT nSize;
};

constexpr UINT RT_HTML = 23;
constexpr UINT RT_BITMAP = 2; // a PNG image

class TARVIC_EXPORT CResourceBundle
{
public:
    // Joins the module chain; leaves it on destruction (when the module unloads).
    explicit CResourceBundle(const char* pszName);
    // With its English and French tables.
    template <size_t N, size_t M>
    CResourceBundle(const char* pszName, const ST_STRING_RESOURCE (&english)[N], const ST_STRING_RESOURCE (&french)[M])
        : CResourceBundle(pszName)
    {
        AddStringTable(LANGUAGE_ENGLISH, english, N);
        AddStringTable(LANGUAGE_FRENCH, french, M);
    }
    ~CResourceBundle();
    CResourceBundle(const CResourceBundle&) = delete;
    CResourceBundle& operator=(const CResourceBundle&) = delete;

    // The tables and data must outlive the bundle (static arrays).
    void AddStringTable(EN_LANGUAGE enLanguage, const ST_STRING_RESOURCE* pTable, size_t nCount);
    void AddData(const ST_DATA_RESOURCE* pTable, size_t nCount);

    const CString& GetName() const { return m_strName; }
    // The text of the id in the current language (the neutral table, then
    // English, when that language has none); FALSE when the bundle lacks it.
    BOOL LoadString(UINT nId, CString& strText) const;
    BOOL FindData(UINT nId, UINT nType, const void*& pData, UINT& nSize) const;

private:
    struct ST_TABLE
    {
        EN_LANGUAGE enLanguage;
        const ST_STRING_RESOURCE* pTable;
        size_t nCount;
    };
    CString m_strName;
    std::vector<ST_TABLE> m_tables;
    std::vector<ST_DATA_RESOURCE> m_data;
};

// The process-wide language of the string tables (English by default).
TARVIC_EXPORT void SetResourceLanguage(EN_LANGUAGE enLanguage);
TARVIC_EXPORT EN_LANGUAGE GetResourceLanguage();

// Searches the module chain; FALSE (and an empty text) when no bundle has the id.
TARVIC_EXPORT BOOL AfxLoadString(UINT nId, CString& strText);
TARVIC_EXPORT BOOL AfxFindResourceData(UINT nId, UINT nType, const void*& pData, UINT& nSize);
// The bundle of that name in the chain, null when none.
TARVIC_EXPORT const CResourceBundle* AfxFindResourceBundle(const char* pszName);

// The bundle that lives in the same loaded module as the address (any
// function or object of that module, such as an entry point it exports);
// null when that module has none.
TARVIC_EXPORT const CResourceBundle* AfxFindResourceBundleOfModule(const void* pAddressInModule);
