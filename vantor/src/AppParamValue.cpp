/*
 * Holds a single variant value as a parameter, with a text limit and a bit size stored beside it
 * under "MaxSize" and "BitSize". SetVariant stores whatever it is given; subclasses such as the
 * numeric parameter convert the value before passing it down.
 */
#include "vantor/AppParamValue.h"

#include "vantor/AppDataRecord.h"
#include "vantor/AppException.h"
#include "vantor/AppRecord.h"
#include "ParamSupport.h"

IMPLEMENT_DYNCREATE(CAppParamValue, CAppParam)

IMPLEMENT_REGISTER_CLASS(CAppParamValue, "Param Value")

CAppParamValue::CAppParamValue()
{
    Default();
}

CAppParamValue::CAppParamValue(CString strName)
{
    Default();
    SetName(strName);
}

CAppParamValue::~CAppParamValue() = default;

void CAppParamValue::Default()
{
    m_nTextLimit = 0;
    m_nBitSize = 0;
}

void CAppParamValue::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateKindProfile(pResources, "CAppParamValue", "String", "Param Value", TRUE);
}

void CAppParamValue::DataSerialize(CAppDataRecord* pRecord)
{
    // The data record is written through the variant path rather than field by field.
    DataSerializeVariant(pRecord);
}

void CAppParamValue::SetBitSize(UINT nBits)
{
    m_nBitSize = nBits;
}

UINT CAppParamValue::GetBitSize()
{
    return m_nBitSize;
}

void CAppParamValue::Serialize(CAppRecord* pRecord)
{
    CAppParam::Serialize(pRecord);
    pRecord->Do("Value", m_vValue);
    pRecord->Do("MaxSize", m_nTextLimit);
    pRecord->Do("BitSize", m_nBitSize);
}

CAppVariant CAppParamValue::GetVariant()
{
    return m_vValue;
}

void CAppParamValue::SetVariant(CAppVariant vValue)
{
    m_vValue = vValue;
}

void CAppParamValue::_Check()
{
    // The object must be a CAppParamValue or a class derived from it before the base check runs.
    if (CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParamValue), this) == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CAppParam::_Check();
}
