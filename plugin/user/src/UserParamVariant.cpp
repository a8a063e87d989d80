/*
 * A parameter class registered under the record name "Param EDSVariant". Its resource profile is
 * created through UserParamProfile, and its serialization is left entirely to CAppParam.
 */
#include "user/UserParamVariant.h"

#include "UserParamProfile.h"

#include "vantor/AppRecord.h"

IMPLEMENT_DYNCREATE(CUserParamVariant, CAppParam)
IMPLEMENT_REGISTER_CLASS(CUserParamVariant, "Param EDSVariant")

CUserParamVariant::CUserParamVariant() = default;

CUserParamVariant::CUserParamVariant(CString strName)
{
    SetName(strName);
}

CUserParamVariant::~CUserParamVariant() = default;

void CUserParamVariant::_ResourcesInit(CAppResources* pResources)
{
    UserParamProfile::Create(pResources, "CUserParamVariant", "UserParamVariant", nullptr, nullptr);
}

void CUserParamVariant::Serialize(CAppRecord* pRecord)
{
    CAppParam::Serialize(pRecord);
}
