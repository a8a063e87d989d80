// CUserParamEnumSingleEIP ("Param EnumSingleEIP"): an EDS parameter whose
// value is one of its enumerated entries (EDS Enum entries, or a BOOL made
// FALSE/TRUE), with the fields that place and size it on the wire.
#pragma once

#include "vantor/AppParamEnumSingle.h"

class CUserParamEnumSingleEIP : public CAppParamEnumSingle
{
    DECLARE_DYNCREATE(CUserParamEnumSingleEIP)

public:
    CUserParamEnumSingleEIP();
    explicit CUserParamEnumSingleEIP(CString strName);
    ~CUserParamEnumSingleEIP() override;

    void Serialize(CAppRecord* pRecord) override;

    // A data size of 0 becomes the byte size of the variant type.
    BOOL SetEdsFields(WORD wDataSize, BYTE byPathSize, CString strCIPPath, WORD wDescriptor, UINT nVurType);
    WORD GetDataSize() const { return m_wDataSize; }
    UINT GetVurType() const { return m_nVurType; }
    CString GetCIPPath() const { return m_strCIPPath; }
    BYTE GetPathSize() const { return m_byPathSize; }
    WORD GetDescriptor() const { return m_wDescriptor; }

    DECLARE_REGISTER_CLASS()

private:
    void Init();

    WORD m_wDataSize;
    BYTE m_byPathSize;
    CString m_strCIPPath;
    WORD m_wDescriptor;
    unsigned int m_nVurType;
};
