// "Rule Interface Tag EthernetIP": a remote device declares its connections,
// those of its rack's modules and the items of its rack-optimised connection.
#include "user/RuleResource.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamConnection.h"
#include "user/UserRules.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/DeviceNumbers.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/Format.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CUserRuleInterfaceTagEthernetIP, CBaseRuleInterfaceTagConsole)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInterfaceTagEthernetIP, "Rule Interface Tag EthernetIP")

namespace {

// Connection type of the device's rack-optimised connection, whose sizes are computed below.
constexpr BYTE kRackOptimized = 0x40;
// Connection type of a module connection carried by the rack-optimised one; it gets no I/O sizes
// of its own.
constexpr BYTE kRackCarried = 0x3F;

// Reads CONNTYPE. A null group or missing value gives 0, which matches neither constant.
BYTE ConnectionType(CAppParamGroup* pConnection)
{
    BYTE byType = 0;
    if (pConnection != nullptr)
        pConnection->GetValue("CONNTYPE", byType);
    return byType;
}

// INDEX_SLOT of the module, or 0 when it is absent.
UINT SlotOf(CAppParamGroup* pModule)
{
    UINT nSlot = 0;
    if (pModule != nullptr)
        pModule->GetValue("INDEX_SLOT", nSlot);
    return nSlot;
}

// The highest slot whose module's first connection rides the rack-optimised one.
UINT GetHighestRackSlot(CAppParamGroup* pChassis)
{
    UINT nHighest = 0;
    POSITION pos = pChassis->GetStartPosition();
    while (pos != nullptr)
    {
        CAppParam* pChild = pChassis->GetNextPtr(pos);
        CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
        // The chassis itself and children without INDEX_SLOT are skipped, so with no qualifying
        // module the result is 0.
        if (pModule == nullptr || pModule == pChassis || pModule->_GetAt("INDEX_SLOT") == nullptr)
            continue;
        if (ConnectionType(GetFirstDisplayConnection(pModule)) == kRackCarried && SlotOf(pModule) > nHighest)
            nHighest = SlotOf(pModule);
    }
    return nHighest;
}

CString ConnectionTopicKey(CAppParamGroup* pOwner, CAppParamGroup* pConnection)
{
    // The key is MODULE_ plus IDENTIFY_MODULE plus the connection's key. When IDENTIFY_MODULE is
    // missing, the number keeps its all-ones start value.
    UINT nModule = 0xFFFFFFFFu;
    pOwner->GetValue("IDENTIFY_MODULE", nModule);
    return CheckedFormat("MODULE_%lu", static_cast<unsigned long>(nModule)) + pConnection->GetKey();
}

// The slot of the module that carries the device's own EDS file (the adapter).
CString AdapterSlotText(CAppParamGroup* pDevice, CAppParamGroup* pChassis)
{
    // Falls back to slot 0's text when no module shares the device's EDS file.
    POSITION pos = pChassis->GetStartPosition();
    while (pos != nullptr)
    {
        CAppParam* pChild = pChassis->GetNextPtr(pos);
        CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pModule != nullptr && pModule != pChassis && pModule->_GetAt("INDEX_SLOT") != nullptr &&
            IsSameEdsFile(pDevice, pModule))
            return GetSlotText(pDevice, SlotOf(pModule));
    }
    return GetSlotText(pDevice, 0);
}

// Clears the string first so a failed read leaves it empty; the return value tells whether
// INF_FILE_NAME was read.
BOOL HasFileName(CAppParamGroup* pModule, CString& strFile)
{
    strFile.Empty();
    return pModule->GetValue("INF_FILE_NAME", strFile);
}

} // namespace

void CUserRuleInterfaceTagEthernetIP::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserRuleInterfaceTagEthernetIP");
}

// Declares the device module, then its rack items. If PublishModule fails, no rack items are
// produced and FALSE is returned.
BOOL CUserRuleInterfaceTagEthernetIP::Publish(CAppParamGroup* pReference, CBaseLnkConfig* pLink)
{
    CAppParamGroup* pNode = GetNode();
    if (pNode == nullptr)
        throw CAppException("userconfig", __LINE__, "Bad pointer");
    // A device without a board number is declared with the "none" number.
    if (!PublishModule(GetKestraneNumber(pNode), pReference, pLink))
        return FALSE;
    PublishRackItems();
    return TRUE;
}

// Publishes the device's own connections first, then each rack module in slot order. It skips null
// entries, modules whose file name is unreadable or empty, and any module sharing the device's EDS
// file.
void CUserRuleInterfaceTagEthernetIP::PublishTopics()
{
    CAppParamGroup* pDevice = GetNode();
    PublishConnections(pDevice);
    CAppParamGroup* pChassis = GetRackGroup(pDevice);
    if (pChassis == nullptr)
        return;
    CPtrArray arrModules;
    GetModulesBySlot(pChassis, arrModules);
    for (INT_PTR i = 0; i < arrModules.GetSize(); ++i)
    {
        auto* pModule = static_cast<CAppParamGroup*>(arrModules[i]);
        CString strFile;
        if (pModule == nullptr || !HasFileName(pModule, strFile) || strFile.IsEmpty() ||
            IsSameEdsFile(pDevice, pModule))
            continue;
        PublishConnections(pModule);
    }
}

// Adds one tag-console topic per DISPLAY_CONN* child of the owner's DISPLAYGRP_CONN group. With a
// rack, each topic name is prefixed with a slot text: the adapter's slot for the device itself,
// otherwise the module's INDEX_SLOT.
void CUserRuleInterfaceTagEthernetIP::PublishConnections(CAppParamGroup* pOwner)
{
    CAppParamGroup* pDevice = GetNode();
    CAppParamGroup* pConnections = nullptr;
    if (pOwner == nullptr || !pOwner->GetAt("DISPLAYGRP_CONN", pConnections) || pConnections == nullptr)
        return;
    CAppParamGroup* pChassis = GetRackGroup(pDevice);
    int nSlotIndex = -1;
    CString strSlot;
    if (pChassis != nullptr)
    {
        if (IsSameEdsFile(pOwner, pDevice))
            strSlot = AdapterSlotText(pDevice, pChassis);
        else
        {
            UINT nSlot = 0;
            // nSlotIndex stays -1 for the device and for a module lacking INDEX_SLOT, and that
            // later skips setting a tag-name root.
            if (pOwner->GetValue("INDEX_SLOT", nSlot))
                nSlotIndex = static_cast<int>(nSlot);
            strSlot = GetSlotText(pDevice, nSlot);
        }
    }
    // The offsets start at 0 for each owner and are the same variables given to generateItems for
    // every connection of that owner.
    DWORD dwInputOffset = 0;
    DWORD dwOutputOffset = 0;
    POSITION pos = pConnections->GetStartPosition();
    while (pos != nullptr)
    {
        CAppParam* pChild = pConnections->GetNextPtr("DISPLAY_CONN*", pos);
        CAppParamGroup* pConnection = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pConnection == nullptr)
            continue;
        CString strName;
        if (pChassis != nullptr && !strSlot.IsEmpty())
            strName = "Slot: " + strSlot + " ";
        strName += pConnection->GetName(GetResources());
        const CString strKey = ConnectionTopicKey(pOwner, pConnection);
        const BYTE byType = ConnectionType(pConnection);
        int nInput = 0;
        int nOutput = 0;
        if (byType == kRackOptimized)
        {
            // Worked sizes: with highest carried slot 3, kind 0 gives 12 bytes each way, and other
            // kinds give output 6 and input 10. These sizes are written back to the connection,
            // and the topic receives them multiplied by 8.
            const int nHighest = pChassis != nullptr ? static_cast<int>(GetHighestRackSlot(pChassis)) : 0;
            if (GetEdsAdapterKind(pDevice) == 0)
                nInput = nOutput = nHighest + 9;
            else
            {
                nOutput = 2 * nHighest;
                nInput = 2 * nHighest + 4;
            }
            pConnection->SetValue("GEN_INPUT_SIZE", nInput);
            pConnection->SetValue("GEN_OUTPUT_SIZE", nOutput);
        }
        else if (byType != kRackCarried)
        {
            // Other connection types must have both sizes. The first missing key is reported and
            // the method returns, so later connections of this owner get no topic.
            const char* pszMissing = !pConnection->GetValue("GEN_INPUT_SIZE", nInput)     ? "GEN_INPUT_SIZE"
                                     : !pConnection->GetValue("GEN_OUTPUT_SIZE", nOutput) ? "GEN_OUTPUT_SIZE"
                                                                                          : nullptr;
            if (pszMissing != nullptr)
            {
                WriteOutput(CheckedFormat(LoadRuleString(IDS_RULE_PARAM_NOT_FOUND), pszMissing,
                                          static_cast<const char*>(pConnection->GetKey())),
                            0);
                return;
            }
        }
        SetRackOptimizedTopic(byType == kRackOptimized);
        TagConsoleAddTopic(strName, static_cast<int>(GetModuleIcon()), strKey, nInput * 8, nOutput * 8);
        if (nSlotIndex != -1)
        {
            const CString strLabel = GetSlotText(pDevice, static_cast<UINT>(nSlotIndex));
            // The root has the form Slot<label>_, and an empty label gives an empty root.
            const CString strRoot = strLabel.IsEmpty() ? CString() : "Slot" + strLabel + "_";
            TagConsoleSetTagNameRoot(strRoot, TRUE);
        }
        // Items are generated here only for ordinary connections, and only when the generateItems
        // seam is set. Carried connections get theirs in PublishRackItems, and the rack-optimised
        // one gets adapter rows in PublishAdapterItems.
        if (byType != kRackOptimized && byType != kRackCarried)
            if (CUserParamConnection* pConfigured = FindConfiguredConnection(pConnection))
                if (const auto& fnGenerate = GetUserRuleSeams().generateItems)
                    fnGenerate(pConfigured, pConnection, pDevice, pOwner, dwInputOffset, dwOutputOffset);
    }
}

void CUserRuleInterfaceTagEthernetIP::PublishRackItems()
{
    CAppParamGroup* pDevice = GetNode();
    CAppParamGroup* pChassis = GetRackGroup(pDevice);
    if (pChassis == nullptr)
        return;
    // Each slot gets a fixed window: kind 0 uses 8 bits per slot, starting at 64 both ways. Other
    // kinds use 16 bits per slot, with inputs starting at 32 and outputs at 0.
    const int nKind = GetEdsAdapterKind(pDevice);
    const DWORD dwSlotBits = nKind == 0 ? 8 : 16;
    const DWORD dwInputStart = nKind == 0 ? 64 : 32;
    const DWORD dwOutputStart = nKind == 0 ? 64 : 0;
    DWORD dwInput = dwInputStart;
    DWORD dwOutput = dwOutputStart;
    DWORD k = 0;
    // advance recomputes the offsets from the slot counter rather than adding to them. After two
    // advances, kind 0 gives input and output 80, while kind 1 gives input 64 and output 32.
    auto advance = [&] {
        ++k;
        dwInput = k * dwSlotBits + dwInputStart;
        dwOutput = k * dwSlotBits + dwOutputStart;
    };
    CPtrArray arrModules;
    GetModulesBySlot(pChassis, arrModules);
    for (INT_PTR i = 0; i < arrModules.GetSize(); ++i)
    {
        auto* pModule = static_cast<CAppParamGroup*>(arrModules[i]);
        CString strFile;
        // Null entries and modules whose file name cannot be read take no window, but an empty
        // file name still takes one.
        if (pModule == nullptr || !HasFileName(pModule, strFile))
            continue;
        if (strFile.IsEmpty())
        {
            advance();
            continue;
        }
        if (IsSameEdsFile(pDevice, pModule))
        {
            // The adapter adds its items for kinds 0 and 1, but takes a slot window only for kind
            // 0.
            if (nKind == 0 || nKind == 1)
                PublishAdapterItems(nKind);
            if (nKind == 0)
                advance();
            continue;
        }
        CAppParamGroup* pConnection = GetFirstDisplayConnection(pModule);
        // Only a module whose first connection is carried and has a configured connection gets
        // items. Either way the module takes one window.
        CUserParamConnection* pConfigured =
            pConnection != nullptr && ConnectionType(pConnection) == kRackCarried ? FindConfiguredConnection(pConnection)
                                                                                   : nullptr;
        if (pConfigured != nullptr)
            if (const auto& fnGenerate = GetUserRuleSeams().generateItems)
                fnGenerate(pConfigured, pConnection, pDevice, pModule, dwInput, dwOutput);
        advance();
    }
}

// Runs only while GENERATE_ITEM is non-zero on the device's rack-optimised first connection. It
// clears the flag to 0 before inserting, so the rows go in once until the flag is set again.
void CUserRuleInterfaceTagEthernetIP::PublishAdapterItems(int nKind)
{
    CAppParamGroup* pDevice = GetNode();
    CAppParamGroup* pConnection = GetFirstDisplayConnection(pDevice);
    int nGenerate = 0;
    if (pConnection == nullptr || !pConnection->GetValue("GENERATE_ITEM", nGenerate) || nGenerate == 0 ||
        ConnectionType(pConnection) != kRackOptimized)
        return;
    pConnection->SetValue("GENERATE_ITEM", 0);
    const CString strSlot = GetSlotText(pDevice, 0);
    const CString strKey = ConnectionTopicKey(pDevice, pConnection);
    struct ST_ROW
    {
        unsigned nText;
        DWORD dwOffset;
        DWORD dwCount;
        int nCategory;
        int nIOType;
    };
    // Each row holds the text resource, offset, element count, category and I/O type. Kind 0
    // inserts three rows and any other kind one.
    static const ST_ROW kKind0[] = {{IDS_RULE_ERRORS_0, 0, 1, 1, 0},
                                    {IDS_RULE_ERRORS_0B, 32, 1, 1, 0},
                                    {IDS_RULE_RESERVED, 0, 2, 2, 1}};
    static const ST_ROW kKind1[] = {{IDS_RULE_ERRORS_1, 0, 1, 1, 0}};
    const ST_ROW* pRows = nKind == 0 ? kKind0 : kKind1;
    const size_t nRows = nKind == 0 ? 3 : 1;
    for (size_t i = 0; i < nRows; ++i)
    {
        CTagItem item;
        // Zeroed so unset fields are 0. The name, formatted with slot 0's text, is copied up to 32
        // characters.
        std::memset(&item, 0, sizeof(item));
        const CString strName = CheckedFormat(LoadRuleString(pRows[i].nText), static_cast<const char*>(strSlot));
        std::strncpy(item.m_szName, strName, 32);
        item.m_dwOffset = pRows[i].dwOffset;
        item.m_dwNbIfArray = pRows[i].dwCount;
        item.m_enCategory = pRows[i].nCategory;
        item.m_nIOType = pRows[i].nIOType;
        item.m_nTagType = 3;
        TagConsoleInsertItem(&item, strKey);
    }
}
