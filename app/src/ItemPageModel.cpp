/*
 * Keeps the row table behind one item definition page and applies the page's definitions and
 * deletions to the topic's item list. Build sizes the rows from the topic's area and places each
 * shown, non-deleted item on them. The Define calls take their items from CItemDefineRules' plans,
 * and Append adds, registers and places each one. Delete clears rows and then either removes items
 * or marks them, and Settle later turns those marks into the final list.
 */
#include "ItemPageModel.h"

#include "ItemDefineRules.h"

#include <algorithm>
#include <cstring>

namespace {

// No I/O block is larger than 65535 bytes: a damaged size gives no more rows than that.
constexpr long long MAX_ROWS = 65535LL * 8;

// Image numbers drawn with the head mark in ItemRowImages: the first row of a single item or of an
// array's first element. ButtonStates offers Delete only on these rows.
const int kHeadImages[] = {2, 3, 6, 7, 10, 12, 16, 19, 24, 27};

// Image of byte b of element k (of n) of a numeric item of type 1..4.
int NumericImage(int nType, BOOL bArray, int k, int n, int b)
{
    const bool bFirst = k == 0, bLast = k == n - 1;
    switch (nType) {
    case 1:
        return !bArray ? 6 : bFirst ? 7 : bLast ? 9 : 8;
    case 2:
        if (!bArray) return b == 0 ? 10 : 11;
        return b == 0 ? (bFirst ? 12 : 13) : (bLast ? 15 : 14);
    default: {
        const int nBase = nType == 3 ? 16 : 24;
        if (!bArray) return nBase + (b == 0 ? 0 : b == 3 ? 2 : 1);
        if (b == 0) return nBase + (bFirst ? 3 : 4);
        if (b == 3) return nBase + (bLast ? 7 : 6);
        return nBase + 5;
    }
    }
}

} // namespace

BOOL CItemPageModel::Shows(const CTagItem& item) const
{
    if (item.m_nIOType != m_nDirection) return FALSE;
    return m_bNumeric ? item.m_nTagType >= 1 && item.m_nTagType <= 4 : item.m_nTagType == 0;
}

void CItemPageModel::Build()
{
    m_rows.clear();
    if (!m_pTopic) return;
    // Negative sizes count as 0. Numeric pages divide the size by 8, so a size of 100 gives 12
    // byte rows.
    long long nRows = std::max(m_pTopic->GetSize(m_nDirection), 0);
    if (m_bNumeric) nRows /= 8;
    m_rows.resize(static_cast<size_t>(std::min(nRows, MAX_ROWS)));
    for (ST_ROW& row : m_rows) row.nImage = FreeImage();
    // Items are placed in list order, so an item whose rows overlap an earlier item's overwrites
    // those rows.
    for (CTagItem& item : m_pTopic->m_items)
        if (Shows(item) && item.m_nEditState != ITEM_DELETED) Place(item);
}

int CItemPageModel::RowsOf(const CTagItem& item) const
{
    // Category 2 is an array of m_dwNbIfArray elements; for example a dword array of 5 covers 5 ×
    // 4 = 20 rows.
    const unsigned long long nCount = item.m_enCategory == 2 ? item.m_dwNbIfArray : 1;
    const unsigned long long nSize = m_bNumeric ? CItemDefineRules::ElementSize(item.m_nTagType - 1) : 1;
    const unsigned long long nRows = nCount * nSize;
    // Damaged records (an empty array, rows past the area) are not shown.
    if (nRows == 0 || item.m_dwOffset + nRows > m_rows.size()) return 0;
    return static_cast<int>(nRows);
}

void CItemPageModel::Place(CTagItem& item)
{
    const int nRows = RowsOf(item);
    if (nRows == 0) return;
    const BOOL bArray = item.m_enCategory == 2;
    const int nFirst = static_cast<int>(item.m_dwOffset);
    const CString strName = ItemName(item);
    const int s = m_bNumeric ? CItemDefineRules::ElementSize(item.m_nTagType - 1) : 1;
    const int n = nRows / s;
    for (int k = 0; k < n; ++k) {
        for (int b = 0; b < s; ++b) {
            ST_ROW& row = m_rows[static_cast<size_t>(nFirst + k * s + b)];
            row.pItem = nullptr;
            row.strName.Empty();
            if (m_bNumeric)
                row.nImage = NumericImage(item.m_nTagType, bArray, k, n, b);
            else
                row.nImage = !bArray ? 2 : k == 0 ? 3 : k == n - 1 ? 5 : 4;
        }
        ST_ROW& head = m_rows[static_cast<size_t>(nFirst + k * s)];
        if (!bArray)
            head.strName = strName;
        else if (k == 0)
            head.strName.Format("[%d] %s", 0, strName.GetString());
        else
            head.strName.Format("[%d]", k);
    }
    // Only an item's first row points at it, and Delete finds items through these pointers.
    m_rows[static_cast<size_t>(nFirst)].pItem = &item;
}

void CItemPageModel::ButtonStates(const std::vector<int>& selected, BOOL& bDefine, BOOL& bDelete) const
{
    // An empty or out-of-range selection leaves both FALSE. Once an occupied row is seen, Define
    // stays FALSE: [free, used] sets it and then clears it, while [used, free] never sets it.
    bDefine = bDelete = FALSE;
    BOOL bOccupied = FALSE;
    for (int nRow : selected) {
        if (nRow < 0 || nRow >= GetRowCount()) continue;
        const ST_ROW& row = Row(nRow);
        if (!IsFree(nRow)) {
            bOccupied = TRUE;
            bDefine = FALSE;
            const BOOL bHead = std::find(std::begin(kHeadImages), std::end(kHeadImages), row.nImage) != std::end(kHeadImages);
            // A committed item can be deleted only when it is not read-only; an item in any other
            // state always can.
            if (bHead && row.pItem && (row.pItem->m_nEditState != ITEM_COMMITTED || !row.pItem->m_byIsReadOnly))
                bDelete = TRUE;
        } else if (!bOccupied) {
            bDefine = TRUE;
        }
    }
}

CTagItem& CItemPageModel::Append(const CString& strName, int nType, int nCategory, DWORD dwCount, DWORD dwOffset)
{
    CTagItem item{};
    const size_t n = std::min<size_t>(static_cast<size_t>(strName.GetLength()), CItemDefineRules::MAX_NAME);
    std::memcpy(item.m_szName, strName.GetString(), n);
    item.m_nTagType = nType;
    item.m_nIOType = m_nDirection;
    item.m_enCategory = nCategory;
    item.m_dwNbIfArray = dwCount;
    item.m_dwOffset = dwOffset;
    item.m_nEditState = ITEM_CREATED;
    m_pTopic->m_items.push_back(item);
    CTagItem& stored = m_pTopic->m_items.back();
    if (m_pNames) (*m_pNames)[ItemName(stored).GetString()] = &stored;
    Place(stored);
    return stored;
}

void CItemPageModel::DefineDiscrete(const CString& strName, int nRows, int nFirst)
{
    if (!m_pTopic) return;
    for (const auto& planned : CItemDefineRules::PlanDiscrete(strName, nRows, nFirst))
        Append(planned.strName, 0, 1, 1, planned.dwOffset);
}

void CItemPageModel::DefineNumeric(const CString& strName, int nType, int nKind, int nRows, int nFirst)
{
    if (!m_pTopic) return;
    for (const auto& planned : CItemDefineRules::PlanNumeric(strName, nType, nKind, nRows, nFirst))
        Append(planned.strName, nType + 1, planned.bArray ? 2 : 1, planned.dwCount, planned.dwOffset);
}

void CItemPageModel::Clear(int nFirst, int nCount)
{
    for (int r = nFirst; r < nFirst + nCount && r < GetRowCount(); ++r) {
        ST_ROW& row = m_rows[static_cast<size_t>(r)];
        row.nImage = FreeImage();
        row.strName.Empty();
        row.pItem = nullptr;
    }
}

BOOL CItemPageModel::Delete(const std::vector<int>& selected)
{
    BOOL bRefused = FALSE;
    int nAfter = -1;
    for (int nRow : selected) {
        // nAfter skips the rest of an item just deleted, so selecting all of its rows deletes it
        // once. Rows without pItem are not an item's first row.
        if (nRow <= nAfter || nRow < 0 || nRow >= GetRowCount()) continue;
        CTagItem* pItem = Row(nRow).pItem;
        if (!pItem) continue;
        const BOOL bMadeHere = pItem->m_nEditState == ITEM_CREATED;
        if (!bMadeHere && pItem->m_byIsReadOnly) {
            bRefused = TRUE;
            continue;
        }
        const int nRows = RowsOf(*pItem);
        Clear(nRow, nRows);
        nAfter = nRow + nRows - 1;
        if (m_pNames) {
            auto it = m_pNames->find(ItemName(*pItem).GetString());
            // The entry is erased only when it points at this very item.
            if (it != m_pNames->end() && it->second == pItem) m_pNames->erase(it);
        }
        // An item made here leaves the list at once. An earlier item is only marked, so that
        // Settle can bring it back when the sheet closes without OK.
        if (bMadeHere)
            m_pTopic->m_items.remove_if([pItem](const CTagItem& i) { return &i == pItem; });
        else
            pItem->m_nEditState = ITEM_DELETED;
    }
    return bRefused;
}

BOOL CItemPageModel::Settle(CTagTopic& topic, BOOL bCommit)
{
    BOOL bChanged = FALSE;
    for (auto it = topic.m_items.begin(); it != topic.m_items.end();) {
        const int nState = it->m_nEditState;
        // Only the sheet's own marks are settled; anything else stays as it was.
        if (nState != ITEM_CREATED && nState != ITEM_DELETED) {
            ++it;
            continue;
        }
        bChanged = TRUE;
        // With OK, created items become committed and deleted ones are erased; otherwise created
        // ones are erased and deleted ones become committed again. `bCommit != FALSE` turns any
        // nonzero BOOL into true for the comparison.
        if ((nState == ITEM_CREATED) == (bCommit != FALSE)) {
            it->m_nEditState = ITEM_COMMITTED;
            ++it;
        } else {
            it = topic.m_items.erase(it);
        }
    }
    return bChanged;
}
