/*
 * Arranges the bar's client widget in one of three ways: the top pane and the tab widget share a
 * vertical splitter when both exist, or whichever one exists fills the client alone. SetTopPane
 * and the first successful AddTab each rerun Layout, which empties the client's layout and
 * rebuilds it, so the pane and the first tab can come in either order.
 */
#include "WorkspaceStandIn.h"

#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

void CWorkspaceStandIn::SetTopPane(CWnd* pWnd)
{
    m_pTop = pWnd;
    Layout();
}

int CWorkspaceStandIn::AddTab(LPCTSTR lpszText, CWnd* pWnd)
{
    // Returns -1 without adding when the window or this bar has no widget yet; the tab widget is
    // only created by the first tab that passes this check.
    if (!pWnd || !pWnd->GetSafeHwnd() || !GetSafeHwnd())
        return -1;
    if (!m_pTabs) {
        m_pTabs = new QTabWidget(GetSafeHwnd());
        m_pTabs->setTabPosition(QTabWidget::South);
        m_pTabs->setDocumentMode(true);
        Layout();
    }
    return m_pTabs->addTab(pWnd->GetSafeHwnd(), QString::fromUtf8(lpszText ? lpszText : ""));
}

void CWorkspaceStandIn::Layout()
{
    QWidget* pClient = GetSafeHwnd();
    if (!pClient)
        return;
    auto* pLayout = qobject_cast<QVBoxLayout*>(pClient->layout());
    if (!pLayout) {
        pLayout = new QVBoxLayout(pClient);
        pLayout->setContentsMargins(0, 0, 0, 0);
    }
    // takeAt removes only the layout items, not the widgets, so the pane and the tabs survive to
    // be placed again below.
    while (pLayout->count() > 0)
        delete pLayout->takeAt(0);
    if (m_pTop && m_pTabs) {
        // Found again by object name so that a second Layout reuses the splitter rather than
        // creating another beside it.
        auto* pSplit = pClient->findChild<QSplitter*>(QStringLiteral("WorkspaceSplit"), Qt::FindDirectChildrenOnly);
        if (!pSplit) {
            pSplit = new QSplitter(Qt::Vertical, pClient);
            pSplit->setObjectName(QStringLiteral("WorkspaceSplit"));
        }
        pSplit->addWidget(m_pTop->GetSafeHwnd());
        pSplit->addWidget(m_pTabs);
        pSplit->setStretchFactor(0, 3);
        pSplit->setStretchFactor(1, 2);
        // Initial heights of 300 and 200 share the space in the same 3:2 ratio as the stretch
        // factors.
        pSplit->setSizes({300, 200});
        pLayout->addWidget(pSplit);
    } else if (m_pTop) {
        pLayout->addWidget(m_pTop->GetSafeHwnd());
    } else if (m_pTabs) {
        pLayout->addWidget(m_pTabs);
    }
}

int CWorkspaceStandIn::GetTabCount() const { return m_pTabs ? m_pTabs->count() : 0; }

CString CWorkspaceStandIn::GetTabText(int nIndex) const
{
    return m_pTabs ? CString(m_pTabs->tabText(nIndex).toUtf8().constData()) : CString();
}

void CWorkspaceStandIn::SetActiveTab(int nIndex)
{
    if (m_pTabs)
        m_pTabs->setCurrentIndex(nIndex);
}

int CWorkspaceStandIn::GetActiveTab() const { return m_pTabs ? m_pTabs->currentIndex() : -1; }
