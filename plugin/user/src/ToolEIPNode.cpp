// Small operations on device and module nodes: board numbers, a module's
// slot, item topics and slot prefixes, and the connecting slot of a module.
#include "user/ToolEIPDevice.h"

#include "edscore/EdsKeys.h"
#include "user/UserRules.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "platform/Format.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TreeCtrl.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"

namespace {

// Converts a leaf to an unsigned 32-bit number. Groups, missing or empty values and any conversion
// exception give FALSE and leave dwValue as it was.
BOOL NumberOf(CAppParam* pParam, DWORD& dwValue)
{
    if (pParam == nullptr || pParam->GetGroup() != nullptr)
        return FALSE;
    CAppVariant v = pParam->GetVariant();
    if (v.IsEmpty())
        return FALSE;
    try {
        v.ChangeTypeThrow(VT_UI4, nullptr, TRUE);
    } catch (...) {
        return FALSE;
    }
    dwValue = v.ulVal;
    return TRUE;
}

BOOL NumberAt(CAppParamGroup* pNode, const char* pszKey, DWORD& dwValue)
{
    return pNode != nullptr && NumberOf(pNode->_GetAt(pszKey), dwValue);
}

// The numbers a board number may take; a range past this is refused.
constexpr DWORD kMaxBoardNumbers = 0x10000;

} // namespace

// Fills arrUsed with one byte per number in the param's min..max range, at index number minus min.
// A byte is set to 1 where a child of pNode's parent, pNode included, already holds that number
// under the same key; for example, min 1 and max 10 give ten entries, and a sibling holding 3 sets
// arrUsed[2]. Always returns TRUE. The array stays empty when either bound will not convert, when
// max is below min, or when the range spans 0x10000 numbers or more.
BOOL BuildUsedBoardNumbers(CByteArray& arrUsed, CAppParam* pNumber, CAppParamGroup* pNode)
{
    arrUsed.RemoveAll();
    auto* pNumeric = dynamic_cast<CAppParamNumeric*>(pNumber);
    DWORD dwMin = 0;
    DWORD dwMax = 0;
    CAppVariant vMin = pNumeric != nullptr ? pNumeric->GetMinValue() : CAppVariant();
    CAppVariant vMax = pNumeric != nullptr ? pNumeric->GetMaxValue() : CAppVariant();
    try {
        vMin.ChangeTypeThrow(VT_UI4, nullptr, TRUE);
        vMax.ChangeTypeThrow(VT_UI4, nullptr, TRUE);
        dwMin = vMin.ulVal;
        dwMax = vMax.ulVal;
    } catch (...) {
        return TRUE;
    }
    if (dwMax < dwMin || dwMax - dwMin >= kMaxBoardNumbers)
        return TRUE;
    arrUsed.SetSize(static_cast<INT_PTR>(dwMax - dwMin + 1));
    CAppParamGroup* pRoot = pNode != nullptr ? pNode->GetParent() : nullptr;
    if (pRoot == nullptr)
        return TRUE;
    const CString strKey = pNumber->GetKey();
    POSITION pos = pRoot->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        DWORD dwValue = 0;
        if (pChild != nullptr && pChild->GetGroup() != nullptr && NumberAt(pChild->GetGroup(), strKey, dwValue) &&
            dwValue >= dwMin && dwValue <= dwMax)
            arrUsed[static_cast<INT_PTR>(dwValue - dwMin)] = 1;
    }
    return TRUE;
}

void GetFreeBoardNumber(DWORD& dwCurrent, CComboBox* pCombo, CAppParamGroup* pNode)
{
    if (pCombo == nullptr)
        return;
    pCombo->ResetContent();
    auto* pNumber = dynamic_cast<CAppParamNumeric*>(pNode != nullptr ? pNode->_GetAt(KEY_KESTRANE_NUMBER) : nullptr);
    if (pNumber == nullptr)
        return;
    CByteArray arrUsed;
    BuildUsedBoardNumbers(arrUsed, pNumber, pNode);
    // The current number is read from the node's own param. An unreadable value, or 0xFFFF, leaves
    // the combo empty.
    if (!NumberOf(pNumber, dwCurrent) || dwCurrent == 0xFFFF)
        return;
    CAppVariant vMin = pNumber->GetMinValue();
    DWORD dwMin = 0;
    try {
        vMin.ChangeTypeThrow(VT_UI4, nullptr, TRUE);
        dwMin = vMin.ulVal;
    } catch (...) {
        dwMin = 0;
    }
    int nOwn = 0;
    // Lists each free number plus the current one as three digits, with the number as item data; 7
    // is listed as "007".
    for (INT_PTR i = 0; i < arrUsed.GetSize(); ++i) {
        const DWORD dwNumber = dwMin + static_cast<DWORD>(i);
        if (arrUsed[i] != 0 && dwNumber != dwCurrent)
            continue;
        const int nIndex = pCombo->AddString(CheckedFormat("%03u", static_cast<unsigned>(dwNumber)));
        pCombo->SetItemData(nIndex, dwNumber);
        if (dwNumber == dwCurrent)
            nOwn = nIndex;
    }
    // When the current number lies outside the range, nOwn stays 0 and the first item is selected.
    pCombo->SetCurSel(nOwn);
}

void GetModuleSlotIndex(CAppParamGroup* pDevice, CAppParamGroup* pModule, DWORD& dwSlot)
{
    // Stays 0xFFFFFFFF unless the device is modular and the module's slot reads as a number.
    dwSlot = 0xFFFFFFFFu;
    if (pDevice != nullptr && pDevice->_GetAt(KEY_IS_MODULAR) != nullptr && pModule != nullptr)
        NumberAt(pModule, KEY_INDEX_SLOT, dwSlot);
}

CString MakeConnectionTopicName(CAppParamGroup* pNode, CAppParamGroup* pDisplayGroup)
{
    // Module id 5 gives "MODULE_5" followed by the display group's key. An unreadable id gives
    // "MODULE_4294967295".
    DWORD dwModule = 0xFFFFFFFFu;
    NumberAt(pNode, KEY_IDENTIFY_MODULE, dwModule);
    return CheckedFormat("MODULE_%lu", static_cast<unsigned long>(dwModule)) +
           (pDisplayGroup != nullptr ? pDisplayGroup->GetKey() : CString());
}

BOOL IsConnectingSlotOfModule(CAppParamGroup* pModule)
{
    DWORD dwMultiple = 0;
    // A module with no multiple-slot value counts as its own connecting slot. A missing
    // connecting-slot value compares as 0.
    if (!NumberAt(pModule, KEY_MULTIPLE_SLOT, dwMultiple))
        return TRUE;
    DWORD dwConnecting = 0;
    NumberAt(pModule, KEY_CONNECTING_SLOT, dwConnecting);
    return dwMultiple == dwConnecting;
}

void MakeSlotPrefix(CString& strPrefix, DWORD dwSlot, CAppParamGroup* pDevice)
{
    const CString strLabel = GetSlotText(pDevice, dwSlot);
    // strPrefix is left unchanged for an empty label; a label "03" gives "Slot03_".
    if (!strLabel.IsEmpty())
        strPrefix = "Slot" + strLabel + "_";
}

// Takes the address array of the node selected in the network tree. When that yields nothing, it
// falls back to the user config's TCPIP\GEN_IPADDR array, with the last of four bytes set to zero.
void GetNodeIPAddress(CByteArray& arrAddress)
{
    arrAddress.RemoveAll();
    if (CBaseLnkConfig* pNetwork = GetNetConfigLink()) {
        CTreeCtrl* pTree = pNetwork->GetTreeNode() != nullptr ? pNetwork->GetTreeNode()->GetTreeCtrl() : nullptr;
        HTREEITEM hSelected = pTree != nullptr ? pTree->GetSelectedItem() : nullptr;
        CAppParam* pNode = hSelected != nullptr ? pNetwork->GetNodeParam(hSelected) : nullptr;
        auto* pAddress =
            dynamic_cast<CAppParamArray*>(pNode != nullptr && pNode->GetGroup() != nullptr ? pNode->GetGroup()->_GetAt(KEY_NET_IPADDR) : nullptr);
        if (pAddress != nullptr)
            pAddress->GetData(arrAddress);
    }
    if (arrAddress.GetSize() != 0)
        return;
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    CAppParamGroup* pRoot = pConfig != nullptr ? pConfig->GetConfigRoot() : nullptr;
    auto* pModule = dynamic_cast<CAppParamArray*>(pRoot != nullptr ? pRoot->_GetAt("TCPIP\\GEN_IPADDR") : nullptr);
    if (pModule == nullptr)
        return;
    pModule->GetData(arrAddress);
    if (arrAddress.GetSize() == 4)
        arrAddress[3] = 0;
}

// Counts direct children only, not deeper descendants.
int CountTreeChildren(HTREEITEM hItem, CTreeCtrl* pTree)
{
    if (pTree == nullptr || hItem == nullptr)
        return 0;
    int nCount = 0;
    for (HTREEITEM h = pTree->GetChildItem(hItem); h != nullptr; h = pTree->GetNextSiblingItem(h))
        ++nCount;
    return nCount;
}
