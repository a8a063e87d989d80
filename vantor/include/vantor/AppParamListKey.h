// CAppParamListKey: an ordered list of keys; profiles keep lists such as the
// display formats of a numeric parameter in it, and the filter rules search
// it with wildcards.
#pragma once

#include "vantor/AppParam.h"

class TARVIC_EXPORT CAppParamListKey : public CAppParam
{
    DECLARE_DYNCREATE(CAppParamListKey)

public:
    CAppParamListKey();
    explicit CAppParamListKey(CString strName);
    ~CAppParamListKey() override;

    void Serialize(CAppRecord* pRecord) override;

    UINT GetCount() const { return static_cast<UINT>(m_listKey.GetCount()); }
    POSITION GetStartPosition() const { return m_listKey.GetHeadPosition(); }
    POSITION GetEndPosition() const { return m_listKey.GetTailPosition(); }
    CString GetNext(POSITION& pos) const;
    CString GetPrevious(POSITION& pos) const;
    CString GetAt(POSITION pos) const;
    // The key at an index from 0; empty when the index is past the end.
    CString GetAt(UINT nIndex) const;
    POSITION InsertAfter(CString strKey, POSITION pos);
    POSITION InsertBefore(CString strKey, POSITION pos);
    BOOL RemoveAt(POSITION pos);
    void RemoveAll() { m_listKey.RemoveAll(); }
    // TRUE when a key, taken as a pattern ("*" the rest, "?" one character),
    // matches the upper-cased text.
    BOOL Find(CString strText) const;

    DECLARE_REGISTER_CLASS()

protected:
    void _Check() override;

private:
    CStringList m_listKey;
};
