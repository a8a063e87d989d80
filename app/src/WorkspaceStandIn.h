// CWorkspaceStandIn: the workspace bar's place at the left of the main
// frame: the configuration view above the tabs of the device library and
// network views, in a sizable bar, until the workspace bar takes it over.
#pragma once

#include "SizableBar.h"

class QTabWidget;

class CWorkspaceStandIn : public CSizableBar
{
public:
    // The window must be a child of this bar.
    void SetTopPane(CWnd* pWnd);
    int AddTab(LPCTSTR lpszText, CWnd* pWnd);
    int GetTabCount() const;
    CString GetTabText(int nIndex) const;
    void SetActiveTab(int nIndex);
    int GetActiveTab() const;

private:
    void Layout();
    CWnd* m_pTop = nullptr;
    QTabWidget* m_pTabs = nullptr;
};
