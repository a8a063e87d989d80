// CAppParamDefStruct ("Param STRUCT"): a parameter without data whose class
// profile gives structure nodes their editor entry and their icons.
#pragma once

#include "vantor/AppParam.h"

class CAppParamDefStruct : public CAppParam
{
    DECLARE_DYNCREATE(CAppParamDefStruct)

public:
    CAppParamDefStruct();
    ~CAppParamDefStruct() override;

    DECLARE_REGISTER_CLASS()
};
