// The MFC collection names the system uses, as thin templates over the standard
// library. Arrays are vectors; lists and maps keep their own nodes so that a
// POSITION stays valid while other entries come and go. Maps iterate in
// insertion order (MFC promises no order, so this is one of the allowed ones).
#pragma once

#include "platform/String.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// A position in a list or map: an opaque node pointer, null past the end.
struct CPositionTag
{
};
using POSITION = CPositionTag*;
// All bits set, so it differs from null, which marks the end, and from any node's address.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(-1L))

// ---------------------------------------------------------------------------
// Arrays

// No virtual table and no growth step of its own: an enumerated parameter holds
// two arrays, and a device description holds tens of thousands of parameters.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray
{
public:
    // The defaults copy the vector, so a copied array holds its own elements; a pointer array
    // copies only the pointers.
    CArray() = default;
    ~CArray() = default;
    CArray(const CArray&) = default;
    CArray& operator=(const CArray&) = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    // An empty array gives -1, so a loop from 0 up to GetUpperBound runs zero times.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // nGrowBy is accepted and left to the vector, whose growth already makes
    // repeated enlargements cheap; a negative size empties the array.
    void SetSize(INT_PTR nNewSize, INT_PTR /*nGrowBy*/ = -1)
    {
        // Zero or a negative size empties the array: SetSize(-3) leaves 0 elements.
        if (nNewSize <= 0) {
            m_data.clear();
            return;
        }
        // New elements are value-initialized (zero for numbers and pointers, default for class
        // types); shrinking drops the tail.
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    // clear keeps the capacity; FreeExtra is what returns it.
    void RemoveAll() { m_data.clear(); }

    // Element access; an index outside the array is a programming error and
    // stays inside the vector's own checks in debug builds.
    const TYPE& GetAt(INT_PTR nIndex) const { return m_data.at(static_cast<size_t>(nIndex)); }
    // A negative index wraps to a huge size_t, so it fails at()'s range check too, which throws
    // std::out_of_range.
    TYPE& GetAt(INT_PTR nIndex) { return m_data.at(static_cast<size_t>(nIndex)); }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data.at(static_cast<size_t>(nIndex)) = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data.at(static_cast<size_t>(nIndex)); }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data.at(static_cast<size_t>(nIndex)); }
    // Goes through ElementAt, so it is range-checked as GetAt is.
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    // The pointer stays good only until the vector next reallocates; Add, InsertAt, Append and a
    // growing SetSize can all do that.
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }

    // A negative index is ignored. Past the end, the array grows to nIndex + 1: size 2 and
    // SetAtGrow(5, x) gives size 6, with 2 to 4 value-initialized and x at 5.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            return;
        if (nIndex >= GetSize())
            SetSize(nIndex + 1);
        m_data[static_cast<size_t>(nIndex)] = newElement;
    }
    // Returns the new element's index: the third Add on an empty array returns 2.
    INT_PTR Add(ARG_TYPE newElement)
    {
        // The first element brings room for four, as the framework's arrays grow: most
        // arrays hold a few elements, and each growth is an allocation and a move of all.
        if (m_data.capacity() == 0)
            m_data.reserve(4);
        m_data.push_back(newElement);
        return GetSize() - 1;
    }
    // As Add, for an element the caller gives up: moved in whole, where Add goes
    // through ARG_TYPE (a text list's Add copies through a pointer, up to a NUL).
    INT_PTR AddMoved(TYPE&& newElement)
    {
        if (m_data.capacity() == 0)
            m_data.reserve(4);
        // The caller's object is left moved-from; the array holds the only full copy.
        m_data.push_back(std::move(newElement));
        return GetSize() - 1;
    }
    // Returns the index of the first appended element, which is the old size; an empty src changes
    // nothing and returns the size.
    INT_PTR Append(const CArray& src)
    {
        const INT_PTR nOld = GetSize();
        m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        return nOld;
    }
    // Replaces every element; nothing of the old contents stays.
    void Copy(const CArray& src) { m_data = src.m_data; }
    // A negative index or a count of 0 or less does nothing. An index past the end first pads with
    // value-initialized elements: size 2 and InsertAt(4, x, 2) pads to 4, then gives 6 with x at 4
    // and 5.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount <= 0)
            return;
        if (nIndex > GetSize())
            SetSize(nIndex);
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), newElement);
    }
    // The count is clamped at the end: on 5 elements, RemoveAt(3, 10) removes 3 and 4. A start
    // outside the array does nothing.
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount <= 0 || nIndex >= GetSize())
            return;
        const INT_PTR nEnd = std::min(GetSize(), nIndex + nCount);
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nEnd);
    }

    // Standard iteration, so range-for works.
    auto begin() { return m_data.begin(); }
    auto end() { return m_data.end(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }
    // The vector is the array's only state, so changes made through it leave nothing inconsistent.
    std::vector<TYPE>& vec() { return m_data; }
    const std::vector<TYPE>& vec() const { return m_data; }

private:
    std::vector<TYPE> m_data;
};

class CByteArray : public CArray<BYTE, BYTE>
{
};
class CWordArray : public CArray<WORD, WORD>
{
};
class CDWordArray : public CArray<DWORD, DWORD>
{
};
class CUIntArray : public CArray<UINT, UINT>
{
};
class CStringArray : public CArray<CString, const char*>
{
};
class CPtrArray : public CArray<void*, void*>
{
};
class CObject;
// Pointer arrays and lists hold bare pointers; removing or destroying them never deletes what they
// point to.
class CObArray : public CArray<CObject*, CObject*>
{
};

// A pointer array that hands out typed pointers.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS
{
public:
    // The stored pointer is static_cast from the base's element type, void* or CObject*, to TYPE.
    TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    // The stored slot is read as a TYPE, so a write through the returned reference changes the
    // element in the array.
    TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) { BASE_CLASS::InsertAt(nIndex, newElement, nCount); }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};

// ---------------------------------------------------------------------------
// Lists

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList
{
    // A node derives from the tag, so it converts to POSITION implicitly, and Node casts it back.
    struct CNode : CPositionTag
    {
        CNode* pNext = nullptr;
        CNode* pPrev = nullptr;
        // Nodes are built empty and then assigned, so TYPE must be default-constructible and
        // assignable.
        TYPE data{};
    };
    static CNode* Node(POSITION pos) { return static_cast<CNode*>(pos); }

public:
    CList() = default;
    // The block size is ignored: each node is its own allocation.
    explicit CList(INT_PTR /*nBlockSize*/) {}
    // Appends copies of the other list's elements in order; the new nodes mean positions in the
    // other list don't carry over.
    CList(const CList& other) { AddTail(&other); }
    // Without the self-check, RemoveAll would empty the source before it was copied.
    CList& operator=(const CList& other)
    {
        if (this != &other) {
            RemoveAll();
            AddTail(&other);
        }
        return *this;
    }
    // Destroying the list frees every node it owns.
    virtual ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // Requires a non-empty list: m_pHead and m_pTail are null on an empty one.
    TYPE& GetHead() { return m_pHead->data; }
    const TYPE& GetHead() const { return m_pHead->data; }
    TYPE& GetTail() { return m_pTail->data; }
    const TYPE& GetTail() const { return m_pTail->data; }

    TYPE RemoveHead()
    {
        CNode* p = m_pHead;
        // The value is copied out before Unlink deletes its node.
        TYPE value = p->data;
        Unlink(p);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* p = m_pTail;
        TYPE value = p->data;
        Unlink(p);
        return value;
    }
    // On an empty list the head position is null, which InsertBefore reads as the head, so the new
    // node becomes both head and tail.
    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(GetHeadPosition(), newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(GetTailPosition(), newElement); }
    void AddTail(const CList* pNewList)
    {
        // A null list appends nothing.
        for (CNode* p = pNewList ? pNewList->m_pHead : nullptr; p; p = p->pNext)
            AddTail(p->data);
    }
    void RemoveAll()
    {
        CNode* p = m_pHead;
        while (p) {
            // The successor is read before its node is deleted.
            CNode* pNext = p->pNext;
            delete p;
            p = pNext;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    // Null on an empty list, so a loop of while (pos) GetNext(pos) runs zero times.
    POSITION GetHeadPosition() const { return m_pHead; }
    POSITION GetTailPosition() const { return m_pTail; }
    // Returns the element at rPosition and moves it on. For A, B: pos at A returns A and moves to
    // B, then returns B and leaves pos null.
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* p = Node(rPosition);
        rPosition = p->pNext;
        return p->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* p = Node(rPosition);
        rPosition = p->pNext;
        return p->data;
    }
    // The mirror of GetNext: the position turns null after the head.
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* p = Node(rPosition);
        rPosition = p->pPrev;
        return p->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* p = Node(rPosition);
        rPosition = p->pPrev;
        return p->data;
    }
    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    // Only the removed position becomes invalid; every other node stays where it is, so other
    // positions keep working.
    void RemoveAt(POSITION position) { Unlink(Node(position)); }

    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        CNode* pNew = new CNode;
        pNew->data = newElement;
        // A null position means the head; if the list is empty, pAt stays null.
        CNode* pAt = Node(position);
        if (!pAt)
            pAt = m_pHead;
        // With pAt null, the new node has no neighbours, and the two checks below make it both
        // head and tail.
        pNew->pNext = pAt;
        pNew->pPrev = pAt ? pAt->pPrev : nullptr;
        if (pNew->pPrev)
            pNew->pPrev->pNext = pNew;
        else
            m_pHead = pNew;
        if (pAt)
            pAt->pPrev = pNew;
        else
            m_pTail = pNew;
        ++m_nCount;
        return pNew;
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* pNew = new CNode;
        pNew->data = newElement;
        // A null position means the tail; on an empty list pAt stays null and the new node becomes
        // both ends.
        CNode* pAt = Node(position);
        if (!pAt)
            pAt = m_pTail;
        pNew->pPrev = pAt;
        pNew->pNext = pAt ? pAt->pNext : nullptr;
        if (pNew->pNext)
            pNew->pNext->pPrev = pNew;
        else
            m_pTail = pNew;
        if (pAt)
            pAt->pNext = pNew;
        else
            m_pHead = pNew;
        ++m_nCount;
        return pNew;
    }

    // Swaps an element with its successor (none: no change); both keep their positions.
    void SwapWithNext(POSITION position)
    {
        // The nodes are relinked rather than their data swapped, so each POSITION still names the
        // same element.
        CNode* p = Node(position);
        CNode* pNext = p->pNext;
        if (!pNext)
            return;
        // For A B C D swapped at B: pBefore is A and pAfter is D. A then points to C, C to B, and
        // B to D, giving A C B D.
        CNode* pBefore = p->pPrev;
        CNode* pAfter = pNext->pNext;
        (pBefore ? pBefore->pNext : m_pHead) = pNext;
        pNext->pPrev = pBefore;
        pNext->pNext = p;
        p->pPrev = pNext;
        p->pNext = pAfter;
        (pAfter ? pAfter->pPrev : m_pTail) = p;
    }

    // Moves an element to the end; it keeps its position.
    void MoveToTail(POSITION position)
    {
        // The tail is left as it is. Otherwise the list holds at least two nodes, so after Detach
        // m_pTail is still non-null, and m_nCount stays as it was.
        CNode* p = Node(position);
        if (p == m_pTail)
            return;
        Detach(p);
        p->pPrev = m_pTail;
        p->pNext = nullptr;
        (m_pTail ? m_pTail->pNext : m_pHead) = p;
        m_pTail = p;
    }

    // A linear search from the head, or from just after startAfter, so passing the last match
    // finds the next one.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode* p = startAfter ? Node(startAfter)->pNext : m_pHead;
        for (; p; p = p->pNext)
            if (p->data == searchValue)
                return p;
        return nullptr;
    }
    // Walks from the head, which costs nIndex steps; an index outside 0 to count - 1 gives null.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* p = m_pHead;
        while (nIndex-- > 0)
            p = p->pNext;
        return p;
    }

private:
    // Takes a node out of the chain; the node itself stays.
    void Detach(CNode* p)
    {
        // Fixes the neighbours (or the ends) only. p keeps its stale links and the count is
        // unchanged, so the caller must relink p (MoveToTail) or delete it (Unlink).
        if (p->pPrev)
            p->pPrev->pNext = p->pNext;
        else
            m_pHead = p->pNext;
        if (p->pNext)
            p->pNext->pPrev = p->pPrev;
        else
            m_pTail = p->pPrev;
    }
    void Unlink(CNode* p)
    {
        Detach(p);
        delete p;
        --m_nCount;
    }

    // The count is kept beside the chain so that GetCount needs no walk.
    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

// Elements come in as const char* and are stored as CString.
class CStringList : public CList<CString, const char*>
{
public:
    CStringList() = default;
    explicit CStringList(INT_PTR nBlockSize) : CList(nBlockSize) {}
};
class CPtrList : public CList<void*, void*>
{
public:
    CPtrList() = default;
    explicit CPtrList(INT_PTR nBlockSize) : CList(nBlockSize) {}
};
class CObList : public CList<CObject*, CObject*>
{
public:
    CObList() = default;
    explicit CObList(INT_PTR nBlockSize) : CList(nBlockSize) {}
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS
{
public:
    // Each accessor reads the stored pointer's slot as TYPE; RemoveHead and RemoveTail static_cast
    // the value they take out.
    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
    TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
};

// ---------------------------------------------------------------------------
// Maps

template <class KEY>
struct CMapKeyHash
{
    // Plain keys use std::hash; CString keys hash their std::string.
    size_t operator()(const KEY& k) const { return std::hash<KEY>()(k); }
};
template <>
struct CMapKeyHash<CString>
{
    size_t operator()(const CString& k) const { return std::hash<std::string>()(k.str()); }
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap
{
    // Each entry is a node in the insertion-order chain as well as the target of m_index.
    struct CAssoc : CPositionTag
    {
        CAssoc* pNext = nullptr;
        CAssoc* pPrev = nullptr;
        KEY key{};
        VALUE value{};
    };
    static CAssoc* Assoc(POSITION pos) { return static_cast<CAssoc*>(pos); }

public:
    // The block size is ignored: each entry is its own allocation.
    explicit CMap(INT_PTR /*nBlockSize*/ = 10) {}
    // Copies in the other map's insertion order, so the copy iterates in the same order.
    CMap(const CMap& other) { CopyFrom(other); }
    CMap& operator=(const CMap& other)
    {
        if (this != &other) {
            RemoveAll();
            CopyFrom(other);
        }
        return *this;
    }
    virtual ~CMap() { RemoveAll(); }

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_index.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_index.empty(); }
    // Reserves buckets for nHashSize entries; the iteration order doesn't change.
    void InitHashTable(UINT nHashSize, BOOL /*bAllocNow*/ = TRUE) { m_index.reserve(nHashSize); }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        // Each lookup builds a KEY from ARG_KEY, which for string maps is a CString made from the
        // const char*.
        auto it = m_index.find(KEY(key));
        if (it == m_index.end())
            return FALSE;
        rValue = it->second->value;
        return TRUE;
    }
    BOOL LookupKey(ARG_KEY key, KEY& rKey) const
    {
        auto it = m_index.find(KEY(key));
        if (it == m_index.end())
            return FALSE;
        rKey = it->second->key;
        return TRUE;
    }
    // A missing key is added with a value-initialized value at the end of the order. An existing
    // key keeps its place: with a and b, m["a"] leaves a, b, and m["c"] gives a, b, c.
    VALUE& operator[](ARG_KEY key)
    {
        KEY k(key);
        auto it = m_index.find(k);
        if (it != m_index.end())
            return it->second->value;
        CAssoc* p = new CAssoc;
        p->key = k;
        p->pPrev = m_pTail;
        if (m_pTail)
            m_pTail->pNext = p;
        else
            m_pHead = p;
        m_pTail = p;
        // The key was already copied into the node, so k can be moved into the index.
        m_index.emplace(std::move(k), p);
        return p->value;
    }
    // Replacing an existing key's value keeps its place in the order.
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        auto it = m_index.find(KEY(key));
        if (it == m_index.end())
            return FALSE;
        // The entry leaves the index first, then the chain; any position naming it becomes
        // invalid, while others stay valid.
        CAssoc* p = it->second;
        m_index.erase(it);
        if (p->pPrev)
            p->pPrev->pNext = p->pNext;
        else
            m_pHead = p->pNext;
        if (p->pNext)
            p->pNext->pPrev = p->pPrev;
        else
            m_pTail = p->pPrev;
        delete p;
        return TRUE;
    }
    void RemoveAll()
    {
        // Nodes are freed through the chain; the index only points at them and is cleared
        // afterwards.
        CAssoc* p = m_pHead;
        while (p) {
            CAssoc* pNext = p->pNext;
            delete p;
            p = pNext;
        }
        m_pHead = m_pTail = nullptr;
        m_index.clear();
    }

    // Null on an empty map, which ends a GetNextAssoc loop at once.
    POSITION GetStartPosition() const { return m_pHead; }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        // Copies out the key and value and moves on; the position is null after the last entry.
        CAssoc* p = Assoc(rNextPosition);
        rKey = p->key;
        rValue = p->value;
        rNextPosition = p->pNext;
    }

private:
    void CopyFrom(const CMap& other)
    {
        // The other map's keys are unique, so each goes in once, appended in its order.
        for (CAssoc* p = other.m_pHead; p; p = p->pNext)
            (*this)[p->key] = p->value;
    }

    // Maps each key to its node and owns nothing; every node is in both the index and the chain.
    std::unordered_map<KEY, CAssoc*, CMapKeyHash<KEY>> m_index;
    CAssoc* m_pHead = nullptr;
    CAssoc* m_pTail = nullptr;
};

class CMapStringToPtr : public CMap<CString, const char*, void*, void*>
{
public:
    explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapStringToString : public CMap<CString, const char*, CString, const char*>
{
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapStringToOb : public CMap<CString, const char*, CObject*, CObject*>
{
public:
    explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*>
{
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*>
{
public:
    explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

// A map of pointers that hands out typed pointers.
template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS
{
public:
    explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
    BOOL Lookup(const KEY& key, VALUE& rValue) const
    {
        // raw has the base's value type, taken from operator[]'s return type, which is void* for
        // pointer maps; declval is unevaluated, so no entry is added.
        typename std::remove_reference_t<decltype(std::declval<BASE_CLASS>()[key])> raw{};
        if (!BASE_CLASS::Lookup(key, raw))
            return FALSE;
        rValue = static_cast<VALUE>(raw);
        return TRUE;
    }
    void SetAt(const KEY& key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    // This adds the key if it is missing, as the base does, and reads the stored slot as VALUE, so
    // writes land in the map.
    VALUE& operator[](const KEY& key) { return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key)); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        // The base fills raw, which is then static_cast to VALUE.
        typename std::remove_reference_t<decltype(std::declval<BASE_CLASS>()[rKey])> raw{};
        BASE_CLASS::GetNextAssoc(rPosition, rKey, raw);
        rValue = static_cast<VALUE>(raw);
    }
};
