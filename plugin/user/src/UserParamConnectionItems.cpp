// A configured connection's I/O items, made once per display group from its
// format fields and handed to the item database. Offsets and the bound of a
// direction are both in bits, so items never overlap.
#include "edscore/UserParamConnection.h"

#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPDevice.h"
#include "edscore/UserParamAssembly.h"

#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"

#include <cstring>

// Gives the bit width of each type code, for example 2 or 18 gives 16 and 16 or 17 gives 8. Any
// code not listed gives 0, and GenerateItem makes no item for it.
DWORD CUserParamConnection::GetVariantBitSize(DWORD dwType)
{
    switch (dwType) {
    case 2:
    case 18: return 16;
    case 3:
    case 4:
    case 19:
    case 22:
    case 23: return 32;
    case 16:
    case 17: return 8;
    default: return 0;
    }
}

// Runs only when the generate leaf exists and is nonzero. The leaf is cleared first, so later
// calls generate nothing until it is set again. Input items come from the TO format and output
// items from the OT format, and each direction advances its own offset.
void CUserParamConnection::GenerateItems(CAppParamGroup* pGroup, CAppParamGroup* pAdapter, CAppParamGroup* pOwner,
    DWORD& dwInputOffset, DWORD& dwOutputOffset)
{
    DWORD dwGenerate = 0;
    if (!LeafNumberValue(pGroup, KEY_GENERATE_ITEM, dwGenerate) || dwGenerate == 0)
        return;
    pGroup->SetValue(KEY_GENERATE_ITEM, static_cast<long>(0));
    GenerateDirectionItems(pGroup, pAdapter, pOwner, m_byTOFormat, m_strTOFormat, KEY_GEN_INPUT_SIZE, EN_DIR_INPUT,
        dwInputOffset);
    GenerateDirectionItems(pGroup, pAdapter, pOwner, m_byOTFormat, m_strOTFormat, KEY_GEN_OUTPUT_SIZE, EN_DIR_OUTPUT,
        dwOutputOffset);
}

// Returns without items when the size leaf is missing. Outside a rack module, a size of 0 is
// rejected, and so is a size above 0x1FFFFFFF bytes, because its bit count would overflow a DWORD:
// 0x1FFFFFFF * 8 is 0xFFFFFFF8. In a rack module the width comes from the adapter slot instead,
// and the size leaf only has to exist.
void CUserParamConnection::GenerateDirectionItems(CAppParamGroup* pGroup, CAppParamGroup* pAdapter,
    CAppParamGroup* pOwner, BYTE byKind, const CString& strFormat, const char* pszSizeKey, int nDirection,
    DWORD& dwOffset)
{
    DWORD dwSize = 0;
    if (!LeafNumberValue(pGroup, pszSizeKey, dwSize))
        return;
    const bool bRack = m_nRackOptimization == RACK_OPT_MODULE;
    // The direction's data in bits: a rack slot, or the connection's bytes.
    DWORD dwBits = 0;
    if (bRack)
        dwBits = GetAdapterSlotDataSize(pAdapter);
    else if (dwSize == 0 || dwSize > 0x1FFFFFFFu)
        return;
    else
        dwBits = dwSize * 8;
    // The direction's start is saved before the layout moves dwOffset, so that GenerateItem can
    // measure each item from that start.
    const DWORD dwStart = dwOffset;
    // Only the low seven bits of the kind choose the branch.
    switch (byKind & 0x7F) {
    case 3: {
        auto* pAssembly = dynamic_cast<CUserParamAssembly*>(GetFieldParam(byKind, EDS_ASSEMBLY, strFormat, pAdapter, pOwner));
        if (pAssembly == nullptr)
            return;
        CStringArray astrNames;
        CDWordArray arrTypes;
        CDWordArray arrOffsets;
        CByteArray arrSizes;
        CDWordArray arrSlots;
        CDWordArray arrCounts;
        // BuildItemLayout advances dwOffset itself through the pointer it is given.
        if (!pAssembly->BuildItemLayout(&dwOffset, dwBits, astrNames, arrTypes, arrOffsets, arrSizes, arrSlots,
                arrCounts, pOwner, pAdapter, this, FALSE, nullptr))
            return;
        for (INT_PTR i = 0; i < astrNames.GetSize(); ++i) {
            // A slot of 0xFFFFFFFF means no slot and is passed on as -1.
            const long nSlot = arrSlots[i] == 0xFFFFFFFFu ? -1 : static_cast<long>(arrSlots[i]);
            GenerateItem(pOwner, pGroup, nSlot, astrNames[i], arrTypes[i], arrSizes[i], nDirection, dwBits,
                arrOffsets[i], arrCounts[i], pAdapter, dwStart);
        }
        break;
    }
    case 2: {
        CAppParam* pParam = GetFieldParam(byKind, EDS_PARAMS, strFormat, pAdapter, pOwner);
        if (pParam == nullptr)
            return;
        DWORD dwSlot = 0xFFFFFFFFu;
        GetModuleSlotIndex(pAdapter, pOwner, dwSlot);
        DWORD dwCount = 1;
        // For a path parameter, the element count is the number of bytes in its data.
        if (pParam->GetClassName() == "CUserParamPath") {
            CByteArray arrData;
            pParam->GetData(arrData);
            dwCount = static_cast<DWORD>(arrData.GetSize());
        }
        // An item width of 0 makes GenerateItem use the type's own width.
        GenerateItem(pOwner, pGroup, dwSlot == 0xFFFFFFFFu ? -1 : static_cast<long>(dwSlot), pParam->GetName(nullptr),
            GetEipParamDataType(pParam), 0, nDirection, dwBits, dwOffset, dwCount, pAdapter, dwStart);
        // The offset moves by the whole direction width, not by the item width: a 4-byte
        // connection advances it by 32 bits.
        dwOffset += dwBits;
        break;
    }
    default: break;
    }
}

// Worked example with a start of 64, an offset of 80, a 16-bit type and a direction of 64 bits. A
// count of 3 ends at 16 + 48 = 64 and is kept, while a count of 4 ends at 80 and is dropped. The
// end is computed in 64 bits so that a large count cannot wrap.
void CUserParamConnection::GenerateItem(CAppParamGroup* pOwner, CAppParamGroup* pGroup, long nSlot, CString strName,
    DWORD dwType, DWORD dwBits, int nDirection, DWORD dwDirectionBits, DWORD dwOffset, DWORD dwCount,
    CAppParamGroup* pAdapter, DWORD dwStart)
{
    if (GetTagConsoleInterface() == nullptr || dwCount == 0)
        return;
    // A type without a width (a double, a string ...) makes no item, whatever width the layout gave.
    const DWORD dwTypeBits = GetVariantBitSize(dwType);
    if (dwTypeBits == 0)
        return;
    if (dwBits == 0)
        dwBits = dwTypeBits;
    // The whole item, every element of an array, lies within the direction's data.
    const unsigned long long ullEnd =
        static_cast<unsigned long long>(dwOffset - dwStart) + static_cast<unsigned long long>(dwBits) * dwCount;
    if (dwOffset < dwStart || ullEnd > dwDirectionBits)
        return;
    if (nSlot != -1) {
        CString strPrefix;
        MakeSlotPrefix(strPrefix, static_cast<DWORD>(nSlot), pAdapter);
        strName = strPrefix + strName;
    }
    strName.Trim();
    if (strName.IsEmpty())
        return;
    CAppParamGroup* pTopicOwner = pOwner;
    CAppParamGroup* pTopicGroup = pGroup;
    // In a rack module, the item's topic belongs to the adapter's first display connection. If the
    // adapter has none, no item is made.
    if (m_nRackOptimization == RACK_OPT_MODULE) {
        pTopicOwner = pAdapter;
        pTopicGroup = GetFirstDisplayConnection(pAdapter);
        if (pTopicGroup == nullptr)
            return;
    }
    CTagItem item;
    // The record is zeroed first, so a name shorter than 32 characters ends with a terminator.
    std::memset(&item, 0, sizeof(item));
    item.m_dwOffset = dwOffset;
    item.m_dwNbIfArray = dwCount;
    // Category 1 is used for a single element and 2 for an array.
    item.m_enCategory = dwCount == 1 ? 1 : 2;
    std::strncpy(item.m_szName, strName.GetString(), 32);
    item.m_nIOType = nDirection;
    // If GetItemFormatFromBits leaves nFormat unchanged, the item keeps the format 1.
    UINT nFormat = 1;
    GetItemFormatFromBits(dwType, nFormat, static_cast<BYTE>(dwBits));
    item.m_nTagType = static_cast<int>(nFormat);
    TagConsoleInsertItem(&item, MakeConnectionTopicName(pTopicOwner, pTopicGroup));
}
