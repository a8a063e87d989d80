// CListCtrlSort: sorts the rows of a report list by the text (or number) of
// one column, keeping each row's own data word.
#pragma once

#include "platform/ui/ListCtrl.h"

#include <memory>
#include <vector>

class CListCtrlSort
{
public:
    CListCtrlSort(CListCtrl* pList, int nColumn, BOOL bNumeric);
    // Puts every row's own data back.
    ~CListCtrlSort();
    CListCtrlSort(const CListCtrlSort&) = delete;
    CListCtrlSort& operator=(const CListCtrlSort&) = delete;
    void Sort(bool bAscending);

    struct ST_SORT_RECORD
    {
        CString strText;
        long lNumber;
        DWORD_PTR dwData;
    };

private:
    CListCtrl* m_pList;
    BOOL m_bNumeric;
    std::vector<std::unique_ptr<ST_SORT_RECORD>> m_records;
};
