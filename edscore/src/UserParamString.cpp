/*
 * Describes a string parameter read from one EDS entry. The shared link fields come from
 * ReadEdsLinkFields, the length limits from fields 12 and 13, and the default from field 14. The
 * default is padded with '0' up to the minimum and cut at the maximum, then set as the value and
 * kept as m_strDefaultValue.
 */
#include "edscore/UserParamString.h"
#include "edscore/UserParamPath.h"

#include "edscore/EdsFields.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserResource.h"
#include "UserParamProfile.h"

#include "platform/Format.h"
#include "vantor/AppRecord.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CUserParamString, CAppParamValue)
IMPLEMENT_REGISTER_CLASS(CUserParamString, "Param ParamString")

CUserParamString::CUserParamString()
{
    Init();
}

CUserParamString::CUserParamString(CString strName)
{
    Init();
    SetName(strName);
}

CUserParamString::~CUserParamString() = default;

void CUserParamString::Init()
{
    m_strCIPPath.Empty();
    m_byCIPPathSize = 0;
    m_wDescriptor = 0;
    // With no maximum field, the limit stays at 0xFFFFFFFF, so the truncation below never applies.
    m_dwMaxSizeString = 0xFFFFFFFFu;
    m_dwMinSizeString = 0;
    m_strDefaultValue.Empty();
}

void CUserParamString::_ResourcesInit(CAppResources* pResources)
{
    UserParamProfile::Create(pResources, "CUserParamString", "UserParamString", "String", "Param ParamString");
}

void CUserParamString::Serialize(CAppRecord* pRecord)
{
    CAppParamValue::Serialize(pRecord);
    pRecord->Do("m_strCIPPath", m_strCIPPath);
    pRecord->Do("m_byCIPPathSize", m_byCIPPathSize);
    pRecord->Do("m_dwMinSizeString", m_dwMinSizeString);
    pRecord->Do("m_dwMaxSizeString", m_dwMaxSizeString);
    pRecord->Do("m_wDescriptor", m_wDescriptor);
    pRecord->Do("m_strDefaultValue", m_strDefaultValue);
}

BOOL CUserParamString::ReadEdsFields(CStringArray& astrFields, CString& strError)
{
    if (!ReadEdsLinkFields(this, astrFields, strError, m_byCIPPathSize, m_strCIPPath, m_wDescriptor))
        return FALSE;
    UINT nError = 0;
    // Each limit is kept only if its own field parses. A bad field leaves the previous limit, and
    // the read still succeeds.
    const DWORD dwMin = EdsFieldNumber(astrFields, 12, &nError);
    if (nError == 0)
        m_dwMinSizeString = dwMin;
    nError = 0;
    const DWORD dwMax = EdsFieldNumber(astrFields, 13, &nError);
    if (nError == 0)
        m_dwMaxSizeString = dwMax;

    // Padding never goes past the maximum, nor past a bound of our own, so a
    // minimum of 0xFFFFFFFF cannot exhaust memory.
    CString strDefault = EdsField(astrFields, 14);
    const DWORD dwPadTo = std::min({m_dwMinSizeString, m_dwMaxSizeString, MAX_PADDING});
    // Example: minimum 4, maximum 8 and default "AB" give "AB00". A 10-character default with
    // maximum 8 is cut to its first 8 characters.
    if (static_cast<DWORD>(strDefault.GetLength()) < dwPadTo)
        strDefault.str().append(dwPadTo - static_cast<DWORD>(strDefault.GetLength()), '0');
    if (static_cast<DWORD>(strDefault.GetLength()) > m_dwMaxSizeString)
        strDefault = strDefault.Left(static_cast<int>(m_dwMaxSizeString));
    // The padded and cut default is written back into the caller's field 14.
    if (astrFields.GetSize() > 14)
        astrFields[14] = strDefault;
    SetValue(strDefault);
    m_strDefaultValue = strDefault;
    return TRUE;
}
