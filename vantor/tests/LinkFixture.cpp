// The test rules of the link window tests.
#include "LinkFixture.h"

// Registers the three test rule classes under the names that the tests write into profiles. Each
// class creates a profile named after itself when resources initialise its classes. The file also
// defines the static counters and switches that LinkFixture resets before every test.
IMPLEMENT_DYNCREATE(CTestInitRule, CAppRuleInitParam)
IMPLEMENT_REGISTER_CLASS(CTestInitRule, "Rule Test Init")
void CTestInitRule::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CTestInitRule"); }
int CTestInitRule::s_nInit = 0;
int CTestInitRule::s_nActive = 0;
bool CTestInitRule::s_bThrow = false;

IMPLEMENT_DYNCREATE(CTestCheckRule, CAppRuleCheckParam)
IMPLEMENT_REGISTER_CLASS(CTestCheckRule, "Rule Test Check")
void CTestCheckRule::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CTestCheckRule"); }
BOOL CTestCheckRule::s_bValid = TRUE;
BOOL CTestCheckRule::s_bAcceptValues = TRUE;

IMPLEMENT_DYNCREATE(CTestNoEditRule, CAppRuleParam)
IMPLEMENT_REGISTER_CLASS(CTestNoEditRule, "Rule Test No Edit")
void CTestNoEditRule::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CTestNoEditRule"); }
