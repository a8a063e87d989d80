#include "common/DriverAccess.h"

BOOL CDriverAccess::GoOffline()
{
    // Nothing can have gone online yet: the driver is never started here.
    m_dwOnline = 0;
    return TRUE;
}

CDriverAccess& GetDriverAccess()
{
    static CDriverAccess s_driver;
    return s_driver;
}
