// A client module of the library: registers its classes while it loads, binds
// itself to the library, and enters and leaves its register context.
#include "LibraryClasses.h"

namespace {
class CRulePingHost : public CTestLibRule
{
    DECLARE_DYNCREATE(CRulePingHost)
    DECLARE_REGISTER_CLASS()
};
class CLinkPing : public CTestLibParam
{
    DECLARE_DYNCREATE(CLinkPing)
    DECLARE_REGISTER_CLASS()
};
}

IMPLEMENT_DYNCREATE(CRulePingHost, CTestLibRule)
IMPLEMENT_REGISTER_CLASS(CRulePingHost, "Rule Ping Host")
IMPLEMENT_DYNCREATE(CLinkPing, CTestLibParam)
IMPLEMENT_REGISTER_CLASS(CLinkPing, "Link Ping")

void CRulePingHost::_ResourcesInit(CAppResources*)
{
    TestInitCalls().push_back("CRulePingHost");
}
void CLinkPing::_ResourcesInit(CAppResources*)
{
    TestInitCalls().push_back("CLinkPing");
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
