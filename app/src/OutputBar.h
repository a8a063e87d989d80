// COutputBar: the sizable bar at the bottom of the main frame whose client
// is a tab control (id 482) with one tab per hosted view; the program hosts
// the message view under "Output Message View".
#pragma once

#include "SizableBar.h"

#include "platform/ui/ImageList.h"

#include <vector>

class QTabWidget;

class COutputBar : public CSizableBar
{
public:
    static constexpr UINT IDC_TABCTRL = 482;
    static constexpr UINT IDB_TABS = 240;
    static constexpr int TITLE_MAX = 31;

    COutputBar();
    ~COutputBar() override;

    // A view of that class as a bordered child of the bar, with its tab; FALSE when it cannot be made.
    BOOL AddView(LPCTSTR lpszLabel, CRuntimeClass* pViewClass, CCreateContext* pContext = nullptr);
    void SetActiveView(int nNewTab);
    void SetActiveView(CRuntimeClass* pViewClass);
    CView* GetActiveView() const { return m_pActiveView; }
    CView* GetView(int nView) const;
    CView* GetView(CRuntimeClass* pViewClass) const;
    int GetCurrentTab() const { return m_nActiveTab; }
    int GetViewCount() const { return static_cast<int>(m_views.size()); }
    CString GetViewTitle(int nView) const;
    CWnd& GetTabCtrl() { return m_tabctrl; }
    const CImageList& GetImageList() const { return m_images; }

    int OnCreate(LPCREATESTRUCT lpcs) override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    struct ST_TCB_ITEM {
        CView* pWnd = nullptr;
        char szLabel[TITLE_MAX + 1] = {};
    };
    class CTabWnd : public CWnd
    {
    protected:
        QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent) override;
    };
    QTabWidget* Tabs() const;

    CTabWnd m_tabctrl;
    int m_nActiveTab = 0;
    CView* m_pActiveView = nullptr;
    std::vector<ST_TCB_ITEM> m_views;
    CImageList m_images;
};

// Cuts a text to at most nMax bytes without splitting a UTF-8 character.
CString CutUtf8(const CString& str, int nMax);
