// Frames, views and the bars of a main window: the MDI frame over a
// QMainWindow with a QMdiArea, its MDI children (QMdiSubWindow), views (a
// tree or a report list filling the view), the static splitter, toolbars,
// the status bar, docking bars (QDockWidget) and accelerator tables.
//
// Commands: a menu item, toolbar button or accelerator sends WM_COMMAND to
// the frame, which routes it with OnCmdMsg (CN_COMMAND). Before a menu
// opens, and at each idle update for the toolbars, every item is asked with
// CN_UPDATE_COMMAND_UI and a CCmdUI; an item nobody updates is enabled when
// some target on the road says it handles the command, else greyed.
#pragma once

#include "platform/Object.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Wnd.h"

#include <functional>
#include <vector>

class CDocument;
class CDocTemplate;
class CFrameWnd;
class CMDIChildWnd;
class CView;
class QMdiArea;
class QMainWindow;

// The mouse cursor's screen position.
TARVIC_EXPORT BOOL GetCursorPos(LPPOINT lpPoint);

inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
inline constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
inline constexpr UINT ID_SEPARATOR = 0;
inline constexpr UINT ID_INDICATOR_CAPS = 0xE707;
inline constexpr UINT ID_INDICATOR_NUM = 0xE708;
inline constexpr UINT ID_INDICATOR_SCRL = 0xE709;

inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0400;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM;
inline constexpr UINT SBPS_NORMAL = 0x0000;
inline constexpr UINT SBPS_NOBORDERS = 0x0100;
inline constexpr UINT SBPS_POPOUT = 0x0200;
inline constexpr UINT SBPS_DISABLED = 0x04000000;
inline constexpr UINT SBPS_STRETCH = 0x08000000;

struct AFX_CMDHANDLERINFO {
    CWnd* pTarget = nullptr;
};

// The state of one command as the targets set it.
class TARVIC_EXPORT CCmdUI
{
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE)
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    virtual void SetCheck(int nCheck = 1)
    {
        m_nCheck = nCheck;
        m_bCheckChanged = TRUE;
    }
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bCheckChanged = FALSE;
};

struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// Accelerators: tables of keys by id, registered as the program's data.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
class TARVIC_EXPORT CAcceleratorTemplates
{
public:
    static void Register(UINT nID, const ACCEL* pTable, int nCount);
    static BOOL Find(UINT nID, std::vector<ACCEL>& table);
};
// TRUE when the key message matches an entry of the table (the first that
// matches wins); the command was then sent to the window as WM_COMMAND.
TARVIC_EXPORT BOOL TranslateAccelerator(CWnd* pWnd, const std::vector<ACCEL>& table, const MSG* pMsg);

// Toolbars: button command ids (0 a separator) by toolbar id, registered as
// the program's data; the image strip of the same id (16-pixel-wide images)
// comes from the deliverable's resources.
class TARVIC_EXPORT CToolBarTemplates
{
public:
    static void Register(UINT nID, const UINT* pButtons, int nCount);
    static BOOL Find(UINT nID, std::vector<UINT>& buttons);
};

class TARVIC_EXPORT CControlBar : public CWnd
{
public:
    DWORD GetBarStyle() const { return m_dwBarStyle; }
    void SetBarStyle(DWORD dw) { m_dwBarStyle = dw; }
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    // Asks the frame for the state of each command it shows.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget);

protected:
    DWORD m_dwBarStyle = 0;
    DWORD m_dwDockStyle = 0;
};

class TARVIC_EXPORT CToolBar : public CControlBar
{
public:
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  UINT nID = AFX_IDW_TOOLBAR);
    using CWnd::CreateEx;
    // The buttons of the toolbar template and its image strip; FALSE when no template has the id.
    BOOL LoadToolBar(UINT nIDResource);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    UINT GetItemID(int nIndex) const;
    // The image of each button's command (null pixmap for none): menus show them.
    QIcon GetButtonIcon(UINT nID) const;
    BOOL IsButtonEnabled(UINT nID) const;
    BOOL IsButtonChecked(UINT nID) const;
    // Presses the button as the user does (tests).
    BOOL PressButton(UINT nID);
    void OnUpdateCmdUI(CFrameWnd* pTarget) override;

protected:
    QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent) override;

private:
    void Rebuild();
    std::vector<UINT> m_buttons;
    std::vector<QIcon> m_icons;
    SIZE m_sizeImage{16, 15};
};

class TARVIC_EXPORT CStatusBar : public CControlBar
{
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    using CWnd::Create;
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    UINT GetPaneStyle(int nIndex) const;
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    // Background of the pane while enabled; CLR_DEFAULT (0xFF000000) for the bar's own.
    void SetPaneBkColor(int nIndex, COLORREF cr);
    COLORREF GetPaneBkColor(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    void OnUpdateCmdUI(CFrameWnd* pTarget) override;

protected:
    QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent) override;
    // The widget that holds a pane's place; a bar that paints its panes itself
    // gives a plain widget (no text drawn), whose width follows the pane's.
    virtual QWidget* CreatePaneWidget(QWidget* pBar);

private:
    struct ST_PANE {
        UINT nID = 0;
        UINT nStyle = 0;
        int cxWidth = 0;
        CString strText;
        COLORREF crBack = 0xFF000000;
        QWidget* pLabel = nullptr;
    };
    void Apply(int nIndex);
    std::vector<ST_PANE> m_panes;
};

// A docking bar (QDockWidget) whose content is a pane on top (optional)
// above a row of tabs, each showing one window.
class TARVIC_EXPORT CDockingBar : public CControlBar
{
public:
    BOOL Create(LPCTSTR lpszTitle, CWnd* pParentWnd, CSize sizeDefault, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP);
    using CWnd::Create;
    // The window must be a child of this bar.
    void SetTopPane(CWnd* pWnd);
    int AddTab(LPCTSTR lpszText, CWnd* pWnd);
    int GetTabCount() const;
    CString GetTabText(int nIndex) const;
    void SetActiveTab(int nIndex);
    int GetActiveTab() const;

protected:
    QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent) override;

private:
    void Layout();
    CWnd* m_pTop = nullptr;
    QWidget* m_pTabs = nullptr;
    QWidget* m_pContent = nullptr;
};

// Frames and views delete themselves with their window (PostNcDestroy), as
// the document template creates them by class.
class TARVIC_EXPORT CFrameWnd : public CWnd, public CObject
{
    DECLARE_DYNAMIC(CFrameWnd)

public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame window: the menu and accelerators of the id (when they exist).
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd = nullptr,
                           CCreateContext* pContext = nullptr);
    // Makes the views of the context (one view filling the client unless overridden).
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

    // The menu bar, rebuilt from the menu (not owned) each time it is set or drawn.
    BOOL SetMenu(CMenu* pMenu);
    CMenu* GetMenu() const { return m_pMenu; }
    void DrawMenuBar();
    // Accelerators of the id (CAcceleratorTemplates).
    void LoadAccelTable(UINT nID);

    virtual CView* GetActiveView() const { return m_pActiveView; }
    virtual void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void ActivateFrame(int nCmdShow = -1);

    // Bars.
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    // The tool tip of a command (text after the line break of its string).
    virtual BOOL GetToolTipText(UINT nID, CString& strTip);
    void SetStatusBar(CStatusBar* pBar) { m_pStatusBar = pBar; }
    CStatusBar* GetStatusBar() const { return m_pStatusBar; }

    // Commands: what the menu, a toolbar button or an accelerator sends.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The state of one command along the routing road (the framework rule for
    // commands nobody updates).
    void GetCommandState(UINT nID, CCmdUI& state);
    // Updates every toolbar and the status bar (the idle update).
    virtual void OnIdleUpdateCmdUI();
    void AddControlBar(CControlBar* pBar);
    // A bar that goes before its frame takes itself off the list.
    void RemoveControlBar(CControlBar* pBar);
    const std::vector<CControlBar*>& GetControlBars() const { return m_bars; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnClose() override;
    void OnDestroy() override;
    void PostNcDestroy() override;

    QMainWindow* GetMainWindow() const;
    // Owner-drawn popup items are measured and drawn by these (TRUE: done);
    // the menu bar's popups made from then on use them.
    using MenuMeasureFunction = std::function<BOOL(MEASUREITEMSTRUCT*)>;
    using MenuDrawFunction = std::function<BOOL(DRAWITEMSTRUCT*)>;
    void SetMenuOwnerDraw(MenuMeasureFunction measure, MenuDrawFunction draw);
    // A popup of the menu bar is about to open (before its items are updated).
    virtual void OnInitMenu(CMenu* pMenu);
    // Images of the menu items by command, from the toolbars registered here.
    void AddMenuImages(const CToolBar* pBar);
    void SetMenuIcon(UINT nID, const QIcon& icon);

protected:
    QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent) override;
    void UpdateMenu(QWidget* pMenu);

    CMenu* m_pMenu = nullptr;
    CView* m_pActiveView = nullptr;
    CStatusBar* m_pStatusBar = nullptr;
    std::vector<ACCEL> m_accel;
    std::vector<CControlBar*> m_bars;
    DWORD m_dwDockStyle = 0;
    UINT m_nIDHelp = 0;
    struct ST_MENU_ICON {
        UINT nID;
        QIcon icon;
    };
    std::vector<ST_MENU_ICON> m_menuIcons;
    MenuMeasureFunction m_fnMeasure;
    MenuDrawFunction m_fnDraw;
    bool m_bInDestructor = false;
};

class TARVIC_EXPORT CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNAMIC(CMDIFrameWnd)

public:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    void MDINext();
    // The children in creation order.
    std::vector<CMDIChildWnd*> GetMDIChildren() const;
    QMdiArea* GetMdiArea() const { return m_pArea; }
    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    friend class CMDIChildWnd;
    QMdiArea* m_pArea = nullptr;
    CMDIChildWnd* m_pLastActive = nullptr;
};

class TARVIC_EXPORT CMDIChildWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIChildWnd)

public:
    // Creates the child in the MDI area of the main frame (pParentWnd, or the program's main window).
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd = nullptr,
                   CCreateContext* pContext = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void ActivateFrame(int nCmdShow = -1) override;
    void OnClose() override;
    void OnDestroy() override;

protected:
    QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent) override;
};

// A view of a document. Tree and list views hold their control filling them;
// its notifications come to the view.
class TARVIC_EXPORT CView : public CWnd, public CObject
{
    DECLARE_DYNAMIC(CView)

public:
    CView();
    ~CView() override;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    // Creates the view as a child; the context's document gets it.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext);
    using CWnd::Create;
    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;
    virtual void OnInitialUpdate() {}
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnUpdate(CView*, LPARAM, CObject*) { Invalidate(); }
    // The view a focus window belongs to (the view or its control); null for none.
    static CView* FromFocus(CWnd* pFocus);
    // The control filling the view, or the view itself.
    virtual CWnd* GetInnerWindow() { return this; }
    // The control (or the view) took the focus: its frame makes it the active view.
    void NoteFocus();

    int OnCreate(LPCREATESTRUCT lpcs) override;
    void OnDestroy() override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void PostNcDestroy() override;

protected:
    QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent) override;
    friend class CDocument;
    bool m_bInDestructor = false;
    CDocument* m_pDocument = nullptr;
    CCreateContext* m_pCreateContext = nullptr;
};

class TARVIC_EXPORT CTreeView : public CView
{
    DECLARE_DYNAMIC(CTreeView)

public:
    CTreeView();
    ~CTreeView() override;
    CTreeCtrl& GetTreeCtrl() const;
    CWnd* GetInnerWindow() override;
    int OnCreate(LPCREATESTRUCT lpcs) override;
    // The style bits of the tree (TVS_*), set before creation.
    DWORD m_dwTreeStyle = 0;

private:
    class CInner;
    std::unique_ptr<CInner> m_pTree;
};

class TARVIC_EXPORT CListView : public CView
{
    DECLARE_DYNAMIC(CListView)

public:
    CListView();
    ~CListView() override;
    CListCtrl& GetListCtrl() const;
    CWnd* GetInnerWindow() override;
    int OnCreate(LPCREATESTRUCT lpcs) override;
    // The style bits of the list (LVS_*), set before creation.
    DWORD m_dwListStyle = 0;

private:
    class CInner;
    std::unique_ptr<CInner> m_pList;
};

// A static splitter: rows by columns of panes (one of them 1), each pane
// a child window with the id AFX_IDW_PANE_FIRST + 16 * row + column.
class TARVIC_EXPORT CSplitterWnd : public CWnd
{
public:
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);
    // The pane window that has the id of (row, col); null when none.
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    virtual void RecalcLayout();

protected:
    QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent) override;
    // The pane widgets in creation order (row-major over the first grid).
    std::vector<QWidget*> PaneWidgets() const;
    // Sizes of the splitter's panes along its direction.
    std::vector<int> GetSizes() const;
    void SetSizes(const std::vector<int>& sizes);

    int m_nRows = 0;
    int m_nCols = 0;
    int m_nMaxRows = 0;
    int m_nMaxCols = 0;
};
