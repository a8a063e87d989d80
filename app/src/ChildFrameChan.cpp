#include "ChildFrameChan.h"

#include "DocTag.h"
#include "ListViewTag.h"
#include "MainFrame.h"
#include "TreeViewChan.h"

#include <QWidget>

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
