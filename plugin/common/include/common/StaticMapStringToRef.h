// A name-to-number map filled once from a static table, names upper-cased.
#pragma once

#include "vantor/AppTools.h"

struct ST_STRING_TO_REF
{
    const char* pszName;
    UINT nRef;
};

class CStaticMapStringToRef : public CAppTools::MapStringToRef
{
public:
    // Every pair in table order; a name given twice throws "Key Error".
    CStaticMapStringToRef(const ST_STRING_TO_REF* pTable, size_t nCount);
    template <size_t N>
    explicit CStaticMapStringToRef(const ST_STRING_TO_REF (&table)[N]) : CStaticMapStringToRef(table, N)
    {
    }
};
