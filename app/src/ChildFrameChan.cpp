#include "ChildFrameChan.h"

#include "DocTag.h"
#include "ListViewTag.h"
#include "MainFrame.h"
#include "TreeViewChan.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

IMPLEMENT_DYNCREATE(CChildFrameChan, CMDIChildWnd)

void CSplitterColumnWnd::HideColumn(int nColumn)
{
    if (m_nHiddenCol != -1 || nColumn < 0 || nColumn >= m_nCols)
        return;
    m_sizes = GetSizes();
    m_nHiddenCol = nColumn;
    for (int row = 0; row < m_nRows; ++row) {
        CWnd* pHidden = GetPane(row, nColumn);
        // The panes right of it move one column left; the hidden one takes the first id past the grid.
        for (int col = nColumn + 1; col < m_nCols; ++col)
            if (CWnd* p = GetPane(row, col))
                p->SetDlgCtrlID(IdFromRowCol(row, col - 1));
        if (pHidden) {
            pHidden->ShowWindow(SW_HIDE);
            pHidden->SetDlgCtrlID(static_cast<int>(AFX_IDW_PANE_FIRST) + 16 * row + m_nCols - 1);
        }
    }
    --m_nCols;
    RecalcLayout();
}

void CSplitterColumnWnd::ShowColumn()
{
    if (m_nHiddenCol == -1)
        return;
    const int nHidden = m_nHiddenCol;
    ++m_nCols;
    for (int row = 0; row < m_nRows; ++row) {
        CWnd* pHidden = GetPane(row, m_nCols - 1);
        for (int col = m_nCols - 2; col >= nHidden; --col)
            if (CWnd* p = GetPane(row, col))
                p->SetDlgCtrlID(IdFromRowCol(row, col + 1));
        if (pHidden) {
            pHidden->SetDlgCtrlID(IdFromRowCol(row, nHidden));
            pHidden->ShowWindow(SW_SHOW);
        }
    }
    m_nHiddenCol = -1;
    // The column comes back at its former width; a column never shown yet gets a fair share.
    std::vector<int> sizes = m_sizes;
    int nTotal = 0;
    for (int n : GetSizes())
        nTotal += n;
    if (sizes.size() == static_cast<size_t>(m_nCols) && static_cast<size_t>(nHidden) < sizes.size() &&
        sizes[static_cast<size_t>(nHidden)] < 100 && nTotal > 0) {
        sizes.assign(static_cast<size_t>(m_nCols), nTotal / (2 * (m_nCols - 1 > 0 ? m_nCols - 1 : 1)));
        sizes[static_cast<size_t>(nHidden)] = nTotal - nTotal / 2;
    }
    if (!sizes.empty())
        SetSizes(sizes);
    RecalcLayout();
}

CChildFrameChan::CChildFrameChan() = default;
CChildFrameChan::~CChildFrameChan() = default;

BOOL CChildFrameChan::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // A maximised child with caption and sizing border, without system menu.
    return CMDIChildWnd::LoadFrame(nIDResource, (dwDefaultStyle | WS_MAXIMIZE | WS_CAPTION | WS_THICKFRAME) & ~WS_SYSMENU,
                                   pParentWnd, pContext);
}

BOOL CChildFrameChan::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (!m_wndSplitter.CreateStatic(this, 1, 2) ||
        !m_wndSplitter2.CreateStatic(&m_wndSplitter, 2, 1, WS_CHILD | WS_VISIBLE,
                                     static_cast<UINT>(m_wndSplitter.IdFromRowCol(0, 1))) ||
        !m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CTreeViewChan), CSize(300, 100), pContext) ||
        !m_wndSplitter2.CreateView(0, 0, RUNTIME_CLASS(CListViewTag), CSize(100, 250), pContext) ||
        !m_wndSplitter2.CreateView(1, 0, RUNTIME_CLASS(CListViewTag), CSize(100, 100), pContext)) {
        m_wndSplitter2.DestroyWindow();
        m_wndSplitter.DestroyWindow();
        return FALSE;
    }
    if (auto* w = m_wndSplitter.GetSafeHwnd())
        w->show();
    HideItemPanes();
    CListViewTag* pUpper = GetUpperList();
    CListViewTag* pLower = GetLowerList();
    if (pUpper)
        pUpper->SetKind(0);
    if (pLower)
        pLower->SetKind(1);
    if (pLower)
        pLower->OnInitialUpdate();
    if (CTreeViewChan* pTree = GetTreeView())
        SetActiveView(pTree, FALSE);
    return TRUE;
}

void CChildFrameChan::ShowItemPanes()
{
    if (m_nItemPanesShown)
        return;
    m_wndSplitter.ShowColumn();
    m_nItemPanesShown = 1;
    FitItemPanes();
    if (auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        pFrame->ShowItemToolBar(TRUE);
}

void CChildFrameChan::HideItemPanes()
{
    if (!m_nItemPanesShown)
        return;
    m_wndSplitter.HideColumn(1);
    m_nItemPanesShown = 0;
    if (auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        pFrame->ShowItemToolBar(FALSE);
}

CListViewTag* CChildFrameChan::GetUpperList() const
{
    return dynamic_cast<CListViewTag*>(m_wndSplitter2.GetPane(0, 0));
}

CListViewTag* CChildFrameChan::GetLowerList() const
{
    return dynamic_cast<CListViewTag*>(m_wndSplitter2.GetPane(1, 0));
}

CTreeViewChan* CChildFrameChan::GetTreeView() const
{
    return dynamic_cast<CTreeViewChan*>(m_wndSplitter.GetPane(0, 0));
}

void CChildFrameChan::FitItemPanes()
{
    // A column the pane's edge cuts shows its head and cells cut: the panes end after the last column that
    // fits whole in half the window (the tree keeps the room for its own texts); the others are scrolled to.
    const std::vector<int> sizes = m_wndSplitter.ColumnSizes();
    if (!m_nItemPanesShown || sizes.size() != 2)
        return;
    std::vector<QTreeWidget*> lists;
    for (CListViewTag* pView : {GetUpperList(), GetLowerList()})
        if (QTreeWidget* pList = pView ? pView->GetListCtrl().GetTreeWidget() : nullptr)
            lists.push_back(pList);
    if (lists.empty())
        return;
    // The same column ends at the same place in both lists; their scroll bars always take their room.
    const int nColumns = lists.front()->header()->count();
    std::vector<int> widths(static_cast<size_t>(nColumns), 0);
    // The last column counts what it shows, not the rest of the list it was stretched to fill.
    for (QTreeWidget* pList : lists) {
        pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        for (int c = 0; c < nColumns && c < pList->header()->count(); ++c) {
            const int w = c + 1 < nColumns ? pList->header()->sectionSize(c)
                                           : std::max(pList->header()->sectionSizeHint(c),
                                                      static_cast<QAbstractItemView*>(pList)->sizeHintForColumn(c));
            widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], w);
        }
    }
    for (QTreeWidget* pList : lists)
        for (int c = 0; c < nColumns && c < pList->header()->count(); ++c)
            pList->header()->resizeSection(c, widths[static_cast<size_t>(c)]);
    QTreeWidget* pFirst = lists.front();
    const int nChrome = 2 * pFirst->frameWidth() + pFirst->verticalScrollBar()->sizeHint().width();
    const int nTotal = sizes[0] + sizes[1];
    const int nRoom = nTotal - nTotal / 2 - nChrome;
    int nWhole = widths.empty() ? 0 : widths.front();
    int nAll = 0;
    for (int w : widths) {
        nAll += w;
        if (nAll <= nRoom)
            nWhole = nAll;
    }
    const int nPane = std::min(nWhole + nChrome, nTotal);
    m_wndSplitter.SetColumnSizes({nTotal - nPane, nPane});
    // What the style gives the scroll bar beside the frame decides the viewport: match it exactly.
    const int nViewport = pFirst->viewport()->width();
    if (pFirst->isVisible() && nViewport > 0 && nViewport != nWhole) {
        const int nFixed = std::clamp(nPane + nWhole - nViewport, 0, nTotal);
        m_wndSplitter.SetColumnSizes({nTotal - nFixed, nFixed});
    }
}
