// Keyed pointer containers: an ordered map from a key (compared without regard
// to case, stored upper-cased) to a pointer, and a pointer array; both can own
// their objects.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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
        if (!pObject || strKey.IsEmpty())
            return nullptr;
        size_t nHash = 0;
        size_t nSlot = 0;
        if (m_nSlots == 0) {
            if (FindInList(strKey))
                return nullptr;
        } else {
            nHash = Hash(strKey);
            nSlot = Probe(strKey, nHash);
            if (m_pSlots[nSlot].pNode)
                return nullptr;
        }
        CNode* pNew = new CNode(strKey, pObject);
        pNew->strKey.MakeUpper();
        CNode* pAt = pAfter ? Node(pAfter) : m_pTail;
        pNew->pPrev = pAt;
        pNew->pNext = pAt ? pAt->pNext : m_pHead;
        (pNew->pNext ? pNew->pNext->pPrev : m_pTail) = pNew;
        (pAt ? pAt->pNext : m_pHead) = pNew;
        ++m_nCount;
        if (m_nSlots != 0) {
            m_pSlots[nSlot] = {nHash, pNew};
            if (m_nCount * 4 > m_nSlots * 3)
                Reindex(m_nSlots * 2);
        } else if (m_nCount > kIndexFrom) {
            Reindex(kIndexFrom * 4);
        }
        return pNew;
    }

    T* Lookup(const CString& strKey) const
    {
        const CNode* p = Find(strKey);
        return p ? p->pObject : nullptr;
    }

    BOOL RemoveKey(const CString& strKey, BOOL bDeleteObject)
    {
        CNode* p = nullptr;
        if (m_nSlots == 0) {
            p = FindInList(strKey);
        } else {
            const size_t nSlot = Probe(strKey, Hash(strKey));
            p = m_pSlots[nSlot].pNode;
            if (p)
                EraseSlot(nSlot);
        }
        if (!p)
            return FALSE;
        (p->pPrev ? p->pPrev->pNext : m_pHead) = p->pNext;
        (p->pNext ? p->pNext->pPrev : m_pTail) = p->pPrev;
        --m_nCount;
        if (bDeleteObject)
            delete p->pObject;
        delete p;
        return TRUE;
    }

    void RemoveAll(BOOL bDeleteObjects)
    {
        // Emptied first: an object's destructor sees no member already gone.
        CNode* p = m_pHead;
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
        m_pSlots.reset();
        m_nSlots = 0;
        while (p) {
            CNode* pNext = p->pNext;
            if (bDeleteObjects)
                delete p->pObject;
            delete p;
            p = pNext;
        }
    }

    INT_PTR GetCount() const { return m_nCount; }
    POSITION GetStartPosition() const { return m_pHead; }
    // The object at a position; the position moves to the next one.
    T* GetNext(POSITION& rPosition) const
    {
        const CNode* p = Node(rPosition);
        rPosition = p->pNext;
        return p->pObject;
    }
    // The upper-cased key at a position (the position does not move).
    const CString& GetKeyAt(POSITION position) const { return Node(position)->strKey; }
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* p = m_pHead;
        while (nIndex-- > 0)
            p = p->pNext;
        return p;
    }

    // One place towards the end (swaps with its successor).
    void MoveUp(const CString& strKey)
    {
        CNode* p = Find(strKey);
        if (p && p->pNext)
            SwapWithNext(p);
    }

    // One place towards the start (swaps with its predecessor).
    void MoveDown(const CString& strKey)
    {
        CNode* p = Find(strKey);
        if (p && p->pPrev)
            SwapWithNext(p->pPrev);
    }

private:
    // A member in its place: one allocation holds the order links and the
    // upper-cased key, and its address is the position callers hold, so a
    // position stays valid until its own member goes.
    struct CNode : CPositionTag
    {
        CNode(const CString& strKeyIn, T* pObjectIn) : strKey(strKeyIn), pObject(pObjectIn) {}
        CString strKey;
        T* pObject;
        CNode* pNext = nullptr;
        CNode* pPrev = nullptr;
    };
    // An index entry: the member's key hash beside it, so a probe reads a member
    // only when the hashes agree.
    struct ST_SLOT
    {
        size_t nHash;
        CNode* pNode; // null: free
    };
    // Most groups hold a handful of members: up to this many are found by a walk
    // of the list; a larger one builds an index (open addressing, at most 3/4 full).
    static constexpr UINT kIndexFrom = 8;

    static CNode* Node(POSITION pos) { return static_cast<CNode*>(pos); }

    // FNV-1a over the upper-cased bytes (a key is hashed as it is, without a
    // copy), then mixed so that the low bits the index uses depend on every byte.
    static size_t Hash(const CString& strKey)
    {
        uint64_t nHash = 14695981039346656037ULL;
        for (const char ch : strKey.str())
            nHash = (nHash ^ static_cast<unsigned char>(CString::UpperChar(ch))) * 1099511628211ULL;
        nHash ^= nHash >> 33;
        nHash *= 0xff51afd7ed558ccdULL;
        nHash ^= nHash >> 33;
        return static_cast<size_t>(nHash);
    }

    // A stored (upper-cased) key against a key in any case.
    static bool SameKey(const CString& strStored, const CString& strKey)
    {
        const std::string& stored = strStored.str();
        const std::string& wanted = strKey.str();
        if (stored.size() != wanted.size())
            return false;
        for (size_t i = 0; i < wanted.size(); ++i)
            if (stored[i] != CString::UpperChar(wanted[i]))
                return false;
        return true;
    }

    CNode* FindInList(const CString& strKey) const
    {
        for (CNode* p = m_pHead; p; p = p->pNext)
            if (SameKey(p->strKey, strKey))
                return p;
        return nullptr;
    }

    CNode* Find(const CString& strKey) const
    {
        return m_nSlots == 0 ? FindInList(strKey) : m_pSlots[Probe(strKey, Hash(strKey))].pNode;
    }

    // The slot holding the key, else the free slot where it would go.
    size_t Probe(const CString& strKey, size_t nHash) const
    {
        const size_t nMask = m_nSlots - 1;
        for (size_t i = nHash & nMask;; i = (i + 1) & nMask) {
            const ST_SLOT& slot = m_pSlots[i];
            if (!slot.pNode || (slot.nHash == nHash && SameKey(slot.pNode->strKey, strKey)))
                return i;
        }
    }

    // Rebuilds the index with nSlots (a power of two) slots.
    void Reindex(UINT nSlots)
    {
        std::unique_ptr<ST_SLOT[]> pOld = std::move(m_pSlots);
        const UINT nOld = m_nSlots;
        m_pSlots = std::make_unique<ST_SLOT[]>(nSlots);
        m_nSlots = nSlots;
        if (pOld) {
            for (UINT i = 0; i < nOld; ++i)
                if (pOld[i].pNode)
                    Place(pOld[i]);
        } else {
            for (CNode* p = m_pHead; p; p = p->pNext)
                Place({Hash(p->strKey), p});
        }
    }

    void Place(const ST_SLOT& slot)
    {
        const size_t nMask = m_nSlots - 1;
        size_t i = slot.nHash & nMask;
        while (m_pSlots[i].pNode)
            i = (i + 1) & nMask;
        m_pSlots[i] = slot;
    }

    // Frees a slot, moving back the entries after it that would no longer be
    // reached from their home slot (no tombstones, so probes stay short).
    void EraseSlot(size_t nFree)
    {
        const size_t nMask = m_nSlots - 1;
        for (size_t j = (nFree + 1) & nMask; m_pSlots[j].pNode; j = (j + 1) & nMask) {
            const size_t nHome = m_pSlots[j].nHash & nMask;
            // Stays when its home lies cyclically in (nFree, j].
            if (nFree <= j ? (nFree < nHome && nHome <= j) : (nFree < nHome || nHome <= j))
                continue;
            m_pSlots[nFree] = m_pSlots[j];
            nFree = j;
        }
        m_pSlots[nFree].pNode = nullptr;
    }

    // Swaps p with its successor in the order; the index does not change.
    void SwapWithNext(CNode* p)
    {
        CNode* pNext = p->pNext;
        CNode* pBefore = p->pPrev;
        CNode* pAfter = pNext->pNext;
        (pBefore ? pBefore->pNext : m_pHead) = pNext;
        pNext->pPrev = pBefore;
        pNext->pNext = p;
        p->pPrev = pNext;
        p->pNext = pAfter;
        (pAfter ? pAfter->pPrev : m_pTail) = p;
    }

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    std::unique_ptr<ST_SLOT[]> m_pSlots; // the index; null while small
    UINT m_nSlots = 0;
    UINT m_nCount = 0;
    BOOL m_bAutoDelete;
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
