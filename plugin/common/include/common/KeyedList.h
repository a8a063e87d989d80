// CKeyedList: objects by name, in the order they were added. Names are kept
// upper-cased, so lookups ignore case; an owning list destroys its objects.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

template <class T>
class CKeyedList
{
public:
    explicit CKeyedList(BOOL bOwns) : m_bOwns(bOwns) {}
    virtual ~CKeyedList() { RemoveAll(m_bOwns); }
    CKeyedList(const CKeyedList&) = delete;
    CKeyedList& operator=(const CKeyedList&) = delete;

    // Stores the object under the upper-cased name, at the end of the order or
    // right after posAfter; null (nothing added) for a null object, an empty
    // name or a name already present.
    POSITION Add(CString strName, T* pObject, POSITION posAfter = nullptr)
    {
        if (pObject == nullptr || strName.IsEmpty())
            return nullptr;
        strName.MakeUpper();
        void* pFound = nullptr;
        if (m_map.Lookup(strName, pFound))
            return nullptr;
        m_map.SetAt(strName, pObject);
        return posAfter != nullptr ? m_names.InsertAfter(posAfter, strName) : m_names.AddTail(strName);
    }

    // Upper-cases the caller's name and gives the object stored under it, or null.
    T* Find(CString& strName) const
    {
        strName.MakeUpper();
        void* pFound = nullptr;
        return m_map.Lookup(strName, pFound) ? static_cast<T*>(pFound) : nullptr;
    }

    POSITION GetHeadPosition() const { return m_names.GetHeadPosition(); }
    // The object of the name at pos; pos moves to the next name.
    T* GetNext(POSITION& pos) const
    {
        void* pFound = nullptr;
        m_map.Lookup(m_names.GetNext(pos), pFound);
        return static_cast<T*>(pFound);
    }
    INT_PTR GetCount() const { return m_names.GetCount(); }
    BOOL IsOwning() const { return m_bOwns; }

    // With bDelete, destroys every object first (in order); then forgets them all.
    void RemoveAll(BOOL bDelete)
    {
        if (bDelete) {
            for (POSITION pos = GetHeadPosition(); pos != nullptr;)
                delete GetNext(pos);
        }
        m_map.RemoveAll();
        m_names.RemoveAll();
    }

private:
    BOOL m_bOwns;
    CMapStringToPtr m_map;
    CStringList m_names;
};
