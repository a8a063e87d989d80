/*
 * Hosts views as tabs of a sizable bar: a bottom-tabbed QTabWidget shows labels and icons over
 * empty pages, while the views themselves are child windows of the bar laid over it. AddView
 * creates each view and records it with its label in m_views. A tab change calls SetActiveView,
 * which hides and disables the old view, shows the new one and tells the owner frame. OnSize
 * places the tab control and every view inside the bar's client area, and CutUtf8 shortens labels
 * by bytes without splitting a UTF-8 character.
 */
#include "OutputBar.h"

#include "FrameResources.h"

#include <QSignalBlocker>
#include <QTabWidget>

#include <cstring>

CString CutUtf8(const CString& str, int nMax)
{
    std::string s = str.str();
    if (static_cast<int>(s.size()) <= nMax)
        return str;
    // A negative nMax counts as 0; s[n] is read only while n is above 0, and then n is within s.
    // Example: nMax 4 with "ab" followed by a 3-byte character steps n from 4 down to 2, giving
    // "ab".
    size_t n = static_cast<size_t>(std::max(nMax, 0));
    // Step back over continuation bytes so the cut falls before a whole character.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return CString(s.substr(0, n).c_str());
}

QWidget* COutputBar::CTabWnd::CreateWidget(LPCTSTR, DWORD, QWidget* pParent)
{
    auto* t = new QTabWidget(pParent);
    t->setTabPosition(QTabWidget::South);
    t->setFont(GetStockFont(DEFAULT_GUI_FONT)->GetQFont());
    return t;
}

COutputBar::COutputBar() = default;

COutputBar::~COutputBar() = default;

QTabWidget* COutputBar::Tabs() const { return qobject_cast<QTabWidget*>(m_tabctrl.GetSafeHwnd()); }

int COutputBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CSizableBar::OnCreate(lpcs) == -1)
        return -1;
    if (!m_tabctrl.Create("TarvicTabCtrl", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_TABCTRL))
        return -1;
    m_images.Create(IDB_TABS, 16, 1, RGB(255, 0, 255));
    // Clicking a tab switches the view; the signal is blocked wherever the code changes the tab
    // itself, so this does not call back into SetActiveView.
    QObject::connect(Tabs(), &QTabWidget::currentChanged, Tabs(), [this](int nTab) { SetActiveView(nTab); });
    return 0;
}

BOOL COutputBar::AddView(LPCTSTR lpszLabel, CRuntimeClass* pViewClass, CCreateContext* pContext)
{
    if (!pViewClass || !Tabs())
        return FALSE;
    CObject* pObject = pViewClass->CreateObject();
    auto* pView = dynamic_cast<CView*>(pObject);
    if (!pView) {
        delete pObject;
        return FALSE;
    }
    CCreateContext context;
    if (!pContext)
        pContext = &context;
    // Each view gets the next control id after the first pane id, by its position in m_views.
    const UINT nID = AFX_IDW_PANE_FIRST + static_cast<UINT>(m_views.size());
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, nID, pContext)) {
        // A view that never got its window is still ours to free.
        if (!pView->GetSafeHwnd())
            delete pView;
        return FALSE;
    }
    ST_TCB_ITEM item;
    item.pWnd = pView;
    const CString strTitle = CutUtf8(lpszLabel ? lpszLabel : "", TITLE_MAX);
    std::memcpy(item.szLabel, strTitle.GetString(), static_cast<size_t>(strTitle.GetLength()));
    const int nPos = static_cast<int>(m_views.size());
    m_views.push_back(item);
    {
        QSignalBlocker block(Tabs());
        auto* pPage = new QWidget;
        Tabs()->insertTab(nPos, pPage, m_images.GetIcon(nPos), QString::fromUtf8(item.szLabel));
    }
    // The first view becomes active at once; every later view stays hidden and disabled until its
    // tab is chosen.
    if (nPos == 0) {
        m_pActiveView = pView;
        if (CFrameWnd* pFrame = OwnerFrame())
            pFrame->SetActiveView(pView, FALSE);
    } else {
        pView->EnableWindow(FALSE);
        pView->ShowWindow(SW_HIDE);
    }
    pView->GetSafeHwnd()->raise();
    CRect rc;
    GetClientRect(&rc);
    // Layout is redone so the new view gets its place at once.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

CString COutputBar::GetViewTitle(int nView) const
{
    return nView >= 0 && nView < GetViewCount() ? CString(m_views[static_cast<size_t>(nView)].szLabel) : CString();
}

void COutputBar::SetActiveView(int nNewTab)
{
    // No tab (-1), the current tab or an index past the views is ignored.
    if (nNewTab == -1 || nNewTab == m_nActiveTab || nNewTab >= GetViewCount())
        return;
    if (m_pActiveView) {
        m_pActiveView->EnableWindow(FALSE);
        m_pActiveView->ShowWindow(SW_HIDE);
    }
    m_pActiveView = m_views[static_cast<size_t>(nNewTab)].pWnd;
    m_pActiveView->EnableWindow(TRUE);
    m_pActiveView->ShowWindow(SW_SHOW);
    m_pActiveView->SetFocus();
    if (CFrameWnd* pFrame = OwnerFrame())
        pFrame->SetActiveView(m_pActiveView);
    m_nActiveTab = nNewTab;
    QSignalBlocker block(Tabs());
    Tabs()->setCurrentIndex(nNewTab);
}

void COutputBar::SetActiveView(CRuntimeClass* pViewClass)
{
    for (size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i].pWnd->IsKindOf(pViewClass)) {
            SetActiveView(static_cast<int>(i));
            return;
        }
}

CView* COutputBar::GetView(int nView) const
{
    return nView >= 0 && nView < GetViewCount() ? m_views[static_cast<size_t>(nView)].pWnd : nullptr;
}

CView* COutputBar::GetView(CRuntimeClass* pViewClass) const
{
    for (const ST_TCB_ITEM& item : m_views)
        if (item.pWnd->IsKindOf(pViewClass))
            return item.pWnd;
    return nullptr;
}

void COutputBar::OnSize(UINT nType, int cx, int cy)
{
    CSizableBar::OnSize(nType, cx, cy);
    const bool bHorzOrFloat = IsHorzDocked() || GetDockBarID() == 0;
    // Margins: 14 pixels when docked horizontally or floating, 18 otherwise. A horizontal bar of
    // 300x200 gives a 286x186 tab control at (7,7) and 281x160 views at (9,9).
    const int h = cy - (bHorzOrFloat ? 14 : 18);
    if (m_tabctrl.GetSafeHwnd())
        m_tabctrl.MoveWindow(7, 7, cx - 14, h);
    for (const ST_TCB_ITEM& item : m_views)
        if (item.pWnd->GetSafeHwnd())
            item.pWnd->MoveWindow(9, 9, cx - 19, h - 26);
}
