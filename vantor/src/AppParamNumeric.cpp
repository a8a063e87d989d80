#include "vantor/AppParamNumeric.h"

#include "vantor/AppDebug.h"
#include "vantor/AppException.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppRecord.h"
#include "vantor/AppResources.h"
#include "ParamSupport.h"

#include "platform/Format.h"

#include <cfloat>
#include <cstring>

IMPLEMENT_DYNCREATE(CAppParamNumeric, CAppParamValue)

IMPLEMENT_REGISTER_CLASS(CAppParamNumeric, "Param Numeric")

namespace {

// The extreme of a value type, with the table's type; FALSE (nothing stored)
// for a type without one.
BOOL SetExtreme(CAppVariant& v, UINT nType, bool bMax)
{
    v.Clear();
    switch (nType) {
    case VT_I1: v.vt = VT_I1; v.cVal = bMax ? 127 : -128; return TRUE;
    case VT_UI1: v.vt = VT_UI1; v.bVal = bMax ? 255 : 0; return TRUE;
    case VT_I2: v.vt = VT_I2; v.iVal = bMax ? 32767 : -32768; return TRUE;
    case VT_UI2: v.vt = VT_UI2; v.uiVal = bMax ? 65535 : 0; return TRUE;
    case VT_I4: v.vt = VT_I4; v.lVal = bMax ? 2147483647 : (-2147483647 - 1); return TRUE;
    case VT_UI4: v.vt = VT_UI4; v.ulVal = bMax ? 4294967295u : 0u; return TRUE;
    case VT_R4: v.vt = VT_R4; v.fltVal = bMax ? FLT_MAX : -FLT_MAX; return TRUE;
    case VT_R8: v.vt = VT_R8; v.dblVal = bMax ? DBL_MAX : -DBL_MAX; return TRUE;
    default: return FALSE;
    }
}

// Converts to the value type; a failure throws (the check turns it into its
// own message). Type 0 keeps every value as it is.
void ConvertThrow(CAppVariant& v, UINT nType)
{
    if (nType != 0 && v.vt != nType)
        v.ChangeTypeThrow(static_cast<USHORT>(nType), nullptr, TRUE);
}

enum class EN_ORDER { LESS, EQUAL, GREATER, NONE };

// The value of a variant of one of the six integer types of 8 to 32 bits.
bool IntegerValue(const VARIANT& v, LONGLONG& nValue)
{
    switch (v.vt) {
    case VT_I1: nValue = v.cVal; return true;
    case VT_I2: nValue = v.iVal; return true;
    case VT_I4: nValue = v.lVal; return true;
    case VT_UI1: nValue = v.bVal; return true;
    case VT_UI2: nValue = v.uiVal; return true;
    case VT_UI4: nValue = v.ulVal; return true;
    default: return false;
    }
}

// The order of a and b by a's type, a text side first converted to the other
// side's type; types without an order give NONE, so no bound is enforced.
EN_ORDER OrderConverted(CAppVariant a, CAppVariant b)
{
    if (a.vt != b.vt) {
        if (a.vt == VT_BSTR)
            a.ChangeType(b.vt, nullptr, TRUE);
        else if (b.vt == VT_BSTR)
            b.ChangeType(a.vt, nullptr, TRUE);
    }
    auto cmp = [](auto x, auto y) { return x < y ? EN_ORDER::LESS : (y < x ? EN_ORDER::GREATER : EN_ORDER::EQUAL); };
    // Both sides widened to the type vt, compared by the member that holds it.
    auto cmpAs = [&](USHORT vt, auto pMember) {
        CAppVariant x(a), y(b);
        x.ChangeType(vt, nullptr, TRUE);
        y.ChangeType(vt, nullptr, TRUE);
        if (x.vt != vt || y.vt != vt)
            return EN_ORDER::NONE;
        return cmp(x.*pMember, y.*pMember);
    };
    switch (a.vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
        return cmpAs(VT_I4, &VARIANT::lVal);
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        return cmpAs(VT_UI4, &VARIANT::ulVal);
    case VT_R4:
    case VT_R8: {
        COleVariant x, y;
        if (FAILED(VariantChangeType(&x, &a, 0, VT_R8)) || FAILED(VariantChangeType(&y, &b, 0, VT_R8)))
            return EN_ORDER::NONE;
        return cmp(x.dblVal, y.dblVal);
    }
    default: return EN_ORDER::NONE;
    }
}

// The same order. The check orders every number several times: two integers
// whose values the widening to a's side keeps are compared as they are,
// without the copies and conversions of the general rule.
EN_ORDER Order(const CAppVariant& a, const CAppVariant& b)
{
    LONGLONG nA = 0;
    LONGLONG nB = 0;
    if (IntegerValue(a, nA) && IntegerValue(b, nB)) {
        const bool bSigned = a.vt == VT_I1 || a.vt == VT_I2 || a.vt == VT_I4;
        if (bSigned ? nB <= 0x7FFFFFFF : nB >= 0)
            return nA < nB ? EN_ORDER::LESS : (nB < nA ? EN_ORDER::GREATER : EN_ORDER::EQUAL);
    }
    return OrderConverted(a, b);
}

bool IsFloatType(UINT nType)
{
    return nType == VT_R4 || nType == VT_R8;
}

// The one conversion of a display format: its position and letter. FALSE
// unless the format has exactly one integer or floating conversion or "%b".
bool ParseFormat(const CString& strFormat, int& nConversion, char& chConversion)
{
    const char* const p = strFormat.GetString();
    const int n = strFormat.GetLength();
    int nFound = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] != '%')
            continue;
        ++i;
        if (i < n && p[i] == '%')
            continue;
        while (i < n && std::strchr("-+ #0", p[i]) != nullptr)
            ++i;
        int nDigits = 0;
        while (i < n && p[i] >= '0' && p[i] <= '9' && ++nDigits <= 3)
            ++i;
        if (i < n && p[i] == '.') {
            ++i;
            nDigits = 0;
            while (i < n && p[i] >= '0' && p[i] <= '9' && ++nDigits <= 3)
                ++i;
        }
        if (i < n && (p[i] == 'h' || p[i] == 'l')) {
            ++i;
            if (i < n && p[i] == 'h' && p[i - 1] == 'h')
                ++i;
        }
        if (i >= n || std::strchr("diuoxXeEfFgGbB", p[i]) == nullptr)
            return false;
        nConversion = i;
        chConversion = p[i];
        ++nFound;
    }
    return nFound == 1;
}

// The value's 32 bits for a display format: converted to the value type when
// it is an integer type of at most 32 bits. FALSE when the value has no such
// bits (a text that is no number, a 64-bit value that does not fit).
bool ValueBits(const CAppVariant& v, UINT nType, DWORD& dwBits, UINT& nBitType)
{
    CAppVariant c(v);
    switch (nType) {
    case VT_I1: case VT_I2: case VT_I4: case VT_UI1: case VT_UI2: case VT_UI4:
        try {
            ConvertThrow(c, nType);
        } catch (...) {
            return false;
        }
        break;
    default: break;
    }
    nBitType = c.vt;
    switch (c.vt) {
    case VT_I1: dwBits = static_cast<DWORD>(static_cast<LONG>(c.cVal)); return true;
    case VT_I2: dwBits = static_cast<DWORD>(static_cast<LONG>(c.iVal)); return true;
    case VT_I4: case VT_INT: dwBits = static_cast<DWORD>(c.lVal); return true;
    case VT_UI1: dwBits = c.bVal; return true;
    case VT_UI2: dwBits = c.uiVal; return true;
    case VT_UI4: case VT_UINT: dwBits = c.ulVal; return true;
    case VT_I8:
        if (c.llVal < INT32_MIN || c.llVal > INT32_MAX)
            return false;
        dwBits = static_cast<DWORD>(static_cast<LONG>(c.llVal));
        nBitType = VT_I4;
        return true;
    case VT_UI8:
        if (c.ullVal > 0xFFFFFFFFull)
            return false;
        dwBits = static_cast<DWORD>(c.ullVal);
        nBitType = VT_UI4;
        return true;
    default: return false;
    }
}

} // namespace

CAppParamNumeric::CAppParamNumeric()
{
    Default();
}

CAppParamNumeric::CAppParamNumeric(CString strName) : CAppParamValue(strName)
{
    Default();
}

CAppParamNumeric::~CAppParamNumeric() = default;

void CAppParamNumeric::Default()
{
    m_nType = VT_I4;
    m_nBase = 0;
}

void CAppParamNumeric::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateKindProfile(pResources, "CAppParamNumeric", "Numeric", "Param Numeric", TRUE);
}

void CAppParamNumeric::Serialize(CAppRecord* pRecord)
{
    CAppParamValue::Serialize(pRecord);
    pRecord->Do("Base", m_nBase);
    pRecord->Do("Unit", m_strUnit);
    pRecord->Do("Max", m_vMax);
    pRecord->Do("Min", m_vMin);
    pRecord->Do("Default", m_vDefault);
    CAppTools::Type type(m_nType);
    pRecord->Do("Type", type);
    m_nType = type.Get();
}

void CAppParamNumeric::SetVariant(CAppVariant vValue)
{
    const UINT nType = m_nType;
    if (nType != 0 && nType != vValue.vt)
        vValue.ChangeType(static_cast<USHORT>(nType), nullptr, TRUE);
    CAppParamValue::SetVariant(vValue);
}

void CAppParamNumeric::LoadDefault(int nSave)
{
    if (nSave != 0)
        m_vDefault = GetVariant();
    else
        SetVariant(CAppVariant(m_vDefault));
}

CString CAppParamNumeric::_GetUnit(CAppResources* /*pResources*/)
{
    return m_strUnit;
}

void CAppParamNumeric::_Check()
{
    // CAppParamValue's and CAppParam's checks only test the class, which this
    // function's own object always passes: the walk up the class chain is left out.
    const UINT nType = m_nType;
    CAppVariant v = GetVariant();
    // A value already of the type is stored as it is: the check need not store it again.
    const bool bStored = v.vt == nType;
    // A value, bound or default that does not convert to the type is refused
    // here rather than stored as it came.
    try {
        if (m_vMin.IsEmpty())
            SetExtreme(m_vMin, nType, false);
        else
            ConvertThrow(m_vMin, nType);
        if (m_vMax.IsEmpty())
            SetExtreme(m_vMax, nType, true);
        else
            ConvertThrow(m_vMax, nType);
        if (!m_vDefault.IsEmpty())
            ConvertThrow(m_vDefault, nType);
        if (!v.IsEmpty())
            ConvertThrow(v, nType);
        else
            v = !m_vDefault.IsEmpty() ? m_vDefault : m_vMin;
        if (m_vDefault.IsEmpty())
            m_vDefault = v;
    } catch (...) {
        throw CAppException(__FILE__, __LINE__,
            "Check Error : CAppParamNumeric(Key=%s) Can not convert Min,Max,Value or defaut to Type", GetKey());
    }

    // A description's builder leaves all four as integers of the value type: read once
    // and ordered as plain numbers, as Order would, when every bound holds.
    LONGLONG nMin = 0, nMax = 0, nValue = 0, nDefault = 0;
    if (m_vMin.vt == nType && m_vMax.vt == nType && v.vt == nType && m_vDefault.vt == nType
        && IntegerValue(m_vMin, nMin) && IntegerValue(m_vMax, nMax) && IntegerValue(v, nValue)
        && IntegerValue(m_vDefault, nDefault) && nMin <= nMax) {
        if (IsFlagsEnable(EN_FLAG_NO_RANGE_CHECK))
            return;
        if (nMin <= nValue && nValue <= nMax && nMin <= nDefault && nDefault <= nMax) {
            if (!bStored)
                SetVariant(v);
            return;
        }
    }
    if (Order(m_vMin, m_vMax) == EN_ORDER::GREATER)
        throw CAppException(__FILE__, __LINE__, "Check Error : CAppParamNumeric(Key=%s) Min <= Max  Not TRUE", GetKey());
    if (IsFlagsEnable(EN_FLAG_NO_RANGE_CHECK))
        return;
    if (Order(v, m_vMin) == EN_ORDER::LESS)
        throw CAppException(__FILE__, __LINE__, "Check Error : %s=%s < Min(%s)", GetKey(), static_cast<CString>(v),
            static_cast<CString>(m_vMin));
    if (Order(v, m_vMax) == EN_ORDER::GREATER)
        throw CAppException(__FILE__, __LINE__, "Check Error : %s=%s > Max(%s)", GetKey(), static_cast<CString>(v),
            static_cast<CString>(m_vMax));
    if (!m_vDefault.IsEmpty()) {
        if (Order(m_vDefault, m_vMin) == EN_ORDER::LESS)
            throw CAppException(__FILE__, __LINE__, "Check Error : CAppParamNumeric(Key=%s) Min <= Defaut Not TRUE",
                GetKey());
        if (Order(m_vDefault, m_vMax) == EN_ORDER::GREATER)
            throw CAppException(__FILE__, __LINE__, "Check Error : CAppParamNumeric(Key=%s) Defaut <= Max Not TRUE",
                GetKey());
    }
    SetVariant(v);
}

CAppParamListKey* CAppParamNumeric::GetFormatList(CAppResources* pResources)
{
    if (pResources == nullptr)
        return nullptr;
    CAppParamGroup* pProfile = pResources->FindProfile(this);
    CAppParamListKey* pList = nullptr;
    pResources->LookupWithDefault(pProfile, "SYS_FORMAT_VALUE", pList);
    return pList;
}

UINT CAppParamNumeric::GetAllowedBases(CAppResources* pResources)
{
    if (IsFloatType(m_nType))
        return CAppTools::EN_BASE_FLOAT;
    UINT nBases = 0;
    if (CAppParamListKey* pList = GetFormatList(pResources)) {
        for (POSITION pos = pList->GetStartPosition(); pos != nullptr;)
            nBases |= CAppTools::GetFormatBase(pList->GetNext(pos));
    }
    return nBases != 0 ? nBases : static_cast<UINT>(CAppTools::EN_BASE_DEC);
}

CAppTools::EN_BASE CAppParamNumeric::GetBase(CAppResources* pResources)
{
    CAppParamListKey* pList = GetFormatList(pResources);
    if (pList == nullptr || m_nBase >= pList->GetCount())
        return CAppTools::EN_BASE_DEC;
    return CAppTools::GetFormatBase(pList->GetAt(static_cast<UINT>(m_nBase)));
}

void CAppParamNumeric::SetBase(CAppTools::EN_BASE nBase, CAppResources* pResources)
{
    CAppParamListKey* pList = GetFormatList(pResources);
    if (pList == nullptr) {
        m_nBase = 0;
        return;
    }
    UINT nIndex = 0;
    for (POSITION pos = pList->GetStartPosition(); pos != nullptr; ++nIndex) {
        if (CAppTools::GetFormatBase(pList->GetNext(pos)) == nBase) {
            m_nBase = nIndex;
            return;
        }
    }
}

BOOL CAppParamNumeric::IsUsableFormat(const CString& strFormat)
{
    int nConversion = 0;
    char chConversion = 0;
    return ParseFormat(strFormat, nConversion, chConversion) ? TRUE : FALSE;
}

CString CAppParamNumeric::FormatValue(const CString& strFormat, const CString& strPlain)
{
    int nConversion = 0;
    char chConversion = 0;
    if (!ParseFormat(strFormat, nConversion, chConversion)) {
        CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
        pLogger->Info(__FILE__, __LINE__);
        pLogger->Trace("Bad display format:%s for key:%s", strFormat, GetKey());
        return strPlain;
    }
    const CAppTools::EN_BASE nBase = CAppTools::GetFormatBase(strFormat);
    if (nBase != CAppTools::EN_BASE_BIN && nBase != CAppTools::EN_BASE_OCT && nBase != CAppTools::EN_BASE_DEC
        && nBase != CAppTools::EN_BASE_HEX)
        return "???";

    DWORD dwBits = 0;
    UINT nBitType = 0;
    if (!ValueBits(GetVariant(), m_nType, dwBits, nBitType))
        return strPlain;
    const CAppTools::Type bitType(nBitType);
    // Binary, octal and hexadecimal show the type's bits, so an unsigned value
    // of 2^31 and above and a negative small type both come out as they are held.
    const DWORD dwMasked = dwBits & bitType.GetMask();
    if (nBase == CAppTools::EN_BASE_BIN)
        return CAppTools::BinaryToString(dwMasked);
    if (chConversion == 'e' || chConversion == 'E' || chConversion == 'f' || chConversion == 'F'
        || chConversion == 'g' || chConversion == 'G' || chConversion == 'b' || chConversion == 'B')
        return "???";
    if (nBase == CAppTools::EN_BASE_DEC) {
        if (bitType.IsSigned())
            return CheckedFormat(strFormat, static_cast<LONG>(dwBits));
        // An unsigned type never shows as a negative number.
        CString strUnsigned = strFormat;
        if (chConversion == 'd' || chConversion == 'i')
            strUnsigned.SetAt(nConversion, 'u');
        return CheckedFormat(strUnsigned, dwMasked);
    }
    return CheckedFormat(strFormat, dwMasked);
}

BOOL CAppParamNumeric::_GetFmtValue(CString& strText, CAppResources* pResources)
{
    strText = static_cast<CString>(GetVariant());
    CAppParamListKey* pList = IsFloatType(m_nType) ? nullptr : GetFormatList(pResources);
    if (pList == nullptr || pList->GetCount() == 0 || m_nBase >= pList->GetCount()) {
        m_nBase = 0;
        return TRUE;
    }
    strText = FormatValue(pList->GetAt(static_cast<UINT>(m_nBase)), strText);
    return TRUE;
}
