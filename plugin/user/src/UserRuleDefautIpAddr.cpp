// "Rule Default Ip Address": a device's default address from the module's network and the device number.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "common/DeviceNumbers.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamAddress.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleDefautIpAddr, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleDefautIpAddr, "Rule Default Ip Address")

void CUserRuleDefautIpAddr::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleDefautIpAddr"); }

// Fills in the address parameter's default from the module's TCPIP group. When ADDR_MODE is 0, it
// takes the module address, optionally masks it, and puts the device number into the last byte.
// With any other mode it returns early and leaves the default unchanged.
void CUserRuleDefautIpAddr::InitializePage()
{
    auto* pAddress = dynamic_cast<CAppParamAddress*>(GetParam());
    if (pAddress == nullptr)
        BadPointer(__LINE__);
    CAppParamGroup* pDevice = ParentOf(pAddress, __LINE__);
    const UINT nNumber = GetKestraneNumber(pDevice);
    CAppParamGroup* pRoot = GetConfigRoot();
    CAppParam* pTcpip = pRoot != nullptr ? pRoot->_GetAt("TCPIP") : nullptr;
    if (pTcpip == nullptr || pTcpip->GetGroup() == nullptr)
        BadPointer(__LINE__);
    CAppParamGroup* pGroup = pTcpip->GetGroup();
    if (ReadDword(pGroup, "ADDR_MODE") != 0)
        return;
    CAppParam* pModule = pGroup->_GetAt("GEN_IPADDR");
    if (pModule == nullptr)
        BadPointer(__LINE__);
    BYTE abyAddress[4];
    // A stored address shorter than four bytes is no address to build on.
    if (!ReadAddress(pModule, abyAddress))
        BadPointer(__LINE__);
    BYTE abyMask[4];
    // With the host-style flag set, no mask is read. The module's first three bytes stay whole and
    // the last byte is replaced outright.
    CAppParam* pMask = GetHostStyleFlag() != 0 ? nullptr : pGroup->_GetAt("GEN_IPMASK");
    if (pMask != nullptr) {
        if (!ReadAddress(pMask, abyMask))
            BadPointer(__LINE__);
        for (int i = 0; i < 4; ++i)
            abyAddress[i] &= abyMask[i];
        abyAddress[3] |= static_cast<BYTE>(nNumber & 0xFF);
    } else {
        abyAddress[3] = static_cast<BYTE>(nNumber & 0xFF);
    }
    // SetDefaultValue takes a byte array, so the four bytes are copied into a CByteArray of
    // exactly that size.
    CByteArray arrDefault;
    arrDefault.SetSize(4);
    for (int i = 0; i < 4; ++i)
        arrDefault[i] = abyAddress[i];
    pAddress->SetDefaultValue(arrDefault);
}
