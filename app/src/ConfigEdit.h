// CConfigEdit: the message view on the output bar, a report list of the
// logger's records (date, level, message) that copies, clears and sorts them.
#pragma once

#include "OutputLogger.h"

#include "platform/ui/Frame.h"

class CConfigEdit : public CListView, public COutputView
{
    DECLARE_DYNCREATE(CConfigEdit)

public:
    CConfigEdit();
    ~CConfigEdit() override;

    // COutputView.
    void ShowRecord(const ST_MESSAGE_RECORD& record) override;
    void RemoveOldestRow() override;
    void RemoveAllRows() override;

    // The output options changed the prefixes: columns and rows again.
    void ApplySwitches(BOOL bDate, BOOL bLevel);
    void BuildColumns();
    void OnCopy();
    void OnClear();
    void SortByColumn(int nColumn);

    int OnCreate(LPCREATESTRUCT lpcs) override;
    void OnDestroy() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

private:
    void ShowWholeText(int nRow);
    void FitColumnsTo(int nRow);

    int m_nKinds[3] = {0, 1, 2};
    int m_nColumns = 0;
    int m_nSortState = 2;
};
