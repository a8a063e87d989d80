// Rack-optimised modules of a device.
#include "user/RackOptimizedModules.h"

#include "user/EdsKeys.h"
#include "user/ToolEIP.h"
#include "vantor/AppParamGroup.h"

#include <cstring>

namespace {

constexpr int kRackAdapter = 0x40;
constexpr int kRackMember = 0x3F;

// The first group under the node's DISPLAYGRP_CONN.
CAppParamGroup* FirstConnection(CAppParamGroup* pNode)
{
    CAppParam* pDisplay = pNode->_GetAt(KEY_DISPLAYGRP_CONN);
    CAppParamGroup* pGroup = pDisplay != nullptr ? pDisplay->GetGroup() : nullptr;
    if (pGroup == nullptr)
        return nullptr;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr)
        if (CAppParam* p = pGroup->GetNextPtr(pos); p != nullptr && p->GetGroup() != nullptr)
            return p->GetGroup();
    return nullptr;
}

} // namespace

BOOL ParseEquipHandle(const char* pszText, int nLength, int& nHandle)
{
    nHandle = 0;
    static constexpr char kPrefix[] = "hEquip ";
    constexpr int nPrefix = sizeof kPrefix - 1;
    if (pszText == nullptr || nLength < nPrefix || std::strncmp(pszText, kPrefix, nPrefix) != 0)
        return FALSE;
    int i = nPrefix;
    bool bNegative = false;
    if (i < nLength && (pszText[i] == '-' || pszText[i] == '+'))
        bNegative = pszText[i++] == '-';
    long long llValue = 0;
    const int nFirstDigit = i;
    for (; i < nLength && pszText[i] >= '0' && pszText[i] <= '9'; ++i) {
        llValue = llValue * 10 + (pszText[i] - '0');
        if (llValue > 0x7FFFFFFF)
            return FALSE;
    }
    if (i == nFirstDigit)
        return FALSE;
    nHandle = static_cast<int>(bNegative ? -llValue : llValue);
    return nHandle != 0;
}

BOOL CollectRackOptimizedModules(CAppParamGroup* pDevice, std::vector<ST_RO_MODULE>& aModules, int& nFlag)
{
    nFlag = 0;
    if (pDevice == nullptr)
        return FALSE;
    CAppParamGroup* pFirst = FirstConnection(pDevice);
    if (pFirst == nullptr || GetConnectionType(pFirst) != kRackAdapter)
        return FALSE;
    nFlag = 1;
    const int nSlotSize = GetAdapterSlotDataSize(pDevice);
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    if (pRack == nullptr)
        return TRUE;
    POSITION pos = pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRack->GetNextPtr(pos);
        CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pModule == nullptr || IsSameEdsFile(pModule, pDevice))
            continue;
        CAppParam* pSlot = pModule->_GetAt(KEY_INDEX_SLOT);
        if (pSlot == nullptr || pSlot->GetGroup() != nullptr)
            continue;
        CAppParam* pFile = pModule->_GetAt(KEY_INF_FILE_NAME);
        if (pFile == nullptr)
            return FALSE;
        CString strFile;
        pFile->GetValue(strFile);
        if (strFile.IsEmpty())
            continue;
        CAppParamGroup* pConnection = FirstConnection(pModule);
        if (pConnection == nullptr || GetConnectionType(pConnection) != kRackMember)
            continue;
        int nSlot = 0;
        pSlot->GetValue(nSlot);
        aModules.push_back({pModule->GetKey() + pConnection->GetKey(), nSlotSize, nSlot});
    }
    return TRUE;
}
