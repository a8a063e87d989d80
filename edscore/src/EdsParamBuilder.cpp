#include "edscore/EdsParamBuilder.h"

#include "edscore/EdsFields.h"
#include "edscore/EdsServices.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamPath.h"
#include "edscore/UserParamString.h"
#include "edscore/UserResource.h"
#include "NumberText.h"

#include "platform/Format.h"
#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>
#include <utility>

namespace {

// Nothing but what Trim takes away, tested without a copy of the text.
bool IsBlank(const CString& strText)
{
    return std::all_of(strText.str().begin(), strText.str().end(), IsTrimSpace);
}

bool IsIntegerCode(DWORD dwType)
{
    switch (dwType) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x08: case 0x09: case 0x18: case 0x19:
    case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC6: case 0xC7: case 0xC8: case 0xD1: case 0xD2: case 0xD3:
        return true;
    default: return false;
    }
}

// Stores the 32 bits read as the value type into v, which holds no text. Written in
// place: a copy of a variant just made waits for its two narrow stores to land.
void SetTyped(CAppVariant& v, DWORD dwBits, UINT nType)
{
    switch (nType) {
    case VT_I1: v.vt = VT_I1; v.cVal = static_cast<CHAR>(static_cast<LONG>(dwBits)); break;
    case VT_UI1: v.vt = VT_UI1; v.bVal = static_cast<BYTE>(dwBits); break;
    case VT_I2: v.vt = VT_I2; v.iVal = static_cast<SHORT>(static_cast<LONG>(dwBits)); break;
    case VT_UI2: v.vt = VT_UI2; v.uiVal = static_cast<USHORT>(dwBits); break;
    case VT_I4: v.vt = VT_I4; v.lVal = static_cast<LONG>(dwBits); break;
    default: v.vt = VT_UI4; v.ulVal = dwBits; break;
    }
}

// 0 when the value fits the integer type, else the id of the message (above, below).
UINT RangeCheckBits(DWORD dwBits, UINT nType, UINT nAboveId, UINT nBelowId)
{
    // The limits as plain numbers: every value is checked, and variants of the
    // limits converted for each one cost more than building the parameter.
    LONGLONG nMin = 0;
    LONGLONG nMax = 0;
    switch (nType) {
    case VT_I1: nMin = -128; nMax = 127; break;
    case VT_UI1: nMax = 255; break;
    case VT_I2: nMin = -32768; nMax = 32767; break;
    case VT_UI2: nMax = 65535; break;
    case VT_I4: nMin = -2147483647LL - 1; nMax = 2147483647; break;
    case VT_UI4: nMax = 4294967295LL; break;
    default: return 0;
    }
    const LONGLONG nValue = IsSignedType(nType) ? static_cast<LONGLONG>(static_cast<LONG>(dwBits)) : dwBits;
    if (nValue > nMax)
        return nAboveId;
    if (nValue < nMin)
        return nBelowId;
    return 0;
}

UINT RangeCheckReal(double d, UINT nAboveId, UINT nBelowId)
{
    if (d > FLT_MAX)
        return nAboveId;
    if (d < -FLT_MAX)
        return nBelowId;
    return 0;
}

// The help text with each "\n" of the EDS made a line end.
CString HelpText(CString strText)
{
    if (strText.str().find("\\n") != std::string::npos)
        strText.Replace("\\n", "\n");
    return strText;
}

int WordCount(const CString& strText)
{
    // A word starts at each non-blank after a blank or the start.
    int nWords = 0;
    bool bBlankBefore = true;
    for (const char c : strText.str()) {
        const bool bBlank = c == ' ' || c == '\t';
        nWords += bBlankBefore && !bBlank ? 1 : 0;
        bBlankBefore = bBlank;
    }
    return nWords;
}

enum class EN_INSERT { ADDED, TAKEN, REFUSED };

// Inserts under the entry's key; a taken key keeps its member and frees the new one.
// The key moves into the member: a refusal, which is rare, names it again from the entry.
template <class T>
EN_INSERT Insert(CAppParamGroup* pGroup, CString strKey, T* pParam, const CStringArray& astrTokens)
{
    // One lookup when the key is free, as it nearly always is.
    if (pGroup->SetAt(std::move(strKey), pParam, CAppParamGroup::EN_ADD_KEY) != nullptr)
        return EN_INSERT::ADDED;
    delete pParam;
    return pGroup->_GetAt(EdsEntryName(astrTokens)) != nullptr ? EN_INSERT::TAKEN : EN_INSERT::REFUSED;
}

// The result of an insertion that did not add: a taken key is no error.
bool Refused(EN_INSERT nInsert, CString& strError)
{
    if (nInsert == EN_INSERT::TAKEN)
        return true;
    strError = LoadUserString(IDS_EDS_MEMORY);
    return false;
}

// The unit and the EDS fields of a numeric parameter; FALSE (and the reason) when a field did not read.
bool ReadNumericFields(CUserParamNumericEIP* pNumeric, CStringArray& astrTokens, DWORD dwType, CString& strError,
    BOOL& bWarning)
{
    // The unit is not read again: it moves into the parameter.
    pNumeric->SetUnit(std::move(astrTokens[10]));
    UINT nReadError = 0;
    if (!pNumeric->ReadEdsFields(astrTokens, dwType, &nReadError)) {
        bWarning = TRUE;
        strError = LoadUserString(nReadError);
        return false;
    }
    return true;
}

// Both builders give back whether the parameter read its EDS fields.
bool BuildInteger(CUserParamNumericEIP* pNumeric, CStringArray& astrTokens, DWORD dwType, CString& strError,
    BOOL& bWarning)
{
    CAppResources* pResources = GetEdsServices().pResources;
    const UINT nType = EdsTypeToVariantType(dwType);
    pNumeric->SetType(nType);
    pNumeric->SetBase(static_cast<CAppTools::EN_BASE>(EdsTypeToBase(dwType)), pResources);

    auto read = [&](INT_PTR nIndex, UINT nAboveId, UINT nBelowId, CAppVariant& vOut) {
        UINT nError = 0;
        const DWORD dwBits = ParseNumber(astrTokens[nIndex], &nError, FALSE);
        if (nError != 0)
            return;
        const UINT nId = RangeCheckBits(dwBits, nType, nAboveId, nBelowId);
        if (nId != 0) {
            bWarning = TRUE;
            strError = CheckedFormat(LoadUserString(nId), pNumeric->GetKey());
            return;
        }
        SetTyped(vOut, dwBits, nType);
    };

    CAppVariant vDefault;
    if (!IsBlank(astrTokens[14])) {
        read(14, IDS_PARAM_DEFAULT_ABOVE_TYPE, IDS_PARAM_DEFAULT_BELOW_TYPE, vDefault);
    } else {
        strError = CheckedFormat(LoadUserString(IDS_PARAM_FIELD_MISSING), 12);
        bWarning = TRUE;
    }
    const bool bRead = ReadNumericFields(pNumeric, astrTokens, dwType, strError, bWarning);
    // A blank bound is no number: read leaves it out, as any bound it cannot read.
    CAppVariant vMin;
    CAppVariant vMax;
    read(12, IDS_PARAM_MIN_ABOVE_TYPE, IDS_PARAM_MIN_BELOW_TYPE, vMin);
    read(13, IDS_PARAM_MAX_ABOVE_TYPE, IDS_PARAM_MAX_BELOW_TYPE, vMax);
    if (!vDefault.IsEmpty()) {
        pNumeric->SetDefaultValue(vDefault);
        pNumeric->SetValue(vDefault);
    }
    if (!vMin.IsEmpty())
        pNumeric->SetMinValue(vMin);
    if (!vMax.IsEmpty())
        pNumeric->SetMaxValue(vMax);
    return bRead;
}

bool BuildReal(CUserParamNumericEIP* pNumeric, CStringArray& astrTokens, DWORD dwType, CString& strError,
    BOOL& bWarning)
{
    // Read as strtod does, with a '.' whatever the locale; a value that passes is kept.
    auto read = [&](INT_PTR nIndex, UINT nAboveId, UINT nBelowId, CAppVariant& vOut) {
        if (IsBlank(astrTokens[nIndex]))
            return false;
        const double d = NumberText::Leading(astrTokens[nIndex]);
        const UINT nId = RangeCheckReal(d, nAboveId, nBelowId);
        if (nId != 0) {
            bWarning = TRUE;
            strError = CheckedFormat(LoadUserString(nId), pNumeric->GetKey());
            return false;
        }
        vOut = static_cast<float>(d);
        return true;
    };
    CAppVariant v;
    if (read(12, IDS_PARAM_MIN_ABOVE_TYPE, IDS_PARAM_MIN_BELOW_TYPE, v))
        pNumeric->SetMinValue(v);
    v.Clear();
    if (read(13, IDS_PARAM_MAX_ABOVE_TYPE, IDS_PARAM_MAX_BELOW_TYPE, v))
        pNumeric->SetMaxValue(v);
    pNumeric->SetType(VT_R4);
    pNumeric->SetBase(static_cast<CAppTools::EN_BASE>(EdsTypeToBase(dwType)), GetEdsServices().pResources);
    v.Clear();
    if (read(14, IDS_PARAM_DEFAULT_ABOVE_TYPE, IDS_PARAM_DEFAULT_BELOW_TYPE, v)) {
        pNumeric->SetDefaultValue(v);
        pNumeric->SetValue(v);
    }
    return ReadNumericFields(pNumeric, astrTokens, dwType, strError, bWarning);
}

} // namespace

UINT EdsTypeToVariantType(DWORD dwEdsType)
{
    switch (dwEdsType) {
    case 0x01: case 0xD2: case 0x02: case 0xC7: return VT_UI2;
    case 0x03: case 0xC3: return VT_I2;
    case 0x04: case 0x08: case 0xC1: case 0xC6: case 0x18: case 0xD1: return VT_UI1;
    case 0x05: case 0xC2: return VT_I1;
    case 0x06: case 0xC4: return VT_I4;
    case 0x09: case 0xC8: case 0x19: case 0xD3: return VT_UI4;
    case 0x0B: case 0xCA: return VT_R4;
    default: return VT_BSTR;
    }
}

UINT EdsTypeToBase(DWORD dwEdsType)
{
    switch (dwEdsType) {
    case 0x01: case 0xD2: case 0x18: case 0xD1: case 0x19: case 0xD3: return CAppTools::EN_BASE_BIN;
    default: return CAppTools::EN_BASE_DEC;
    }
}

bool BuildParamFromEdsEntry(CStringArray& astrTokens, CAppParamGroup* pGroup, CString& strError, CAppParam*& pParam,
    WORD& wDescriptor, BOOL& bWarning)
{
    bWarning = FALSE;
    strError.Empty();
    pParam = nullptr;
    if (pGroup == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CString strKey = EdsEntryName(astrTokens);
    if (astrTokens.GetSize() < 15) {
        strError = CheckedFormat(LoadUserString(IDS_PARAM_NO_DEFAULT_FIELD), strKey);
        return false;
    }
    if (IsBlank(astrTokens[6]))
        astrTokens[6] = "0";
    if (astrTokens[2].str() != "=") {
        strError = LoadUserString(IDS_EDS_SYNTAX);
        return false;
    }
    const std::string_view strType = EdsFieldTrimmed(astrTokens, 7);
    UINT nTypeError = 0;
    DWORD dwType = ParseNumber(strType, &nTypeError, FALSE);
    // A later entry under a used key leaves the first one, silently. The key is looked up
    // ahead only when the type is to be reported; otherwise the insertion finds it taken.
    if (nTypeError != 0 && pGroup->_GetAt(strKey) != nullptr)
        return true;
    if (strType.empty()) {
        strError = CheckedFormat(LoadUserString(IDS_PARAM_NO_DATA_TYPE), strKey);
        bWarning = TRUE;
    }
    if (nTypeError != 0) {
        ReportParamError(CheckedFormat(LoadUserString(IDS_PARAM_DATA_TYPE_NOT_NUMBER), strKey, astrTokens[9]), 1, pGroup);
        dwType = 0xC8;
    }

    // Counted before a numeric parameter takes the CIP path field.
    const int nPathWords = WordCount(astrTokens[5]);
    const bool bReal = dwType == 0x0B || dwType == 0xCA;
    const CUserParamNumericEIP* pReadNumeric = nullptr; // a numeric parameter that read its fields
    if (IsIntegerCode(dwType) || bReal) {
        auto* pNumeric = new CUserParamNumericEIP();
        if (!bReal)
            pNumeric->SetAlias("ALIAS__NUMERIC");
        if (const EN_INSERT nInsert = Insert(pGroup, std::move(strKey), pNumeric, astrTokens); nInsert != EN_INSERT::ADDED)
            return Refused(nInsert, strError);
        pParam = pNumeric;
        const bool bRead = bReal ? BuildReal(pNumeric, astrTokens, dwType, strError, bWarning)
                                 : BuildInteger(pNumeric, astrTokens, dwType, strError, bWarning);
        if (bRead)
            pReadNumeric = pNumeric;
    } else if (dwType == 0x14 || dwType == 0xD0) {
        auto* pString = new CUserParamString();
        pString->SetAlias("ALIAS_PARAMSTRING");
        if (const EN_INSERT nInsert = Insert(pGroup, std::move(strKey), pString, astrTokens); nInsert != EN_INSERT::ADDED)
            return Refused(nInsert, strError);
        pParam = pString;
        CString strReadError;
        if (!pString->ReadEdsFields(astrTokens, strReadError)) {
            bWarning = TRUE;
            strError = strReadError;
        }
    } else {
        auto* pPath = new CUserParamPath();
        pPath->SetAlias("ARRAYPARAMPATH");
        if (const EN_INSERT nInsert = Insert(pGroup, strKey, pPath, astrTokens); nInsert != EN_INSERT::ADDED)
            return Refused(nInsert, strError);
        pParam = pPath;
        CString strReadError;
        const BOOL bRead = dwType == 0xDC ? pPath->ReadEdsHexFields(astrTokens, strReadError)
                                          : pPath->ReadEdsFields(astrTokens, strReadError);
        if (dwType != 0xDC) {
            bWarning = TRUE;
            strError = CheckedFormat(LoadUserString(IDS_PARAM_KEPT_AS_BYTES), strKey);
        }
        if (!bRead && !strReadError.IsEmpty()) {
            bWarning = TRUE;
            strError = strReadError;
        }
    }

    // The name and help text are not read again: they move into the parameter without a copy.
    pParam->SetName(std::move(astrTokens[9]));
    pParam->SetHelp(HelpText(std::move(astrTokens[11])));
    try {
        pParam->Check(GetEdsServices().pResources);
    } catch (...) {
        strError = CheckedFormat(LoadUserString(IDS_PARAM_CHECK_FAILED), pParam->GetName(nullptr));
        return false;
    }

    UINT nError = 0;
    // A numeric parameter that read its fields has read the descriptor as this would.
    wDescriptor = pReadNumeric != nullptr ? pReadNumeric->GetDescriptor()
                                          : static_cast<WORD>(ParseNumber(astrTokens[6], &nError, FALSE));
    pParam->ModifyFlags(CAppParam::EN_FLAG_READ_ONLY, (wDescriptor & 0x0010) != 0 ? UINT(CAppParam::EN_FLAG_READ_ONLY) : 0u);
    pParam->ModifyFlags(CAppParam::EN_FLAG_HIDDEN, (wDescriptor & 0x0200) != 0 ? UINT(CAppParam::EN_FLAG_HIDDEN) : 0u);

    const std::string_view strSize = EdsFieldTrimmed(astrTokens, 4);
    nError = 0;
    const LONG nSize = strSize.empty() ? 0 : static_cast<LONG>(ParseNumber(strSize, &nError, TRUE));
    if (nPathWords != nSize)
        ReportParamError(CheckedFormat(LoadUserString(IDS_PARAM_LINK_PATH_SIZE), pParam->GetName(nullptr)), 1, pGroup);
    return true;
}
