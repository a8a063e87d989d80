/*
 * Sorts a list control's rows by one column. The constructor swaps each row's data word for a
 * pointer to a record holding the column text, its number and the old word. Sort compares those
 * records, and the destructor puts the old words back.
 */
#include "ListCtrlSort.h"

#include <cstdlib>

namespace {
struct ST_COMPARE { BOOL bNumeric; bool bAscending; };

int Compare(LPARAM l1, LPARAM l2, LPARAM lSort)
{
    const auto* a = reinterpret_cast<const CListCtrlSort::ST_SORT_RECORD*>(l1);
    const auto* b = reinterpret_cast<const CListCtrlSort::ST_SORT_RECORD*>(l2);
    const auto* s = reinterpret_cast<const ST_COMPARE*>(lSort);
    // Descending order swaps the operands rather than negating the result.
    if (!s->bAscending)
        std::swap(a, b);
    if (s->bNumeric)
        return a->lNumber == b->lNumber ? 0 : (a->lNumber < b->lNumber ? -1 : 1);
    return a->strText.CompareNoCase(b->strText);
}
} // namespace

CListCtrlSort::CListCtrlSort(CListCtrl* pList, int nColumn, BOOL bNumeric) : m_pList(pList), m_bNumeric(bNumeric)
{
    for (int r = 0; pList && r < pList->GetItemCount(); ++r) {
        auto p = std::make_unique<ST_SORT_RECORD>();
        p->strText = pList->GetItemText(r, nColumn);
        // strtol reads only leading digits: "12 kB" gives 12, and text without a number gives 0.
        p->lNumber = std::strtol(p->strText.GetString(), nullptr, 10);
        p->dwData = pList->GetItemData(r);
        pList->SetItemData(r, reinterpret_cast<DWORD_PTR>(p.get()));
        m_records.push_back(std::move(p));
    }
}

CListCtrlSort::~CListCtrlSort()
{
    for (int r = 0; m_pList && r < m_pList->GetItemCount(); ++r)
        if (auto* p = reinterpret_cast<ST_SORT_RECORD*>(m_pList->GetItemData(r)))
            m_pList->SetItemData(r, p->dwData);
}

void CListCtrlSort::Sort(bool bAscending)
{
    ST_COMPARE cmp{m_bNumeric, bAscending};
    if (m_pList)
        m_pList->SortItems(Compare, reinterpret_cast<DWORD_PTR>(&cmp));
}
