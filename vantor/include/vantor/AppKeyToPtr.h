// Keyed pointer containers: an ordered map from a key (compared without regard
// to case, stored upper-cased) to a pointer, and a pointer array; both can own
// their objects.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"
#include "vantor/WordScan.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

// Final and without a virtual destructor: a group holds one, and every byte of
// a group counts when a device description holds tens of thousands of them.
template <class T>
class CAppKeyToPtr final
{
public:
    explicit CAppKeyToPtr(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
    ~CAppKeyToPtr() { RemoveAll(m_bAutoDelete); }
    CAppKeyToPtr(const CAppKeyToPtr&) = delete;
    CAppKeyToPtr& operator=(const CAppKeyToPtr&) = delete;

    void SetAutoDelete(BOOL bAutoDelete) { m_bAutoDelete = bAutoDelete; }

    // Appends (pAfter null) or inserts after pAfter; 0 and no change for a null
    // object, an empty key or a key already present.
    POSITION SetAt(const CString& strKey, T* pObject, POSITION pAfter = nullptr)
    {
        if (!pObject || strKey.IsEmpty())
            return nullptr;
        const size_t nHash = Hash(strKey);
        size_t nSlot = 0;
        // A taken slot shows in its tag: the slot itself, a cache miss in a large index,
        // is only written, which does not hold the insert up.
        if (m_nSlots == 0 ? FindInList(strKey) != nullptr : Tags()[nSlot = Probe(strKey, nHash)] != 0)
            return nullptr;
        // The index grows before the member goes in: a failed allocation changes nothing.
        const size_t nCount = static_cast<size_t>(m_members.GetCount()) + 1;
        if (m_nSlots == 0 ? nCount > kIndexFrom : nCount * 4 > static_cast<size_t>(m_nSlots) * 3) {
            Reindex(m_nSlots == 0 ? kIndexFrom * 4 : m_nSlots * 2);
            nSlot = FreeSlot(nHash);
        }
        const ST_MEMBER member{CString(), pObject};
        const POSITION pos = pAfter ? m_members.InsertAfter(pAfter, member) : m_members.AddTail(member);
        // The key goes straight into its node: one copy of it.
        try {
            (m_members.GetAt(pos).strKey = strKey).MakeUpper();
        } catch (...) {
            RemoveNode(pos);
            throw;
        }
        // The free slot the search ended on takes it: no second walk from its home.
        if (m_nSlots != 0)
            SetSlot(nSlot, {nHash, pos});
        return pos;
    }

    T* Lookup(const CString& strKey) const
    {
        const POSITION pos = Find(strKey);
        return pos ? m_members.GetAt(pos).pObject : nullptr;
    }

    BOOL RemoveKey(const CString& strKey, BOOL bDeleteObject)
    {
        POSITION pos = nullptr;
        if (m_nSlots == 0) {
            pos = FindInList(strKey);
        } else {
            const size_t nSlot = Probe(strKey, Hash(strKey));
            if (Tags()[nSlot] != 0) {
                pos = m_pSlots[nSlot].pos;
                EraseSlot(nSlot);
            }
        }
        if (!pos)
            return FALSE;
        T* pObject = m_members.GetAt(pos).pObject;
        RemoveNode(pos);
        if (bDeleteObject)
            delete pObject;
        return TRUE;
    }

    // A member's place as one who will replace it may keep it: good while no
    // member has left since (a removal frees its node), which ReplaceAtTail checks.
    struct ST_PLACE
    {
        POSITION pos = nullptr;
        size_t nRemovals = 0;
    };
    // The last member's place, when its object is pObject; an empty place otherwise.
    ST_PLACE GetTailPlace(const T* pObject) const
    {
        const POSITION pos = m_members.GetTailPosition();
        return pos && m_members.GetAt(pos).pObject == pObject ? ST_PLACE{pos, m_nRemovals} : ST_PLACE();
    }

    // Puts pObject in the place of the key's member and moves that member to the
    // end, as a removal and an append under the same key would, but without a
    // new node or a change to the index. Gives back the object it replaced (the
    // caller's now); null and no change for a null object or an absent key. A
    // place kept for the key spares the index search (in a large group a cache
    // miss on the slot and one on the node); a stale one is not trusted.
    T* ReplaceAtTail(const CString& strKey, T* pObject, const ST_PLACE& place = ST_PLACE())
    {
        POSITION pos = nullptr;
        if (pObject)
            pos = place.pos && place.nRemovals == m_nRemovals && SameKey(place.pos, strKey) ? place.pos : Find(strKey);
        if (!pos)
            return nullptr;
        T* pOld = std::exchange(m_members.GetAt(pos).pObject, pObject);
        m_members.MoveToTail(pos);
        return pOld;
    }

    void RemoveAll(BOOL bDeleteObjects)
    {
        // The index goes first: a destructor that looks a key up meanwhile walks
        // the members still here.
        m_pSlots.reset();
        m_nSlots = 0;
        // One walk: each member's node goes with its object while both are at hand. A
        // large group's members are cold by now: the objects a few members ahead are
        // asked for while this one goes (a hint, which reads nothing). A destructor that
        // takes a member out of this group sends the look-ahead back to the head.
        POSITION posAhead = m_members.GetHeadPosition();
        for (int i = 0; i < kDeleteAhead && posAhead; ++i)
            m_members.GetNext(posAhead);
        while (bDeleteObjects && !m_members.IsEmpty()) {
            if (posAhead) {
                const auto nAhead = reinterpret_cast<uintptr_t>(m_members.GetNext(posAhead).pObject);
                for (uintptr_t n = 0; n < kObjectBytes; n += 64)
                    __builtin_prefetch(reinterpret_cast<const void*>(nAhead + n));
            }
            T* pObject = m_members.GetHead().pObject;
            RemoveNode(m_members.GetHeadPosition());
            const size_t nRemovals = m_nRemovals;
            delete pObject;
            if (m_nRemovals != nRemovals)
                posAhead = m_members.GetHeadPosition();
        }
        m_members.RemoveAll();
        ++m_nRemovals;
    }

    INT_PTR GetCount() const { return m_members.GetCount(); }
    POSITION GetStartPosition() const { return m_members.GetHeadPosition(); }
    // The object at a position; the position moves to the next one.
    T* GetNext(POSITION& rPosition) const { return m_members.GetNext(rPosition).pObject; }
    // The upper-cased key at a position (the position does not move).
    const CString& GetKeyAt(POSITION position) const { return m_members.GetAt(position).strKey; }
    POSITION FindIndex(int nIndex) const { return m_members.FindIndex(nIndex); }

    // One place towards the end (swaps with its successor).
    void MoveUp(const CString& strKey)
    {
        if (const POSITION pos = Find(strKey))
            m_members.SwapWithNext(pos);
    }

    // One place towards the start (swaps with its predecessor).
    void MoveDown(const CString& strKey)
    {
        POSITION pos = Find(strKey);
        if (pos) {
            m_members.GetPrev(pos);
            if (pos)
                m_members.SwapWithNext(pos);
        }
    }

private:
    // A member in its place with its upper-cased key: the list node is the only
    // allocation a member needs, and its position stays valid until it goes.
    struct ST_MEMBER
    {
        CString strKey;
        T* pObject = nullptr;
    };
    // An index entry: the member's key hash beside it, so a probe reads a member
    // only when the hashes agree.
    struct ST_SLOT
    {
        size_t nHash;
        POSITION pos; // read only while its tag says it is taken
    };
    // Most groups hold a handful of members: up to this many are found by a walk
    // of the list; a larger one builds an index (open addressing, at most 3/4 full).
    static constexpr UINT kIndexFrom = 8;
    // How far, and how much of each object, the teardown fetches ahead.
    static constexpr int kDeleteAhead = 8;
    static constexpr size_t kObjectBytes = 256;

    // Keys are hashed and compared eight upper-cased bytes at a time, without a
    // copy: byte by byte, a lookup spent more on its key than on the index.
    static size_t Hash(const CString& strKey)
    {
        const std::string& key = strKey.str();
        const auto* p = reinterpret_cast<const unsigned char*>(key.data());
        size_t n = key.size();
        uint64_t nHash = n * 0x9e3779b97f4a7c15ULL;
        for (; n >= 8; p += 8, n -= 8)
            nHash = MixWord(nHash, WordScan::Load8(p));
        if (n != 0)
            nHash = MixWord(nHash, WordScan::LoadPart(p, n));
        // The low bits the index uses depend on every byte.
        nHash ^= nHash >> 33;
        nHash *= 0xff51afd7ed558ccdULL;
        nHash ^= nHash >> 33;
        return static_cast<size_t>(nHash);
    }
    static uint64_t MixWord(uint64_t nHash, uint64_t nWord)
    {
        nHash = (nHash ^ WordScan::UpperAscii(nWord)) * 0xc4ceb9fe1a85ec53ULL;
        return nHash ^ (nHash >> 29);
    }

    // The stored (upper-cased) key at pos against a key in any case.
    bool SameKey(POSITION pos, const CString& strKey) const
    {
        const std::string& stored = m_members.GetAt(pos).strKey.str();
        const std::string& wanted = strKey.str();
        if (stored.size() != wanted.size())
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(stored.data());
        const auto* q = reinterpret_cast<const unsigned char*>(wanted.data());
        size_t n = wanted.size();
        for (; n >= 8; p += 8, q += 8, n -= 8)
            if (WordScan::Load8(p) != WordScan::UpperAscii(WordScan::Load8(q)))
                return false;
        return n == 0 || WordScan::LoadPart(p, n) == WordScan::UpperAscii(WordScan::LoadPart(q, n));
    }

    // Every node goes through here: a kept place is stale once the count moves.
    void RemoveNode(POSITION pos)
    {
        m_members.RemoveAt(pos);
        ++m_nRemovals;
    }

    POSITION FindInList(const CString& strKey) const
    {
        for (POSITION pos = m_members.GetHeadPosition(); pos; m_members.GetNext(pos))
            if (SameKey(pos, strKey))
                return pos;
        return nullptr;
    }

    POSITION Find(const CString& strKey) const
    {
        if (m_nSlots == 0)
            return FindInList(strKey);
        // An absent key ends on a free slot, known from its tag without reading the slot.
        const size_t nSlot = Probe(strKey, Hash(strKey));
        return Tags()[nSlot] != 0 ? m_pSlots[nSlot].pos : nullptr;
    }

    // The slot holding the key, else the free slot where it would go. The tags are
    // read first, a slot only where its tag agrees.
    size_t Probe(const CString& strKey, size_t nHash) const
    {
        const size_t nMask = m_nSlots - 1;
        const unsigned char* pTags = Tags();
        const unsigned char nTag = TagOf(nHash);
        for (size_t i = nHash & nMask;; i = (i + 1) & nMask) {
            if (pTags[i] == 0)
                return i;
            if (pTags[i] == nTag && m_pSlots[i].nHash == nHash && SameKey(m_pSlots[i].pos, strKey))
                return i;
        }
    }

    // Beside the slots, a byte a slot: 0 while it is free, else the top bit and seven
    // bits of its hash. The tags alone say which slots are taken: a free slot is never
    // read, so a new index clears only its tags. A large group's index is a megabyte,
    // which the cache loses while a file is read; its tags are a sixteenth of it, and a
    // search for a key the group does not hold (every new member's) reads nothing else.
    // They live in the index's own block, behind its slots.
    static constexpr size_t kTagsPerSlot = sizeof(ST_SLOT);
    static unsigned char TagOf(size_t nHash) { return static_cast<unsigned char>(0x80u | ((nHash >> 57) & 0x7Fu)); }
    unsigned char* Tags() const { return reinterpret_cast<unsigned char*>(m_pSlots.get() + m_nSlots); }
    void SetSlot(size_t nSlot, const ST_SLOT& slot)
    {
        m_pSlots[nSlot] = slot;
        Tags()[nSlot] = TagOf(slot.nHash);
    }

    // Rebuilds the index with nSlots (a power of two) slots.
    void Reindex(UINT nSlots)
    {
        // Slots left unset: in a large index their zeroing was a pass over megabytes.
        std::unique_ptr<ST_SLOT[]> pOld =
            std::exchange(m_pSlots, std::make_unique_for_overwrite<ST_SLOT[]>(nSlots + nSlots / kTagsPerSlot));
        const UINT nOld = std::exchange(m_nSlots, nSlots);
        std::memset(Tags(), 0, nSlots);
        if (pOld) {
            const auto* pOldTags = reinterpret_cast<const unsigned char*>(pOld.get() + nOld);
            for (UINT i = 0; i < nOld; ++i)
                if (pOldTags[i] != 0)
                    Place(pOld[i]);
        } else {
            for (POSITION pos = m_members.GetHeadPosition(); pos;) {
                const POSITION posMember = pos;
                Place({Hash(m_members.GetNext(pos).strKey), posMember});
            }
        }
    }

    // The first free slot from the home of a hash on.
    size_t FreeSlot(size_t nHash) const
    {
        const size_t nMask = m_nSlots - 1;
        const unsigned char* pTags = Tags();
        size_t i = nHash & nMask;
        while (pTags[i] != 0)
            i = (i + 1) & nMask;
        return i;
    }

    void Place(const ST_SLOT& slot) { SetSlot(FreeSlot(slot.nHash), slot); }

    // Frees a slot, moving back the entries after it that would no longer be
    // reached from their home slot (no tombstones, so probes stay short).
    void EraseSlot(size_t nFree)
    {
        const size_t nMask = m_nSlots - 1;
        unsigned char* pTags = Tags();
        for (size_t j = (nFree + 1) & nMask; pTags[j] != 0; j = (j + 1) & nMask) {
            const size_t nHome = m_pSlots[j].nHash & nMask;
            // Stays when its home lies cyclically in (nFree, j].
            if (nFree <= j ? (nFree < nHome && nHome <= j) : (nFree < nHome || nHome <= j))
                continue;
            SetSlot(nFree, m_pSlots[j]);
            nFree = j;
        }
        pTags[nFree] = 0;
    }

    CList<ST_MEMBER> m_members;
    std::unique_ptr<ST_SLOT[]> m_pSlots; // the index; null while small
    UINT m_nSlots = 0;
    BOOL m_bAutoDelete;
    size_t m_nRemovals = 0; // nodes freed so far (see ST_PLACE)
};

template <class T>
class CAppPtrInArray : public CTypedPtrArray<CPtrArray, T*>
{
    using Base = CTypedPtrArray<CPtrArray, T*>;

public:
    explicit CAppPtrInArray(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
    ~CAppPtrInArray() { RemoveAll(m_bAutoDelete); }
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
