// A client module of the library: registers its classes while it loads, binds
// itself to the library, and enters and leaves its register context.
#include "LibraryClasses.h"

namespace {
class CRuleValidDNS : public CTestLibRule
{
    DECLARE_DYNCREATE(CRuleValidDNS)
    DECLARE_REGISTER_CLASS()
};
class CParamConnection : public CTestLibParam
{
    DECLARE_DYNCREATE(CParamConnection)
    DECLARE_REGISTER_CLASS()
};
}

IMPLEMENT_DYNCREATE(CRuleValidDNS, CTestLibRule)
IMPLEMENT_REGISTER_CLASS(CRuleValidDNS, "Rule Valid DNS")
IMPLEMENT_DYNCREATE(CParamConnection, CTestLibParam)
IMPLEMENT_REGISTER_CLASS(CParamConnection, "Param Connection")

void CRuleValidDNS::_ResourcesInit(CAppResources*)
{
    TestInitCalls().push_back("CRuleValidDNS");
}
void CParamConnection::_ResourcesInit(CAppResources*)
{
    TestInitCalls().push_back("CParamConnection");
}

// The module start comes after the registrations above.
VANTOR_CLIENT_MODULE(g_clientModule)

TARVIC_C_EXPORT BOOL ClientStarted()
{
    return _bVantorInit_g_clientModule && g_clientModule.m_pContext != nullptr;
}
TARVIC_C_EXPORT void ClientEnter()
{
    CAppDynamic::VantorActiveExtensionModule(g_clientModule);
}
TARVIC_C_EXPORT void ClientClose()
{
    CAppDynamic::VantorExitExtensionModule();
}
