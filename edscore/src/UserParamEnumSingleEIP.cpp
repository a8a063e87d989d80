/*
 * Enum single-choice parameter that also carries a data size, path size, CIP path string,
 * descriptor and value type, registered for dynamic creation as "Param EnumSingleEIP". Both
 * constructors reset these fields through Init, Serialize passes them to the record after the base
 * class state, and SetEdsFields fills them in one call.
 */
#include "edscore/UserParamEnumSingleEIP.h"

#include "edscore/EdsFields.h"
#include "UserParamProfile.h"

#include "vantor/AppRecord.h"

#include <utility>

IMPLEMENT_DYNCREATE(CUserParamEnumSingleEIP, CAppParamEnumSingle)
IMPLEMENT_REGISTER_CLASS(CUserParamEnumSingleEIP, "Param EnumSingleEIP")

CUserParamEnumSingleEIP::CUserParamEnumSingleEIP()
{
    Init();
}

CUserParamEnumSingleEIP::CUserParamEnumSingleEIP(CString strName)
{
    Init();
    SetName(strName);
}

CUserParamEnumSingleEIP::~CUserParamEnumSingleEIP() = default;

void CUserParamEnumSingleEIP::Init()
{
    m_wDataSize = 0;
    m_byPathSize = 0;
    m_strCIPPath.Empty();
    m_wDescriptor = 0;
    // The value type defaults to VT_UI4 until SetEdsFields supplies one.
    m_nVurType = VT_UI4;
}

void CUserParamEnumSingleEIP::_ResourcesInit(CAppResources* pResources)
{
    UserParamProfile::Create(pResources, "CUserParamEnumSingleEIP", "UserParamEnumSingleEIP", "EnumSingle",
        "Param EnumSingleEIP");
}

void CUserParamEnumSingleEIP::Serialize(CAppRecord* pRecord)
{
    // Base state goes through the record first, then the five extra fields.
    CAppParamEnumSingle::Serialize(pRecord);
    pRecord->Do("m_byPathSize", m_byPathSize);
    pRecord->Do("m_strCIPPath", m_strCIPPath);
    pRecord->Do("m_wDescriptor", m_wDescriptor);
    pRecord->Do("m_wDataSize", m_wDataSize);
    pRecord->Do("m_nVurType", m_nVurType);
}

BOOL CUserParamEnumSingleEIP::SetEdsFields(WORD wDataSize, BYTE byPathSize, CString strCIPPath, WORD wDescriptor,
    UINT nVurType)
{
    // A zero size is derived from the type's bit width, e.g. a type reporting 32 bits gives 32 / 8
    // = 4.
    m_wDataSize = wDataSize != 0 ? wDataSize : static_cast<WORD>(CAppTools::Type(nVurType).GetBitSize() / 8);
    m_byPathSize = byPathSize;
    m_strCIPPath = std::move(strCIPPath);
    // Nearly every path comes trimmed from the numeric parameter it replaces: only a
    // path with a blank at an end is walked.
    const std::string& path = m_strCIPPath.str();
    if (!path.empty() && (IsTrimSpace(path.front()) || IsTrimSpace(path.back())))
        m_strCIPPath.Trim();
    m_wDescriptor = wDescriptor;
    m_nVurType = nVurType;
    // Always reports success.
    return TRUE;
}
