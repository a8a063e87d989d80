// "Rule Valid TCPIP Node": the module's TCP/IP page: baud rate shown by mode, mask and address checked, loop-back warned, address handed to the program.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "user/PageRuleResource.h"
#include "user/ToolEIPChannel.h"

#include "common/DeviceNumbers.h"
#include "common/PluginGlobals.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleCheckTCPIPNode, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCheckTCPIPNode, "Rule Valid TCPIP Node")

void CUserRuleCheckTCPIPNode::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleCheckTCPIPNode"); }

namespace {

// Ones from the top, then only zeros.
BOOL IsContiguousMask(const BYTE abyMask[4])
{
    // The four bytes become one 32-bit value with the first byte highest, so the mask's leading
    // ones sit at the top as in dotted notation.
    const DWORD dwMask = (DWORD(abyMask[0]) << 24) | (DWORD(abyMask[1]) << 16) | (DWORD(abyMask[2]) << 8) | abyMask[3];
    const DWORD dwHost = ~dwMask;
    return (dwHost & (dwHost + 1)) == 0;
}

// The first server device at the module's address gets the loop-back warning.
void WarnLoopBack(CAppParamGroup* pConfig, const BYTE abyModule[4])
{
    // Walks each member of the configuration. It skips any member that is not a group, not a
    // server, or has no readable NET_IPADDR, and it returns after the first warning.
    POSITION pos = pConfig->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pConfig->GetNextPtr(pos);
        if (pChild == nullptr)
            BadPointer(__LINE__);
        CAppParamGroup* pDevice = pChild->GetGroup();
        if (pDevice == nullptr || GetEquipType(pDevice) != EQUIP_TYPE_SERVER)
            continue;
        BYTE abyDevice[4];
        if (!ReadAddress(pDevice->_GetAt("NET_IPADDR"), abyDevice))
            continue;
        if (std::equal(abyDevice, abyDevice + 4, abyModule)) {
            const int nNumber = static_cast<int>(GetKestraneNumber(pDevice));
            AfxMessageBox(CheckedFormat(LoadPageRuleString(IDS_PAGE_LOOPBACK_MODULE).GetString(), nNumber),
                MB_OK | MB_ICONWARNING);
            return;
        }
    }
}

} // namespace

BOOL CUserRuleCheckTCPIPNode::IsValid()
{
    CAppParamGroup* pGroup = GetParam() != nullptr ? GetParam()->GetGroup() : nullptr;
    if (pGroup == nullptr)
        BadPointer(__LINE__);
    // ADDR_MODE 1 hides the channel's Ethernet baud rate; every other mode shows it.
    const DWORD dwMode = ReadDword(pGroup, "ADDR_MODE");
    if (CAppParamGroup* pRoot = GetConfigRoot())
        Show(pRoot->_GetAt("CHANNEL\\GEN_GROUP_ETHERNET\\ETH_BAUD_RATE"), dwMode != 1);
    // Every module group is expected to hold its address; one without is a damaged configuration.
    CAppParam* pAddress = pGroup->_GetAt("GEN_IPADDR");
    if (pAddress == nullptr)
        BadPointer(__LINE__);
    BYTE abyAddress[4];
    // An address that cannot be read fails the page before any mode-specific check.
    if (!ReadAddress(pAddress, abyAddress))
        return FALSE;
    // Only mode 0 checks the mask, checks the address, warns about loop-back and stores the module
    // address. A group with no GEN_IPMASK member skips the mask check.
    if (dwMode == 0) {
        if (CAppParam* pMask = pGroup->_GetAt("GEN_IPMASK")) {
            BYTE abyMask[4];
            if (!ReadAddress(pMask, abyMask))
                return FALSE;
            if (!IsContiguousMask(abyMask)) {
                AfxMessageBox(LoadPageRuleString(IDS_PAGE_BAD_MASK), MB_OK);
                return FALSE;
            }
        }
        // A rejected address ends the check here, before the loop-back warning and before the
        // address is stored.
        if (!CheckTCPIPAddresses(abyAddress, FALSE))
            return FALSE;
        if (CAppParamGroup* pConfig = pGroup->GetParent())
            WarnLoopBack(pConfig, abyAddress);
        SetModuleIpAddress(abyAddress);
    }
    // The callback, when one is set, gets the address in every mode once it has been read.
    if (PFN_CONFIG_SET_IP_ADDRESS pfn = GetIpAddressCallback())
        pfn(abyAddress);
    return TRUE;
}
