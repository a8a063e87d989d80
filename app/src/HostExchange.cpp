/*
 * Routes loading of the input parameters and the synchronisation check through functions installed
 * at run time; while none is installed, both calls report FALSE.
 */
#include "HostExchange.h"

namespace {
CTpfIn::LoadFunction g_pfnLoad;
CTpfOutReader::ReadFunction g_pfnRead;
}

CTpfIn::LoadFunction CTpfIn::SetLoadFunction(LoadFunction pfn)
{
    // The swap hands back the function installed before, so a caller can put it back later.
    std::swap(g_pfnLoad, pfn);
    return pfn;
}

BOOL CTpfIn::Load(const CString& strDirectory)
{
    // The parameters are reset first, so a missing or failing loader leaves defaults rather than
    // stale values.
    m_param = ST_TPF_IN_PARAM();
    return g_pfnLoad ? g_pfnLoad(strDirectory, m_param) : FALSE;
}

CTpfOutReader::ReadFunction CTpfOutReader::SetReadFunction(ReadFunction pfn)
{
    std::swap(g_pfnRead, pfn);
    return pfn;
}

BOOL CTpfOutReader::IsToBeSynchronized(const CString& strDirectory)
{
    return g_pfnRead ? g_pfnRead(strDirectory) : FALSE;
}
