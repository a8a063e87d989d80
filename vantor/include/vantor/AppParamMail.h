// CAppParamMail: the 1584-byte mailbox structure of the module, declared by
// its constructor (21 fields, packed, little-endian).
#pragma once

#include "vantor/AppParamStruct.h"

class TARVIC_EXPORT CAppParamMail : public CAppParamStruct
{
    DECLARE_DYNCREATE(CAppParamMail)

public:
    static constexpr WORD kMailSize = 1584;
    static constexpr WORD kMailFields = 21;

    CAppParamMail();
    ~CAppParamMail() override;

    void Serialize(CAppRecord* pRecord) override;

    static void _ResourcesInit(CAppResources* pResources);
    static CAppDynamic::ST_REGISTER_CLASS m_stRegisterClass;
    static BOOL _ClassRegister;

protected:
    BOOL _GetFmtValue(CString& strText, CAppResources* pResources) override;
};
