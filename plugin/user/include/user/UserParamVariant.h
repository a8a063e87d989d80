// CUserParamVariant ("Param EDSVariant"): an EDS variant entry, whose selector
// picks one of its items. Registered with its empty profile here; its members
// and the choice of its entry build on the connection and assembly classes.
#pragma once

#include "vantor/AppParam.h"

class CUserParamVariant : public CAppParam
{
    DECLARE_DYNCREATE(CUserParamVariant)

public:
    CUserParamVariant();
    explicit CUserParamVariant(CString strName);
    ~CUserParamVariant() override;

    void Serialize(CAppRecord* pRecord) override;

    DECLARE_REGISTER_CLASS()
};
