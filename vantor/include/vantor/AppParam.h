// CAppParam: the base of every node of a parameter tree. It carries what every
// node has (key, parent, alias, name, help, flags) and the virtual operations
// through which a node is valued, formatted, checked, measured and stored.
#pragma once

#include "vantor/AppDynamic.h"
#include "vantor/AppTools.h"
#include "vantor/AppVariant.h"

#include <type_traits>
#include <utility>

class CAppDataRecord;
class CAppParamGroup;
class CAppRecord;
class CAppResources;

class TARVIC_EXPORT CAppParam : public CObject
{
    DECLARE_DYNCREATE(CAppParam)

public:
    // Behaviour bits of the flag word that this library reads itself.
    enum EN_FLAGS : UINT {
        EN_FLAG_HIDDEN = 0x1,
        EN_FLAG_READ_ONLY = 0x2,
        EN_FLAG_NO_DATA = 0x100,
        EN_FLAG_SWAP = 0x400,
        EN_FLAG_NO_CHECK = 0x1000,
        EN_FLAG_RULE_ONLY = 0x2000,
    };

    CAppParam();
    ~CAppParam() override;

    virtual CAppParamGroup* GetGroup();
    virtual void DataSerialize(CAppDataRecord* pRecord);
    virtual void SetBitSize(UINT nBits);
    virtual UINT GetBitSize();
    virtual void Serialize(CAppRecord* pRecord);
    virtual UINT ObjectSize();
    virtual UINT ObjectCount();
    virtual CString GetClassNameA();
    // The same text under its plain name, as the plug-in asks for it.
    CString GetClassName() { return GetClassNameA(); }
    virtual CString GetBaseClassName();
    virtual CString GetAlias();
    virtual void SetAlias(CString strAlias);
    // The value as a variant; kinds without one trace the call and give an
    // empty variant.
    virtual CAppVariant GetVariant(UINT nIndex);
    virtual CAppVariant GetVariant();
    virtual void SetVariant(CAppVariant vValue, UINT nIndex);
    virtual void SetVariant(CAppVariant vValue);
    virtual void GetData(CByteArray& arrData);
    virtual void SetData(CByteArray& arrData);
    virtual void LoadDefault(int nSave);

    CString GetKey() const { return m_strKey; }
    void SetKey(CString strKey) { m_strKey = std::move(strKey); }
    CString GetName(CAppResources* pResources);
    void SetName(CString strName) { m_strName = std::move(strName); }
    CString GetHelp() const { return m_strHelp; }
    void SetHelp(CString strHelp) { m_strHelp = std::move(strHelp); }
    // Gives the help text up (left empty), to one who takes this parameter's place
    // as it is freed: a move instead of a copy.
    CString TakeHelp() { return std::move(m_strHelp); }
    // The name given up in the same way (the profile's name is not asked for).
    CString TakeName() { return std::move(m_strName); }
    CAppParamGroup* GetParent() const { return m_pParent; }

    UINT GetFlags() const { return m_dwFlags; }
    BOOL IsFlagsEnable(UINT nMask) const { return (GetFlags() & nMask) == nMask; }
    void ModifyFlags(UINT nClear, UINT nSet);

    CString GetFullKey();
    CAppParamGroup* GetPath(CString& strPath);
    CString GetPath();

    CString GetFmtValue(CAppResources* pResources);
    CString GetUnit(CAppResources* pResources);
    void Check(CAppResources* pResources);

    // Reads the value as T (BYTE, DWORD/UINT, int, long, CString, CAppVariant).
    template <class T>
    void GetValue(T& value)
    {
        CAppVariant v = GetVariant();
        if constexpr (std::is_same_v<T, CAppVariant>) {
            value = v;
        } else if constexpr (std::is_same_v<T, CString>) {
            value = static_cast<CString>(v);
        } else if constexpr (std::is_same_v<T, BYTE>) {
            v.ChangeType(VT_UI1, nullptr, TRUE);
            value = static_cast<BYTE>(static_cast<unsigned char>(v));
        } else if constexpr (std::is_unsigned_v<T>) {
            v.ChangeType(VT_UI4, nullptr, TRUE);
            value = static_cast<T>(static_cast<ULONG>(v));
        } else {
            value = static_cast<T>(static_cast<LONG>(v));
        }
    }

    // Writes the value from T (BYTE, WORD, DWORD, long, unsigned long,
    // CString, a text pointer, CAppVariant).
    template <class T>
    void SetValue(T value)
    {
        CAppVariant v;
        if constexpr (std::is_same_v<T, CAppVariant>) {
            v = value;
        } else if constexpr (std::is_convertible_v<T, const char*> || std::is_same_v<T, CString>) {
            v = CString(value);
        } else if constexpr (std::is_same_v<T, BYTE>) {
            v.vt = VT_UI1;
            v.bVal = value;
        } else if constexpr (std::is_same_v<T, WORD>) {
            v = static_cast<USHORT>(value);
        } else if constexpr (std::is_unsigned_v<T>) {
            v = static_cast<ULONG>(value);
        } else {
            v = static_cast<LONG>(value);
        }
        SetVariant(v);
    }

    DECLARE_REGISTER_CLASS()

protected:
    friend class CAppParamGroup;

    virtual BOOL _GetFmtValue(CString& strText, CAppResources* pResources);
    virtual CString _GetUnit(CAppResources* pResources);
    virtual void _Check();

    void SetParent(CAppParamGroup* pParent) { m_pParent = pParent; }
    BOOL IsDataSerializable(CAppDataRecord* pRecord, UINT nBits);
    // The binary image of a parameter whose value is one variant of GetBitSize() bits.
    void DataSerializeVariant(CAppDataRecord* pRecord);
    // One debug-log line for a value access this class does not support.
    void TraceNotSupported(const char* pszFile, int nLine, const char* pszFormat);

private:
    CString m_strKey;
    CAppParamGroup* m_pParent = nullptr;
    CString m_strAlias;
    CString m_strName;
    CString m_strHelp;
    // A plain word, not a CAppTools::Flags (which carries a virtual table): the
    // base of every node, so its bytes count tens of thousands of times over.
    DWORD m_dwFlags = 0;
};
