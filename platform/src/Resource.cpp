/*
 * Keeps a process-wide chain of resource bundles and looks up strings and data blobs by id across
 * them. Each bundle registers itself when it is constructed and leaves when it is destroyed. One
 * mutex guards the chain, while the language is an atomic read outside it. String lookup tries the
 * current language, then neutral, then English, and takes the first hit. The module-scoped lookups
 * match a bundle by the load address of the module that holds the bundle object.
 */
#include "platform/Resource.h"
#include "platform/ModuleResources.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {
// Read without the chain lock, so a language change can take effect in the middle of a lookup.
std::atomic<int> g_language{LANGUAGE_ENGLISH};

std::mutex& ChainMutex()
{
    // A function-local static is built on first use, so static bundles in other translation units
    // can register during static initialisation.
    static std::mutex m;
    return m;
}
std::vector<const CResourceBundle*>& Chain()
{
    static std::vector<const CResourceBundle*> chain;
    return chain;
}

const char* FindIn(const ST_STRING_RESOURCE* p, size_t n, UINT nId)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i].nId == nId)
            return p[i].pszText;
    return nullptr;
}
}

// The chain keeps raw pointers; the destructor is what takes them out again.
CResourceBundle::CResourceBundle(const char* pszName) : m_strName(pszName)
{
    std::lock_guard<std::mutex> lock(ChainMutex());
    Chain().push_back(this);
}

CResourceBundle::~CResourceBundle()
{
    std::lock_guard<std::mutex> lock(ChainMutex());
    auto& chain = Chain();
    chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
}

// Only the pointer is kept, so the table must outlive the bundle; null or empty tables are
// ignored.
void CResourceBundle::AddStringTable(EN_LANGUAGE enLanguage, const ST_STRING_RESOURCE* pTable, size_t nCount)
{
    if (pTable && nCount)
        m_tables.push_back({enLanguage, pTable, nCount});
}

void CResourceBundle::AddData(const ST_DATA_RESOURCE* pTable, size_t nCount)
{
    if (pTable)
        m_data.insert(m_data.end(), pTable, pTable + nCount);
}

BOOL CResourceBundle::LoadString(UINT nId, CString& strText) const
{
    const EN_LANGUAGE order[] = {static_cast<EN_LANGUAGE>(g_language.load()), LANGUAGE_NEUTRAL, LANGUAGE_ENGLISH};
    // Language is the outer loop, so a French string in a later table beats an English one in the
    // first table.
    for (EN_LANGUAGE lang : order)
        for (const ST_TABLE& t : m_tables)
            if (t.enLanguage == lang)
                if (const char* psz = FindIn(t.pTable, t.nCount, nId)) {
                    strText = psz;
                    return TRUE;
                }
    return FALSE;
}

BOOL CResourceBundle::FindData(UINT nId, UINT nType, const void*& pData, UINT& nSize) const
{
    // The first entry with both the id and the type wins; later duplicates are never reached.
    for (const ST_DATA_RESOURCE& d : m_data)
        if (d.nId == nId && d.nType == nType) {
            pData = d.pData;
            nSize = d.nSize;
            return TRUE;
        }
    return FALSE;
}

void SetResourceLanguage(EN_LANGUAGE enLanguage)
{
    // Any value other than French becomes English, LANGUAGE_NEUTRAL included.
    g_language = enLanguage == LANGUAGE_FRENCH ? LANGUAGE_FRENCH : LANGUAGE_ENGLISH;
}

EN_LANGUAGE GetResourceLanguage()
{
    return static_cast<EN_LANGUAGE>(g_language.load());
}

BOOL AfxLoadString(UINT nId, CString& strText)
{
    std::lock_guard<std::mutex> lock(ChainMutex());
    // Bundles are tried in order of construction: an earlier bundle's English text beats a later
    // bundle's French text.
    for (const CResourceBundle* p : Chain())
        if (p->LoadString(nId, strText))
            return TRUE;
    strText.Empty();
    return FALSE;
}

BOOL AfxFindResourceData(UINT nId, UINT nType, const void*& pData, UINT& nSize)
{
    std::lock_guard<std::mutex> lock(ChainMutex());
    for (const CResourceBundle* p : Chain())
        if (p->FindData(nId, nType, pData, nSize))
            return TRUE;
    // On a miss, pData and nSize are left unchanged.
    return FALSE;
}

const CResourceBundle* AfxFindResourceBundle(const char* pszName)
{
    std::lock_guard<std::mutex> lock(ChainMutex());
    for (const CResourceBundle* p : Chain())
        if (p->GetName() == pszName)
            return p;
    return nullptr;
}

BOOL CString::LoadString(UINT nID)
{
    return AfxLoadString(nID, *this);
}

namespace {

// The load address of the module that holds the address; null when there is none.
const void* ModuleBase(const void* pAddress)
{
    Dl_info info{};
    // dli_fbase is the module's load address; a null address or a failed dladdr gives null.
    return pAddress && ::dladdr(pAddress, &info) != 0 ? info.dli_fbase : nullptr;
}

} // namespace

const CResourceBundle* AfxFindResourceBundleOfModule(const void* pAddressInModule)
{
    const void* pBase = ModuleBase(pAddressInModule);
    if (!pBase)
        return nullptr;
    std::lock_guard<std::mutex> lock(ChainMutex());
    for (const CResourceBundle* p : Chain())
        if (ModuleBase(p) == pBase)
            return p;
    return nullptr;
}

BOOL AfxFindResourceDataOfModule(const void* pAddressInModule, UINT nId, UINT nType, const void*& pData, UINT& nSize)
{
    const void* pBase = ModuleBase(pAddressInModule);
    if (!pBase)
        return FALSE;
    std::lock_guard<std::mutex> lock(ChainMutex());
    for (const CResourceBundle* p : Chain())
        if (ModuleBase(p) == pBase && p->FindData(nId, nType, pData, nSize))
            return TRUE;
    return FALSE;
}
