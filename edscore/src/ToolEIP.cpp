/*
 * Helpers over a tree of CAppParam values and CAppParamGroup nodes that hold device-description
 * parameters. They turn variant values into DWORDs and into bit lists, choose sizes and types by
 * each parameter's runtime class name, and replace Boolean numeric parameters with two-entry
 * enumerations. They also find connections, racks and generic marks on device nodes, and work out
 * connection data sizes and transfer formats. Most lookups go by key through _GetAt and return
 * nullptr, FALSE or 0 when a group, key or value is missing. Errors go through ReportParamError,
 * which prefixes the file and group name of the nearest ancestor that has a file-name key.
 */
#include "edscore/ToolEIP.h"

#include "edscore/EdsKeys.h"
#include "edscore/EdsServices.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamPath.h"
#include "edscore/UserParamProx.h"
#include "edscore/UserParamRack.h"
#include "edscore/UserParamString.h"
#include "edscore/UserParamVariant.h"
#include "edscore/UserResource.h"

#include "platform/Format.h"
#include "vantor/AppLog.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppStreamBin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <typeinfo>
#include <vector>

// Converts v in place to nType and returns TRUE only if v ends up with that type; any exception
// from the conversion gives FALSE.
BOOL TryChangeType(CAppVariant& v, USHORT nType)
{
    if (v.vt == nType)
        return TRUE;
    try {
        v.ChangeTypeThrow(nType, nullptr, TRUE);
    } catch (...) {
        return FALSE;
    }
    // The type is checked again because the conversion might return without reaching the requested
    // type.
    return v.vt == nType;
}

// Walks from pParam up through its parents. The first ancestor whose group has a file-name key
// supplies the prefix. If reading that key throws, the walk moves on to the next ancestor. With no
// such ancestor the bare text is written. Always returns 1.
int ReportParamError(const char* pszText, int nLevel, CAppParam* pParam)
{
    const CString strText = pszText != nullptr ? pszText : "";
    CString strMessage = strText;
    for (CAppParam* p = pParam; p != nullptr; p = p->GetParent()) {
        CAppParamGroup* pGroup = p->GetGroup();
        if (pGroup == nullptr)
            continue;
        CAppParam* pFile = pGroup->_GetAt(KEY_INF_FILE_NAME);
        if (pFile == nullptr)
            continue;
        CString strFile;
        try {
            pFile->GetValue(strFile);
        } catch (...) {
            continue;
        }
        // While a file is analysed its data has no file name yet: the run's own name stands.
        if (strFile.IsEmpty())
            strFile = CAppLog::GetFileName();
        strMessage = CheckedFormat(LoadUserString(IDS_PARAM_ERROR_PREFIX), strFile, pGroup->GetName(nullptr), strText);
        break;
    }
    WriteEdsMessage(strMessage, nLevel);
    return 1;
}

// Classifies a member reference by trimmed, case-insensitive keyword, tested in a fixed order. For
// example, "  Param1 " gives 2, and "Assem Param" also gives 2 because PARAM is tested first. Any
// other text with an inner space gives 4, and blank text gives 0.
BYTE GetMemberRefKind(const CString& strText)
{
    // Read where it lies, without a copy: every member of every assembly is asked.
    std::string_view s = strText.str();
    const size_t nFirst = s.find_first_not_of(' ');
    if (nFirst == std::string_view::npos)
        return 0;
    // Once a non-blank character exists, find_last_not_of cannot return npos, so the trimmed
    // length is at least 1.
    s = s.substr(nFirst, s.find_last_not_of(' ') - nFirst + 1);
    // Only the text's characters are upper-cased, so each word passed to has must already be upper
    // case.
    const auto has = [s](std::string_view upperWord) {
        return std::search(s.begin(), s.end(), upperWord.begin(), upperWord.end(),
                   [](char c, char w) { return CString::UpperChar(c) == w; }) != s.end();
    };
    if (has("PARAM"))
        return 2;
    if (has("ASSEM"))
        return 3;
    if (has("VARIANT"))
        return 5;
    if (s.find(' ') != std::string_view::npos)
        return 4;
    if (has("EXTERNALID"))
        return 6;
    if (has("SLOTMASK"))
        return 7;
    if (has("RACKSIZE"))
        return 8;
    return 1;
}

CAppParamGroup* ChildGroup(CAppParamGroup* pNode, const char* pszKey)
{
    CAppParam* p = pNode != nullptr ? pNode->_GetAt(pszKey) : nullptr;
    return p != nullptr ? p->GetGroup() : nullptr;
}

CAppParamGroup* Grandparent(CAppParam* pParam)
{
    CAppParamGroup* pParent = pParam != nullptr ? pParam->GetParent() : nullptr;
    return pParent != nullptr ? pParent->GetParent() : nullptr;
}

namespace {

// Case-sensitive. "Proxied" does not contain "Proxy", so both words are searched.
bool HasProxy(const CString& strText)
{
    return strText.Find("Proxy") >= 0 || strText.Find("Proxied") >= 0;
}

} // namespace

// Returns the section group in one of three places. A proxy reference is rewritten in strReference
// to "Proxied" (an existing "Proxied" is left as it is) and looked up in the local data. A proxy
// owner key uses bit 0x80 of byOrigin to choose the adapter data over the local data. Otherwise
// the lookup goes under the owner's grandparent.
CAppParamGroup* FindEdsReference(BYTE byOrigin, const CString& strSection, CString& strReference, CAppParam* pOwner,
    CAppParamGroup* pLocalData, CAppParamGroup* pAdapterData)
{
    if (pOwner == nullptr)
        return nullptr;
    if (HasProxy(strReference)) {
        strReference.Replace("Proxy", "Proxied");
        return ChildGroup(pLocalData, strSection);
    }
    if (HasProxy(pOwner->GetKey()))
        return (byOrigin & 0x80) != 0 ? ChildGroup(pAdapterData, strSection) : ChildGroup(pLocalData, strSection);
    CAppParamGroup* pSection = pOwner->GetParent();
    return ChildGroup(pSection != nullptr ? pSection->GetParent() : nullptr, strSection);
}

namespace {

// Appends one byte per bit, least significant first, and never more than 32. For example, dwValue
// 5 with nCount 3 adds 1, 0, 1.
void AppendBits(DWORD dwValue, UINT nCount, CByteArray& arrBits)
{
    for (UINT i = 0; i < nCount && i < 32; ++i)
        arrBits.Add(static_cast<BYTE>((dwValue >> i) & 1u));
}

// An unsigned integer of up to 32 bits, which any conversion to VT_UI4 keeps as it
// is: most parameters' values, read without the platform's conversion (which cost
// a fold more than the rest of its fields). FALSE for any other type.
bool ReadNarrowUnsigned(const CAppVariant& v, DWORD& dwValue)
{
    switch (v.vt) {
    case VT_UI1: dwValue = v.bVal; return true;
    case VT_UI2: dwValue = v.uiVal; return true;
    case VT_UI4: dwValue = v.ulVal; return true;
    // Signed and wider types return false, so the caller falls back to the platform conversion.
    default: return false;
    }
}

// An empty name for null makes every class-name comparison fail, so null reaches each function's
// default branch.
CString ClassOf(CAppParam* pParam)
{
    return pParam != nullptr ? pParam->GetClassName() : CString();
}

} // namespace

// v is taken by value, so the conversion changes only the copy. A value that cannot be converted
// reads as 0.
DWORD AsDword(CAppVariant v)
{
    DWORD dwValue = 0;
    if (ReadNarrowUnsigned(v, dwValue))
        return dwValue;
    return TryChangeType(v, VT_UI4) ? v.ulVal : 0;
}

CAppVariant DwordVariant(DWORD dwValue)
{
    CAppVariant v;
    v = dwValue;
    return v;
}

bool IsSignedType(UINT nType)
{
    return nType == VT_I1 || nType == VT_I2 || nType == VT_I4;
}

// A nonzero wSize counts bytes and overrides the type's width. For example, wSize 2 gives 16 bits,
// and wSize 5 gives 40 bits, capped to 32.
void AppendSizedValueBits(CAppVariant vValue, CByteArray& arrBits, WORD wSize)
{
    UINT nCount = wSize != 0 ? wSize * 8u : CAppTools::Type(vValue.vt).GetBitSize();
    if (nCount > 32)
        nCount = 32;
    AppendBits(AsDword(vValue), nCount, arrBits);
}

void AppendValueBits(CAppVariant vValue, CByteArray& arrBits)
{
    UINT nCount = CAppTools::Type(vValue.vt).GetBitSize();
    if (nCount > 32)
        nCount = 32;
    DWORD dwBits = 0;
    // A float's raw bit pattern is sent, not its value converted to an integer.
    if (vValue.vt == VT_R4)
        std::memcpy(&dwBits, &vValue.fltVal, sizeof dwBits);
    else
        dwBits = AsDword(vValue);
    AppendBits(dwBits, nCount, arrBits);
}

// Chooses the encoding by class name. Arrays and paths add 8 bits per data byte and strings 8 bits
// per character. Enumerations use their declared data size, and every other class uses its variant
// type's width.
void AppendParamConfigData(CAppParam* pParam, CByteArray& arrBits)
{
    if (pParam == nullptr)
        return;
    const CString strClass = ClassOf(pParam);
    if (strClass == "CAppParamArray" || strClass == "CUserParamPath") {
        CByteArray arrData;
        pParam->GetData(arrData);
        for (INT_PTR i = 0; i < arrData.GetSize(); ++i)
            AppendBits(arrData[i], 8, arrBits);
    } else if (strClass == "CUserParamString") {
        CString strText;
        pParam->GetValue(strText);
        for (int i = 0; i < strText.GetLength(); ++i)
            AppendBits(static_cast<BYTE>(strText[i]), 8, arrBits);
    } else if (strClass == "CUserParamEnumSingleEIP") {
        AppendSizedValueBits(pParam->GetVariant(), arrBits, static_cast<CUserParamEnumSingleEIP*>(pParam)->GetDataSize());
    } else {
        AppendValueBits(pParam->GetVariant(), arrBits);
    }
}

// Truncates the caller's array to 64 entries, then adds each entry shifted by its index. Bits
// [1,0,1] add 5. Because entries are added, not ORed, they must be 0 or 1 to give a plain bit
// pattern.
void BitsToNumber(ULONGLONG& ullAccumulator, CByteArray& arrBits)
{
    if (arrBits.GetSize() > 64)
        arrBits.SetSize(64);
    for (INT_PTR i = 0; i < arrBits.GetSize(); ++i)
        ullAccumulator += static_cast<ULONGLONG>(arrBits[i]) << i;
}

// Sizes 1, 8 and 16 map to 0, 1 and 2. Size 32 maps to 4 when nType is 4 and to 3 otherwise. Any
// other size maps to 1, and the result is always TRUE.
BOOL GetItemFormatFromBits(UINT nType, UINT& nFormat, BYTE bySizeInBits)
{
    switch (bySizeInBits) {
    case 1: nFormat = 0; break;
    case 8: nFormat = 1; break;
    case 16: nFormat = 2; break;
    case 32: nFormat = nType == 4 ? 4 : 3; break;
    default: nFormat = 1; break;
    }
    return TRUE;
}

// Returns 0 for any class not listed, null included.
DWORD GetEipParamDataSize(CAppParam* pParam)
{
    const CString strClass = ClassOf(pParam);
    if (strClass == "CUserParamNumericEIP")
        return static_cast<CUserParamNumericEIP*>(pParam)->GetDataSize();
    if (strClass == "CUserParamEnumSingleEIP")
        return static_cast<CUserParamEnumSingleEIP*>(pParam)->GetDataSize();
    if (strClass == "CUserParamPath")
        return static_cast<CUserParamPath*>(pParam)->GetSize();
    if (strClass == "CUserParamString") {
        CString strText;
        pParam->GetValue(strText);
        return static_cast<DWORD>(strText.GetLength());
    }
    return 0;
}

DWORD GetEipParamDataType(CAppParam* pParam)
{
    const CString strClass = ClassOf(pParam);
    // The numeric parameter's type code is cut to 16 bits before it is returned.
    if (strClass == "CUserParamNumericEIP")
        return static_cast<WORD>(static_cast<CUserParamNumericEIP*>(pParam)->GetType().Get());
    if (strClass == "CUserParamEnumSingleEIP")
        return static_cast<CUserParamEnumSingleEIP*>(pParam)->GetVurType();
    if (strClass == "CUserParamPath")
        return VT_UI1;
    if (strClass == "CUserParamString")
        return VT_BSTR;
    return VT_UI4;
}

BOOL GetParamBitSize(CAppParam* pParam, DWORD& dwBits)
{
    dwBits = 0;
    const CString strClass = ClassOf(pParam);
    if (strClass == "CUserParamNumericEIP") {
        auto* pNumeric = static_cast<CUserParamNumericEIP*>(pParam);
        // A zero data size falls back to the bit width of the numeric type.
        dwBits = pNumeric->GetDataSize() != 0 ? pNumeric->GetDataSize() * 8u : pNumeric->GetType().GetBitSize();
    } else if (strClass == "CUserParamEnumSingleEIP") {
        dwBits = static_cast<CUserParamEnumSingleEIP*>(pParam)->GetDataSize() * 8u;
    } else if (strClass == "CUserParamPath") {
        dwBits = static_cast<CUserParamPath*>(pParam)->GetSize() * 8u;
    } else if (strClass == "CUserParamString" || strClass == "CAppParamValue") {
        CString strText;
        pParam->GetValue(strText);
        dwBits = static_cast<DWORD>(strText.GetLength()) * 8u;
    } else {
        // Any other class is reported as an error at level 0 and dwBits stays 0.
        ReportParamError(CheckedFormat(LoadUserString(IDS_PARAM_NO_SIZE), pParam != nullptr ? pParam->GetKey() : CString()),
            0, pParam);
        return FALSE;
    }
    return TRUE;
}

// Only descriptor bits 3 and 10 are checked. Each bit that is set gives its own level-1 message,
// whose text is loaded from IDS_PARAM_DESCRIPTOR_BIT0 plus the bit number, so those resource ids
// must be consecutive. For example, 0x0408 reports both bits.
void ReportDescriptorWarnings(WORD wDescriptor, CAppParam* pParam)
{
    static const int kUnsupported[] = {3, 10};
    for (int nBit : kUnsupported) {
        if ((wDescriptor & (1u << nBit)) == 0)
            continue;
        ReportParamError(CheckedFormat(LoadUserString(IDS_PARAM_DESCRIPTOR_BIT),
                             LoadUserString(IDS_PARAM_DESCRIPTOR_BIT0 + static_cast<UINT>(nBit)),
                             pParam != nullptr ? pParam->GetKey() : CString()),
            1, pParam);
    }
}

BOOL ConvertNumericToEnumParam(CUserParamNumericEIP* pNumeric, CUserParamEnumSingleEIP* pEnum, CAppParamGroup* pGroup,
    CString& strError, const CAppParamGroup::ST_PLACE& place)
{
    if (pNumeric == nullptr || pEnum == nullptr || pGroup == nullptr) {
        strError = LoadUserString(IDS_EDS_MEMORY);
        return FALSE;
    }
    // The enumeration takes the numeric one's key and goes to the end of the group in one
    // step: a removal and an add cost two index searches and a node. It goes in first, so
    // the numeric one, freed next, gives up its texts instead of copying them; a refusal
    // leaves it whole. The enumeration's messages name it by the key it took.
    CAppParam* pOld = pGroup->ExchangeParam(pNumeric->GetKey(), pEnum, place);
    // On a refusal the numeric parameter stays in the group and pEnum is still the caller's to
    // free.
    if (pOld == nullptr) {
        strError = LoadUserString(IDS_EDS_MEMORY);
        return FALSE;
    }
    // Texts are moved only when the exchange handed back the numeric parameter itself; otherwise
    // they are copied, because the numeric one is not the object deleted below.
    const bool bOwn = pOld == pNumeric;
    pEnum->SetName(bOwn ? pNumeric->TakeName() : pNumeric->GetName(nullptr));
    pEnum->ModifyFlags(0, pNumeric->GetFlags());
    pEnum->SetDefaultValue(AsDword(pNumeric->GetDefaultValue()));
    // The value as SetValue would take it, without its two copies of the variant.
    const CAppVariant vValue = static_cast<CAppParam*>(pNumeric)->GetVariant();
    DWORD dwValue = 0;
    pEnum->SetCurrentValue(ReadNarrowUnsigned(vValue, dwValue) ? dwValue : static_cast<DWORD>(vValue));
    pEnum->SetHelp(bOwn ? pNumeric->TakeHelp() : pNumeric->GetHelp());
    pEnum->SetEdsFields(pNumeric->GetDataSize(), pNumeric->GetPathSize(),
        bOwn ? pNumeric->TakeCIPPath() : pNumeric->GetCIPPath(), pNumeric->GetDescriptor(), pNumeric->GetType().Get());
    delete pOld;
    return TRUE;
}

CUserParamNumericEIP* AsBooleanParam(CAppParam* pParam)
{
    return AsBooleanParam(dynamic_cast<CUserParamNumericEIP*>(pParam));
}

CUserParamNumericEIP* AsBooleanParam(CUserParamNumericEIP* pNumeric)
{
    // Only numeric parameters with EDS type 0xC1 or 4 count as Boolean; any other parameter gives
    // nullptr.
    return pNumeric != nullptr && (pNumeric->GetEdsType() == 0xC1 || pNumeric->GetEdsType() == 4) ? pNumeric : nullptr;
}

// Non-Boolean parameters are left alone and count as success. Entry 0 is the false text and entry
// 1 the true text.
BOOL ConvertBoolParam(CAppParam* pParam, CAppParamGroup* pGroup, CString& strError)
{
    CUserParamNumericEIP* pNumeric = AsBooleanParam(pParam);
    if (pNumeric == nullptr)
        return TRUE;
    auto* pEnum = new CUserParamEnumSingleEIP();
    pEnum->AddEntry(0, LoadUserString(IDS_PARAM_FALSE));
    pEnum->AddEntry(1, LoadUserString(IDS_PARAM_TRUE));
    if (!ConvertNumericToEnumParam(pNumeric, pEnum, pGroup, strError)) {
        // The enumeration was not taken into the group, so it is freed here.
        delete pEnum;
        return FALSE;
    }
    return TRUE;
}

BOOL ConvertBoolParams(CAppParamGroup* pGroup, CString& strError)
{
    if (pGroup == nullptr)
        return TRUE;
    // The Boolean members first: a conversion replaces the member under the walk,
    // and only that one, so the others found stay valid until their turn.
    std::vector<CAppParam*> booleans;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pParam = pGroup->GetNextPtr("PARAM*", pos);
        // Most members are folded enumerations by now: their exact type rules them out
        // far more cheaply than a failed cast through the class tree.
        if (pParam != nullptr && typeid(*pParam) == typeid(CUserParamEnumSingleEIP))
            continue;
        if (CUserParamNumericEIP* pBoolean = AsBooleanParam(pParam))
            booleans.push_back(pBoolean);
    }
    // Stops at the first failure; members converted before it stay converted.
    for (CAppParam* pParam : booleans)
        if (!ConvertBoolParam(pParam, pGroup, strError))
            return FALSE;
    return TRUE;
}

// Returns a static array of the nine parameter classes, which lives as long as the program. nCount
// receives its length.
const CRuntimeClass* const* EdsParamClasses(int& nCount)
{
    static const CRuntimeClass* const kClasses[] = {RUNTIME_CLASS(CUserParamNumericEIP),
        RUNTIME_CLASS(CUserParamEnumSingleEIP), RUNTIME_CLASS(CUserParamString), RUNTIME_CLASS(CUserParamPath),
        RUNTIME_CLASS(CUserParamVariant), RUNTIME_CLASS(CUserParamRack), RUNTIME_CLASS(CUserParamProx),
        RUNTIME_CLASS(CUserParamConnection), RUNTIME_CLASS(CUserParamAssembly)};
    nCount = static_cast<int>(sizeof kClasses / sizeof kClasses[0]);
    return kClasses;
}

// ---------------------------------------------------------------------------
// Device nodes.

BOOL NumberValue(CAppParamGroup* pGroup, const char* pszKey, DWORD& dwValue)
{
    // Returns FALSE for a null group, a missing key, an empty value or a value that cannot be
    // converted, and leaves dwValue untouched in each of those cases.
    if (pGroup == nullptr)
        return FALSE;
    CAppParam* pParam = pGroup->_GetAt(pszKey);
    if (pParam == nullptr)
        return FALSE;
    CAppVariant v = pParam->GetVariant();
    if (v.IsEmpty() || !TryChangeType(v, VT_UI4))
        return FALSE;
    dwValue = v.ulVal;
    return TRUE;
}

// The connection key is read from the display group and looked up under its grandparent as
// KEY_CONFIGURED_CONN plus a backslash plus the key. A result that is not a connection gives
// nullptr.
CUserParamConnection* FindConfiguredConnection(CAppParamGroup* pDisplayGroup)
{
    const CString strKey = GetParamText(pDisplayGroup, KEY_KEY_CONN);
    CAppParamGroup* pOwner = Grandparent(pDisplayGroup);
    if (strKey.IsEmpty() || pOwner == nullptr)
        return nullptr;
    return dynamic_cast<CUserParamConnection*>(pOwner->_GetAt(CString(KEY_CONFIGURED_CONN) + "\\" + strKey));
}

int GetConnectionType(CAppParamGroup* pDisplayGroup)
{
    DWORD dwType = 0;
    return NumberValue(pDisplayGroup, KEY_CONNTYPE, dwType) ? static_cast<int>(dwType) : 0;
}

// Only the first child that matches PATTERN_DISPLAY_CONN is examined, and only if it is itself a
// group.
CAppParamGroup* GetFirstDisplayConnection(CAppParamGroup* pNode)
{
    CAppParam* pDisplay = pNode != nullptr ? pNode->_GetAt(KEY_DISPLAYGRP_CONN) : nullptr;
    if (pDisplay == nullptr || pDisplay->GetGroup() == nullptr)
        return nullptr;
    POSITION pos = pDisplay->GetGroup()->GetStartPosition();
    CAppParam* pFirst = pDisplay->GetGroup()->GetNextPtr(PATTERN_DISPLAY_CONN, pos);
    return pFirst != nullptr ? pFirst->GetGroup() : nullptr;
}

// Returns the first child that matches PATTERN_GRP_CHASSISMODULE and is a group.
CAppParamGroup* GetRackGroup(CAppParamGroup* pDevice)
{
    if (pDevice == nullptr)
        return nullptr;
    POSITION pos = pDevice->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pDevice->GetNextPtr(PATTERN_GRP_CHASSISMODULE, pos);
        if (pChild != nullptr && pChild->GetGroup() != nullptr)
            return pChild->GetGroup();
    }
    return nullptr;
}

UINT GetRackSlotCount(CAppParamGroup* pDevice)
{
    CAppParam* pSlots = pDevice != nullptr ? pDevice->_GetAt(KEY_DISPLAY_SLOT) : nullptr;
    if (pSlots == nullptr)
        return 0;
    // An enumeration counts its entries, a group counts its members, and anything else counts as
    // 0.
    if (auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pSlots))
        return pEnum->GetCount();
    return pSlots->GetGroup() != nullptr ? pSlots->GetGroup()->GetCount() : 0;
}

// The file name is upper-cased, so the search ignores case. A name containing neither fragment, an
// empty one included, gives 2.
int GetEdsAdapterKind(CAppParamGroup* pNode)
{
    CString strFile = GetParamText(pNode, KEY_INF_FILE_NAME);
    strFile.MakeUpper();
    if (strFile.Find("0001000C006C") >= 0)
        return 0;
    if (strFile.Find("0001000C005A") >= 0)
        return 1;
    return 2;
}

BYTE GetAdapterSlotDataSize(CAppParamGroup* pNode)
{
    // Kind 0 gives 8; every other kind gives 16.
    return GetEdsAdapterKind(pNode) == 0 ? 8 : 16;
}

BYTE GetAdapterSlotDataOffset(CAppParamGroup* pNode)
{
    // Kind 0 gives 64; every other kind gives 32.
    return GetEdsAdapterKind(pNode) == 0 ? 64 : 32;
}

namespace {

// The generic templates mark themselves with a vendor keyword of value 1.
BOOL HasGenericMark(CAppParamGroup* pNode, const char* pszFirst, const char* pszSecond)
{
    for (const char* pszKey : {pszFirst, pszSecond}) {
        CAppParam* pParam = pNode != nullptr ? pNode->_GetAt(pszKey) : nullptr;
        // Keys that name groups are skipped, because only a plain value can carry the mark.
        if (pParam == nullptr || pParam->GetGroup() != nullptr)
            continue;
        CAppVariant v = pParam->GetVariant();
        if (!v.IsEmpty() && TryChangeType(v, VT_I4) && v.lVal == 1)
            return TRUE;
    }
    return FALSE;
}

} // namespace

BOOL IsGenericDevice(CAppParamGroup* pNode)
{
    return HasGenericMark(pNode, "DEVICE\\243_Generic", "DEVICE\\579_Generic");
}

BOOL IsAdvanceGenericDevice(CAppParamGroup* pNode)
{
    return HasGenericMark(pNode, "DEVICE\\243_AdvanceGeneric", "DEVICE\\579_AdvanceGeneric");
}

BOOL IsGenericDisplayAll(CAppParamGroup* pNode)
{
    return HasGenericMark(pNode, "DEVICE\\243_GenericDisplayAll", "DEVICE\\579_GenericDisplayAll");
}

// Two nodes that both lack a file name compare equal, since both texts are empty.
BOOL IsSameEdsFile(CAppParamGroup* pFirst, CAppParamGroup* pSecond)
{
    return GetParamText(pFirst, KEY_INF_FILE_NAME) == GetParamText(pSecond, KEY_INF_FILE_NAME);
}

// ---------------------------------------------------------------------------
// Network sizes and transfer formats.

BOOL GetConnectionTransfer(CUserParamConnection* pConnection, CAppParamGroup* pDisplayGroup, int nDirection,
    BYTE& byFormat, CAppParamGroup* pOwner)
{
    if (pOwner == nullptr)
        pOwner = Grandparent(pDisplayGroup);
    // The format is cleared before any early return, so a FALSE result leaves
    // TRANSFER_FORMAT_NONE.
    byFormat = TRANSFER_FORMAT_NONE;
    if (pOwner == nullptr || pConnection == nullptr || pDisplayGroup == nullptr)
        return FALSE;
    if (!IsAdvanceGenericDevice(pOwner)) {
        // A 3-bit field: bits 12 to 14 for direction 0, and bits 8 to 10 for any other direction.
        // For example, parameters 0x4300 give 4 for direction 0 and 3 for direction 1.
        byFormat = static_cast<BYTE>((pConnection->GetConnectionParameters() >> (nDirection == 0 ? 12 : 8)) & 7u);
        return TRUE;
    }
    DWORD dwFormat = 0;
    if (!NumberValue(pDisplayGroup, nDirection == 0 ? KEY_GEN_INPUT_TRANSFERT : KEY_GEN_OUTPUT_TRANSFERT, dwFormat))
        return FALSE;
    byFormat = static_cast<BYTE>(dwFormat);
    return TRUE;
}

BOOL GetRackOptimizedSizes(CAppParamGroup* pModule, WORD& wSizeOT, WORD& wSizeTO)
{
    // Modules are matched on the first 12 characters of the module's file name against each
    // library child's key.
    const CString strPrefix = GetParamText(pModule, KEY_INF_FILE_NAME).Left(12);
    CAppParamGroup* pLibrary = GetEdsServices().pLibraryRoot;
    CAppParam* pModules = pLibrary != nullptr ? pLibrary->_GetAt(KEY_RACK_OPT_MODULES) : nullptr;
    if (pModules == nullptr || pModules->GetGroup() == nullptr)
        return FALSE;
    POSITION pos = pModules->GetGroup()->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pModules->GetGroup()->GetNextPtr(pos);
        // The first child whose key matches decides the result: if its name does not parse, FALSE
        // is returned without trying later children.
        if (pChild == nullptr || pChild->GetKey().Left(12) != strPrefix)
            continue;
        // "Size OT:%d Size TO:%d"; strtol keeps huge numbers defined.
        const CString strName = pChild->GetName(nullptr);
        const char* psz = strName.GetString();
        auto readNumber = [&psz](const char* pszLabel, long& nValue) {
            while (*psz == ' ')
                ++psz;
            const size_t nLabel = std::strlen(pszLabel);
            // The labels are compared case-sensitively and must follow optional spaces. For
            // example, "Size OT:12 Size TO:34" gives 12 and 34.
            if (std::strncmp(psz, pszLabel, nLabel) != 0)
                return false;
            psz += nLabel;
            char* pEnd = nullptr;
            nValue = std::strtol(psz, &pEnd, 10);
            if (pEnd == psz)
                return false;
            psz = pEnd;
            return true;
        };
        long nOT = 0;
        long nTO = 0;
        if (!readNumber("Size OT:", nOT) || !readNumber("Size TO:", nTO))
            return FALSE;
        // Values are cut to 16 bits.
        wSizeOT = static_cast<WORD>(nOT);
        wSizeTO = static_cast<WORD>(nTO);
        return TRUE;
    }
    return FALSE;
}

BOOL GetConnectionDataSizes(CAppParamGroup* pDisplayGroup, int nAdapterKind, WORD& wInput, WORD& wOutput)
{
    CUserParamConnection* pConnection = FindConfiguredConnection(pDisplayGroup);
    if (pConnection == nullptr) {
        ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_GROUP_NOT_FOUND),
                             pDisplayGroup != nullptr ? pDisplayGroup->GetName(nullptr) : CString()),
            0, nullptr);
        return FALSE;
    }
    CAppParamGroup* pOwner = Grandparent(pDisplayGroup);
    if (pConnection->GetRackOptimization() == CUserParamConnection::RACK_OPT_MODULE) {
        if (nAdapterKind == 0) {
            // The sizes come back in OT, TO order, so the OT size fills wOutput and the TO size
            // fills wInput.
            if (!GetRackOptimizedSizes(pOwner, wOutput, wInput)) {
                ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_MODULE_NOT_IN_RACKOPT),
                                     pOwner != nullptr ? pOwner->GetName(nullptr) : CString()),
                    0, pConnection);
                return FALSE;
            }
            return TRUE;
        }
        if (nAdapterKind == 1) {
            wInput = 0;
            wOutput = 0;
            return TRUE;
        }
        // The board number of the device that holds the rack (the module's, without a rack).
        CAppParamGroup* pDevice = Grandparent(pOwner) != nullptr ? Grandparent(pOwner) : pOwner;
        DWORD dwBoard = 0;
        // The module's own number is tried only when the device is a different node. If both reads
        // fail, the message shows 0.
        if (!NumberValue(pDevice, KEY_KESTRANE_NUMBER, dwBoard) && pDevice != pOwner)
            NumberValue(pOwner, KEY_KESTRANE_NUMBER, dwBoard);
        ReportParamError(CheckedFormat(LoadUserString(IDS_CONN_RACKOPT_ON_DEVICE), static_cast<int>(dwBoard)), 0,
            pConnection);
        return FALSE;
    }
    DWORD dwInput = 0;
    DWORD dwOutput = 0;
    NumberValue(pDisplayGroup, KEY_GEN_INPUT_SIZE, dwInput);
    NumberValue(pDisplayGroup, KEY_GEN_OUTPUT_SIZE, dwOutput);
    // Missing size keys read as 0, so each size is at least 2. For example, an input size of 10
    // with input format 4 gives 10 + 2 + 4 = 16.
    wInput = static_cast<WORD>(dwInput + 2);
    wOutput = static_cast<WORD>(dwOutput + 2);
    BYTE byFormat = 0;
    if (GetConnectionTransfer(pConnection, pDisplayGroup, 0, byFormat, pOwner) && byFormat == 4)
        wInput = static_cast<WORD>(wInput + 4);
    if (GetConnectionTransfer(pConnection, pDisplayGroup, 1, byFormat, pOwner) && byFormat == 4)
        wOutput = static_cast<WORD>(wOutput + 4);
    return TRUE;
}

void ApplyTransferFormatLimits(CAppParamNumeric* pSize, BYTE byFormat, CAppParamGroup*, CAppParamGroup*, BOOL bReset)
{
    if (pSize == nullptr)
        return;
    // Format 3 fixes the size at 0 and marks it read-only, without changing its limits.
    if (byFormat == 3) {
        pSize->SetValue(static_cast<DWORD>(0));
        pSize->ModifyFlags(0, CAppParam::EN_FLAG_READ_ONLY);
        return;
    }
    pSize->ModifyFlags(CAppParam::EN_FLAG_READ_ONLY, 0);
    // Format 4 uses the output maximum and every other format the input maximum. Format 1 needs at
    // least 1; the rest allow 0.
    const DWORD dwMax = byFormat == 4 ? CUserParamConnection::MAX_OUTPUT_SIZE : CUserParamConnection::MAX_INPUT_SIZE;
    const DWORD dwMin = byFormat == 1 ? 1 : 0;
    CAppVariant vMax;
    vMax = dwMax;
    CAppVariant vMin;
    vMin = dwMin;
    pSize->SetMaxValue(vMax);
    pSize->SetMinValue(vMin);
    pSize->SetDefaultValue(vMin);
    // A reset puts the value at the minimum. Otherwise the current value is clamped, and a value
    // that cannot be converted counts as 0, so it is raised when the minimum is 1.
    if (bReset) {
        pSize->SetValue(dwMin);
        return;
    }
    CAppVariant vValue = static_cast<CAppParam*>(pSize)->GetVariant();
    const DWORD dwValue = TryChangeType(vValue, VT_UI4) ? vValue.ulVal : 0;
    if (dwValue < dwMin)
        pSize->SetValue(dwMin);
    else if (dwValue > dwMax)
        pSize->SetValue(dwMax);
}

BOOL GetLocalSlaveAssemblyInstances(DWORD& dwAssy2, DWORD& dwAssy1, DWORD& dwAssy0, CAppParamGroup* pLocalSlave)
{
    // Reads instance 0 first. The && stops at the first failure, so the later outputs are then
    // left unset.
    return NumberValue(pLocalSlave, "ASSY_0\\LINK_IO_ASSY_INSTANCE", dwAssy0) &&
           NumberValue(pLocalSlave, "ASSY_1\\LINK_IO_ASSY_INSTANCE", dwAssy1) &&
           NumberValue(pLocalSlave, "ASSY_2\\LINK_IO_ASSY_INSTANCE", dwAssy2);
}

// Returns a deep copy made through a binary stream clone, or nullptr when pSource is null or
// cloning throws; a partial copy is freed before nullptr is returned.
CAppParam* CopyParamTree(CAppParam* pSource)
{
    if (pSource == nullptr)
        return nullptr;
    CAppParam* pCopy = nullptr;
    try {
        CAppStreamBin::CloneRecord record;
        record.GetClone(pCopy, pSource);
    } catch (...) {
        delete pCopy;
        return nullptr;
    }
    return pCopy;
}

void SetCatalogFromEds(CAppParamGroup* pNode)
{
    CAppParam* pCatalog = pNode != nullptr ? pNode->_GetAt(KEY_INF_CATALOG) : nullptr;
    CAppParam* pEds = pNode != nullptr ? pNode->_GetAt(EDS_DEVICE_CATALOG) : nullptr;
    // Works only when both keys exist as plain values, not groups.
    if (pCatalog == nullptr || pEds == nullptr || pCatalog->GetGroup() != nullptr || pEds->GetGroup() != nullptr)
        return;
    CString strCatalog;
    pCatalog->GetValue(strCatalog);
    // A catalog text that is already set is kept; only an empty one is filled from the EDS entry.
    if (!strCatalog.IsEmpty())
        return;
    CString strEds;
    pEds->GetValue(strEds);
    pCatalog->SetValue(strEds);
}

// Returns empty text for a null group, a missing key, or a read that throws.
CString GetParamText(CAppParamGroup* pGroup, const char* pszKey)
{
    CString strText;
    if (pGroup == nullptr)
        return strText;
    CAppParam* pParam = pGroup->_GetAt(pszKey);
    if (pParam == nullptr)
        return strText;
    try {
        pParam->GetValue(strText);
    } catch (...) {
        strText.Empty();
    }
    return strText;
}
