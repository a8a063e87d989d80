// CChildFrameChan: the window of one open channel: the channel tree on the
// left, the input and output item lists stacked on the right, shown only for
// a selected block. CSplitterColumnWnd hides and shows a splitter column.
#pragma once

#include "platform/ui/Frame.h"

class CListViewTag;
class CTreeViewChan;

class CSplitterColumnWnd : public CSplitterWnd
{
public:
    void HideColumn(int nColumn);
    void ShowColumn();
    std::vector<int> ColumnSizes() const { return GetSizes(); }
    void SetColumnSizes(const std::vector<int>& sizes) { SetSizes(sizes); }

private:
    int m_nHiddenCol = -1;
    std::vector<int> m_sizes;
};

class CChildFrameChan : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CChildFrameChan)

public:
    CChildFrameChan();
    ~CChildFrameChan() override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd = nullptr,
                   CCreateContext* pContext = nullptr) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void ShowItemPanes();
    void HideItemPanes();
    // The item lists' columns as wide in both lists, the item panes as wide as the whole columns that fit.
    void FitItemPanes();
    BOOL ItemPanesShown() const { return m_nItemPanesShown; }
    CListViewTag* GetUpperList() const;
    CListViewTag* GetLowerList() const;
    CTreeViewChan* GetTreeView() const;

private:
    CSplitterColumnWnd m_wndSplitter;
    CSplitterColumnWnd m_wndSplitter2;
    int m_nItemPanesShown = 1;
};
