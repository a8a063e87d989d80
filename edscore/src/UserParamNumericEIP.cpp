/*
 * Describes a numeric parameter read from one EDS entry. ReadEdsFields fills the path, descriptor,
 * scaling, precision, data size and range from the entry's field array. The descriptor bits then
 * decide whether FormatScaledValue and FormatFloatValue turn the raw variant into scaled text, and
 * ParseScaledValue runs that formula backwards. _GetFmtValue uses the scaled text only when a
 * format method reports it as done. Otherwise it falls back to the base class, so the members set
 * by ReadEdsFields or SetScaling must be in place before formatting.
 */
#include "edscore/UserParamNumericEIP.h"

#include "edscore/EdsFields.h"
#include "edscore/ToolEIP.h"
#include "NumberText.h"
#include "UserParamProfile.h"

#include "vantor/AppDebug.h"
#include "vantor/AppRecord.h"

#include <cfloat>
#include <cmath>
#include <string_view>
#include <utility>

IMPLEMENT_DYNCREATE(CUserParamNumericEIP, CAppParamNumeric)
IMPLEMENT_REGISTER_CLASS(CUserParamNumericEIP, "Param NumEIP")

namespace {

// Descriptor bits. kScaling gates fields 15 to 18 and the scaling formula. kPrecision gates field
// 23 and the division or multiplication by powers of ten.
constexpr WORD kScaling = 0x0004;
constexpr WORD kPrecision = 0x0040;
// Caps written back into m_byDecimalPrecision and m_wFloatDigits before they reach NumberText, so
// an oversized value from a record or an EDS field is cut down first.
constexpr BYTE kMaxPrecision = 9;
constexpr WORD kMaxFloatDigits = 80;

} // namespace

CUserParamNumericEIP::CUserParamNumericEIP()
{
    Init();
}

CUserParamNumericEIP::CUserParamNumericEIP(CString strName)
{
    Init();
    SetName(strName);
}

CUserParamNumericEIP::~CUserParamNumericEIP() = default;

// m_wFloatDigits starts at 10, which unscaled VT_R4 values use when ReadEdsFields does not set it
// from fields 12 to 14.
void CUserParamNumericEIP::Init()
{
    m_byPathSize = 0;
    m_strCIPPath.Empty();
    m_wDescriptor = 0;
    m_wScalingMultiplier = 0;
    m_wScalingDivider = 0;
    m_wScalingBase = 0;
    m_nScalingOffset = 0;
    m_byDecimalPrecision = 0;
    m_wDataSize = 0;
    m_wFloatDigits = 10;
    m_nEdsType = 0;
}

void CUserParamNumericEIP::_ResourcesInit(CAppResources* pResources)
{
    UserParamProfile::Create(pResources, "CUserParamNumericEIP", "UserParamNumericEIP", "NumEIP", "Param NumEIP");
}

// The names given to Do must stay the same for saving and loading. m_wFloatDigits is not among the
// recorded fields.
void CUserParamNumericEIP::Serialize(CAppRecord* pRecord)
{
    CAppParamNumeric::Serialize(pRecord);
    pRecord->Do("m_byPathSize", m_byPathSize);
    pRecord->Do("m_strCIPPath", m_strCIPPath);
    pRecord->Do("m_wDescriptor", m_wDescriptor);
    pRecord->Do("m_wScalingMultiplier", m_wScalingMultiplier);
    pRecord->Do("m_wScalingDivider", m_wScalingDivider);
    pRecord->Do("m_wScalingBase", m_wScalingBase);
    pRecord->Do("m_nScalingOffset", m_nScalingOffset);
    pRecord->Do("m_byDecimalPrecision", m_byDecimalPrecision);
    pRecord->Do("m_wDataSize", m_wDataSize);
    pRecord->Do("m_nEdsType", m_nEdsType);
}

// A nonzero divider alone limits the editor to decimal, even when the descriptor's scaling bit is
// clear and IsScaling would say FALSE.
UINT CUserParamNumericEIP::GetAllowedBases(CAppResources* pResources)
{
    if (m_wScalingDivider != 0)
        return CAppTools::EN_BASE_DEC;
    return CAppParamNumeric::GetAllowedBases(pResources);
}

void CUserParamNumericEIP::SetScaling(WORD wMultiplier, WORD wDivider, WORD wBase, short nOffset, BYTE byPrecision)
{
    m_wScalingMultiplier = wMultiplier;
    m_wScalingDivider = wDivider;
    m_wScalingBase = wBase;
    m_nScalingOffset = nOffset;
    m_byDecimalPrecision = byPrecision;
}

// Fields are read in a fixed order: path size (4), data size (8), path (5), descriptor (6),
// scaling (15 to 18) when the descriptor asks for it, precision (23), and the float digit widths
// (12 to 14). The first parse error stops the reading and is stored through pError if it is given;
// members set before that point keep their new values.
BOOL CUserParamNumericEIP::ReadEdsFields(CStringArray& astrFields, DWORD dwEdsType, UINT* pError)
{
    UINT nError = 0;
    m_nEdsType = dwEdsType;
    auto fail = [&]() {
        if (pError != nullptr)
            *pError = nError;
        return FALSE;
    };

    const std::string_view strPathSize = EdsFieldTrimmed(astrFields, 4);
    if (!strPathSize.empty()) {
        // The path size is parsed as a DWORD and cut to 8 bits, so a field of 300 is stored as 44.
        m_byPathSize = static_cast<BYTE>(ParseNumber(strPathSize, &nError, FALSE));
        if (nError != 0)
            return fail();
    }
    // An error in the data size ends the reading at the descriptor's test.
    m_wDataSize = static_cast<WORD>(EdsFieldNumber(astrFields, 8, &nError));
    if (m_wDataSize == 0)
        m_wDataSize = static_cast<WORD>(GetType().GetBitSize() / 8);
    // A path without blanks around it, as nearly all are, moves out of the statement.
    const std::string_view strPath = EdsFieldTrimmed(astrFields, 5);
    // When the move is taken, the caller's field 5 is moved from and should not be read again.
    if (!strPath.empty() && strPath.size() == astrFields[5].str().size())
        m_strCIPPath = std::move(astrFields[5]);
    else
        m_strCIPPath = CString(strPath);
    m_wDescriptor = static_cast<WORD>(EdsFieldNumber(astrFields, 6, &nError));
    if (nError != 0)
        return fail();
    if ((m_wDescriptor & kScaling) != 0) {
        m_wScalingMultiplier = static_cast<WORD>(EdsFieldNumber(astrFields, 15, &nError));
        if (nError != 0)
            return fail();
        m_wScalingDivider = static_cast<WORD>(EdsFieldNumber(astrFields, 16, &nError));
        if (nError != 0)
            return fail();
        m_wScalingBase = static_cast<WORD>(EdsFieldNumber(astrFields, 17, &nError));
        if (nError != 0)
            return fail();
        // Only the offset is parsed as signed (TRUE), then narrowed to short, so a field of -5 is
        // stored as -5.
        m_nScalingOffset = static_cast<short>(EdsFieldNumber(astrFields, 18, &nError, TRUE));
        if (nError != 0)
            return fail();
    }
    if ((m_wDescriptor & kPrecision) != 0) {
        m_byDecimalPrecision = static_cast<BYTE>(EdsFieldNumber(astrFields, 23, &nError));
        if (nError != 0)
            return fail();
    }
    if (GetType().Get() == VT_R4) {
        int nLongest = 0;
        for (INT_PTR i = 12; i <= 14; ++i)
            nLongest = std::max(nLongest, EdsField(astrFields, i).GetLength());
        // The digit count is one less than the longest of fields 12 to 14. For example, a longest
        // field of 8 characters gives 7. If all three are empty, the -1 becomes 65535 as a WORD,
        // which FormatFloatValue later caps at 80.
        m_wFloatDigits = static_cast<WORD>(nLongest - 1);
    }
    CAppVariant vMin;
    CAppVariant vMax;
    // Only these three EDS type codes set a range. Other codes leave vMin empty, so the inherited
    // limits stay.
    switch (dwEdsType) {
    case 0xD1: vMin = static_cast<LONG>(0); vMax = static_cast<LONG>(255); break;
    case 0xD2: vMin = static_cast<LONG>(0); vMax = static_cast<LONG>(65535); break;
    case 0xD3: vMin = static_cast<LONG>(0); vMax = static_cast<DWORD>(0xFFFFFFFFu); break;
    default: break;
    }
    if (!vMin.IsEmpty()) {
        SetMinValue(vMin);
        SetMaxValue(vMax);
    }
    // Warnings are reported only after every field has been read without error.
    ReportDescriptorWarnings(m_wDescriptor, this);
    return TRUE;
}

// Both conditions are needed: the divider guards the division, and the descriptor bit says scaling
// applies at all.
BOOL CUserParamNumericEIP::IsScaling() const
{
    return m_wScalingDivider != 0 && (m_wDescriptor & kScaling) != 0;
}

// VT_R4 always goes to FormatFloatValue. Other types get scaled text with *pDone set to TRUE only
// when IsScaling holds and the variant converts to a 32-bit integer. Otherwise the plain variant
// text comes back with *pDone FALSE, which makes _GetFmtValue use the base formatting.
CString CUserParamNumericEIP::FormatScaledValue(CAppVariant vValue, BOOL* pDone)
{
    if (pDone != nullptr)
        *pDone = FALSE;
    const UINT nType = GetType().Get();
    if (nType == VT_R4)
        return FormatFloatValue(vValue, pDone);
    if (!IsScaling())
        return static_cast<CString>(vValue);
    double dRaw = 0.0;
    CAppVariant v(vValue);
    // Signed types convert through VT_I4 and unsigned types through VT_UI4. If either conversion
    // fails, the plain variant text is returned and *pDone stays FALSE.
    if (IsSignedType(nType)) {
        if (!TryChangeType(v, VT_I4))
            return static_cast<CString>(vValue);
        dRaw = static_cast<LONG>(v);
    } else {
        if (!TryChangeType(v, VT_UI4))
            return static_cast<CString>(vValue);
        dRaw = static_cast<DWORD>(v);
    }
    if (pDone != nullptr)
        *pDone = TRUE;
    // Example: raw 100, offset 0, multiplier 1, base 1, divider 10 gives 10.0. With the precision
    // bit set and m_byDecimalPrecision 2, the loop makes it 0.1. That value is passed to
    // NumberText::Fixed with 2 as the precision.
    double dE = (dRaw + m_nScalingOffset) * m_wScalingMultiplier * m_wScalingBase / m_wScalingDivider;
    if ((m_wDescriptor & kPrecision) != 0)
        for (BYTE i = 0; i < m_byDecimalPrecision; ++i)
            dE /= 10.0;
    // The value is divided by the stored precision; the text shows at most 9 digits.
    if (m_byDecimalPrecision > kMaxPrecision)
        m_byDecimalPrecision = kMaxPrecision;
    return NumberText::Fixed(dE, m_byDecimalPrecision);
}

// Used for VT_R4. *pDone becomes TRUE only on the scaled path, so unscaled float text from this
// method is discarded by _GetFmtValue in favour of the base formatting. On the scaled path,
// m_byDecimalPrecision only sets the digit count; unlike the integer path, it does not divide the
// value.
CString CUserParamNumericEIP::FormatFloatValue(CAppVariant vValue, BOOL* pDone)
{
    if (pDone != nullptr)
        *pDone = FALSE;
    CAppVariant v(vValue);
    // A variant that cannot become VT_R4 is formatted as 0.0.
    const float f = TryChangeType(v, VT_R4) ? v.fltVal : 0.0f;
    if (IsScaling()) {
        if (pDone != nullptr)
            *pDone = TRUE;
        const float fE = (f + static_cast<float>(m_nScalingOffset)) * static_cast<float>(m_wScalingMultiplier)
            * static_cast<float>(m_wScalingBase) / static_cast<float>(m_wScalingDivider);
        if (m_byDecimalPrecision > kMaxPrecision)
            m_byDecimalPrecision = kMaxPrecision;
        // A precision of 0 falls back to 6 digits for the exponent text.
        return NumberText::Exponent(fE, m_byDecimalPrecision == 0 ? 6 : m_byDecimalPrecision);
    }
    if (m_wFloatDigits > kMaxFloatDigits)
        m_wFloatDigits = kMaxFloatDigits;
    return NumberText::Exponent(f, m_wFloatDigits);
}

BOOL CUserParamNumericEIP::ParseScaledValue(const CString& strText, CAppVariant& vRaw)
{
    const double d = NumberText::Leading(strText);
    double p = 1.0;
    if ((m_wDescriptor & kPrecision) != 0)
        for (BYTE i = 0; i < m_byDecimalPrecision; ++i)
            p *= 10.0;
    double dRaw = 0.0;
    // The product is taken in 32 bits, so 65535 * 65535 does not overflow. A zero product leaves
    // dRaw at 0.0, with no offset subtracted.
    const DWORD dwFactor = static_cast<DWORD>(m_wScalingMultiplier) * m_wScalingBase;
    if (dwFactor != 0)
        dRaw = d * m_wScalingDivider * p / dwFactor - m_nScalingOffset;
    const UINT nType = GetType().Get();
    CAppVariant v;
    // Float parameters accept any finite value within float range, and no rounding takes place.
    if (nType == VT_R4) {
        if (!std::isfinite(dRaw) || std::fabs(dRaw) > FLT_MAX)
            return FALSE;
        v = static_cast<float>(dRaw);
        vRaw = v;
        return TRUE;
    }
    // Rounded as "%.0f" does; the type must hold the result, sign included.
    const double dRound = std::nearbyint(dRaw);
    if (!std::isfinite(dRound))
        return FALSE;
    CAppVariant vMin;
    CAppVariant vMax;
    SetVariantTypeMin(vMin, nType);
    SetVariantTypeMax(vMax, nType);
    // Types without a case in SetVariantTypeMin or SetVariantTypeMax leave the fresh variants
    // empty. Such a parameter is logged and the text is rejected.
    if (vMin.IsEmpty() || vMax.IsEmpty()) {
        CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
        pLogger->Info(__FILE__, __LINE__);
        pLogger->Trace("ChangeType do not support the parameter %s\n", GetName(nullptr));
        return FALSE;
    }
    CAppVariant vMinD(vMin);
    CAppVariant vMaxD(vMax);
    if (!TryChangeType(vMinD, VT_R8) || !TryChangeType(vMaxD, VT_R8))
        return FALSE;
    // The bounds are compared as doubles. Every 32-bit limit is exact in a double, so 4294967295
    // for VT_UI4 passes and 4294967296 fails.
    if (dRound < vMinD.dblVal || dRound > vMaxD.dblVal)
        return FALSE;
    if (IsSignedType(nType))
        v = static_cast<LONG>(dRound);
    else
        v = static_cast<DWORD>(dRound);
    // The value is built as LONG or DWORD first and then narrowed to the parameter's own variant
    // type, which the range check has already made sure fits.
    if (!TryChangeType(v, static_cast<USHORT>(nType)))
        return FALSE;
    vRaw = v;
    return TRUE;
}

// Accepts only digits, '.' and '-', in any order and number. An empty string returns TRUE.
BOOL CUserParamNumericEIP::IsScaledText(const CString& strText)
{
    for (int i = 0; i < strText.GetLength(); ++i) {
        const char c = strText[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-'))
            return FALSE;
    }
    return TRUE;
}

// Falls back to the base class whenever FormatScaledValue reports that it did not scale the value.
BOOL CUserParamNumericEIP::_GetFmtValue(CString& strText, CAppResources* pResources)
{
    BOOL bDone = FALSE;
    strText = FormatScaledValue(GetVariant(), &bDone);
    if (bDone)
        return TRUE;
    return CAppParamNumeric::_GetFmtValue(strText, pResources);
}

// Types not listed leave v unchanged. ParseScaledValue relies on this to detect unsupported types
// through an empty variant, and SetVariantTypeMin below works the same way.
void CUserParamNumericEIP::SetVariantTypeMax(CAppVariant& v, UINT nType)
{
    switch (nType) {
    case VT_I1: v.Clear(); v.vt = VT_I1; v.cVal = 127; break;
    case VT_UI1: v.Clear(); v.vt = VT_UI1; v.bVal = 255; break;
    case VT_I2: v.Clear(); v.vt = VT_I2; v.iVal = 32767; break;
    case VT_UI2: v.Clear(); v.vt = VT_UI2; v.uiVal = 65535; break;
    case VT_I4: v.Clear(); v.vt = VT_I4; v.lVal = 2147483647; break;
    case VT_UI4: v.Clear(); v.vt = VT_UI4; v.ulVal = 4294967295u; break;
    case VT_R4: v.Clear(); v.vt = VT_R4; v.fltVal = FLT_MAX; break;
    case VT_R8: v.Clear(); v.vt = VT_R8; v.dblVal = DBL_MAX; break;
    default: break;
    }
}

void CUserParamNumericEIP::SetVariantTypeMin(CAppVariant& v, UINT nType)
{
    switch (nType) {
    case VT_I1: v.Clear(); v.vt = VT_I1; v.cVal = -128; break;
    case VT_UI1: v.Clear(); v.vt = VT_UI1; v.bVal = 0; break;
    case VT_I2: v.Clear(); v.vt = VT_I2; v.iVal = -32768; break;
    case VT_UI2: v.Clear(); v.vt = VT_UI2; v.uiVal = 0; break;
    case VT_I4: v.Clear(); v.vt = VT_I4; v.lVal = -2147483647 - 1; break;
    case VT_UI4: v.Clear(); v.vt = VT_UI4; v.ulVal = 0; break;
    case VT_R4: v.Clear(); v.vt = VT_R4; v.fltVal = -FLT_MAX; break;
    case VT_R8: v.Clear(); v.vt = VT_R8; v.dblVal = -DBL_MAX; break;
    default: break;
    }
}
