/*
 * Keeps registries of creatable classes, called contexts. Each context maps an upper-cased class
 * name to its registration record and keeps two maps between class names and aliases. The first
 * SetRegisterClass creates a working context and copies the library context into it. Extension
 * modules capture that working context pointer and later make it current again. Every lookup,
 * creation and resources pass reads m_pCurrentClassRegister and falls back when it is null. The
 * library context is filled lazily from the part of the working context that VantorDefaultContext
 * recorded. Every context created here goes into m_pAutoDelete, and ReleaseContexts, run from the
 * static guard's destructor, drops it.
 */
#include "vantor/AppDynamic.h"

#include "vantor/AppException.h"

#include <utility>

CAppDynamic::KEY_REGISTER_CLASS* CAppDynamic::m_pVantorClassRegister = nullptr;
CAppDynamic::KEY_REGISTER_CLASS* CAppDynamic::m_pCurrentClassRegister = nullptr;
// A non-null m_pAutoDelete is what marks Setup as done. Every context this file creates is added
// to it, and none is deleted anywhere else here.
CAppPtrInArray<CAppDynamic::KEY_REGISTER_CLASS>* CAppDynamic::m_pAutoDelete = nullptr;

namespace {
// Registrations run during static initialisation, possibly before this file's
// own; the pointers above are constant-initialised and this guard frees the
// contexts when the library unloads.
struct CContextsGuard
{
    ~CContextsGuard();
} s_contextsGuard;

// Built on the first GetClassIndex call and deleted by the guard's destructor.
CMapStringToPtr* g_pClassNumbers = nullptr;

// The first members of a context, in their order: a context only grows at its end,
// so what it held at one time stays its first members.
struct ST_CONTEXT_PART
{
    // A null source means nothing is owed, and TakeLibraryContext then does nothing.
    const CAppDynamic::KEY_REGISTER_CLASS* pSource = nullptr;
    // The counts are how many leading entries of each of the source's three tables to copy.
    INT_PTR nClasses = 0;
    INT_PTR nAliasesByClass = 0;
    INT_PTR nClassesByAlias = 0;
};

// Snapshots the present size of each of the three tables of pSource, so a later CopyPart copies at
// most that many entries from each.
ST_CONTEXT_PART WholeContext(const CAppDynamic::KEY_REGISTER_CLASS* pSource)
{
    return {pSource, pSource->m_pClassTable->GetCount(), pSource->m_mapAliasByClass.GetCount(),
        pSource->m_mapClassByAlias.GetCount()};
}

// Clears the target, then copies up to nCount associations in the source's iteration order. It
// stops early when the source has fewer, and a count of 0 leaves the target empty.
void CopyFirst(CMapStringToString& target, const CMapStringToString& source, INT_PTR nCount)
{
    target.RemoveAll();
    CString strKey;
    CString strValue;
    POSITION pos = source.GetStartPosition();
    for (INT_PTR i = 0; i < nCount && pos != nullptr; ++i) {
        source.GetNextAssoc(pos, strKey, strValue);
        target.SetAt(strKey, strValue);
    }
}

// The target holds that part of the source and nothing else.
void CopyPart(CAppDynamic::KEY_REGISTER_CLASS* pTarget, const ST_CONTEXT_PART& part)
{
    // Copying a context onto itself would clear it at the next line before reading it, so that
    // case returns first.
    if (pTarget == part.pSource)
        return;
    pTarget->m_pClassTable->RemoveAll(FALSE);
    POSITION pos = part.pSource->m_pClassTable->GetStartPosition();
    for (INT_PTR i = 0; i < part.nClasses && pos != nullptr; ++i) {
        // The key is read before GetNext because GetNext advances pos past the entry.
        CString strKey = part.pSource->m_pClassTable->GetKeyAt(pos);
        CAppDynamic::ST_REGISTER_CLASS* pRecord = part.pSource->m_pClassTable->GetNext(pos);
        // Records are stored by pointer, so source and target hold the same record objects.
        pTarget->m_pClassTable->SetAt(strKey, pRecord);
    }
    CopyFirst(pTarget->m_mapAliasByClass, part.pSource->m_mapAliasByClass, part.nAliasesByClass);
    CopyFirst(pTarget->m_mapClassByAlias, part.pSource->m_mapClassByAlias, part.nClassesByAlias);
}

// The library context is the working context as the library's start left it.
// Copied then, it cost every process a tenth of its start, and only a client
// module that starts a context of its own reads it: it is filled when first
// read, from that part of the working context.
ST_CONTEXT_PART g_libraryOwed;
}

// Runs during static destruction: frees the class index map, then every context.
CContextsGuard::~CContextsGuard()
{
    delete g_pClassNumbers;
    g_pClassNumbers = nullptr;
    CAppDynamic::ReleaseContexts();
}

void CAppDynamic::ReleaseContexts()
{
    // Cleared first so that a later TakeLibraryContext cannot copy from a context freed below.
    g_libraryOwed = ST_CONTEXT_PART();
    m_pCurrentClassRegister = nullptr;
    m_pVantorClassRegister = nullptr;
    delete m_pAutoDelete;
    m_pAutoDelete = nullptr;
}

// The class table is allocated here and deleted in the destructor.
CAppDynamic::KEY_REGISTER_CLASS::KEY_REGISTER_CLASS()
    : m_pClassTable(new CAppKeyToPtr<ST_REGISTER_CLASS>(FALSE)), m_mapAliasByClass(10), m_mapClassByAlias(10)
{
}

CAppDynamic::KEY_REGISTER_CLASS::~KEY_REGISTER_CLASS()
{
    delete m_pClassTable;
}

// Idempotent. The first call creates an empty library context and leaves no working context. Later
// calls return at once because m_pAutoDelete is set.
void CAppDynamic::Setup()
{
    if (m_pAutoDelete)
        return;
    m_pAutoDelete = new CAppPtrInArray<KEY_REGISTER_CLASS>(TRUE);
    m_pVantorClassRegister = new KEY_REGISTER_CLASS;
    m_pAutoDelete->Add(m_pVantorClassRegister);
    m_pCurrentClassRegister = nullptr;
}

// Throws on a null context or a null table, then copies all of the source into the target.
void CAppDynamic::CopyContext(KEY_REGISTER_CLASS* pTarget, const KEY_REGISTER_CLASS* pSource)
{
    if (!pTarget || !pTarget->m_pClassTable || !pSource || !pSource->m_pClassTable)
        APP_THROW("Bad pointer");
    CopyPart(pTarget, WholeContext(pSource));
}

// std::exchange clears the owed part before the copy, so the library context is filled at most
// once per recorded part.
void CAppDynamic::TakeLibraryContext()
{
    if (g_libraryOwed.pSource != nullptr)
        CopyPart(m_pVantorClassRegister, std::exchange(g_libraryOwed, ST_CONTEXT_PART()));
}

CAppDynamic::KEY_REGISTER_CLASS* CAppDynamic::GetLibraryContext()
{
    TakeLibraryContext();
    return m_pVantorClassRegister;
}

// Creates the working context on first use, filling the library context first so the copy starts
// from it. For example, a record for runtime class CAppParam with alias "Param" is stored under
// "CAPPPARAM", with "CAPPPARAM" mapped to "PARAM" and "PARAM" mapped to "CAPPPARAM". A null record
// is checked only after the context exists.
BOOL CAppDynamic::SetRegisterClass(ST_REGISTER_CLASS* pRecord)
{
    Setup();
    if (!m_pCurrentClassRegister) {
        TakeLibraryContext();
        auto* pContext = new KEY_REGISTER_CLASS;
        m_pAutoDelete->Add(pContext);
        m_pCurrentClassRegister = pContext;
        CopyContext(pContext, m_pVantorClassRegister);
    }
    if (!pRecord)
        APP_THROW("Bad runtime pointer");

    KEY_REGISTER_CLASS* pContext = m_pCurrentClassRegister;
    CString strClass(pRecord->m_pRuntimeClass ? pRecord->m_pRuntimeClass->m_lpszClassName : "");
    strClass.MakeUpper();
    // An empty name or a failed SetAt throws before any alias is recorded.
    if (strClass.IsEmpty() || !pContext->m_pClassTable->SetAt(strClass, pRecord))
        APP_THROW("Duplicate or invalid key");

    CString strAlias(pRecord->m_lpszAlias ? pRecord->m_lpszAlias : "");
    if (!strAlias.IsEmpty()) {
        CString strFound;
        // A class that already has an alias, or an alias already used, throws; the class itself is
        // already in the table at that point.
        if (pContext->m_mapAliasByClass.Lookup(strClass, strFound))
            APP_THROW("Class name error");
        strAlias.MakeUpper();
        if (pContext->m_mapClassByAlias.Lookup(strAlias, strFound))
            APP_THROW("Alias name error");
        pContext->m_mapAliasByClass.SetAt(strClass, strAlias);
        pContext->m_mapClassByAlias.SetAt(strAlias, strClass);
    }
    return TRUE;
}

// Turns a CAppException into FALSE; any other exception still propagates.
BOOL CAppDynamic::SetRegisterClassAtLoad(ST_REGISTER_CLASS* pRecord)
{
    try {
        return SetRegisterClass(pRecord);
    } catch (const CAppException&) {
        return FALSE;
    }
}

// Stores the working context current at this moment, which is null if nothing has been registered
// yet.
BOOL CAppDynamic::VantorInitExtensionModule(VANTOR_EXTENSION_MODULE& module, HINSTANCE hInstance)
{
    InitAppConfigLib();
    if (!AfxInitExtensionModule(module.m_module, hInstance))
        return FALSE;
    module.m_pContext = m_pCurrentClassRegister;
    return TRUE;
}

// Throws for a module without a context; otherwise that module's context becomes the one every
// lookup uses.
void CAppDynamic::VantorActiveExtensionModule(VANTOR_EXTENSION_MODULE module)
{
    if (!module.m_pContext)
        APP_THROW("Bad pointer");
    m_pCurrentClassRegister = module.m_pContext;
}

// With no working context, the next SetRegisterClass creates a fresh one copied from the library
// context.
void CAppDynamic::VantorExitExtensionModule()
{
    m_pCurrentClassRegister = nullptr;
}

// Records the present sizes of the working context as the part owed to the library context.
void CAppDynamic::VantorDefaultContext()
{
    Setup();
    // With no library class registered there is no working context: the
    // library context stays empty, which is the same thing.
    if (m_pCurrentClassRegister)
        g_libraryOwed = WholeContext(m_pCurrentClassRegister);
}

// Tries prefix plus alias, then the alias alone, then the alias with a leading prefix removed.
// With prefix "App" and alias "AppList", the lookups are "APPAPPLIST", "APPLIST" and "LIST". When
// none matches, the upper-cased alias is returned.
CString CAppDynamic::GetClassByAlias(const CString& strAlias, const CString& strPrefix)
{
    CString strUpperAlias(strAlias);
    strUpperAlias.MakeUpper();
    CString strUpperPrefix(strPrefix);
    strUpperPrefix.MakeUpper();
    if (!m_pCurrentClassRegister)
        return strUpperAlias;
    CString strClass;
    if (m_pCurrentClassRegister->m_mapClassByAlias.Lookup(strUpperPrefix + strUpperAlias, strClass))
        return strClass;
    if (m_pCurrentClassRegister->m_mapClassByAlias.Lookup(strUpperAlias, strClass))
        return strClass;
    // A name written with the prefix reaches a class registered without it.
    if (!strUpperPrefix.IsEmpty() && strUpperAlias.GetLength() > strUpperPrefix.GetLength() &&
        strUpperAlias.Left(strUpperPrefix.GetLength()) == strUpperPrefix &&
        m_pCurrentClassRegister->m_mapClassByAlias.Lookup(strUpperAlias.Mid(strUpperPrefix.GetLength()), strClass))
        return strClass;
    return strUpperAlias;
}

// Falls back to the upper-cased class name when no alias is found or no context is current.
CString CAppDynamic::GetAliasByClass(const CString& strClassName)
{
    CString strUpper(strClassName);
    strUpper.MakeUpper();
    CString strAlias;
    if (m_pCurrentClassRegister && m_pCurrentClassRegister->m_mapAliasByClass.Lookup(strUpper, strAlias))
        return strAlias;
    return strUpper;
}

// Returns null when the class is not found or does not derive from pBase; otherwise returns a new
// object from CreateObject.
CObject* CAppDynamic::_GetRegisterClass(const CString& strClassName, const CRuntimeClass* pBase)
{
    CRuntimeClass* pClass = FindRegisterClass(strClassName, pBase);
    return pClass ? pClass->CreateObject() : nullptr;
}

CRuntimeClass* CAppDynamic::FindRegisterClass(const CString& strClassName, const CRuntimeClass* pBase)
{
    if (!m_pCurrentClassRegister)
        return nullptr;
    ST_REGISTER_CLASS* pRecord = m_pCurrentClassRegister->m_pClassTable->Lookup(strClassName);
    // A record without a runtime class counts as not found.
    if (!pRecord || !pRecord->m_pRuntimeClass || !IsDerivedFrom(pRecord->m_pRuntimeClass, pBase))
        return nullptr;
    return pRecord->m_pRuntimeClass;
}

// Either pointer being null gives FALSE.
BOOL CAppDynamic::IsDerivedFrom(const CRuntimeClass* pClass, const CRuntimeClass* pBase)
{
    if (!pClass || !pBase)
        return FALSE;
    // A base is never larger than a class derived from it.
    if (pBase->m_nObjectSize > pClass->m_nObjectSize)
        return FALSE;
    return pClass->IsDerivedFrom(pBase);
}

// Returns the object itself when its runtime class derives from pClass, and null otherwise.
void* CAppDynamic::GetPtrClass(const CRuntimeClass* pClass, CObject* pObject)
{
    if (!pObject || !IsDerivedFrom(pObject->GetRuntimeClass(), pClass))
        return nullptr;
    return pObject;
}

// The table is built on the first call, with each index stored as a pointer-sized integer in the
// map. Names are upper-cased before lookup, and an unknown name gives 0, which no entry uses.
UINT CAppDynamic::GetClassIndex(const CString& strClassName)
{
    if (!g_pClassNumbers) {
        static const struct {
            const char* pszName;
            UINT nIndex;
        } kTable[] = {{"CAPPPARAM", 1}, {"CAPPPARAMGROUP", 2}, {"CAPPPARAMNUMERIC", 3}, {"CAPPPARAMVALUE", 4},
            {"CAPPPARAMENUMSINGLE", 5}, {"CAPPPARAMARRAY", 6}, {"CAPPPARAMENUMMULTI", 7}, {"CAPPPARAMLISTKEY", 8},
            {"CAPPPARAMSTRUCT", 9}, {"CAPPPARAMMAIL", 10}, {"CAPPPARAMADDRESS", 11}};
        g_pClassNumbers = new CMapStringToPtr(10);
        for (const auto& e : kTable)
            g_pClassNumbers->SetAt(e.pszName, reinterpret_cast<void*>(static_cast<uintptr_t>(e.nIndex)));
    }
    CString strUpper(strClassName);
    strUpper.MakeUpper();
    void* p = nullptr;
    return g_pClassNumbers->Lookup(strUpper, p) ? static_cast<UINT>(reinterpret_cast<uintptr_t>(p)) : 0;
}

// A null object gives 0; otherwise the object's runtime class name is looked up.
UINT CAppDynamic::GetClassIndex(const CObject* pParam)
{
    if (!pParam)
        return 0;
    return GetClassIndex(CString(pParam->GetRuntimeClass()->m_lpszClassName));
}

// Calls every record's resources callback in the working context. It throws on null resources, and
// also part way through on a null record. With no working context it does nothing.
void CAppDynamic::ResourcesInit(CAppResources* pResources)
{
    if (!pResources)
        APP_THROW("Bad pointer");
    if (!m_pCurrentClassRegister)
        return;
    CAppKeyToPtr<ST_REGISTER_CLASS>* pTable = m_pCurrentClassRegister->m_pClassTable;
    for (POSITION pos = pTable->GetStartPosition(); pos;) {
        ST_REGISTER_CLASS* pRecord = pTable->GetNext(pos);
        if (!pRecord)
            APP_THROW("Bad pointer");
        if (pRecord->m_pfnResourcesInit)
            pRecord->m_pfnResourcesInit(pResources);
    }
}
