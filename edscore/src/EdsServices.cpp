/*
 * Holds one process-wide copy of the EDS services: SetEdsServices replaces it, GetEdsServices
 * reads it, and WriteEdsMessage writes to its output, or to the application log when none is set.
 */
#include "edscore/EdsServices.h"

#include "vantor/AppLog.h"
#include "vantor/OutputInfoInterface.h"

namespace {
ST_EDS_SERVICES& Services()
{
    // Built on first use, so a get or a write before any set sees default-constructed services.
    static ST_EDS_SERVICES s_services;
    return s_services;
}
} // namespace

void SetEdsServices(const ST_EDS_SERVICES& services)
{
    Services() = services;
}

const ST_EDS_SERVICES& GetEdsServices()
{
    return Services();
}

void WriteEdsMessage(const CString& strText, int nLevel)
{
    COutputInfoInterface* pOutput = Services().pOutput != nullptr ? Services().pOutput : CAppLog::GetPtr();
    if (pOutput != nullptr)
        pOutput->WriteMessage(strText, nLevel);
}
