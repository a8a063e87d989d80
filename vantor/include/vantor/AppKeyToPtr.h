// Keyed pointer containers: an ordered map from a key (compared without regard
// to case, stored upper-cased) to a pointer, and a pointer array; both can own
// their objects.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

#include <unordered_map>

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
        if (!pObject || strUpper.IsEmpty())
            return nullptr;
        const auto [it, bInserted] = m_map.emplace(std::move(strUpper), nullptr);
        if (!bInserted)
            return nullptr;
        const ST_MEMBER member{&it->first, pObject};
        it->second = pAfter ? m_members.InsertAfter(pAfter, member) : m_members.AddTail(member);
        return it->second;
    }

    T* Lookup(const CString& strKey) const
    {
        CString strUpper(strKey);
        strUpper.MakeUpper();
        const auto it = m_map.find(strUpper);
        return it != m_map.end() ? m_members.GetAt(it->second).pObject : nullptr;
    }

    BOOL RemoveKey(const CString& strKey, BOOL bDeleteObject)
    {
        CString strUpper(strKey);
        strUpper.MakeUpper();
        const auto it = m_map.find(strUpper);
        if (it == m_map.end())
            return FALSE;
        if (bDeleteObject) {
            T* p = m_members.GetAt(it->second).pObject;
            if (!p)
                return FALSE;
            delete p;
        }
        m_members.RemoveAt(it->second);
        m_map.erase(it);
        return TRUE;
    }

    void RemoveAll(BOOL bDeleteObjects)
    {
        if (bDeleteObjects)
            for (POSITION pos = m_members.GetHeadPosition(); pos;)
                delete m_members.GetNext(pos).pObject;
        m_members.RemoveAll();
        m_map.clear();
    }

    INT_PTR GetCount() const { return m_members.GetCount(); }
    POSITION GetStartPosition() const { return m_members.GetHeadPosition(); }
    // The object at a position; the position moves to the next one.
    T* GetNext(POSITION& rPosition) const { return m_members.GetNext(rPosition).pObject; }
    // The upper-cased key at a position (the position does not move).
    CString GetKeyAt(POSITION position) const { return *m_members.GetAt(position).pKey; }
    POSITION FindIndex(int nIndex) const { return m_members.FindIndex(nIndex); }

    // One place towards the end (swaps with its successor).
    void MoveUp(const CString& strKey)
    {
        CString strUpper(strKey);
        strUpper.MakeUpper();
        if (m_members.IsEmpty() || *m_members.GetTail().pKey == strUpper)
            return;
        const auto it = m_map.find(strUpper);
        if (it == m_map.end())
            return;
        POSITION posNext = it->second;
        const ST_MEMBER member = m_members.GetNext(posNext);
        m_members.RemoveAt(it->second);
        it->second = m_members.InsertAfter(posNext, member);
    }

    // One place towards the start (swaps with its predecessor).
    void MoveDown(const CString& strKey)
    {
        CString strUpper(strKey);
        strUpper.MakeUpper();
        if (m_members.IsEmpty() || *m_members.GetHead().pKey == strUpper)
            return;
        const auto it = m_map.find(strUpper);
        if (it == m_map.end())
            return;
        POSITION posPrev = it->second;
        const ST_MEMBER member = m_members.GetPrev(posPrev);
        m_members.RemoveAt(it->second);
        it->second = m_members.InsertBefore(posPrev, member);
    }

private:
    // A member in its place with its key, which the map holds (a map node never moves):
    // walking the members needs no lookup, and each key is stored once.
    struct ST_MEMBER
    {
        const CString* pKey;
        T* pObject;
    };

    BOOL m_bAutoDelete;
    // Upper-cased key -> the member's position in m_members: lookups, removals and
    // moves need no walk of the list.
    std::unordered_map<CString, POSITION, CMapKeyHash<CString>> m_map;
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
