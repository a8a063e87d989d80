/*
 * Helpers for page rules. They convert variant values to DWORD, BYTE, LONG or text without letting
 * conversion exceptions escape, and they set or clear a parameter's hidden and read-only flags.
 * They also read scalars or a four-byte address from a parameter group. Readers fall back to a
 * default when the key is missing, names a sub-group or will not convert.
 */
#include "PageRuleSupport.h"

#include <cstring>

namespace PageRules {

namespace {
// Copies the value first and returns at once when the type already matches. Otherwise
// ChangeTypeThrow is tried, and any exception becomes FALSE.
BOOL Convert(const CAppVariant& vValue, USHORT nType, CAppVariant& vOut)
{
    vOut = vValue;
    if (vOut.vt == nType)
        return TRUE;
    try {
        vOut.ChangeTypeThrow(nType, nullptr, TRUE);
    } catch (...) {
        return FALSE;
    }
    return vOut.vt == nType;
}
} // namespace

BOOL ToDword(const CAppVariant& vValue, DWORD& dwValue)
{
    CAppVariant v;
    if (!Convert(vValue, VT_UI4, v))
        return FALSE;
    dwValue = v.ulVal;
    return TRUE;
}

BOOL ToByte(const CAppVariant& vValue, BYTE& byValue)
{
    CAppVariant v;
    if (!Convert(vValue, VT_UI1, v))
        return FALSE;
    byValue = v.bVal;
    return TRUE;
}

BOOL ToText(const CAppVariant& vValue, CString& strText)
{
    try {
        strText = static_cast<CString>(vValue);
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

void Show(CAppParam* pParam, BOOL bShow)
{
    // TRUE clears EN_FLAG_HIDDEN and FALSE sets it; the first ModifyFlags argument removes flags
    // and the second adds them.
    if (pParam != nullptr)
        pParam->ModifyFlags(bShow ? CAppParam::EN_FLAG_HIDDEN : 0, bShow ? 0 : CAppParam::EN_FLAG_HIDDEN);
}

void Lock(CAppParam* pParam, BOOL bLock)
{
    if (pParam != nullptr)
        pParam->ModifyFlags(bLock ? 0 : CAppParam::EN_FLAG_READ_ONLY, bLock ? CAppParam::EN_FLAG_READ_ONLY : 0);
}

CAppParamGroup* ParentOf(CAppParam* pParam, int nLine)
{
    CAppParamGroup* pParent = pParam != nullptr ? pParam->GetParent() : nullptr;
    // BadPointer receives the caller's line number when the parameter or its parent is null.
    if (pParent == nullptr)
        BadPointer(nLine);
    return pParent;
}

DWORD ReadDword(CAppParamGroup* pGroup, const char* pszKey, DWORD dwDefault)
{
    CAppParam* pParam = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
    // A key that names a sub-group is treated as missing.
    if (pParam == nullptr || pParam->GetGroup() != nullptr)
        return dwDefault;
    DWORD dwValue = dwDefault;
    return ToDword(pParam->GetVariant(), dwValue) ? dwValue : dwDefault;
}

LONG ReadLong(CAppParamGroup* pGroup, const char* pszKey, BOOL* pFound)
{
    if (pFound != nullptr)
        *pFound = FALSE;
    CAppParam* pParam = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
    if (pParam == nullptr || pParam->GetGroup() != nullptr)
        return 0;
    CAppVariant v;
    // pFound lets callers tell a stored 0 from a missing or unconvertible value.
    if (!Convert(pParam->GetVariant(), VT_I4, v))
        return 0;
    if (pFound != nullptr)
        *pFound = TRUE;
    return v.lVal;
}

BOOL ReadAddress(CAppParam* pParam, BYTE abyAddress[4])
{
    if (pParam == nullptr)
        return FALSE;
    CByteArray arrBytes;
    pParam->GetData(arrBytes);
    // Data shorter than four bytes fails; only the first four bytes of longer data are used.
    if (arrBytes.GetSize() < 4)
        return FALSE;
    for (int i = 0; i < 4; ++i)
        abyAddress[i] = arrBytes[i];
    return TRUE;
}

BOOL IsNameText(const CString& strText, const char* pszExtra)
{
    for (int i = 0; i < strText.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(strText[i]);
        // Upper-casing covers ASCII only, so any other byte passes only if pszExtra lists it. The
        // c != 0 test matters because strchr would match a NUL against the terminator. Empty text
        // returns TRUE.
        const unsigned char upper = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
        if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9'))
            continue;
        if (c != 0 && c < 128 && std::strchr(pszExtra, c) != nullptr)
            continue;
        return FALSE;
    }
    return TRUE;
}

} // namespace PageRules
