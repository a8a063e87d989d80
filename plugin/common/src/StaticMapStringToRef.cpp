/*
 * Fills the map from a name-to-reference table, one SetRef call per entry.
 */
#include "common/StaticMapStringToRef.h"

CStaticMapStringToRef::CStaticMapStringToRef(const ST_STRING_TO_REF* pTable, size_t nCount)
{
    for (size_t i = 0; i < nCount; ++i)
        SetRef(pTable[i].pszName, pTable[i].nRef);
}
