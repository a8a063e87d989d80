// Record arrays: the records of one type that a rule adds to one block. The
// array owns its zero-filled records; the block only points to them.
#pragma once

#include "common/CnfBlock.h"
#include "common/CnfBlockFile.h"

#include "vantor/AppException.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

// Pointers to objects of one type; an owning array deletes them when emptied or destroyed.
template <class T>
class CCnfPtrArray
{
public:
    explicit CCnfPtrArray(BOOL bOwns) : m_bOwns(bOwns) {}
    virtual ~CCnfPtrArray() { RemoveAll(); }
    CCnfPtrArray(const CCnfPtrArray&) = delete;
    CCnfPtrArray& operator=(const CCnfPtrArray&) = delete;

    // TRUE when appended, FALSE for a null pointer.
    BOOL AddIfNotNull(T* p)
    {
        if (p == nullptr)
            return FALSE;
        m_apItems.push_back(p);
        return TRUE;
    }
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_apItems.size()); }
    T* GetAt(INT_PTR nIndex) const { return m_apItems.at(static_cast<size_t>(nIndex)); }
    void RemoveAll()
    {
        if (m_bOwns) {
            for (T* p : m_apItems)
                delete p;
        }
        m_apItems.clear();
    }

private:
    BOOL m_bOwns;
    std::vector<T*> m_apItems;
};

template <class RECORD>
class CCnfRecordArray
{
    static_assert(std::is_trivially_copyable_v<RECORD> && alignof(RECORD) == 1, "a packed record of the file");

public:
    CCnfRecordArray() = default;
    ~CCnfRecordArray() = default;

    // The records go to a new block of the file from now on; those made before
    // stay in the block they were added to.
    void Declare(CCnfBlockFile* pFile)
    {
        if (pFile == nullptr)
            APP_THROW("Bad pointer");
        m_pBlock = pFile->AddBlock(sizeof(RECORD));
    }

    // A zero-filled record added to the block and kept by the array.
    RECORD* New()
    {
        if (m_pBlock == nullptr)
            APP_THROW("Bad pointer");
        RECORD* pRecord = new (std::nothrow) RECORD;
        if (pRecord == nullptr)
            APP_THROW("Bad pointer");
        std::memset(static_cast<void*>(pRecord), 0, sizeof(RECORD));
        m_records.AddIfNotNull(pRecord);
        m_pBlock->AddRecord(pRecord);
        return pRecord;
    }

    INT_PTR GetCount() const { return m_records.GetSize(); }
    RECORD* GetAt(INT_PTR nIndex) const { return m_records.GetAt(nIndex); }
    CCnfBlock* GetBlock() const { return m_pBlock; }

private:
    CCnfPtrArray<RECORD> m_records{TRUE};
    CCnfBlock* m_pBlock = nullptr;
};
