// The French edition's string table.
#include "FrenchTable.h"

#include <iterator>

namespace {
struct CEditionBundle : CResourceBundle
{
    CEditionBundle() : CResourceBundle("VantorFR")
    {
        size_t nCount = 0;
        const ST_STRING_RESOURCE* pTable = VantorFrenchTable(nCount);
        AddStringTable(LANGUAGE_NEUTRAL, pTable, nCount);
    }
};
}

const CResourceBundle& VantorResources()
{
    static const CEditionBundle s_bundle;
    return s_bundle;
}

const char* VantorEditionName()
{
    return "VantorFR";
}

const char* VantorMaskAddrClassName()
{
    return "MaskAddr16FR";
}

// Joins the module chain while the library loads.
static const CResourceBundle& s_bundleAtLoad = VantorResources();
