/*
 * Describes a parameter that only keeps the raw EDS field strings and an origin byte array,
 * copying them in and out and recording both with the base parameter data.
 */
#include "edscore/UserParamProx.h"

#include "UserParamProfile.h"

#include "vantor/AppRecord.h"

IMPLEMENT_DYNCREATE(CUserParamProx, CAppParam)
IMPLEMENT_REGISTER_CLASS(CUserParamProx, "Param ProxyElement")

CUserParamProx::CUserParamProx() = default;

CUserParamProx::CUserParamProx(CString strName)
{
    SetName(strName);
}

CUserParamProx::~CUserParamProx()
{
    m_strArrayFields.RemoveAll();
    m_oArrayOrigin.RemoveAll();
}

void CUserParamProx::_ResourcesInit(CAppResources* pResources)
{
    UserParamProfile::Create(pResources, "CUserParamProx", "UserParamProx", nullptr, nullptr);
}

void CUserParamProx::Serialize(CAppRecord* pRecord)
{
    CAppParam::Serialize(pRecord);
    pRecord->Do("m_strArrayFields", m_strArrayFields);
    pRecord->Do("m_oArrayOrigin", m_oArrayOrigin);
}

// Always succeeds. The reason pointer is never written, and any earlier fields are replaced by the
// copy.
BOOL CUserParamProx::SetArrayFields(const CStringArray& astrFields, UINT* /*pReason*/)
{
    m_strArrayFields.Copy(astrFields);
    return TRUE;
}

void CUserParamProx::GetArrayFields(CStringArray& astrFields) const
{
    astrFields.RemoveAll();
    astrFields.Copy(m_strArrayFields);
}

void CUserParamProx::SetArrayOrigin(const CByteArray& arrOrigin)
{
    m_oArrayOrigin.Copy(arrOrigin);
}
