/*
 * One block of a configuration file: parallel lists of record pointers, item pointers and item
 * sizes, one entry per record. SetItem and SetItemSize apply to the record added last and throw
 * before any record exists. Each record and item size is also reported to the owning file's size
 * totals.
 */
#include "common/CnfBlock.h"

#include "common/CnfBlockFile.h"

#include "vantor/AppException.h"

CCnfBlock::CCnfBlock(CCnfBlockFile* pParent, UINT nRecordSize) : m_pParent(pParent), m_nRecordSize(nRecordSize)
{
    if (pParent == nullptr)
        APP_THROW("Bad pointer");
    if (nRecordSize == 0)
        APP_THROW("Error");
}

CCnfBlock::~CCnfBlock() = default;

// The record pointer is stored, not its bytes; the record must stay valid until the file is
// written.
void CCnfBlock::AddRecord(void* pRecord)
{
    if (pRecord == nullptr)
        APP_THROW("Bad pointer");
    m_apRecords.push_back(pRecord);
    m_apItems.push_back(nullptr);
    m_anItemSizes.push_back(0);
    m_pParent->AddToSizeEstimate(m_nRecordSize);
}

void CCnfBlock::SetItem(void* pItem)
{
    m_apItems[GetLastIndex()] = pItem;
}

void CCnfBlock::SetItemSize(UINT nSize)
{
    const UINT nLast = GetLastIndex();
    // A second size for the same record replaces the first in the file's total too.
    m_pParent->AddToItemStoreSize(nSize, m_anItemSizes[nLast]);
    m_anItemSizes[nLast] = nSize;
    // Once any non-zero item size is set, the block counts as having items; a later size of zero
    // does not clear that.
    if (nSize != 0)
        m_bItems = TRUE;
}

UINT CCnfBlock::GetLastIndex() const
{
    if (m_apRecords.empty())
        APP_THROW("Error");
    return static_cast<UINT>(m_apRecords.size() - 1);
}
