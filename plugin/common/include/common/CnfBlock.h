// CCnfBlock: one block of a block file being built. It only points to its
// records and their variable items: the rule that made them owns them and keeps
// them until the writer has written the file.
#pragma once

#include "platform/Types.h"

#include <vector>

class CCnfBlockFile;

class CCnfBlock
{
public:
    // "Error" for a record size of 0, "Bad pointer" for no file.
    CCnfBlock(CCnfBlockFile* pParent, UINT nRecordSize);
    virtual ~CCnfBlock();
    CCnfBlock(const CCnfBlock&) = delete;
    CCnfBlock& operator=(const CCnfBlock&) = delete;

    // Appends a record without item; the file's size estimate grows by the record size.
    void AddRecord(void* pRecord);
    // The item and the item size of the last record ("Error" when there is none).
    // A size other than 0 marks the block as carrying an item index.
    void SetItem(void* pItem);
    void SetItemSize(UINT nSize);
    // "Error" for a block without records.
    UINT GetLastIndex() const;

    void* GetRecord(UINT nIndex) const { return m_apRecords.at(nIndex); }
    void* GetItem(UINT nIndex) const { return m_apItems.at(nIndex); }
    UINT GetItemSize(UINT nIndex) const { return m_anItemSizes.at(nIndex); }
    UINT GetRecordCount() const { return static_cast<UINT>(m_apRecords.size()); }
    UINT GetRecordSize() const { return m_nRecordSize; }
    BOOL HasItems() const { return m_bItems; }
    CCnfBlockFile* GetParent() const { return m_pParent; }

private:
    CCnfBlockFile* m_pParent;
    std::vector<void*> m_apRecords;
    UINT m_nRecordSize;
    std::vector<void*> m_apItems;
    BOOL m_bItems = FALSE;
    std::vector<UINT> m_anItemSizes;
};
