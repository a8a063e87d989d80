// The TCP/IP values shown for an address type, the DHCP identity of a device
// and the validators of an IPv4 address against the module's settings.
#include "user/ToolEIPChannel.h"

#include "edscore/EdsKeys.h"
#include "user/ToolEIPResource.h"
#include "PageRuleSupport.h"

#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"

#include "platform/MessageBox.h"

namespace {

// A module address parameter of the channel as a number, first byte most significant.
BOOL ReadModuleAddress(CAppParamGroup* pRoot, const char* pszKey, DWORD& dwAddress)
{
    // A missing root or key returns FALSE and leaves dwAddress untouched. Bytes {192,168,1,10}
    // give 0xC0A8010A. Fewer than four bytes fill the low end with 0, and bytes past the fourth
    // are ignored.
    CAppParam* pParam = pRoot != nullptr ? pRoot->_GetAt(pszKey) : nullptr;
    if (pParam == nullptr)
        return FALSE;
    CByteArray arrBytes;
    pParam->GetData(arrBytes);
    dwAddress = 0;
    for (INT_PTR i = 0; i < 4; ++i)
        dwAddress = (dwAddress << 8) | (i < arrBytes.GetSize() ? arrBytes[i] : 0);
    return TRUE;
}

// Shows the text and returns FALSE, so a validator can refuse with a single return.
BOOL Refuse(unsigned nText, UINT nType)
{
    AfxMessageBox(LoadToolString(nText), nType);
    return FALSE;
}

CAppParamGroup* ParentHolding(CAppParam* pParam, std::initializer_list<const char*> keys)
{
    // Throws if the parameter, its parent or any listed sibling is missing, so callers can use
    // each _GetAt result unchecked.
    CAppParamGroup* pParent = pParam != nullptr ? pParam->GetParent() : nullptr;
    if (pParent == nullptr)
        throw CAppException("userconfig", __LINE__, "Bad pointer");
    for (const char* pszKey : keys)
        if (pParent->_GetAt(pszKey) == nullptr)
            throw CAppException("userconfig", __LINE__, "Bad pointer");
    return pParent;
}

} // namespace

void EnableIPAddressParams(CAppParamGroup* pGroup, DWORD dwType)
{
    if (pGroup == nullptr)
        throw CAppException("userconfig", __LINE__, "Bad pointer");
    for (const char* pszKey : {"GEN_IPADDR", "GEN_NEWIPADDR", "GEN_IPGATEWAY", "GEN_IPMASK", "GEN_DOMAIN",
                               "SEL_PORT_SPEED", "SELECT_DUPLEX"})
        PageRules::Show(pGroup->_GetAt(pszKey), dwType == 2);
}

void EnableDnsParams(DWORD dwSwitch, DWORD dwType, CAppParamGroup* pGroup)
{
    if (pGroup == nullptr)
        throw CAppException("userconfig", __LINE__, "Bad pointer");
    for (const char* pszKey : {"GEN_PRIMARY_DNS", "GEN_SECONDARY_DNS"})
        PageRules::Show(pGroup->_GetAt(pszKey), dwSwitch == 1 && dwType == 2);
}

void ShowDhcpIdentityParams(CAppParam* pParam, DWORD dwShow)
{
    CAppParamGroup* pParent = ParentHolding(pParam, {KEY_NET_MAC_ADDRESS, KEY_NET_HOST, KEY_NET_DHCP_TYPE});
    CAppParam* pMac = pParent->_GetAt(KEY_NET_MAC_ADDRESS);
    CAppParam* pHost = pParent->_GetAt(KEY_NET_HOST);
    CAppParam* pType = pParent->_GetAt(KEY_NET_DHCP_TYPE);
    // Zero hides all three fields. Otherwise the type field shows and its value picks one
    // identity: 0 shows the MAC address, any other value the host name.
    if (dwShow == 0) {
        PageRules::Show(pMac, FALSE);
        PageRules::Show(pHost, FALSE);
        PageRules::Show(pType, FALSE);
        return;
    }
    PageRules::Show(pType, TRUE);
    DWORD dwType = 0;
    ReadUnsigned(pParent, KEY_NET_DHCP_TYPE, dwType);
    PageRules::Show(pMac, dwType == 0);
    PageRules::Show(pHost, dwType != 0);
}

void ShowDhcpIdentityField(CAppParam* pParam, DWORD dwByHostName)
{
    CAppParamGroup* pParent = ParentHolding(pParam, {KEY_NET_MAC_ADDRESS, KEY_NET_HOST});
    PageRules::Show(pParent->_GetAt(KEY_NET_MAC_ADDRESS), dwByHostName == 0);
    PageRules::Show(pParent->_GetAt(KEY_NET_HOST), dwByHostName != 0);
}

BOOL CheckIPAddressClass(DWORD dwAddress)
{
    const DWORD dwFirst = dwAddress >> 24;
    if (dwFirst == 0 || dwFirst > 223)
        return Refuse(IDS_TOOL_FIRST_BYTE, MB_OK);
    if (dwFirst == 127)
        return Refuse(IDS_TOOL_LOOPBACK_ADDRESS, MB_OK);
    DWORD dwMask = 0;
    if (ReadModuleAddress(GetConfigRoot(), "TCPIP\\GEN_IPMASK", dwMask)) {
        // A host part of all ones under the module's mask is that network's broadcast.
        const DWORD dwHostBits = ~dwMask;
        if (dwHostBits != 0 && (dwAddress & dwHostBits) == dwHostBits)
            return Refuse(IDS_TOOL_BROADCAST, MB_OK);
    }
    return TRUE;
}

BOOL CheckTCPIPAddresses(const BYTE* pbyAddress, BOOL bDevice)
{
    if (pbyAddress == nullptr)
        return FALSE;
    const DWORD dwAddress = (DWORD(pbyAddress[0]) << 24) | (DWORD(pbyAddress[1]) << 16) |
                            (DWORD(pbyAddress[2]) << 8) | DWORD(pbyAddress[3]);
    if (!CheckIPAddressClass(dwAddress))
        return FALSE;
    CAppParamGroup* pRoot = GetConfigRoot();
    if (pRoot == nullptr)
        return FALSE;
    DWORD dwMode = 0;
    ReadUnsigned(pRoot, "TCPIP\\ADDR_MODE", dwMode);
    // A nonzero address mode accepts the address after the class check alone. The loopback, mask
    // and gateway checks run only in mode 0.
    if (dwMode != 0)
        return TRUE;
    constexpr UINT kWarning = MB_OK | MB_ICONWARNING;
    // An address equal to the module's only warns, and the checks go on.
    if (bDevice == 1) {
        DWORD dwModule = 0;
        // A module setting that cannot be read returns FALSE with no message.
        if (!ReadModuleAddress(pRoot, "TCPIP\\GEN_IPADDR", dwModule))
            return FALSE;
        if (dwModule == dwAddress)
            AfxMessageBox(LoadToolString(IDS_TOOL_LOOPBACK_DEVICE), kWarning);
    }
    DWORD dwMask = 0;
    if (!ReadModuleAddress(pRoot, "TCPIP\\GEN_IPMASK", dwMask))
        return FALSE;
    if ((dwAddress & dwMask) == 0)
        return Refuse(IDS_TOOL_NETWORK_ZERO, kWarning);
    if ((dwAddress & ~dwMask) == 0)
        return Refuse(IDS_TOOL_HOST_ZERO, kWarning);
    if (bDevice == 0) {
        DWORD dwGateway = 0;
        if (!ReadModuleAddress(pRoot, "TCPIP\\GEN_IPGATEWAY", dwGateway))
            return FALSE;
        if (dwGateway != 0 && ((dwGateway ^ dwAddress) & dwMask) != 0)
            return Refuse(IDS_TOOL_BAD_GATEWAY, kWarning);
    }
    return TRUE;
}
