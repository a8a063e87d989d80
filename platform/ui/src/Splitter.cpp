/*
 * Lays out a static splitter as a single QSplitter that stacks its panes in one line: vertically
 * when there is more than one row, horizontally otherwise. CreateStatic checks the grid shape,
 * stores it, creates the window and hangs its widget in an MDI subwindow or an outer QSplitter.
 * CreateView then builds each pane's view and inserts it at its row or column index. Later lookups
 * find a pane by the control id it got from IdFromRowCol, not by its place in the splitter, and
 * pane sizes pass to and from the QSplitter as plain vectors.
 */
#include "platform/ui/Frame.h"

#include <QMdiSubWindow>
#include <QSplitter>

QWidget* CSplitterWnd::CreateWidget(LPCTSTR, DWORD, QWidget* pParent)
{
    // The orientation reads m_nRows, which CreateStatic stores before it calls CreateEx.
    auto* s = new QSplitter(m_nRows > 1 ? Qt::Vertical : Qt::Horizontal, pParent);
    s->setChildrenCollapsible(false);
    return s;
}

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    // One QSplitter holds only a single line of panes, so a grid with more than one row and more
    // than one column is refused: 3x1 and 1x3 pass, while 2x2 and 17x1 fail.
    if (!pParentWnd || nRows < 1 || nCols < 1 || (nRows > 1 && nCols > 1) || nRows > 16 || nCols > 16)
        return FALSE;
    m_nRows = m_nMaxRows = nRows;
    m_nCols = m_nMaxCols = nCols;
    if (!CWnd::CreateEx(0, "TarvicSplitter", "", dwStyle | WS_CHILD, CRect(0, 0, 100, 100), pParentWnd, nID))
        return FALSE;
    // Nesting takes effect only under an MDI subwindow or another QSplitter; under any other
    // parent the widget stays where creation put it.
    QWidget* pParent = pParentWnd->GetSafeHwnd();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(pParent))
        sub->setWidget(GetSafeHwnd());
    else if (auto* outer = qobject_cast<QSplitter*>(pParent))
        outer->addWidget(GetSafeHwnd());
    return TRUE;
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass)
        return FALSE;
    CObject* pObject = pViewClass->CreateObject();
    auto* pView = dynamic_cast<CView*>(pObject);
    if (!pView) {
        delete pObject;
        return FALSE;
    }
    CCreateContext context;
    if (pContext)
        context = *pContext;
    // The caller's context is copied and then given this view class, so a null pContext still
    // yields a complete context.
    context.m_pNewViewClass = pViewClass;
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, sizeInit.cx, sizeInit.cy), this,
                       static_cast<UINT>(IdFromRowCol(row, col)), &context)) {
        delete pView;
        return FALSE;
    }
    auto* s = qobject_cast<QSplitter*>(GetSafeHwnd());
    // The slot index is the row in a vertical splitter and the column in a horizontal one.
    s->insertWidget(m_nRows > 1 ? row : col, pView->GetSafeHwnd());
    std::vector<int> sizes = GetSizes();
    size_t n = static_cast<size_t>(m_nRows > 1 ? row : col);
    // QSplitter appends when the index is past its count. Creating pane 1 first in an empty
    // splitter leaves one size entry, so n = 1 fails the check and sizeInit is ignored.
    if (n < sizes.size()) {
        sizes[n] = m_nRows > 1 ? sizeInit.cy : sizeInit.cx;
        SetSizes(sizes);
    }
    return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    // Panes are matched by control id, because insertion order need not follow row or column
    // order.
    int nID = IdFromRowCol(row, col);
    for (QWidget* w : PaneWidgets()) {
        CWnd* p = CWnd::FromHandlePermanent(w);
        if (p && p->GetDlgCtrlID() == nID)
            return p;
    }
    return nullptr;
}

std::vector<QWidget*> CSplitterWnd::PaneWidgets() const
{
    std::vector<QWidget*> out;
    if (auto* s = qobject_cast<QSplitter*>(GetSafeHwnd()))
        for (int i = 0; i < s->count(); ++i)
            out.push_back(s->widget(i));
    return out;
}

std::vector<int> CSplitterWnd::GetSizes() const
{
    std::vector<int> out;
    if (auto* s = qobject_cast<QSplitter*>(GetSafeHwnd()))
        for (int n : s->sizes())
            out.push_back(n);
    return out;
}

void CSplitterWnd::SetSizes(const std::vector<int>& sizes)
{
    if (auto* s = qobject_cast<QSplitter*>(GetSafeHwnd()))
        s->setSizes(QList<int>(sizes.begin(), sizes.end()));
}

void CSplitterWnd::RecalcLayout()
{
    if (auto* s = qobject_cast<QSplitter*>(GetSafeHwnd()))
        s->refresh();
}
