// Registers the module's and the EDS parameters' link windows by title.
#include "pages/UserLinks.h"

#include "vantor/AppDynamic.h"

BOOL RegisterUserLinkClasses()
{
    // The function-local static runs the registration once; later calls return the first outcome.
    static const BOOL s_bRegistered = [] {
        CAppDynamic::ST_REGISTER_CLASS* records[] = {
            &CUserLnkTCPIPProperties::m_stRegisterClass,
            &CUserLnkDHCPList::m_stRegisterClass,
            &CUserLnkSNMP::m_stRegisterClass,
            &CUserLnkParamNumEIP::m_stRegisterClass,
            &CUserLnkParamPath::m_stRegisterClass,
        };
        BOOL bAll = TRUE;
        for (CAppDynamic::ST_REGISTER_CLASS* pRecord : records)
            bAll = CAppDynamic::SetRegisterClassAtLoad(pRecord) && bAll;
        return bAll;
    }();
    return s_bRegistered;
}
