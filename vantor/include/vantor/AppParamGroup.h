// CAppParamGroup: the inner node of a parameter tree, an ordered collection of
// parameters keyed without regard to case and addressed by backslash paths
// ("SYS_CONST\FTP_PATH", "..\TCPIP\GEN_IPADDR", "\A\B").
#pragma once

#include "vantor/AppException.h"
#include "vantor/AppKeyToPtr.h"
#include "vantor/AppParam.h"

#include <memory>

class TARVIC_EXPORT CAppParamGroup : public CAppParam
{
    DECLARE_DYNCREATE(CAppParamGroup)

public:
    enum EN_ADD_MODE : int {
        EN_ADD_KEY = 0,         // under the given key
        EN_ADD_AUTO_INDEX = 1,  // under the first free "<key>_<n>"
        EN_ADD_IF_ABSENT = 2,   // under the given key unless it is taken
    };

    CAppParamGroup();
    explicit CAppParamGroup(CString strName);
    CAppParamGroup(CString strName, CString strRef);
    ~CAppParamGroup() override;

    CAppParamGroup* GetGroup() override;
    void DataSerialize(CAppDataRecord* pRecord) override;
    void Serialize(CAppRecord* pRecord) override;
    UINT ObjectSize() override;
    UINT ObjectCount() override;

    UINT GetCount() const;
    POSITION GetStartPosition() const;
    CAppParam* GetNextPtr(POSITION& pos) const;
    // The next member, from pos on, whose upper-cased key matches the pattern
    // ("*" the rest, "?" one character); null and pos null when none is left.
    CAppParam* GetNextPtr(CString strPattern, POSITION& pos) const;
    CString GetKeyAt(UINT nIndex) const;
    // The key of the member at pos as the group stores it, upper-cased (pos does not
    // move): a walk that picks members by key need not read the others.
    const CString& GetStoredKey(POSITION pos) const { return m_mapChildren.GetKeyAt(pos); }
    // Moves a member one place towards the start, respectively the end.
    void MoveUp(CString strKey);
    void MoveDown(CString strKey);
    void RemoveAll();
    void SetAutoDelete(BOOL bAutoDelete);
    DWORD GetAutoIndex() const { return m_dwAutoIndex; }
    void IncAutoIndex() { ++m_dwAutoIndex; }
    void SetRef(CString strRef);
    CString GetRef() const { return m_pRef ? *m_pRef : CString(); }

    template <class T>
    BOOL GetAt(CString strPath, T*& pParam)
    {
        CAppParam* pFound = _GetAt(strPath);
        pParam = nullptr;
        if (pFound == nullptr)
            return FALSE;
        // Any class of a client module works here, not only those with a
        // run-time class record.
        pParam = dynamic_cast<T*>(pFound);
        if (pParam == nullptr)
            throw CAppException(__FILE__, __LINE__, "Not an derived class for this pointer");
        return TRUE;
    }

    // The name the link windows use for GetAt.
    template <class T>
    BOOL Lookup(CString strPath, T*& pParam)
    {
        return GetAt(strPath, pParam);
    }

    template <class T>
    T* SetAt(CString strPath, T* pParam, EN_ADD_MODE nMode = EN_ADD_KEY)
    {
        return static_cast<T*>(_SetAt(strPath, pParam, nMode));
    }

    template <class T>
    BOOL GetValue(CString strPath, T& value)
    {
        CAppParam* pParam = nullptr;
        if (!GetAt(strPath, pParam))
            return FALSE;
        pParam->GetValue(value);
        return TRUE;
    }

    template <class T>
    BOOL SetValue(CString strPath, T value)
    {
        CAppParam* pParam = nullptr;
        if (!GetAt(strPath, pParam))
            return FALSE;
        pParam->SetValue(value);
        return TRUE;
    }

    // The member at a key path; null when absent.
    CAppParam* _GetAt(CString strPath);

    BOOL FindName(CString strPath, CString& strName, CAppResources* pResources);
    BOOL FindFmtValue(CString strPath, CString& strText, CAppResources* pResources);
    BOOL FindSetFlags(CString strPath, UINT nBits);
    BOOL FindResetFlags(CString strPath, UINT nBits);
    BOOL RemoveParam(CString strPath);
    // Puts pParam in the stead of the direct member under the key and deletes that
    // member: pParam takes the key and goes to the end of the group, as after
    // RemoveParam and SetAt. FALSE, the group unchanged and pParam still the
    // caller's, when the key is absent; pParam is freed if it throws.
    BOOL ReplaceParam(CString strKey, CAppParam* pParam);
    // A member's place, for one who will replace that member; see ExchangeParam.
    using ST_PLACE = CAppKeyToPtr<CAppParam>::ST_PLACE;
    // The place of the last member when it is pParam; an empty place otherwise.
    ST_PLACE GetLastPlace(const CAppParam* pParam) const { return m_mapChildren.GetTailPlace(pParam); }
    // As ReplaceParam, but gives the member it replaced back (the caller's now,
    // without a parent) instead of deleting it; null when the key is absent. A
    // place kept for the key spares the search when no member has left since.
    CAppParam* ExchangeParam(CString strKey, CAppParam* pParam, const ST_PLACE& place = ST_PLACE());
    // Takes a direct member out without deleting it (null when absent); the
    // caller owns it and may put it back under the same key.
    CAppParam* DetachParam(CString strKey);

    DECLARE_REGISTER_CLASS()

protected:
    void _Check() override;

private:
    friend class CAppRecord;

    CAppParam* _SetAt(CString& strPath, CAppParam* pParam, EN_ADD_MODE nMode);
    CAppParamGroup* _FindGroup(CString& strPath);
    CAppParamGroup* GetRoot();
    // TRUE when pParam is the member stored under its own key.
    BOOL Holds(const CAppParam* pParam) const;

    // First: it fills the base's tail padding.
    DWORD m_dwAutoIndex = 0;
    CAppKeyToPtr<CAppParam> m_mapChildren;
    // Few groups name a reference: it lives beside the group, made when first set.
    std::unique_ptr<CString> m_pRef;
};
