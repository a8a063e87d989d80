// The class registry: every creatable class announces itself with its run-time
// class, its profile initialiser and an alias ("Param Numeric", "Rule Valid
// DNS"), and is later created from a class name or an alias that arrives as
// text. Each client module has its own register context, seeded with the
// library's classes; exactly one context is current at a time.
#pragma once

#include "platform/Collections.h"
#include "platform/Module.h"
#include "platform/Object.h"
#include "platform/String.h"
#include "vantor/AppKeyToPtr.h"

class CAppResources;

class TARVIC_EXPORT CAppDynamic
{
public:
    struct ST_REGISTER_CLASS
    {
        CRuntimeClass* m_pRuntimeClass;
        void (*m_pfnResourcesInit)(CAppResources* pResources);
        const char* m_lpszAlias; // kind word, blank, name; "" when never created by title
    };

    struct TARVIC_EXPORT KEY_REGISTER_CLASS
    {
        KEY_REGISTER_CLASS();
        ~KEY_REGISTER_CLASS();
        KEY_REGISTER_CLASS(const KEY_REGISTER_CLASS&) = delete;
        KEY_REGISTER_CLASS& operator=(const KEY_REGISTER_CLASS&) = delete;

        CAppKeyToPtr<ST_REGISTER_CLASS>* m_pClassTable; // by upper-cased class name; records not owned
        CMapStringToString m_mapAliasByClass;
        CMapStringToString m_mapClassByAlias;
    };

    // Library start and client binding.
    static BOOL VantorInitExtensionModule(struct VANTOR_EXTENSION_MODULE& module, HINSTANCE hInstance);
    static void VantorActiveExtensionModule(struct VANTOR_EXTENSION_MODULE module);
    static void VantorExitExtensionModule();
    static void VantorDefaultContext();

    // Registers a class in the current context (a fresh one, seeded with the
    // library's classes, when none is current); TRUE, or throws.
    static BOOL SetRegisterClass(ST_REGISTER_CLASS* pRecord);
    // The same for a module that is loading: a failure is counted in the debug
    // log (as every failure is) and gives FALSE, instead of ending the process
    // from inside the loader.
    static BOOL SetRegisterClassAtLoad(ST_REGISTER_CLASS* pRecord);

    // The upper-cased class name for prefix + alias, else for the alias alone,
    // else the upper-cased alias itself.
    static CString GetClassByAlias(const CString& strAlias, const CString& strPrefix);
    // The upper-cased alias of a class; the upper-cased class name when it has none.
    static CString GetAliasByClass(const CString& strClassName);
    // A new object of the named class when it derives from pBase; null otherwise.
    static CObject* _GetRegisterClass(const CString& strClassName, const CRuntimeClass* pBase);
    // The run-time class registered under the (upper-cased) name when it derives from pBase; null otherwise.
    static CRuntimeClass* FindRegisterClass(const CString& strClassName, const CRuntimeClass* pBase);
    template <class T>
    static BOOL GetRegisterClass(T*& pObject, const CString& strClassName)
    {
        pObject = static_cast<T*>(_GetRegisterClass(strClassName, T::GetThisClass()));
        return pObject != nullptr;
    }
    // The object itself when its class derives from pClass; null otherwise.
    static void* GetPtrClass(const CRuntimeClass* pClass, CObject* pObject);
    static BOOL IsDerivedFrom(const CRuntimeClass* pClass, const CRuntimeClass* pBase);
    // The number of a library parameter kind (1 CAppParam ... 11 CAppParamAddress), 0 for others.
    static UINT GetClassIndex(const CObject* pParam);
    static UINT GetClassIndex(const CString& strClassName);
    // Runs every class's profile initialiser of the current context, in registration order.
    static void ResourcesInit(CAppResources* pResources);

    // Inspection for tools and tests.
    static KEY_REGISTER_CLASS* GetCurrentContext() { return m_pCurrentClassRegister; }
    static KEY_REGISTER_CLASS* GetLibraryContext();
    // Frees every context; called once, when the library unloads.
    static void ReleaseContexts();

private:
    static void Setup();
    static void CopyContext(KEY_REGISTER_CLASS* pTarget, const KEY_REGISTER_CLASS* pSource);
    // Fills the library context from the working context it was taken from, when that is still owed.
    static void TakeLibraryContext();

    static KEY_REGISTER_CLASS* m_pVantorClassRegister;
    static KEY_REGISTER_CLASS* m_pCurrentClassRegister;
    static CAppPtrInArray<KEY_REGISTER_CLASS>* m_pAutoDelete;
};

// A client module's extension record, one static per client module.
struct VANTOR_EXTENSION_MODULE
{
    CAppDynamic::KEY_REGISTER_CLASS* m_pContext = nullptr;
    AFX_EXTENSION_MODULE m_module;
};

// Puts the library's run-time classes and resources at the caller's disposal.
TARVIC_EXPORT void InitAppConfigLib();

// In a class body: the registration record and the profile initialiser.
#define DECLARE_REGISTER_CLASS()                                                                      \
public:                                                                                               \
    static CAppDynamic::ST_REGISTER_CLASS m_stRegisterClass;                                          \
    static void _ResourcesInit(CAppResources* pResources);

// In the class's source file: fills the record and registers it while the
// module loads (a registration error is in "Log.txt" and leaves the flag FALSE).
#define IMPLEMENT_REGISTER_CLASS(class_name, alias)                                                   \
    CAppDynamic::ST_REGISTER_CLASS class_name::m_stRegisterClass = {RUNTIME_CLASS(class_name),        \
        &class_name::_ResourcesInit, alias};                                                          \
    static const BOOL _bRegistered_##class_name = CAppDynamic::SetRegisterClassAtLoad(&class_name::m_stRegisterClass);

// A client module's start: place it in the module's last source file, after
// every registration, so it runs when the module's own classes are registered.
#define VANTOR_CLIENT_MODULE(module_var)                                                              \
    VANTOR_EXTENSION_MODULE module_var;                                                               \
    static const BOOL _bVantorInit_##module_var =                                                     \
        CAppDynamic::VantorInitExtensionModule(module_var, AfxGetThisInstance());
