#include "LibraryClasses.h"

#include "platform/Module.h"
#include "vantor/AppDebug.h"
#include "vantor/AppException.h"
#include "vantor/AppResources.h"

#include <gtest/gtest.h>

namespace {
class CLocalRule : public CTestLibRule
{
    DECLARE_DYNCREATE(CLocalRule)
};
class CLocalRuleBare : public CTestLibRule
{
    DECLARE_DYNCREATE(CLocalRuleBare)
};
class CLocalRuleTwin : public CTestLibRule
{
    DECLARE_DYNCREATE(CLocalRuleTwin)
};
// Named like the library's kind so that its class number is found.
class CAppParamEnumSingle : public CTestLibParam
{
    DECLARE_DYNAMIC(CAppParamEnumSingle)
};
}
IMPLEMENT_DYNCREATE(CLocalRule, CTestLibRule)
IMPLEMENT_DYNCREATE(CLocalRuleTwin, CTestLibRule)
IMPLEMENT_DYNCREATE(CLocalRuleBare, CTestLibRule)
IMPLEMENT_DYNAMIC(CAppParamEnumSingle, CTestLibParam)

// A class of the program itself: it registers as the program starts, after the
// library has, into the working context and not into the library's.
class CProgramRule : public CTestLibRule
{
    DECLARE_DYNCREATE(CProgramRule)
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CProgramRule, CTestLibRule)
IMPLEMENT_REGISTER_CLASS(CProgramRule, "Rule Program")
void CProgramRule::_ResourcesInit(CAppResources*) {}

namespace {
std::string Thrown(CAppDynamic::ST_REGISTER_CLASS* pRecord)
{
    try {
        CAppDynamic::SetRegisterClass(pRecord);
    } catch (const CAppException& e) {
        return e.GetMessageA().str();
    }
    return "";
}

struct CClient
{
    explicit CClient(const char* pszPath) : h(LoadLibrary(pszPath))
    {
        if (!h)
            return;
        started = reinterpret_cast<BOOL (*)()>(GetProcAddress(h, "ClientStarted"));
        enter = reinterpret_cast<void (*)()>(GetProcAddress(h, "ClientEnter"));
        close = reinterpret_cast<void (*)()>(GetProcAddress(h, "ClientClose"));
    }
    ~CClient() { FreeLibrary(h); }
    HMODULE h;
    BOOL (*started)() = nullptr;
    void (*enter)() = nullptr;
    void (*close)() = nullptr;
};

// Registrations made by a test go into a fresh context of their own; the
// context that was current before (the working context that the first client
// module to load joins) comes back when the test ends, free of them.
class COwnContext
{
public:
    COwnContext() : m_pBefore(CAppDynamic::GetCurrentContext()) { CAppDynamic::VantorExitExtensionModule(); }
    ~COwnContext()
    {
        if (m_pBefore == nullptr) {
            CAppDynamic::VantorExitExtensionModule();
            return;
        }
        VANTOR_EXTENSION_MODULE before;
        before.m_pContext = m_pBefore;
        CAppDynamic::VantorActiveExtensionModule(before);
    }
    COwnContext(const COwnContext&) = delete;
    COwnContext& operator=(const COwnContext&) = delete;

private:
    CAppDynamic::KEY_REGISTER_CLASS* m_pBefore;
};

// Creates what the alias names (with its kind prefix) if it derives from pBase.
CObject* Create(const char* pszAlias, const char* pszPrefix, const CRuntimeClass* pBase)
{
    return CAppDynamic::_GetRegisterClass(CAppDynamic::GetClassByAlias(pszAlias, pszPrefix), pBase);
}
}

TEST(RegistryTest, LibraryContextHoldsExactlyTheLibraryClasses)
{
    CAppDynamic::KEY_REGISTER_CLASS* pLibrary = CAppDynamic::GetLibraryContext();
    ASSERT_NE(pLibrary, nullptr);
    // The test edition's two classes come first; the library's own classes follow.
    ASSERT_NE(pLibrary->m_pClassTable->Lookup("CTestLibRule"), nullptr);
    ASSERT_NE(pLibrary->m_pClassTable->Lookup("CAppParamGroup"), nullptr);
    EXPECT_EQ(pLibrary->m_pClassTable->GetKeyAt(pLibrary->m_pClassTable->FindIndex(0)), "CTESTLIBPARAM");
    EXPECT_EQ(CAppDynamic::GetClassByAlias("sample", "param "), "CTESTLIBPARAM");
    EXPECT_EQ(CAppDynamic::GetAliasByClass("CTestLibParam"), "PARAM SAMPLE");
    EXPECT_EQ(CAppDynamic::GetAliasByClass("CTestLibRule"), "CTESTLIBRULE");
    // The program's class, registered after the library's start, is the working context's only.
    EXPECT_EQ(CAppDynamic::GetClassByAlias("Program", "Rule "), "CPROGRAMRULE");
    EXPECT_EQ(pLibrary->m_pClassTable->Lookup("CProgramRule"), nullptr);
    CString strFound;
    EXPECT_FALSE(pLibrary->m_mapClassByAlias.Lookup("RULE PROGRAM", strFound));
    EXPECT_FALSE(pLibrary->m_mapAliasByClass.Lookup("CPROGRAMRULE", strFound));
    EXPECT_EQ(pLibrary->m_pClassTable->GetCount() + 1, CAppDynamic::GetCurrentContext()->m_pClassTable->GetCount());
}

TEST(RegistryTest, AliasesIgnoreCaseAndDoubleRegistrationsFail)
{
    // Records live as long as the registry that holds them, as a module's do.
    static CAppDynamic::ST_REGISTER_CLASS rule = {RUNTIME_CLASS(CLocalRule), nullptr, "Rule Valid DNS"};
    static CAppDynamic::ST_REGISTER_CLASS twin = {RUNTIME_CLASS(CLocalRuleTwin), nullptr, "rule valid dns"};
    COwnContext own;
    EXPECT_TRUE(CAppDynamic::SetRegisterClass(&rule));
    EXPECT_EQ(CAppDynamic::GetClassByAlias("valid dns", "rule "), "CLOCALRULE");
    EXPECT_EQ(CAppDynamic::GetClassByAlias("Rule Valid DNS", "Param "), "CLOCALRULE");
    EXPECT_EQ(CAppDynamic::GetClassByAlias("Unknown", "Rule "), "UNKNOWN");
    // A class titled without the prefix is found whether the name carries it or not.
    static CAppDynamic::ST_REGISTER_CLASS bare = {RUNTIME_CLASS(CLocalRuleBare), nullptr, "Init Equipment"};
    EXPECT_TRUE(CAppDynamic::SetRegisterClass(&bare));
    EXPECT_EQ(CAppDynamic::GetClassByAlias("rule init equipment", "Rule "), "CLOCALRULEBARE");
    EXPECT_EQ(CAppDynamic::GetClassByAlias("INIT EQUIPMENT", "Rule "), "CLOCALRULEBARE");
    EXPECT_EQ(CAppDynamic::GetClassByAlias("Rule ", "Rule "), "RULE ");
    EXPECT_EQ(CAppDynamic::_GetRegisterClass("UNKNOWN", RUNTIME_CLASS(CObject)), nullptr);

    EXPECT_EQ(Thrown(&rule), "Exception >Duplicate or invalid key");
    EXPECT_EQ(Thrown(&twin), "Exception >Alias name error");
    EXPECT_EQ(CAppDynamic::GetAliasByClass("CLocalRuleTwin"), "CLOCALRULETWIN"); // reachable by name only
    EXPECT_EQ(Thrown(nullptr), "Exception >Bad runtime pointer");
    // While a module loads, a failure is counted in the debug log instead of ending the process.
    auto duplicates = [] {
        CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
        DWORD n = 0;
        for (INT_PTR i = 0; i < pLogger->GetCount(); ++i)
            if (pLogger->GetMessageAt(i) == "Exception >Duplicate or invalid key")
                n += pLogger->GetCountAt(i);
        return n;
    };
    const DWORD nBefore = duplicates();
    EXPECT_FALSE(CAppDynamic::SetRegisterClassAtLoad(&rule));
    EXPECT_EQ(duplicates(), nBefore + 1);
    static CAppDynamic::ST_REGISTER_CLASS nameless = {nullptr, nullptr, ""};
    EXPECT_EQ(Thrown(&nameless), "Exception >Duplicate or invalid key");

    CObject* p = Create("Valid DNS", "Rule ", RUNTIME_CLASS(CTestLibRule));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CLocalRule)));
    delete p;
    EXPECT_EQ(Create("Valid DNS", "Rule ", RUNTIME_CLASS(CTestLibParam)), nullptr); // wrong base
    CTestLibRule* pRule = nullptr;
    EXPECT_TRUE(CAppDynamic::GetRegisterClass(pRule, "clocalruletwin"));
    delete pRule;
}

TEST(RegistryTest, CheckedDownCastsAndClassNumbers)
{
    CTestLibParam param;
    CLocalRule rule;
    CAppParamEnumSingle enumSingle;
    EXPECT_EQ(CAppDynamic::GetPtrClass(RUNTIME_CLASS(CTestLibParam), nullptr), nullptr);
    EXPECT_EQ(CAppDynamic::GetPtrClass(RUNTIME_CLASS(CTestLibParam), &enumSingle), &enumSingle);
    EXPECT_EQ(CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParamEnumSingle), &param), nullptr);
    EXPECT_EQ(CAppDynamic::GetPtrClass(RUNTIME_CLASS(CTestLibParam), &rule), nullptr);
    EXPECT_FALSE(CAppDynamic::IsDerivedFrom(nullptr, RUNTIME_CLASS(CObject)));
    EXPECT_EQ(CAppDynamic::GetClassIndex(&enumSingle), 5u);
    EXPECT_EQ(CAppDynamic::GetClassIndex(&param), 0u);
    EXPECT_EQ(CAppDynamic::GetClassIndex(CString("cappparamarray")), 6u);
    EXPECT_EQ(CAppDynamic::GetClassIndex(static_cast<CObject*>(nullptr)), 0u);
}

TEST(RegistryTest, EachClientGetsItsOwnContext)
{
    COwnContext own;
    CClient a(CLIENT_A_PATH);
    ASSERT_NE(a.h, nullptr) << GetModuleLoadError().str();
    ASSERT_TRUE(a.started && a.started());
    a.enter();
    CObject* p = Create("Valid DNS", "Rule ", RUNTIME_CLASS(CTestLibRule));
    ASSERT_NE(p, nullptr);
    delete p;
    EXPECT_EQ(CAppDynamic::GetClassByAlias("Connection", "Param "), "CPARAMCONNECTION");
    a.close();
    EXPECT_EQ(CAppDynamic::GetCurrentContext(), nullptr);
    EXPECT_EQ(Create("Valid DNS", "Rule ", RUNTIME_CLASS(CTestLibRule)), nullptr); // no context: nothing found

    CClient b(CLIENT_B_PATH);
    ASSERT_NE(b.h, nullptr) << GetModuleLoadError().str();
    ASSERT_TRUE(b.started && b.started());
    b.enter();
    EXPECT_EQ(CAppDynamic::GetClassByAlias("Valid DNS", "Rule "), "VALID DNS"); // not the first client's
    EXPECT_EQ(Create("Valid DNS", "Rule ", RUNTIME_CLASS(CObject)), nullptr);
    EXPECT_EQ(Create("Connection", "Param ", RUNTIME_CLASS(CObject)), nullptr);
    CObject* pPing = Create("Ping", "Link ", RUNTIME_CLASS(CTestLibParam));
    ASSERT_NE(pPing, nullptr);
    delete pPing;
    CObject* pSample = Create("Sample", "Param ", RUNTIME_CLASS(CTestLibParam)); // the library's class
    ASSERT_NE(pSample, nullptr);
    delete pSample;

    TestInitCalls().clear();
    // The library's own classes build their profiles in these resources too.
    CAppResources resources;
    CAppDynamic::ResourcesInit(&resources);
    EXPECT_EQ(TestInitCalls(), (std::vector<std::string>{"CTestLibParam", "CTestLibRule", "CRulePingHost", "CLinkPing"}));
    EXPECT_THROW(CAppDynamic::ResourcesInit(nullptr), CAppException);

    // Back to the first client's context: still its own.
    a.enter();
    EXPECT_EQ(CAppDynamic::GetClassByAlias("Ping", "Link "), "PING");
    EXPECT_EQ(CAppDynamic::GetClassByAlias("Valid DNS", "Rule "), "CRULEVALIDDNS");
    a.close();

    VANTOR_EXTENSION_MODULE none;
    EXPECT_THROW(CAppDynamic::VantorActiveExtensionModule(none), CAppException);
}
