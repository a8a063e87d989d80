#include "user/OnlineLinks.h"

#include "user/UserLnkEIPOnlineAction.h"
#include "user/UserLnkPing.h"
#include "user/UserLnkPortConfiguration.h"

#include "vantor/AppDynamic.h"

BOOL RegisterOnlineLinkClasses()
{
    static const BOOL s_bRegistered = [] {
        CAppDynamic::ST_REGISTER_CLASS* records[] = {
            &CUserLnkPing::m_stRegisterClass,
            &CUserLnkPortConfiguration::m_stRegisterClass,
            &CUserLnkEIPOnlineAction::m_stRegisterClass,
        };
        BOOL bAll = TRUE;
        for (CAppDynamic::ST_REGISTER_CLASS* pRecord : records)
            bAll = CAppDynamic::SetRegisterClassAtLoad(pRecord) && bAll;
        return bAll;
    }();
    return s_bRegistered;
}
