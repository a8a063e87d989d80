// Rack-optimised modules of a device.
#include "user/RackOptimizedModules.h"

#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "vantor/AppParamGroup.h"

#include <cstring>
#include <limits>

namespace {

// Connection type that the device's first displayed connection must have for the device to count
// as a rack adapter; kRackMember is the type each module's first connection must have.
constexpr int kRackAdapter = 0x40;
constexpr int kRackMember = 0x3F;

} // namespace

// Example: hEquip 1234x gives 1234 and TRUE, because parsing stops at the first non-digit. No
// digits, a value of zero or a value past DWORD_PTR's range give FALSE.
BOOL ParseEquipHandle(const char* pszText, int nLength, DWORD_PTR& hEquip)
{
    hEquip = 0;
    static constexpr char kPrefix[] = "hEquip ";
    constexpr int nPrefix = sizeof kPrefix - 1;
    if (pszText == nullptr || nLength < nPrefix || std::strncmp(pszText, kPrefix, nPrefix) != 0)
        return FALSE;
    // The program writes the tree item's whole pointer-sized value.
    DWORD_PTR dwValue = 0;
    int i = nPrefix;
    for (; i < nLength && pszText[i] >= '0' && pszText[i] <= '9'; ++i) {
        const auto nDigit = static_cast<DWORD_PTR>(pszText[i] - '0');
        // Checks before multiplying: dwValue*10+nDigit stays within range only while dwValue is at
        // most (max-nDigit)/10.
        if (dwValue > (std::numeric_limits<DWORD_PTR>::max() - nDigit) / 10)
            return FALSE;
        dwValue = dwValue * 10 + nDigit;
    }
    if (i == nPrefix)
        return FALSE;
    hEquip = dwValue;
    return hEquip != 0;
}

BOOL CollectRackOptimizedModules(CAppParamGroup* pDevice, std::vector<ST_RO_MODULE>& aModules, int& nFlag)
{
    // nFlag stays 0 unless the device is a rack adapter; aModules is appended to, never cleared.
    nFlag = 0;
    if (pDevice == nullptr)
        return FALSE;
    CAppParamGroup* pFirst = GetFirstDisplayConnection(pDevice);
    if (pFirst == nullptr || GetConnectionType(pFirst) != kRackAdapter)
        return FALSE;
    nFlag = 1;
    const int nSlotSize = GetAdapterSlotDataSize(pDevice);
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    // An adapter without a rack group succeeds with nothing added.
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
        // A module missing its file-name parameter fails the whole call, and the modules already
        // appended are kept.
        if (pFile == nullptr)
            return FALSE;
        CString strFile;
        pFile->GetValue(strFile);
        if (strFile.IsEmpty())
            continue;
        CAppParamGroup* pConnection = GetFirstDisplayConnection(pModule);
        if (pConnection == nullptr || GetConnectionType(pConnection) != kRackMember)
            continue;
        int nSlot = 0;
        pSlot->GetValue(nSlot);
        // Each entry's name joins the module and connection keys, and every entry shares the
        // adapter's slot data size.
        aModules.push_back({pModule->GetKey() + pConnection->GetKey(), nSlotSize, nSlot});
    }
    return TRUE;
}
