// Keyed pointer containers: an ordered map from a key (compared without regard
// to case, stored upper-cased) to a pointer, and a pointer array; both can own
// their objects.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

template <class T>
class CAppKeyToPtr
{
public:
    explicit CAppKeyToPtr(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
    virtual ~CAppKeyToPtr() { RemoveAll(m_bAutoDelete); }
    CAppKeyToPtr(const CAppKeyToPtr&) = delete;
    CAppKeyToPtr& operator=(const CAppKeyToPtr&) = delete;

    void SetAutoDelete(BOOL bAutoDelete) { m_bAutoDelete = bAutoDelete; }

    // Appends (pAfter null) or inserts after pAfter; 0 and no change for a null
    // object, an empty key or a key already present.
    POSITION SetAt(const CString& strKey, T* pObject, POSITION pAfter = nullptr)
    {
        CString strUpper(strKey);
        strUpper.MakeUpper();
        POSITION posOld = nullptr;
        if (!pObject || strUpper.IsEmpty() || m_map.Lookup(strUpper, posOld))
            return nullptr;
        const ST_MEMBER member{strUpper, pObject};
        POSITION pos = pAfter ? m_members.InsertAfter(pAfter, member) : m_members.AddTail(member);
        m_map.SetAt(strUpper, pos);
        return pos;
    }

    T* Lookup(const CString& strKey) const
    {
        CString strUpper(strKey);
        strUpper.MakeUpper();
        POSITION pos = nullptr;
        return m_map.Lookup(strUpper, pos) ? m_members.GetAt(pos).pObject : nullptr;
    }

    BOOL RemoveKey(const CString& strKey, BOOL bDeleteObject)
    {
        CString strUpper(strKey);
        strUpper.MakeUpper();
        POSITION pos = Find(strUpper);
        if (!pos)
            return FALSE;
        if (bDeleteObject) {
            T* p = m_members.GetAt(pos).pObject;
            if (!p)
                return FALSE;
            delete p;
        }
        m_map.RemoveKey(strUpper);
        m_members.RemoveAt(pos);
        return TRUE;
    }

    void RemoveAll(BOOL bDeleteObjects)
    {
        if (bDeleteObjects) {
            POSITION pos = m_map.GetStartPosition();
            while (pos) {
                CString strKey;
                POSITION posMember = nullptr;
                m_map.GetNextAssoc(pos, strKey, posMember);
                delete m_members.GetAt(posMember).pObject;
            }
        }
        m_map.RemoveAll();
        m_members.RemoveAll();
    }

    INT_PTR GetCount() const { return m_members.GetCount(); }
    POSITION GetStartPosition() const { return m_members.GetHeadPosition(); }
    // The object at a position; the position moves to the next one.
    T* GetNext(POSITION& rPosition) const { return m_members.GetNext(rPosition).pObject; }
    // The upper-cased key at a position (the position does not move).
    CString GetKeyAt(POSITION position) const { return m_members.GetAt(position).strKey; }
    POSITION FindIndex(int nIndex) const { return m_members.FindIndex(nIndex); }

    // One place towards the end (swaps with its successor).
    void MoveUp(const CString& strKey)
    {
        CString strUpper(strKey);
        strUpper.MakeUpper();
        if (m_members.IsEmpty() || m_members.GetTail().strKey == strUpper)
            return;
        POSITION pos = Find(strUpper);
        if (pos == nullptr)
            return;
        POSITION posNext = pos;
        const ST_MEMBER member = m_members.GetNext(posNext);
        m_members.RemoveAt(pos);
        m_map.SetAt(strUpper, m_members.InsertAfter(posNext, member));
    }

    // One place towards the start (swaps with its predecessor).
    void MoveDown(const CString& strKey)
    {
        CString strUpper(strKey);
        strUpper.MakeUpper();
        if (m_members.IsEmpty() || m_members.GetHead().strKey == strUpper)
            return;
        POSITION pos = Find(strUpper);
        if (pos == nullptr)
            return;
        POSITION posPrev = pos;
        const ST_MEMBER member = m_members.GetPrev(posPrev);
        m_members.RemoveAt(pos);
        m_map.SetAt(strUpper, m_members.InsertBefore(posPrev, member));
    }

private:
    // A key in its place, beside its object: walking the members needs no lookup.
    struct ST_MEMBER
    {
        CString strKey;
        T* pObject;
    };

    // The member's place, from the map: removals and moves need no walk of the list.
    POSITION Find(const CString& strUpper) const
    {
        POSITION pos = nullptr;
        return m_map.Lookup(strUpper, pos) ? pos : nullptr;
    }

    BOOL m_bAutoDelete;
    // Upper-cased key -> the member's position in m_members.
    CMap<CString, const char*, POSITION, POSITION> m_map;
    CList<ST_MEMBER> m_members;
};

template <class T>
class CAppPtrInArray : public CTypedPtrArray<CPtrArray, T*>
{
    using Base = CTypedPtrArray<CPtrArray, T*>;

public:
    explicit CAppPtrInArray(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
    ~CAppPtrInArray() override { RemoveAll(m_bAutoDelete); }
    CAppPtrInArray(const CAppPtrInArray&) = delete;
    CAppPtrInArray& operator=(const CAppPtrInArray&) = delete;

    void SetAutoDelete(BOOL bAutoDelete) { m_bAutoDelete = bAutoDelete; }
    // FALSE, nothing appended, for null.
    BOOL Add(T* pElement)
    {
        if (!pElement)
            return FALSE;
        Base::Add(pElement);
        return TRUE;
    }
    void RemoveAll(BOOL bDeleteElements)
    {
        if (bDeleteElements)
            for (INT_PTR i = 0; i < Base::GetSize(); ++i)
                delete Base::GetAt(i);
        Base::RemoveAll();
    }

private:
    BOOL m_bAutoDelete;
};
