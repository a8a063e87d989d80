/*
 * Registers three link classes with the dynamic class registry once per process. It also gives a
 * parameter node its own ONLINE_ADDRESS group, copied from the first of the equipment-list and
 * user-config links whose resources hold SYS_CONST\ONLINE_ADDRESS. AddOnlineAddressGroup gets that
 * template from FindShippedOnlineAddress and keeps an existing group rather than adding a second
 * one.
 */
#include "user/OnlineLinks.h"

#include "user/UserLnkEIPOnlineAction.h"
#include "user/UserLnkPing.h"
#include "user/UserLnkPortConfiguration.h"

#include "edscore/ToolEIP.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppDynamic.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include <memory>

BOOL RegisterOnlineLinkClasses()
{
    // The lambda runs only on the first call, through function-local static initialisation; later
    // calls return the stored result without registering again.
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

CAppParamGroup* FindShippedOnlineAddress()
{
    // The equipment-list link is searched first, so its group wins when both links hold one; a
    // null link or null resources are skipped.
    for (CBaseLnkConfig* pLink : {GetEquipListLink(), GetUserConfigLink()}) {
        CAppResources* pResources = pLink != nullptr ? pLink->GetResources() : nullptr;
        CAppParam* p = pResources != nullptr ? pResources->_GetAt("SYS_CONST\\ONLINE_ADDRESS") : nullptr;
        if (p != nullptr && p->GetGroup() != nullptr)
            return p->GetGroup();
    }
    return nullptr;
}

CAppParamGroup* AddOnlineAddressGroup(CAppParamGroup* pNode)
{
    if (pNode == nullptr)
        return nullptr;
    if (CAppParam* pOwn = pNode->_GetAt("ONLINE_ADDRESS"))
        return pOwn->GetGroup();
    // The unique_ptr owns the copy until SetAt takes it; a copy that is not a CAppParamGroup gives
    // null after the dynamic_cast and nothing is added.
    std::unique_ptr<CAppParamGroup> pCopy(dynamic_cast<CAppParamGroup*>(CopyParamTree(FindShippedOnlineAddress())));
    if (!pCopy)
        return nullptr;
    pCopy->ModifyFlags(0, 0x01); // the device's pages and lists do not show it as a row
    CAppParamGroup* pAdded = pNode->SetAt("ONLINE_ADDRESS", pCopy.get(), CAppParamGroup::EN_ADD_KEY);
    // Ownership passes to pNode only when SetAt returns the added group; otherwise the unique_ptr
    // deletes the copy on return.
    if (pAdded != nullptr)
        pCopy.release();
    return pAdded;
}
