/*
 * Holds an ordered list of key patterns as a parameter, stored under "List" in its record, with
 * browsing and editing by position and a wildcard lookup. The position accessors return an empty
 * string for a null position instead of touching the list. The insert methods treat a null
 * position as the list's end or start. Find uppercases the text and tries each stored pattern in
 * order, stopping at the first match.
 */
#include "vantor/AppParamListKey.h"

#include "vantor/AppException.h"
#include "vantor/AppRecord.h"
#include "ParamSupport.h"

IMPLEMENT_DYNCREATE(CAppParamListKey, CAppParam)

IMPLEMENT_REGISTER_CLASS(CAppParamListKey, "Param ListKey")

namespace {

// Matches text against one pattern: '?' takes any single character, and a '*' anywhere accepts
// whatever follows, even nothing. "AB*" matches "AB" and "ABXY", and "A?C" matches "AXC" but not
// "AC"; without a '*', the lengths must be equal.
bool MatchKey(const CString& strPattern, const CString& strText)
{
    const int nPattern = strPattern.GetLength();
    const int nText = strText.GetLength();
    for (int i = 0;; ++i) {
        if (i == nPattern)
            return i == nText;
        const char ch = strPattern[i];
        if (ch == '*')
            return true;
        if (i == nText)
            return false;
        if (ch != '?' && ch != strText[i])
            return false;
    }
}

} // namespace

CAppParamListKey::CAppParamListKey()
{
}

CAppParamListKey::CAppParamListKey(CString strName)
{
    SetName(strName);
}

CAppParamListKey::~CAppParamListKey() = default;

void CAppParamListKey::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateListKeyProfile(pResources);
}

void CAppParamListKey::Serialize(CAppRecord* pRecord)
{
    CAppParam::Serialize(pRecord);
    pRecord->Do("List", m_listKey);
}

CString CAppParamListKey::GetNext(POSITION& pos) const
{
    if (pos == nullptr)
        return CString();
    return m_listKey.GetNext(pos);
}

CString CAppParamListKey::GetPrevious(POSITION& pos) const
{
    if (pos == nullptr)
        return CString();
    return m_listKey.GetPrev(pos);
}

CString CAppParamListKey::GetAt(POSITION pos) const
{
    if (pos == nullptr)
        return CString();
    return m_listKey.GetAt(pos);
}

CString CAppParamListKey::GetAt(UINT nIndex) const
{
    if (nIndex >= GetCount())
        return CString();
    // FindIndex walks from the head, so this costs time in proportion to nIndex; the bound check
    // above keeps it from yielding a null position.
    return m_listKey.GetAt(m_listKey.FindIndex(static_cast<INT_PTR>(nIndex)));
}

POSITION CAppParamListKey::InsertAfter(CString strKey, POSITION pos)
{
    if (pos == nullptr)
        return m_listKey.AddTail(strKey);
    return m_listKey.InsertAfter(pos, strKey);
}

POSITION CAppParamListKey::InsertBefore(CString strKey, POSITION pos)
{
    if (pos == nullptr)
        return m_listKey.AddHead(strKey);
    return m_listKey.InsertBefore(pos, strKey);
}

BOOL CAppParamListKey::RemoveAt(POSITION pos)
{
    if (pos == nullptr)
        return FALSE;
    m_listKey.RemoveAt(pos);
    return TRUE;
}

BOOL CAppParamListKey::Find(CString strText) const
{
    strText.MakeUpper();
    for (POSITION pos = m_listKey.GetHeadPosition(); pos != nullptr;) {
        if (MatchKey(m_listKey.GetNext(pos), strText))
            return TRUE;
    }
    return FALSE;
}

void CAppParamListKey::_Check()
{
    if (CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParamListKey), this) == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CAppParam::_Check();
}
