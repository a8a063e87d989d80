// CWorkspaceBar: the sizable bar on the left of the main frame. From top to
// bottom: a logo, the description toolbar, the configuration tree, a
// separator strip that shares the height between the tree and the lower part,
// the library or network toolbar with the plug-in's device filter combo, and
// the tabs of the device library and network views.
// CBarBitmapButton: an owner-drawn button that shows one image.
#pragma once

#include "SizableBar.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ImageList.h"

#include <QImage>

#include <vector>

class CMainConfigView;
class QTabWidget;

class CBarBitmapButton : public CButton
{
public:
    // The image shown as the button's normal face: scaled whole to the button's size, or from its top left
    // corner at its own size.
    void SetBitmap(const QImage& image, BOOL bScaled = FALSE);
    const QImage& GetBitmap() const { return m_image; }
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

private:
    QImage m_image;
    BOOL m_bScaled = FALSE;
};

class CWorkspaceBar : public CSizableBar
{
public:
    static constexpr UINT IDC_TABCTRL = 482;
    static constexpr UINT IDC_DEVICE_COMBO = 3000;
    static constexpr UINT IDC_BAR_BUTTON = 1919;
    static constexpr UINT IDR_DESCRIPTION = 151;
    static constexpr UINT IDR_LIBRARY = 164;
    static constexpr UINT IDR_NETWORK = 166;
    static constexpr int TITLE_MAX = 31;
    static constexpr int MIN_TREE = 20;
    static constexpr int MIN_TABS = 50;
    static constexpr const char* LOGO_FILE = "EIP_Logo.bmp";
    // The logo's room: right of the description toolbar, above the configuration tree (at 70).
    static constexpr int LOGO_LEFT = 174;
    static constexpr int LOGO_TOP = 4;
    static constexpr int LOGO_BOTTOM = 67;

    CWorkspaceBar();
    ~CWorkspaceBar() override;

    // A view of that class as a bordered child of the bar, with its tab; FALSE when it cannot be made.
    BOOL AddView(LPCTSTR lpszTitle, CRuntimeClass* pViewClass, CCreateContext* pContext = nullptr);
    void SelectTab(int nTab);
    void SetActiveView(int nTab);
    void ShowDeviceCombo();
    void HideDeviceCombo();
    // Repaints the bar at once (invalidate, erase, update now).
    void RedrawNow();

    int GetCurrentTab() const { return m_nCurrentTab; }
    CView* GetActiveView() const { return m_pActiveView; }
    CView* GetView(int nTab) const;
    int GetViewCount() const { return static_cast<int>(m_tabs.size()); }
    CString GetViewTitle(int nTab) const;
    CMainConfigView* GetConfigView() const { return m_pConfigView; }
    CToolBar& GetDescriptionToolBar() { return m_wndDescription; }
    CToolBar& GetLibraryToolBar() { return m_wndLibrary; }
    // The toolbar resource the library toolbar shows (164 or 166).
    UINT GetLibraryToolBarId() const { return m_nLibraryBar; }
    CComboBox& GetDeviceCombo() { return m_wndCombo; }
    CWnd& GetTabCtrl() { return m_wndTabs; }
    CBarBitmapButton& GetLogo() { return m_wndLogo; }
    CBarBitmapButton& GetSeparator() { return m_wndSeparator; }
    BOOL HasLogo() const { return m_wndLogo.GetSafeHwnd() != nullptr; }
    BOOL IsOverSeparator() const { return m_bOverSeparator; }
    void ClearOverSeparator();
    BOOL IsDraggingSeparator() const { return m_bDragging; }

    int OnCreate(LPCREATESTRUCT lpcs) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget) override;

private:
    struct ST_TAB {
        CView* pView = nullptr;
        char szTitle[TITLE_MAX + 1] = {};
    };
    class CTabWnd : public CWnd
    {
    protected:
        QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent) override;
    };
    QTabWidget* Tabs() const;
    void LoadLibraryToolBar(UINT nID);
    void OnComboChosen();
    void MoveCombo(int y);
    void MoveLogo(int cx);
    // Moves a window by dy (and grows it by dGrow), keeping its width.
    static void Shift(CWnd& wnd, int dy, int dGrow);

    CTabWnd m_wndTabs;
    CToolBar m_wndDescription;
    CToolBar m_wndLibrary;
    UINT m_nLibraryBar = IDR_LIBRARY;
    CBarBitmapButton m_wndLogo;
    CBarBitmapButton m_wndSeparator;
    CComboBox m_wndCombo;
    CImageList m_images;
    int m_nCurrentTab = 0;
    CView* m_pActiveView = nullptr;
    CMainConfigView* m_pConfigView = nullptr;
    std::vector<ST_TAB> m_tabs;
    BOOL m_bOverSeparator = FALSE;
    BOOL m_bDragging = FALSE;
    int m_nLastY = 0;
    BOOL m_bFirstLayout = TRUE;
    int m_nLastHeight = 0;
};
