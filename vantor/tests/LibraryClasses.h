// Two classes that play the library's own registered classes in the test edition.
#pragma once

#include "vantor/AppDynamic.h"

#include <string>
#include <vector>

class TARVIC_EXPORT CTestLibParam : public CObject
{
    DECLARE_DYNCREATE(CTestLibParam)
    DECLARE_REGISTER_CLASS()
};

class TARVIC_EXPORT CTestLibRule : public CObject
{
    DECLARE_DYNCREATE(CTestLibRule)
    DECLARE_REGISTER_CLASS()
};

// The profile initialisers that ran, by class name, in order.
TARVIC_EXPORT std::vector<std::string>& TestInitCalls();
