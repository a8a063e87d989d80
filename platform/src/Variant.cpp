#include "platform/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

// ---------------------------------------------------------------------------
// BSTR: [uint32 byte length][bytes][0]

namespace {
constexpr size_t kPrefix = sizeof(std::uint32_t);
}

// From operator new, as every other block of the program: a program with a heap of
// its own (eds-tool) then serves these small texts from it too.
BSTR SysAllocStringByteLen(const char* psz, UINT len)
{
    // Prefix, bytes and a closing zero: len 3 takes 8 bytes laid out [3][a b c][0], and the
    // pointer returned is 4 bytes in.
    char* p = static_cast<char*>(::operator new(kPrefix + static_cast<size_t>(len) + 1, std::nothrow));
    if (!p)
        return nullptr;
    std::uint32_t n = len;
    std::memcpy(p, &n, kPrefix);
    if (psz)
        std::memcpy(p + kPrefix, psz, len);
    else
        std::memset(p + kPrefix, 0, len);
    p[kPrefix + len] = '\0';
    return p + kPrefix;
}

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch)
{
    // OLECHAR is a byte here, so the character count passes through as a byte length.
    return SysAllocStringByteLen(pch, cch);
}

BSTR SysAllocString(const OLECHAR* psz)
{
    if (!psz)
        return nullptr;
    return SysAllocStringByteLen(psz, static_cast<UINT>(std::strlen(psz)));
}

void SysFreeString(BSTR bstr)
{
    if (bstr)
        ::operator delete(bstr - kPrefix);
}

UINT SysStringByteLen(BSTR bstr)
{
    if (!bstr)
        return 0;
    std::uint32_t n;
    std::memcpy(&n, bstr - kPrefix, kPrefix);
    return n;
}

UINT SysStringLen(BSTR bstr)
{
    return SysStringByteLen(bstr);
}

// ---------------------------------------------------------------------------
// VARIANT

void VariantInit(VARIANT* pvarg)
{
    if (!pvarg)
        return;
    // Zeroes every field without freeing what was held; a variant that owns a BSTR needs
    // VariantClear instead.
    std::memset(static_cast<void*>(pvarg), 0, sizeof(VARIANT));
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    // VT_BSTR is the one kind whose memory is freed; other kinds are just zeroed.
    if (pvarg->vt == VT_BSTR)
        SysFreeString(pvarg->bstrVal);
    std::memset(static_cast<void*>(pvarg), 0, sizeof(VARIANT));
    pvarg->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc)
{
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    // Copying onto itself returns early, as clearing the destination would free the text being
    // copied.
    if (pvargDest == pvargSrc)
        return S_OK;
    // The copy is built in tmp first, so on a failed allocation the destination keeps its old
    // value.
    VARIANT tmp;
    std::memcpy(static_cast<void*>(&tmp), pvargSrc, sizeof(VARIANT));
    if (pvargSrc->vt == VT_BSTR && pvargSrc->bstrVal) {
        tmp.bstrVal = SysAllocStringByteLen(pvargSrc->bstrVal, SysStringByteLen(pvargSrc->bstrVal));
        if (!tmp.bstrVal)
            return E_OUTOFMEMORY;
    }
    VariantClear(pvargDest);
    std::memcpy(static_cast<void*>(pvargDest), &tmp, sizeof(VARIANT));
    return S_OK;
}

namespace {
// One form for every source kind: i holds signed and Boolean values, u unsigned ones, d floating
// and date values, s text; k says which is meaningful.
struct CValue
{
    enum EN_KIND { K_EMPTY, K_SIGNED, K_UNSIGNED, K_DOUBLE, K_BOOL, K_TEXT } k = K_EMPTY;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    std::string s;
};

bool Extract(const VARIANT& v, CValue& out)
{
    switch (v.vt) {
    case VT_EMPTY: out.k = CValue::K_EMPTY; return true;
    case VT_I1: out.k = CValue::K_SIGNED; out.i = v.cVal; return true;
    case VT_I2: out.k = CValue::K_SIGNED; out.i = v.iVal; return true;
    case VT_I4: out.k = CValue::K_SIGNED; out.i = v.lVal; return true;
    case VT_INT: out.k = CValue::K_SIGNED; out.i = v.intVal; return true;
    case VT_I8: out.k = CValue::K_SIGNED; out.i = v.llVal; return true;
    case VT_UI1: out.k = CValue::K_UNSIGNED; out.u = v.bVal; return true;
    case VT_UI2: out.k = CValue::K_UNSIGNED; out.u = v.uiVal; return true;
    case VT_UI4: out.k = CValue::K_UNSIGNED; out.u = v.ulVal; return true;
    case VT_UINT: out.k = CValue::K_UNSIGNED; out.u = v.uintVal; return true;
    case VT_UI8: out.k = CValue::K_UNSIGNED; out.u = v.ullVal; return true;
    case VT_R4: out.k = CValue::K_DOUBLE; out.d = v.fltVal; return true;
    case VT_R8:
    case VT_DATE: out.k = CValue::K_DOUBLE; out.d = v.dblVal; return true;
    // True becomes -1, all bits set, so integer targets receive the platform's True.
    case VT_BOOL: out.k = CValue::K_BOOL; out.i = v.boolVal ? -1 : 0; return true;
    case VT_BSTR:
        out.k = CValue::K_TEXT;
        // A null BSTR reads as empty text.
        out.s.assign(v.bstrVal ? v.bstrVal : "", v.bstrVal ? SysStringByteLen(v.bstrVal) : 0);
        return true;
    // Other kinds, including VT_NULL, arrays and by-reference values, cannot be converted.
    default: return false;
    }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Parses a number text: blanks around, a sign, decimal digits with an optional
// fraction and exponent, or "&H"/"&O" for hexadecimal and octal.
HRESULT ParseBasicNumber(const std::string& text, CValue& out)
{
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    // Empty text, or text of blanks only, is not a number.
    if (b == e)
        return DISP_E_TYPEMISMATCH;
    std::string t = text.substr(b, e - b);
    // At least one digit must follow "&H" or "&O", and the rest must be digits of that base alone,
    // so "&HFF" is unsigned 255 while "&H1G" is a mismatch.
    if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
        int base = (t[1] == 'H' || t[1] == 'h') ? 16 : 8;
        std::uint64_t v = 0;
        auto r = std::from_chars(t.data() + 2, t.data() + t.size(), v, base);
        if (r.ec == std::errc::result_out_of_range)
            return DISP_E_OVERFLOW;
        if (r.ec != std::errc() || r.ptr != t.data() + t.size())
            return DISP_E_TYPEMISMATCH;
        out.k = CValue::K_UNSIGNED;
        out.u = v;
        return S_OK;
    }
    bool neg = false;
    size_t p = 0;
    if (t[p] == '+' || t[p] == '-') {
        neg = t[p] == '-';
        ++p;
    }
    if (p == t.size())
        return DISP_E_TYPEMISMATCH;
    // Only digits after the sign take the integer path; positive results stay unsigned and
    // negative ones signed, so "-5" gives -5 and "18446744073709551615" fits as unsigned.
    bool plainInteger = t.find_first_not_of("0123456789", p) == std::string::npos;
    if (plainInteger) {
        std::uint64_t v = 0;
        auto r = std::from_chars(t.data() + p, t.data() + t.size(), v, 10);
        if (r.ec == std::errc()) {
            if (neg) {
                // The limit is 2^63, so "-9223372036854775808" still fits: 0 - v wraps in unsigned
                // arithmetic to the bit pattern of INT64_MIN.
                if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1)
                    return DISP_E_OVERFLOW;
                out.k = CValue::K_SIGNED;
                out.i = static_cast<std::int64_t>(0 - v);
            } else {
                out.k = CValue::K_UNSIGNED;
                out.u = v;
            }
            return S_OK;
        }
        // Too long for 64 bits: fall through to the floating reading.
    }
    double d = 0;
    // The general format accepts fixed and exponent forms, so "1.5E3" gives 1500; the sign was
    // taken already.
    auto r = std::from_chars(t.data() + p, t.data() + t.size(), d, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        return DISP_E_OVERFLOW;
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        return DISP_E_TYPEMISMATCH;
    out.k = CValue::K_DOUBLE;
    out.d = neg ? -d : d;
    return S_OK;
}

// The value as a 64-bit integer in [lo, hi] (signed target) or [0, uhi].
HRESULT ToInteger(const CValue& v, bool bSigned, int nBits, std::int64_t& rs, std::uint64_t& ru)
{
    // For 8 bits the signed range is -128..127 and the unsigned top is 255; 64 bits take the
    // library limits because shifting by 64 would be undefined.
    const std::int64_t lo = bSigned ? (nBits == 64 ? std::numeric_limits<std::int64_t>::min() : -(std::int64_t(1) << (nBits - 1))) : 0;
    const std::int64_t hi = bSigned ? (nBits == 64 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t(1) << (nBits - 1)) - 1) : 0;
    const std::uint64_t uhi = nBits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t(1) << nBits) - 1;
    switch (v.k) {
    case CValue::K_EMPTY:
        rs = 0;
        ru = 0;
        return S_OK;
    case CValue::K_BOOL:
        // A Boolean converts by its bits, as the platform does (True is all ones).
        rs = v.i;
        // True (-1) gives 255 for an 8-bit unsigned target and -1 for any signed one.
        ru = static_cast<std::uint64_t>(v.i) & uhi;
        return S_OK;
    case CValue::K_SIGNED:
        if (bSigned) {
            if (v.i < lo || v.i > hi)
                return DISP_E_OVERFLOW;
            rs = v.i;
        } else {
            if (v.i < 0 || static_cast<std::uint64_t>(v.i) > uhi)
                return DISP_E_OVERFLOW;
            ru = static_cast<std::uint64_t>(v.i);
        }
        return S_OK;
    case CValue::K_UNSIGNED:
        if (bSigned) {
            if (v.u > static_cast<std::uint64_t>(hi))
                return DISP_E_OVERFLOW;
            rs = static_cast<std::int64_t>(v.u);
        } else {
            if (v.u > uhi)
                return DISP_E_OVERFLOW;
            ru = v.u;
        }
        return S_OK;
    case CValue::K_DOUBLE: {
        if (!std::isfinite(v.d))
            return DISP_E_OVERFLOW;
        // With the default rounding mode nearbyint rounds halves to even: 2.5 gives 2 and 3.5
        // gives 4. The range is checked before the cast, so an out-of-range value never reaches
        // it.
        long double r = std::nearbyint(static_cast<long double>(v.d)); // half to even, as the platform rounds
        if (bSigned) {
            if (r < static_cast<long double>(lo) || r > static_cast<long double>(hi))
                return DISP_E_OVERFLOW;
            rs = static_cast<std::int64_t>(r);
        } else {
            if (r < 0 || r > static_cast<long double>(uhi))
                return DISP_E_OVERFLOW;
            ru = static_cast<std::uint64_t>(r);
        }
        return S_OK;
    }
    case CValue::K_TEXT: {
        CValue n;
        // Text is parsed first and the number converted again, so " 300 " to 8 bits signed is an
        // overflow.
        HRESULT hr = ParseBasicNumber(v.s, n);
        if (FAILED(hr))
            return hr;
        return ToInteger(n, bSigned, nBits, rs, ru);
    }
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT ToDouble(const CValue& v, double& d)
{
    switch (v.k) {
    case CValue::K_EMPTY: d = 0; return S_OK;
    case CValue::K_BOOL:
    case CValue::K_SIGNED: d = static_cast<double>(v.i); return S_OK;
    case CValue::K_UNSIGNED: d = static_cast<double>(v.u); return S_OK;
    case CValue::K_DOUBLE: d = v.d; return S_OK;
    case CValue::K_TEXT: {
        CValue n;
        HRESULT hr = ParseBasicNumber(v.s, n);
        if (FAILED(hr))
            return hr;
        return ToDouble(n, d);
    }
    }
    return DISP_E_TYPEMISMATCH;
}

std::string DoubleText(double d, int nDigits)
{
    char buf[64];
    // nDigits significant digits, 15 for doubles and 7 for floats, so a float 0.1 reads "0.1"; the
    // exponent letter is made upper case, 1e+20 becoming "1E+20".
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, nDigits);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e')
            c = 'E';
    return s;
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    return CString(a.c_str()).CompareNoCase(b) == 0;
}
}

HRESULT VariantChangeTypeEx(VARIANT* pvargDest, const VARIANT* pvarSrc, LCID, WORD wFlags, VARTYPE vt)
{
    if (!pvargDest || !pvarSrc)
        return E_INVALIDARG;
    CValue v;
    // Arrays, by-reference values and VT_NULL are a type mismatch; any other unknown kind is a bad
    // variant type.
    if (!Extract(*pvarSrc, v))
        return (pvarSrc->vt & (VT_ARRAY | VT_BYREF)) ? DISP_E_TYPEMISMATCH : (pvarSrc->vt == VT_NULL ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE);
    // The result is built in out, so a failure leaves the destination as it was.
    VARIANT out;
    VariantInit(&out);
    out.vt = vt;
    HRESULT hr = S_OK;
    std::int64_t s = 0;
    std::uint64_t u = 0;
    switch (vt) {
    case VT_EMPTY: break;
    // ToInteger has range-checked s for the target, so the narrowing keeps the value.
    case VT_I1: hr = ToInteger(v, true, 8, s, u); out.cVal = static_cast<CHAR>(s); break;
    case VT_I2: hr = ToInteger(v, true, 16, s, u); out.iVal = static_cast<SHORT>(s); break;
    case VT_I4: hr = ToInteger(v, true, 32, s, u); out.lVal = static_cast<LONG>(s); break;
    case VT_INT: hr = ToInteger(v, true, 32, s, u); out.intVal = static_cast<INT>(s); break;
    case VT_I8: hr = ToInteger(v, true, 64, s, u); out.llVal = s; break;
    case VT_UI1: hr = ToInteger(v, false, 8, s, u); out.bVal = static_cast<BYTE>(u); break;
    case VT_UI2: hr = ToInteger(v, false, 16, s, u); out.uiVal = static_cast<USHORT>(u); break;
    case VT_UI4: hr = ToInteger(v, false, 32, s, u); out.ulVal = static_cast<ULONG>(u); break;
    case VT_UINT: hr = ToInteger(v, false, 32, s, u); out.uintVal = static_cast<UINT>(u); break;
    case VT_UI8: hr = ToInteger(v, false, 64, s, u); out.ullVal = u; break;
    case VT_R4: {
        double d = 0;
        hr = ToDouble(v, d);
        // Finite values beyond the float range overflow, e.g. 1e39; infinities and NaN pass
        // through.
        if (SUCCEEDED(hr) && std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            hr = DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8:
    case VT_DATE: hr = ToDouble(v, out.dblVal); break;
    case VT_BOOL:
        // "True" and "False" in any case convert directly; other text goes through the number
        // parser, so "2" is True and "0" is False.
        if (v.k == CValue::K_TEXT && (EqualsNoCase(v.s, "True") || EqualsNoCase(v.s, "False"))) {
            out.boolVal = EqualsNoCase(v.s, "True") ? VARIANT_TRUE : VARIANT_FALSE;
        } else {
            double d = 0;
            hr = ToDouble(v, d);
            out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        }
        break;
    case VT_BSTR: {
        std::string text;
        switch (v.k) {
        case CValue::K_EMPTY: break;
        case CValue::K_SIGNED: text = std::to_string(v.i); break;
        case CValue::K_UNSIGNED: text = std::to_string(v.u); break;
        case CValue::K_DOUBLE: text = DoubleText(v.d, pvarSrc->vt == VT_R4 ? 7 : 15); break;
        // Without VARIANT_ALPHABOOL a Boolean becomes "-1" or "0".
        case CValue::K_BOOL: text = v.i ? ((wFlags & VARIANT_ALPHABOOL) ? "True" : "-1") : ((wFlags & VARIANT_ALPHABOOL) ? "False" : "0"); break;
        case CValue::K_TEXT: text = v.s; break;
        }
        out.bstrVal = SysAllocStringByteLen(text.data(), static_cast<UINT>(text.size()));
        if (!out.bstrVal)
            hr = E_OUTOFMEMORY;
        break;
    }
    default: hr = DISP_E_TYPEMISMATCH; break;
    }
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    // The source was read into v before this, so converting a variant into itself works: clearing
    // frees the old text only after its content was taken.
    VariantClear(pvargDest);
    std::memcpy(static_cast<void*>(pvargDest), &out, sizeof(VARIANT));
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, WORD wFlags, VARTYPE vt)
{
    // VariantChangeTypeEx ignores the locale, so any LCID gives the same result.
    return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}

void AfxThrowOleException(SCODE sc)
{
    throw COleException(sc);
}

// ---------------------------------------------------------------------------
// COleVariant

namespace {
void Check(HRESULT hr)
{
    if (FAILED(hr))
        AfxThrowOleException(hr);
}
// The old content is freed first; if the new text cannot be allocated, p is left empty and the
// error thrown.
void SetText(VARIANT* p, const char* psz, size_t n)
{
    VariantClear(p);
    BSTR b = SysAllocStringByteLen(psz, static_cast<UINT>(n));
    if (!b)
        AfxThrowOleException(E_OUTOFMEMORY);
    p->vt = VT_BSTR;
    p->bstrVal = b;
}
}

void COleVariant::CopyText()
{
    // Replaces bstrVal with a new block of the same bytes, so a variant whose pointer came from
    // another owns its own text afterwards; the old pointer is not freed, and a null one becomes
    // an allocated empty text.
    bstrVal = SysAllocStringByteLen(bstrVal, SysStringByteLen(bstrVal));
    if (!bstrVal)
        AfxThrowOleException(E_OUTOFMEMORY);
}
COleVariant& COleVariant::AssignText(const VARIANT& varSrc)
{
    // VariantCopy clears the old content and copies the text; a failure is thrown.
    Check(VariantCopy(this, &varSrc));
    return *this;
}
COleVariant::COleVariant(const char* lpszSrc)
{
    // Zeroed first because the assignment clears the variant, which must not free an uninitialized
    // pointer.
    VariantInit(this);
    *this = lpszSrc;
}
COleVariant::COleVariant(const CString& strSrc)
{
    VariantInit(this);
    *this = strSrc;
}
COleVariant::COleVariant(BYTE nSrc)
{
    VariantInit(this);
    vt = VT_UI1;
    bVal = nSrc;
}
COleVariant::COleVariant(SHORT nSrc, VARTYPE vtSrc)
{
    VariantInit(this);
    // Any vtSrc other than VT_BOOL gives VT_I2; a Boolean stores any nonzero value as
    // VARIANT_TRUE.
    vt = vtSrc == VT_BOOL ? VT_BOOL : VT_I2;
    if (vt == VT_BOOL)
        boolVal = nSrc ? VARIANT_TRUE : VARIANT_FALSE;
    else
        iVal = nSrc;
}
COleVariant::COleVariant(LONG lSrc, VARTYPE vtSrc)
{
    VariantInit(this);
    if (vtSrc == VT_BOOL) {
        vt = VT_BOOL;
        boolVal = lSrc ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (vtSrc == VT_ERROR) {
        vt = VT_ERROR;
        scode = lSrc;
    } else {
        vt = VT_I4;
        lVal = lSrc;
    }
}
COleVariant::COleVariant(float fltSrc)
{
    VariantInit(this);
    vt = VT_R4;
    fltVal = fltSrc;
}
COleVariant::COleVariant(double dblSrc)
{
    VariantInit(this);
    vt = VT_R8;
    dblVal = dblSrc;
}

COleVariant& COleVariant::operator=(const char* lpszSrc)
{
    // A null pointer gives an empty text, not a null BSTR.
    SetText(this, lpszSrc ? lpszSrc : "", lpszSrc ? std::strlen(lpszSrc) : 0);
    return *this;
}
COleVariant& COleVariant::operator=(const CString& strSrc)
{
    SetText(this, strSrc.GetString(), static_cast<size_t>(strSrc.GetLength()));
    return *this;
}
COleVariant& COleVariant::operator=(BYTE nSrc)
{
    // Another kind is cleared first so a held BSTR is freed; the same kind is just overwritten.
    // The assignments below do the same.
    if (vt != VT_UI1)
        VariantClear(this);
    vt = VT_UI1;
    bVal = nSrc;
    return *this;
}
COleVariant& COleVariant::operator=(SHORT nSrc)
{
    if (vt != VT_I2)
        VariantClear(this);
    vt = VT_I2;
    iVal = nSrc;
    return *this;
}
COleVariant& COleVariant::operator=(LONG lSrc)
{
    if (vt != VT_I4)
        VariantClear(this);
    vt = VT_I4;
    lVal = lSrc;
    return *this;
}
COleVariant& COleVariant::operator=(float fltSrc)
{
    if (vt != VT_R4)
        VariantClear(this);
    vt = VT_R4;
    fltVal = fltSrc;
    return *this;
}
COleVariant& COleVariant::operator=(double dblSrc)
{
    if (vt != VT_R8)
        VariantClear(this);
    vt = VT_R8;
    dblVal = dblSrc;
    return *this;
}

bool COleVariant::operator==(const VARIANT& varSrc) const
{
    // Kinds must match, so an I4 of 1 and an R8 of 1.0 are unequal; numbers compare by the union
    // member of their width, and the default compares the 32-bit member.
    if (vt != varSrc.vt)
        return false;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_BSTR:
        // A null BSTR has length 0, so it equals an empty text.
        return SysStringByteLen(bstrVal) == SysStringByteLen(varSrc.bstrVal)
            && std::memcmp(bstrVal ? bstrVal : "", varSrc.bstrVal ? varSrc.bstrVal : "", SysStringByteLen(bstrVal)) == 0;
    case VT_R4: return fltVal == varSrc.fltVal;
    case VT_R8:
    case VT_DATE: return dblVal == varSrc.dblVal;
    case VT_I1:
    case VT_UI1: return bVal == varSrc.bVal;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return uiVal == varSrc.uiVal;
    case VT_I8:
    case VT_UI8: return ullVal == varSrc.ullVal;
    default: return ulVal == varSrc.ulVal;
    }
}

void COleVariant::ChangeType(VARTYPE vartype, const VARIANT* pSrc)
{
    // A null source converts this variant in place; converting it to its own type does nothing.
    if (!pSrc)
        pSrc = this;
    if (pSrc != this || vartype != vt)
        Check(VariantChangeType(this, pSrc, 0, vartype));
}

CString COleVariant::GetText() const
{
    if (vt != VT_BSTR || !bstrVal)
        return CString();
    // The length comes from the prefix, not from the zero at the end.
    return CString(bstrVal, static_cast<int>(SysStringByteLen(bstrVal)));
}
