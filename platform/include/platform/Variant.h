// The OLE Automation VARIANT and BSTR subset the system uses, with the
// platform's conversion rules (VariantChangeType) for empty values, integers,
// floating values, Booleans and texts.
//
// A BSTR here holds UTF-8 bytes (like every text of this tree) behind a 32-bit
// byte-length prefix, and is always zero-terminated. Texts convert to and from
// numbers in the "C" notation (a dot for decimals), whatever the user's locale.
#pragma once

#include "platform/String.h"

#include <cstdint>

using VARTYPE = std::uint16_t;
using HRESULT = std::int32_t;
using SCODE = HRESULT;
using OLECHAR = char;
using BSTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using VARIANT_BOOL = std::int16_t;
using DATE = double;
using FLOAT = float;
using DOUBLE = double;
using LCID = DWORD;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

enum VARENUM : VARTYPE {
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6, VT_DATE = 7, VT_BSTR = 8,
    VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13, VT_DECIMAL = 14,
    VT_I1 = 16, VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19, VT_I8 = 20, VT_UI8 = 21, VT_INT = 22, VT_UINT = 23,
    VT_VOID = 24, VT_HRESULT = 25, VT_LPSTR = 30, VT_LPWSTR = 31,
    VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_TYPEMASK = 0x0FFF
};

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr WORD VARIANT_NOVALUEPROP = 0x01;
constexpr WORD VARIANT_ALPHABOOL = 0x02;

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// The OLE Automation C interface. BSTR allocation; a null BSTR is an empty text everywhere.
TARVIC_C_EXPORT BSTR SysAllocString(const OLECHAR* psz);
TARVIC_C_EXPORT BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);
TARVIC_C_EXPORT BSTR SysAllocStringByteLen(const char* psz, UINT len);
TARVIC_C_EXPORT void SysFreeString(BSTR bstr);
TARVIC_C_EXPORT UINT SysStringLen(BSTR bstr);
TARVIC_C_EXPORT UINT SysStringByteLen(BSTR bstr);

TARVIC_C_EXPORT void VariantInit(VARIANT* pvarg);
TARVIC_C_EXPORT HRESULT VariantClear(VARIANT* pvarg);
TARVIC_C_EXPORT HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc);
// Converts pvarSrc into pvargDest (which may be the same variant). Failures
// are DISP_E_TYPEMISMATCH (no conversion, or a text that is no number) and
// DISP_E_OVERFLOW (out of the target's range); the destination is then unchanged.
TARVIC_C_EXPORT HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, WORD wFlags, VARTYPE vt);
TARVIC_C_EXPORT HRESULT VariantChangeTypeEx(VARIANT* pvargDest, const VARIANT* pvarSrc, LCID lcid, WORD wFlags, VARTYPE vt);

// The error a failing variant operation raises from the wrapper class.
class TARVIC_EXPORT COleException
{
public:
    explicit COleException(SCODE sc) : m_sc(sc) {}
    SCODE m_sc;
};
[[noreturn]] TARVIC_EXPORT void AfxThrowOleException(SCODE sc);

// The wrapper class: owns its value, deep copies, clears on destruction; a
// failing platform operation throws COleException.
class TARVIC_EXPORT COleVariant : public VARIANT
{
public:
    // A value other than a text is its bytes alone: it is made, copied and freed
    // here without a call, as the parameter model copies variants at every step.
    COleVariant() : VARIANT() {}
    COleVariant(const VARIANT& varSrc) : VARIANT(varSrc) { OwnText(); }
    COleVariant(const COleVariant& varSrc) : VARIANT(varSrc) { OwnText(); }
    COleVariant(const char* lpszSrc);
    COleVariant(const CString& strSrc);
    COleVariant(BYTE nSrc);
    COleVariant(SHORT nSrc, VARTYPE vtSrc = VT_I2);
    COleVariant(LONG lSrc, VARTYPE vtSrc = VT_I4);
    COleVariant(float fltSrc);
    COleVariant(double dblSrc);
    ~COleVariant()
    {
        if (vt == VT_BSTR)
            SysFreeString(bstrVal);
    }

    COleVariant& operator=(const VARIANT& varSrc)
    {
        if (vt == VT_BSTR || varSrc.vt == VT_BSTR)
            return AssignText(varSrc);
        VARIANT::operator=(varSrc);
        return *this;
    }
    COleVariant& operator=(const COleVariant& varSrc) { return *this = static_cast<const VARIANT&>(varSrc); }
    COleVariant& operator=(const char* lpszSrc);
    COleVariant& operator=(const CString& strSrc);
    COleVariant& operator=(BYTE nSrc);
    COleVariant& operator=(SHORT nSrc);
    COleVariant& operator=(LONG lSrc);
    COleVariant& operator=(float fltSrc);
    COleVariant& operator=(double dblSrc);

    bool operator==(const VARIANT& varSrc) const;
    // Two variants compare by this exact match, not by the reversed VARIANT one (C++20 would find both).
    bool operator==(const COleVariant& varSrc) const { return *this == static_cast<const VARIANT&>(varSrc); }

    void Clear() { VariantClear(this); }
    // Converts pSrc (this variant when null) into this variant; throws on failure.
    void ChangeType(VARTYPE vartype, const VARIANT* pSrc = nullptr);
    // The text of a VT_BSTR (empty otherwise).
    CString GetText() const;

private:
    // A copied text gets its own BSTR (the bytes still point to the source's).
    void OwnText()
    {
        if (vt == VT_BSTR && bstrVal != nullptr)
            CopyText();
    }
    void CopyText();
    // An assignment where either side is a text.
    COleVariant& AssignText(const VARIANT& varSrc);
};
