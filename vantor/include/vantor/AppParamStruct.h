// CAppParamStruct: a byte array holding one packed structure, described by a
// table of fields (name, offset, type, size) that its creator declares.
#pragma once

#include "vantor/AppParamArray.h"

class TARVIC_EXPORT CAppParamStruct : public CAppParamArray
{
    DECLARE_DYNCREATE(CAppParamStruct)

public:
    // One field of a declared structure; tables are static arrays owned by
    // the code that declares them.
    struct ST_STRUCTDESC
    {
        char szName[50];
        WORD wOffset;
        WORD wType;
        WORD wSize; // elements: bytes, or 16/32-bit words for the word types
    };

    CAppParamStruct();
    ~CAppParamStruct() override;

    void Serialize(CAppRecord* pRecord) override;

    void DeclareStructure(const ST_STRUCTDESC* pDesc, WORD wCount, WORD wSize);
    // The field as a variant by its type; empty for an unknown index, a type
    // without a scalar form, or a field that the value does not hold.
    CAppVariant GetField(int nIndex) const;
    // The field's bytes; empty when the index is unknown or the value does
    // not hold the whole field.
    void GetField(int nIndex, CByteArray& arrField) const;
    CString GetFieldName(int nIndex) const;
    WORD GetFieldOffset(int nIndex) const;
    WORD GetFieldSize(int nIndex) const;
    WORD GetFieldType(int nIndex) const;
    WORD GetFieldCount() const { return m_wCount; }

    DECLARE_REGISTER_CLASS()

private:
    const ST_STRUCTDESC* Field(int nIndex) const;
    // Byte length of a field by its type and element count.
    static UINT FieldBytes(const ST_STRUCTDESC& desc);

    const ST_STRUCTDESC* m_pDesc = nullptr;
    WORD m_wCount = 0;
    WORD m_wStructSize = 0;
};
