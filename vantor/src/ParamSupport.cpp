#include "ParamSupport.h"

#include "vantor/AppDebug.h"
#include "vantor/AppLog.h"
#include "vantor/AppTools.h"

#include "platform/Format.h"

#include <vector>

namespace ParamSupport {

void ReportError(UINT nId, std::initializer_list<CString> args)
{
    std::vector<CFormatArg> list;
    list.reserve(args.size());
    for (const CString& str : args)
        list.emplace_back(str);
    CString strText;
    CheckedFormatList(strText, CAppTools::LoadStringA(nId), list.data(), list.size());
    CAppLog::DisplayErrorMessage(strText);
}

UINT GetRaw32(const CAppVariant& vValue)
{
    CAppVariant vCopy(vValue);
    return static_cast<UINT>(static_cast<ULONG>(vCopy));
}

void SetRaw32(CAppVariant& vValue, UINT nValue)
{
    switch (vValue.vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_BOOL: case VT_ERROR: case VT_CY: case VT_DATE:
        vValue.ullVal = nValue;
        break;
    default:
        vValue.Clear();
        vValue.vt = VT_UI4;
        vValue.ullVal = nValue;
        break;
    }
}

CAppVariant MakeVariant(WORD wType, UINT nValue)
{
    CAppVariant v;
    v.vt = wType;
    v.ullVal = 0;
    switch (wType) {
    case VT_I1: v.cVal = static_cast<CHAR>(nValue); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(nValue); break;
    case VT_I2: v.iVal = static_cast<SHORT>(nValue); break;
    case VT_UI2: v.uiVal = static_cast<USHORT>(nValue); break;
    case VT_I4: v.lVal = static_cast<LONG>(nValue); break;
    default: v.ulVal = nValue; break;
    }
    return v;
}

void CreateEmptyProfile(CAppResources* /*pResources*/, const char* /*pszClass*/)
{
}

void CreateGroupProfile(CAppResources* /*pResources*/)
{
}

void CreateKindProfile(CAppResources* /*pResources*/, const char* /*pszClass*/, const char* /*pszLink*/,
    const char* /*pszTitle*/, BOOL /*bIcons*/)
{
}

void CreateListKeyProfile(CAppResources* /*pResources*/)
{
}

BOOL LoadProfileText(CAppResources* /*pResources*/, CAppParam* /*pParam*/, const char* /*pszEntry*/,
    CString& /*strText*/)
{
    return FALSE;
}

void RunCheckRule(CAppResources* /*pResources*/, CAppParam* /*pParam*/)
{
}

} // namespace ParamSupport
