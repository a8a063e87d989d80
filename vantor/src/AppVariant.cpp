/*
 * Wraps the platform's variant with assignments that set an exact integer, float or text type, and
 * with conversions that read a value back as 0 when it can't be converted. Conversions go through
 * ChangeTypeThrow. It first tries the platform's VariantChangeType. For the six integer targets it
 * then applies the library's own rules: the source is widened to a 32-bit value (integers by sign
 * or zero extension, text by the library's parser), optionally cut to the target's width, and
 * narrowed by the platform. ChangeType turns that method's exception into a logged error. The
 * comparison operators build on it, converting a text side to the other side's type before they
 * compare.
 */
#include "vantor/AppVariant.h"

#include "vantor/AppException.h"
#include "vantor/AppLog.h"
#include "vantor/VantorResource.h"

namespace {
// Targets and sources of the library's integer rules: signedness and width.
bool IntegerTarget(VARTYPE vt, bool& bSigned, UINT& nBits)
{
    // Returns false for every other type, 64-bit integers included, so ChangeTypeThrow throws for
    // them once the platform's own conversion has failed.
    switch (vt) {
    case VT_I1: bSigned = true; nBits = 8; return true;
    case VT_I2: bSigned = true; nBits = 16; return true;
    case VT_I4: bSigned = true; nBits = 32; return true;
    case VT_UI1: bSigned = false; nBits = 8; return true;
    case VT_UI2: bSigned = false; nBits = 16; return true;
    case VT_UI4: bSigned = false; nBits = 32; return true;
    default: return false;
    }
}
}

CAppVariant& CAppVariant::operator=(LONG lValue)
{
    COleVariant::operator=(lValue);
    return *this;
}

CAppVariant& CAppVariant::operator=(DWORD dwValue)
{
    // VariantClear releases whatever the variant held, a string for instance, when it has another
    // type; a variant that is already VT_UI4 holds nothing to release and is just overwritten.
    if (vt != VT_UI4)
        VariantClear(this);
    vt = VT_UI4;
    ulVal = dwValue;
    return *this;
}

CAppVariant& CAppVariant::operator=(USHORT nValue)
{
    // As for DWORD: the old content is released unless the variant is already VT_UI2.
    if (vt != VT_UI2)
        VariantClear(this);
    vt = VT_UI2;
    uiVal = nValue;
    return *this;
}

CAppVariant& CAppVariant::operator=(BYTE byValue)
{
    COleVariant::operator=(byValue);
    return *this;
}

CAppVariant& CAppVariant::operator=(SHORT nValue)
{
    COleVariant::operator=(nValue);
    return *this;
}

CAppVariant& CAppVariant::operator=(float fValue)
{
    COleVariant::operator=(fValue);
    return *this;
}

CAppVariant& CAppVariant::operator=(double dValue)
{
    COleVariant::operator=(dValue);
    return *this;
}

CAppVariant& CAppVariant::operator=(const CString& str)
{
    COleVariant::operator=(str);
    return *this;
}

CAppVariant& CAppVariant::operator=(const char* psz)
{
    COleVariant::operator=(psz);
    return *this;
}

CAppVariant::operator LONG() const
{
    if (vt == VT_I4)
        return lVal;
    // The copy leaves this variant untouched. ChangeType only logs a failure, so the vt test below
    // is what turns a failed conversion into 0.
    CAppVariant var(*this);
    var.ChangeType(VT_I4, nullptr, TRUE);
    return var.vt == VT_I4 ? var.lVal : 0;
}

CAppVariant::operator DWORD() const
{
    if (vt == VT_UI4)
        return ulVal;
    // Same pattern as LONG: a converted copy, or 0 when the copy did not become VT_UI4.
    CAppVariant var(*this);
    var.ChangeType(VT_UI4, nullptr, TRUE);
    return var.vt == VT_UI4 ? var.ulVal : 0;
}

CAppVariant::operator BYTE() const
{
    if (vt == VT_UI1)
        return bVal;
    CAppVariant var(*this);
    var.ChangeType(VT_UI1, nullptr, TRUE);
    return var.vt == VT_UI1 ? var.bVal : 0;
}

CAppVariant::operator CString() const
{
    if (vt == VT_BSTR)
        return GetText();
    // Converts from this variant into a fresh one, so this variant keeps its type.
    COleVariant var;
    var.ChangeType(VT_BSTR, this);
    return var.GetText();
}

void CAppVariant::ChangeTypeThrow(USHORT nType, CAppVariant* pSrc, int bCut)
{
    // A null source means converting in place.
    if (!pSrc)
        pSrc = this;
    // An in-place conversion to the same type is a no-op; with a separate source, even a matching
    // type is copied through VariantChangeType.
    if (pSrc == this && vt == nType)
        return;

    try {
        if (SUCCEEDED(VariantChangeType(this, pSrc, 0, nType)))
            return;
    } catch (...) {
        // Counts as a failure of the platform's rules: the library's rules follow.
    }

    bool bSigned = false;
    UINT nBits = 0;
    if (IntegerTarget(nType, bSigned, nBits)) {
        DWORD dwValue = 0;
        bool bKnown = true;
        switch (pSrc->vt) {
        // Signed sources are sign-extended through LONG: a VT_I1 of -1 becomes 0xFFFFFFFF, while a
        // VT_UI1 of 255 stays 0x000000FF.
        case VT_I1: dwValue = static_cast<DWORD>(static_cast<LONG>(pSrc->cVal)); break;
        case VT_I2: dwValue = static_cast<DWORD>(static_cast<LONG>(pSrc->iVal)); break;
        case VT_I4: dwValue = static_cast<DWORD>(pSrc->lVal); break;
        case VT_UI1: dwValue = pSrc->bVal; break;
        case VT_UI2: dwValue = pSrc->uiVal; break;
        case VT_UI4: dwValue = pSrc->ulVal; break;
        // Text is parsed with the target's signedness, so the same digits can yield a signed or an
        // unsigned value.
        case VT_BSTR:
            // A text that does not parse lets the parser's int exception out.
            dwValue = CAppTools::StringToDwordThrow(pSrc->GetText(), bSigned, CAppTools::EN_BASE_ALL);
            break;
        default: bKnown = false; break;
        }
        if (bKnown) {
            // Only with bCut is the value brought to the target's width and sign before the
            // platform narrows it. Without it, a value outside the target's range makes the second
            // VariantChangeType fail and the method throw.
            if (bCut)
                dwValue = CAppTools::AllignType(dwValue, bSigned, nBits);
            COleVariant varTemp;
            // The value reaches the platform as a 32-bit variant of the target's signedness, and
            // the platform's own narrowing to 8 or 16 bits does the last step.
            if (bSigned) {
                varTemp.vt = VT_I4;
                varTemp.lVal = static_cast<LONG>(dwValue);
            } else {
                varTemp.vt = VT_UI4;
                varTemp.ulVal = dwValue;
            }
            if (SUCCEEDED(VariantChangeType(this, &varTemp, 0, nType)))
                return;
        }
    }
    // Reached for non-integer targets, for source types outside the list above, and for a
    // narrowing the platform refuses.
    APP_THROW("CAppVariant : can't make this kind of convertion");
}

void CAppVariant::ChangeType(USHORT nType, CAppVariant* pSrc, int bCut)
{
    // Callers that must not throw use this method; the conversion operators detect a failure
    // afterwards by testing vt.
    try {
        ChangeTypeThrow(nType, pSrc, bCut);
    } catch (...) {
        CAppLog::DisplayErrorMessage(VantorLoadString(IDS_APP_CHANGE_TYPE));
    }
}

BOOL CAppVariant::operator>(const CAppVariant& varOther)
{
    // This side's text is converted in place, as for less-than; then the sides swap.
    CAppVariant varRight(varOther);
    // Only this side is converted here; varRight < *this then converts the copy in place if the
    // copy is the text side.
    if (vt != varRight.vt && vt == VT_BSTR)
        ChangeType(varRight.vt, nullptr, TRUE);
    return varRight < *this;
}

BOOL CAppVariant::operator<(const CAppVariant& varOther)
{
    CAppVariant varRight(varOther);
    // Only a text side is converted to match. Converting this side changes the variant itself. For
    // example, VT_I4 3 against the text "10" turns the right side into VT_I4 10 and the result is
    // TRUE.
    if (vt != varRight.vt) {
        if (vt == VT_BSTR)
            ChangeType(varRight.vt, nullptr, TRUE);
        else if (varRight.vt == VT_BSTR)
            varRight.ChangeType(vt, nullptr, TRUE);
    }
    // Both sides are brought to the type of this side's family, so a VT_R8 right side is converted
    // to VT_I4 when this side is an integer; any failed conversion gives FALSE.
    switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4: {
        CAppVariant a(*this), b(varRight);
        a.ChangeType(VT_I4, nullptr, TRUE);
        b.ChangeType(VT_I4, nullptr, TRUE);
        return a.vt == VT_I4 && b.vt == VT_I4 && a.lVal < b.lVal;
    }
    case VT_R4:
    case VT_R8: {
        COleVariant a, b;
        if (FAILED(VariantChangeType(&a, this, 0, VT_R8)) || FAILED(VariantChangeType(&b, &varRight, 0, VT_R8)))
            return FALSE;
        return a.dblVal < b.dblVal;
    }
    case VT_UI1:
    case VT_UI2:
    case VT_UI4: {
        CAppVariant a(*this), b(varRight);
        a.ChangeType(VT_UI4, nullptr, TRUE);
        b.ChangeType(VT_UI4, nullptr, TRUE);
        return a.vt == VT_UI4 && b.vt == VT_UI4 && a.ulVal < b.ulVal;
    }
    // Any other type, including text on both sides, is never less.
    default: return FALSE;
    }
}
