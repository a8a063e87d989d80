// CAppRecord: the visitor through which every parameter names its members.
// A parameter's Serialize calls Do(name, member) once per member, in a fixed
// order; the concrete record decides whether the member is written or filled
// and in which medium.
#pragma once

#include "vantor/AppParamGroup.h"
#include "vantor/AppTools.h"
#include "vantor/AppVariant.h"

class TARVIC_EXPORT CAppRecord
{
public:
    CAppRecord() = default;
    virtual ~CAppRecord();

    // The one entry point of the parameter classes.
    template <class T>
    void Do(CString strName, T& member)
    {
        m_strName = std::move(strName);
        _Do(member);
    }

    virtual BOOL IsModeLoad();
    virtual CAppParamGroup::EN_ADD_MODE GetAddMode();

protected:
    void SetName(const CString& strName) { m_strName = strName; }
    const CString& GetName() const { return m_strName; }
    void SetType(UINT nType) { m_Type = nType; }
    UINT GetType() const { return static_cast<UINT>(m_Type); }

    // Save mode: opens the current field; load mode: locates it. FALSE skips
    // the member, which then keeps its value.
    virtual BOOL GetField();
    // Load mode: the number of elements stored in the located field.
    virtual UINT GetCount();
    // Closes the current field.
    virtual void Validate();
    // Writes or reads one element of the current field. pData addresses a
    // value of the type GetType names (one element for the array codes).
    virtual void Serialize(void* pData, UINT nIndex) = 0;

    virtual void _Do(CAppParamGroup& group);
    virtual void _Do(CStringList& list);
    virtual void _Do(CStringArray& array);
    virtual void _Do(CDWordArray& array);
    virtual void _Do(CAppTools::Type& type);
    virtual void _Do(CAppTools::Flags& flags);
    virtual void _Do(CByteArray& array);
    virtual void _Do(CAppVariant& value);
    virtual void _Do(std::uint64_t& value);
    virtual void _Do(std::int64_t& value);
    virtual void _Do(unsigned int& value);
    virtual void _Do(int& value);
    virtual void _Do(unsigned short& value);
    virtual void _Do(short& value);
    virtual void _Do(unsigned char& value);
    virtual void _Do(signed char& value);
    virtual void _Do(CString& value);

    // The 64-bit integer types have two spellings on this platform; both
    // travel as the one 64-bit member.
    void _Do(long long& value) { _DoAs64(value); }
    void _Do(unsigned long long& value) { _DoAs64(value); }

private:
    template <class T>
    void _DoAs64(T& value)
    {
        if constexpr (std::is_signed_v<T>) {
            std::int64_t v = value;
            _Do(v);
            value = v;
        } else {
            std::uint64_t v = value;
            _Do(v);
            value = v;
        }
    }
    template <class T>
    void _DoScalar(T& value, UINT nType);
    template <class ARRAY>
    void _DoArray(ARRAY& array, UINT nType);

    CAppTools::Type m_Type;
    CString m_strName;
};
