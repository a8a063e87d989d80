// The library's variant value: an OLE Automation VARIANT with the library's
// own conversion rules on top of the platform's.
#pragma once

#include "platform/Variant.h"
#include "vantor/AppTools.h"

class TARVIC_EXPORT CAppVariant : public COleVariant
{
public:
    CAppVariant() = default;
    CAppVariant(const CAppVariant& var) = default;
    CAppVariant(const VARIANT& var) : COleVariant(var) {}
    CAppVariant(const CString& str) : COleVariant(str) {}
    ~CAppVariant() = default;

    CAppVariant& operator=(const CAppVariant& var)
    {
        COleVariant::operator=(var);
        return *this;
    }
    CAppVariant& operator=(const VARIANT& var)
    {
        COleVariant::operator=(var);
        return *this;
    }
    CAppVariant& operator=(LONG lValue);
    CAppVariant& operator=(DWORD dwValue);
    CAppVariant& operator=(USHORT nValue);
    CAppVariant& operator=(BYTE byValue);
    CAppVariant& operator=(SHORT nValue);
    CAppVariant& operator=(float fValue);
    CAppVariant& operator=(double dValue);
    CAppVariant& operator=(const CString& str);
    CAppVariant& operator=(const char* psz);

    // The value, converted (with cutting) when of another type; 0 when that fails.
    operator LONG() const;
    operator DWORD() const;
    operator BYTE() const;
    // The text; other types through the platform's conversion (COleException on failure).
    operator CString() const;

    CAppTools::Type GetType() const { return CAppTools::Type(static_cast<UINT>(vt)); }
    BOOL IsEmpty() const { return vt == VT_EMPTY; }

    // A text side is first converted to the other side's type (in place for
    // this one); then signed, floating or unsigned comparison by this type.
    BOOL operator<(const CAppVariant& varOther);
    // The same conversion rule; TRUE when this value is the greater.
    BOOL operator>(const CAppVariant& varOther);

    // Converts pSrc (this variant when null) into this variant: the platform's
    // rules first, then the library's integer rules (texts in every base,
    // values cut to the target's width when bCut). Throws on failure.
    void ChangeTypeThrow(USHORT nType, CAppVariant* pSrc = nullptr, int bCut = FALSE);
    // The same; a failure is logged and the variant left as the attempt left it.
    void ChangeType(USHORT nType, CAppVariant* pSrc = nullptr, int bCut = FALSE);
};
