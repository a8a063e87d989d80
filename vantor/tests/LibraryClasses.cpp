/*
 * Registers two test classes for dynamic creation, one named "Param Sample" and one with an empty
 * name. Each class's _ResourcesInit appends that class's name to one shared list, in call order.
 */
#include "LibraryClasses.h"

IMPLEMENT_DYNCREATE(CTestLibParam, CObject)
IMPLEMENT_REGISTER_CLASS(CTestLibParam, "Param Sample")
IMPLEMENT_DYNCREATE(CTestLibRule, CObject)
IMPLEMENT_REGISTER_CLASS(CTestLibRule, "")

std::vector<std::string>& TestInitCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

void CTestLibParam::_ResourcesInit(CAppResources*)
{
    TestInitCalls().push_back("CTestLibParam");
}

void CTestLibRule::_ResourcesInit(CAppResources*)
{
    TestInitCalls().push_back("CTestLibRule");
}
