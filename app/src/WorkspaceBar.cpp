/*
 * Builds and lays out the workspace bar's children, and moves height between the configuration
 * tree and the lower part. OnCreate makes the two toolbars, the optional logo, the separator
 * strip, the hidden device combo, the tab widget and the configuration view. AddView then adds one
 * view per tab: the first becomes active, and the rest start hidden and disabled. A tab change
 * runs SelectTab, which swaps the active view and loads the library or network toolbar, showing or
 * hiding the combo. OnSize places everything from the bar's height, and the mouse handlers drag
 * the separator, shifting every part below it by the same amount.
 */
#include "WorkspaceBar.h"

#include "AccessDLL.h"
#include "ConsoleApp.h"
#include "FrameResources.h"
#include "MainConfigView.h"
#include "OutputBar.h"
#include "WorkspaceResources.h"

#include "platform/ui/Gdi.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>
#include <cstring>

namespace {
constexpr int VSPLIT_CURSOR = 30981;
// The stock variable-pitch font (the window layer gives its proportional font).
constexpr int ANSI_VAR_FONT = 12;
} // namespace

// Bitmap button.

void CBarBitmapButton::SetBitmap(const QImage& image, BOOL bScaled)
{
    m_image = image;
    m_bScaled = bScaled;
    // Repaints so the new face shows without waiting for another paint event.
    Invalidate();
}

void CBarBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDraw)
{
    CDC* pDC = lpDraw ? CDC::FromHandle(lpDraw->hDC) : nullptr;
    QPainter* p = pDC ? pDC->GetPainter() : nullptr;
    // Drawing needs the painter that the device context wraps; with no painter or no image, the
    // button is left unpainted.
    if (!p || m_image.isNull())
        return;
    const CRect rc(lpDraw->rcItem);
    const QRect target(rc.left, rc.top, rc.Width(), rc.Height());
    if (m_bScaled) {
        // The bar gives the button the picture's shape: the whole picture fills it.
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(target, m_image);
        return;
    }
    // Unscaled, only the image's top-left part, clipped to the smaller of the two sizes, is
    // copied. A 2000x5 strip in a 300x5 button draws its first 300 columns. A button larger than
    // the image stretches that part to fill it.
    p->drawImage(target, m_image,
                 QRect(0, 0, std::min(rc.Width(), m_image.width()), std::min(rc.Height(), m_image.height())));
}

// Workspace bar.

QWidget* CWorkspaceBar::CTabWnd::CreateWidget(LPCTSTR, DWORD, QWidget* pParent)
{
    auto* t = new QTabWidget(pParent);
    // Tabs sit along the bottom edge, in the proportional stock font.
    t->setTabPosition(QTabWidget::South);
    t->setFont(GetStockFont(ANSI_VAR_FONT)->GetQFont());
    return t;
}

CWorkspaceBar::CWorkspaceBar() = default;

CWorkspaceBar::~CWorkspaceBar() = default;

// Null until m_wndTabs has been created.
QTabWidget* CWorkspaceBar::Tabs() const { return qobject_cast<QTabWidget*>(m_wndTabs.GetSafeHwnd()); }

int CWorkspaceBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CSizableBar::OnCreate(lpcs) == -1)
        return -1;
    // Registers the workspace's context menus. The loader does this once per process, so a second
    // bar does not load them again.
    LoadWorkspaceResources();
    CConsoleApp* pApp = AfxGetConsoleApp();
    QWidget* pClient = GetSafeHwnd();
    // The bar's toolbars live inside it, not in the frame's toolbar area.
    auto makeToolBar = [&](CToolBar& bar, UINT nID) {
        if (!bar.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
                          nID) ||
            !bar.LoadToolBar(nID))
            return false;
        // CreateEx may put the toolbar in a main window's toolbar area; removing it there and
        // reparenting it to the bar's widget keeps it inside the bar.
        auto* t = qobject_cast<QToolBar*>(bar.GetSafeHwnd());
        if (QMainWindow* w = qobject_cast<QMainWindow*>(t->parentWidget()))
            w->removeToolBar(t);
        t->setParent(pClient);
        t->setMovable(false);
        t->setIconSize(QSize(16, 15));
        // A click becomes a WM_COMMAND posted to the owner frame, with the command ID taken from
        // the action's data. The frame's command routing then handles it after the click returns.
        QObject::connect(t, &QToolBar::actionTriggered, t, [this](QAction* a) {
            if (CFrameWnd* pFrame = OwnerFrame())
                pFrame->PostMessage(WM_COMMAND, MAKEWPARAM(a->data().toUInt(), 0), 0);
        });
        bar.SetSizes(CSize(23, 21), CSize(16, 15));
        t->show();
        return true;
    };
    if (!makeToolBar(m_wndDescription, IDR_DESCRIPTION))
        return -1;
    // In this launch mode the description toolbar exists but is hidden, and MoveLogo then gives
    // the logo room starting at x = 7.
    if (pApp && pApp->GetLaunchMode() == LAUNCH_TPF_IN)
        m_wndDescription.ShowWindow(SW_HIDE);
    if (!makeToolBar(m_wndLibrary, IDR_LIBRARY))
        return -1;
    // The logo: only a file that loads as an image.
    QImage logo;
    // Without an application object, or when the file is missing or does not load as a BMP, the
    // logo stays null. No logo button is then made, and HasLogo returns FALSE.
    if (pApp) {
        const CString strLogo = pApp->GetInstallPath() + "/" + LOGO_FILE;
        if (!logo.load(QString::fromUtf8(strLogo.GetString()), "BMP"))
            logo = QImage();
    }
    if (!logo.isNull()) {
        // The rectangle is temporary; MoveLogo, run from OnSize, sizes the button to the scaled
        // picture.
        if (m_wndLogo.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(50, 0, 70, 200), this, IDC_BAR_BUTTON))
            m_wndLogo.SetBitmap(logo, TRUE);
    }
    // Unlike the logo, a separator that cannot be made fails the whole creation.
    if (!m_wndSeparator.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 190, 500, 195), this, IDC_BAR_BUTTON))
        return -1;
    m_wndSeparator.SetBitmap(LoadAppImage(IDB_SEPARATOR_STRIP));
    // Mouse events pass through the strip to the bar itself. There OnMouseMove tests the strip's
    // geometry and OnLButtonDown starts the drag.
    m_wndSeparator.GetSafeHwnd()->setCursor(Qt::SplitVCursor);
    m_wndSeparator.GetSafeHwnd()->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wndSeparator.GetSafeHwnd()->setObjectName(QStringLiteral("WorkspaceSeparator"));
    // Created without WS_VISIBLE and hidden again below; only ShowDeviceCombo, through the
    // plug-in, shows it.
    if (!m_wndCombo.Create(WS_CHILD | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_DISABLENOSCROLL,
                           CRect(0, 0, 166, 200), this, IDC_DEVICE_COMBO))
        return -1;
    m_wndCombo.SetFont(GetStockFont(ANSI_VAR_FONT));
    m_wndCombo.ShowWindow(SW_HIDE);
    if (!m_wndTabs.Create("TarvicTabCtrl", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_TABCTRL))
        return -1;
    // Tab icons come from one strip of 16-pixel cells, taken by tab index in AddView.
    m_images.Create(IDB_WORKSPACE_TABS, 16, 1, RGB(255, 0, 255));
    // Only user clicks reach this handler. AddView and SetActiveView change the index with signals
    // blocked, so SelectTab is not re-entered.
    QObject::connect(Tabs(), &QTabWidget::currentChanged, Tabs(), [this](int nTab) {
        SelectTab(nTab);
        RedrawNow();
    });
    m_pConfigView = new CMainConfigView;
    if (!m_pConfigView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                               AFX_IDW_PANE_FIRST, nullptr)) {
        if (!m_pConfigView->GetSafeHwnd())
            delete m_pConfigView;
        m_pConfigView = nullptr;
        return -1;
    }
    // Lets OnMouseMove see moves with no button held, which it needs to switch the cursor over the
    // separator.
    pClient->setMouseTracking(true);
    return 0;
}

BOOL CWorkspaceBar::AddView(LPCTSTR lpszTitle, CRuntimeClass* pViewClass, CCreateContext* pContext)
{
    if (!pViewClass || !Tabs())
        return FALSE;
    // The created object must be a CView. Any other object is deleted and nothing is added.
    CObject* pObject = pViewClass->CreateObject();
    auto* pView = dynamic_cast<CView*>(pObject);
    if (!pView) {
        delete pObject;
        return FALSE;
    }
    CCreateContext context;
    // Without a caller's context, an empty local one is passed to Create.
    if (!pContext)
        pContext = &context;
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, 0, pContext)) {
        if (!pView->GetSafeHwnd())
            delete pView;
        return FALSE;
    }
    ST_TAB tab;
    tab.pView = pView;
    const CString strTitle = CutUtf8(lpszTitle ? lpszTitle : "", TITLE_MAX);
    // The zero-filled szTitle gives the terminating zero after the copied bytes.
    std::memcpy(tab.szTitle, strTitle.GetString(), static_cast<size_t>(strTitle.GetLength()));
    const int nPos = static_cast<int>(m_tabs.size());
    m_tabs.push_back(tab);
    {
        // The insert runs with signals blocked, so the first tab's currentChanged does not run
        // SelectTab before the view is set up. The tab's page is an empty widget; the real view is
        // a sibling that OnSize lays over it.
        QSignalBlocker block(Tabs());
        Tabs()->insertTab(nPos, new QWidget, m_images.GetIcon(nPos), QString::fromUtf8(tab.szTitle));
    }
    // The first view becomes active directly; m_nCurrentTab already holds 0, so a later
    // SetActiveView(0) does nothing. Views added later wait hidden and disabled.
    if (nPos == 0) {
        m_pActiveView = pView;
        if (CFrameWnd* pFrame = OwnerFrame())
            pFrame->SetActiveView(pView, FALSE);
    } else {
        pView->EnableWindow(FALSE);
        pView->ShowWindow(SW_HIDE);
    }
    // Raised so the view sits above the tab widget's empty page.
    pView->GetSafeHwnd()->raise();
    pView->OnInitialUpdate();
    // Focus goes back to the configuration tree after every add.
    if (m_pConfigView)
        m_pConfigView->SetFocus();
    CRect rc;
    GetClientRect(&rc);
    // Setting m_bFirstLayout forces OnSize's full layout, so the new view gets its place even
    // though the height has not changed. Before the bar has a height, the first real OnSize does
    // this instead.
    if (rc.Height() > 0) {
        // Lay the new view out with the others.
        m_bFirstLayout = TRUE;
        OnSize(0, rc.Width(), rc.Height());
    }
    return TRUE;
}

CView* CWorkspaceBar::GetView(int nTab) const
{
    // An out-of-range index gives null.
    return nTab >= 0 && nTab < GetViewCount() ? m_tabs[static_cast<size_t>(nTab)].pView : nullptr;
}

CString CWorkspaceBar::GetViewTitle(int nTab) const
{
    return nTab >= 0 && nTab < GetViewCount() ? CString(m_tabs[static_cast<size_t>(nTab)].szTitle) : CString();
}

void CWorkspaceBar::LoadLibraryToolBar(UINT nID)
{
    // Reloading the same ID is skipped. After a change, the frame's update pass refreshes the new
    // buttons' states at once.
    if (m_nLibraryBar == nID)
        return;
    m_nLibraryBar = nID;
    m_wndLibrary.LoadToolBar(nID);
    if (CFrameWnd* pFrame = OwnerFrame())
        m_wndLibrary.OnUpdateCmdUI(pFrame);
}

void CWorkspaceBar::SelectTab(int nTab)
{
    SetActiveView(nTab);
    // Tab 0 shows the library toolbar with the device combo, and every later tab shows the network
    // toolbar without it. For -1 (no tab) nothing changes.
    if (nTab == 0) {
        LoadLibraryToolBar(IDR_LIBRARY);
        ShowDeviceCombo();
    } else if (nTab > 0) {
        LoadLibraryToolBar(IDR_NETWORK);
        HideDeviceCombo();
    }
}

void CWorkspaceBar::SetActiveView(int nTab)
{
    // Ignores no tab, the current tab and any index past the end.
    if (nTab == -1 || nTab == m_nCurrentTab || nTab >= GetViewCount())
        return;
    if (m_pActiveView) {
        m_pActiveView->EnableWindow(FALSE);
        m_pActiveView->ShowWindow(SW_HIDE);
    }
    m_pActiveView = m_tabs[static_cast<size_t>(nTab)].pView;
    m_pActiveView->EnableWindow(TRUE);
    m_pActiveView->ShowWindow(SW_SHOW);
    m_pActiveView->SetFocus();
    if (CFrameWnd* pFrame = OwnerFrame())
        pFrame->SetActiveView(m_pActiveView);
    m_pActiveView->Invalidate();
    m_nCurrentTab = nTab;
    // Blocked so that currentChanged does not call SelectTab back.
    QSignalBlocker block(Tabs());
    Tabs()->setCurrentIndex(nTab);
}

void CWorkspaceBar::ShowDeviceCombo()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    // The plug-in fills and shows the combo. Without the application or its plug-in, the combo
    // keeps its current state.
    if (CAccessDLL* pAccess = pApp ? pApp->GetAccessDLL() : nullptr)
        pAccess->EquipListShowCombo(&m_wndCombo);
    // The choices are the plug-in's, in its language: the box takes their width.
    if (QWidget* w = m_wndCombo.GetSafeHwnd())
        MoveCombo(w->y());
}

void CWorkspaceBar::HideDeviceCombo()
{
    m_wndCombo.ShowWindow(SW_HIDE);
}

void CWorkspaceBar::RedrawNow()
{
    if (QWidget* w = GetSafeHwnd())
        w->repaint();
}

void CWorkspaceBar::OnComboChosen()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    CAccessDLL* pAccess = pApp ? pApp->GetAccessDLL() : nullptr;
    if (!pAccess)
        return;
    // The list refreshes and the bar repaints only when the plug-in reports a change.
    if (pAccess->EquipListComboChanged(&m_wndCombo)) {
        pAccess->EquipListRefresh();
        RedrawNow();
    }
}

BOOL CWorkspaceBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The bar takes every notification from the device combo; only a confirmed choice
    // (CBN_SELENDOK) acts.
    if (LOWORD(wParam) == IDC_DEVICE_COMBO) {
        if (HIWORD(wParam) == CBN_SELENDOK)
            OnComboChosen();
        return TRUE;
    }
    return CSizableBar::OnCommand(wParam, lParam);
}

void CWorkspaceBar::OnUpdateCmdUI(CFrameWnd* pTarget)
{
    CSizableBar::OnUpdateCmdUI(pTarget);
    // The inner toolbars are the bar's own children, so their button states are refreshed from the
    // bar's update pass.
    if (m_wndDescription.GetSafeHwnd())
        m_wndDescription.OnUpdateCmdUI(pTarget);
    if (m_wndLibrary.GetSafeHwnd())
        m_wndLibrary.OnUpdateCmdUI(pTarget);
}

void CWorkspaceBar::OnSize(UINT nType, int cx, int cy)
{
    CSizableBar::OnSize(nType, cx, cy);
    const bool bHorzOrFloat = IsHorzDocked() || GetDockBarID() == 0;
    // The usable height loses 14 pixels when docked horizontally or floating (dock bar ID 0), and
    // 18 otherwise.
    const int h = cy - (bHorzOrFloat ? 14 : 18);
    MoveLogo(cx);
    if (m_wndDescription.GetSafeHwnd())
        m_wndDescription.MoveWindow(7, 7, 160, 30);
    if (!m_pConfigView || !m_wndTabs.GetSafeHwnd())
        return;
    // A full layout runs on the first size with a positive height, after AddView, and on every
    // later height change; a width-only change just widens the parts and keeps the user's
    // separator position. For example, docked vertically with cy = 614, h = 596 and h6 = 99: the
    // tree is at y 70, 99 high; the separator at 171; the toolbar at 179; the combo at 183; the
    // tabs at 209, 397 high; the views at 211, 371 high.
    if ((h > 0 && m_bFirstLayout) || (!m_bFirstLayout && cy != m_nLastHeight)) {
        const int h6 = h / 6;
        m_pConfigView->MoveWindow(7, 70, cx - 14, h6);
        m_wndSeparator.MoveWindow(7, h6 + 72, cx - 14, 5);
        m_wndLibrary.MoveWindow(7, h6 + 80, 167, 30);
        MoveCombo(h6 + 84);
        m_wndTabs.MoveWindow(7, h6 + 110, cx - 14, h - h6 - 100);
        for (const ST_TAB& tab : m_tabs)
            tab.pView->MoveWindow(9, h6 + 112, cx - 19, h - h6 - 126);
        // While h <= 0 the flag stays set, so the first usable size still does the full layout.
        if (h > 0)
            m_bFirstLayout = FALSE;
    } else if (!m_bFirstLayout) {
        // Keeps each part's y and height and changes only x and width.
        auto widen = [](CWnd& wnd, int x, int cxNew) {
            if (QWidget* w = wnd.GetSafeHwnd())
                wnd.MoveWindow(x, w->y(), cxNew, w->height());
        };
        widen(*m_pConfigView, 7, cx - 14);
        widen(m_wndSeparator, 7, cx - 14);
        widen(m_wndTabs, 7, cx - 14);
        for (const ST_TAB& tab : m_tabs)
            widen(*tab.pView, 9, cx - 19);
        widen(m_wndLibrary, 7, 167);
        if (QWidget* w = m_wndCombo.GetSafeHwnd()) {
            MoveCombo(w->y());
            w->update();
        }
    }
    m_nLastHeight = cy;
}

void CWorkspaceBar::MoveLogo(int cx)
{
    if (!m_wndLogo.GetSafeHwnd())
        return;
    // The whole picture, its shape kept, in the room right of the description toolbar and above the
    // configuration tree: at the room's right and centred in its height.
    const bool bToolBar = m_wndDescription.GetSafeHwnd() && m_wndDescription.GetSafeHwnd()->isVisibleTo(GetSafeHwnd());
    // Example: cx = 400 with the toolbar visible gives a room of 219x63. A 200x100 picture scales
    // to 126x63 and lands at x 267, y 4.
    const int nLeft = bToolBar ? LOGO_LEFT : 7;
    const QSize room(cx - 7 - nLeft, LOGO_BOTTOM - LOGO_TOP);
    const QSize size = room.isEmpty() ? QSize() : m_wndLogo.GetBitmap().size().scaled(room, Qt::KeepAspectRatio);
    // A bar too narrow to leave room (cx - 7 <= nLeft) hides the logo.
    if (size.isEmpty()) {
        m_wndLogo.ShowWindow(SW_HIDE);
        return;
    }
    m_wndLogo.MoveWindow(nLeft + room.width() - size.width(), LOGO_TOP + (room.height() - size.height()) / 2,
                         size.width(), size.height());
    m_wndLogo.ShowWindow(SW_SHOW);
}

void CWorkspaceBar::MoveCombo(int y)
{
    // The 200 pixels include the drop-down list: the closed box keeps its own height, above the tabs.
    m_wndCombo.MoveWindow(180, y, 166, 200);
    if (QWidget* w = m_wndCombo.GetSafeHwnd()) {
        // At least as wide as its longest choice, which shows whole in the closed box.
        int cx = 166;
        if (auto* pCombo = qobject_cast<QComboBox*>(w)) {
            // Computes the width the style needs for the widest item text plus the box's frame and
            // arrow, never less than 166.
            QStyleOptionComboBox opt;
            opt.initFrom(pCombo);
            opt.editable = pCombo->isEditable();
            int cxText = 0;
            for (int i = 0; i < pCombo->count(); ++i)
                cxText = std::max(cxText, pCombo->fontMetrics().horizontalAdvance(pCombo->itemText(i)));
            cx = std::max(cx, pCombo->style()->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                                                 QSize(cxText, pCombo->fontMetrics().height()), pCombo)
                                  .width());
        }
        w->resize(cx, std::min(200, w->sizeHint().height()));
        // Raised above the siblings it overlaps, such as the tabs.
        w->raise();
    }
}

void CWorkspaceBar::ClearOverSeparator()
{
    m_bOverSeparator = FALSE;
    if (QWidget* w = GetSafeHwnd())
        w->setCursor(Qt::ArrowCursor);
}

void CWorkspaceBar::Shift(CWnd& wnd, int dy, int dGrow)
{
    if (QWidget* w = wnd.GetSafeHwnd())
        wnd.MoveWindow(w->x(), w->y() - dy, w->width(), w->height() + dGrow);
}

void CWorkspaceBar::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bDragging) {
        // dy is positive when the mouse moves up, which shrinks the tree.
        int dy = m_nLastY - point.y;
        QWidget* pTree = m_pConfigView ? m_pConfigView->GetSafeHwnd() : nullptr;
        QWidget* pTabs = m_wndTabs.GetSafeHwnd();
        if (!pTree || !pTabs)
            return;
        // A fast mouse takes a part only down to its minimum, never past it.
        if (dy > 0)
            dy = std::min(dy, pTree->height() - MIN_TREE);
        else if (dy < 0)
            dy = std::max(dy, MIN_TABS - pTabs->height());
        // When clamping cancels or reverses the move (a part is already at its minimum), nothing
        // moves and m_nLastY keeps the old y. The pointer must then come back past that y before
        // the drag resumes. Example: a tree 20 high with the mouse 5 up gives dy = 0.
        if ((m_nLastY - point.y > 0 && dy <= 0) || (m_nLastY - point.y < 0 && dy >= 0))
            return;
        if (dy != 0) {
            m_pConfigView->MoveWindow(pTree->x(), pTree->y(), pTree->width(), pTree->height() - dy);
            Shift(m_wndSeparator, dy, 0);
            Shift(m_wndLibrary, dy, 0);
            Shift(m_wndCombo, dy, 0);
            // The tabs and views move up by dy and grow by dy, so their bottom edges stay put.
            // With dy = 10, the tree gives 10 pixels to the tabs.
            Shift(m_wndTabs, dy, dy);
            for (const ST_TAB& tab : m_tabs)
                Shift(*tab.pView, dy, dy);
        }
        m_nLastY = point.y;
        return;
    }
    QWidget* pSeparator = m_wndSeparator.GetSafeHwnd();
    // Only a visible separator counts as being under the pointer.
    m_bOverSeparator = pSeparator && pSeparator->isVisible() && pSeparator->geometry().contains(point.x, point.y);
    if (QWidget* w = GetSafeHwnd()) {
        // The framework's vertical split cursor (30981) over the strip.
        static_assert(VSPLIT_CURSOR == 30981);
        w->setCursor(m_bOverSeparator ? Qt::SplitVCursor : Qt::ArrowCursor);
    }
    CSizableBar::OnMouseMove(nFlags, point);
}

void CWorkspaceBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    // A press over the separator starts the drag and captures the mouse, so moves outside the bar
    // still arrive. The base class does not see this press.
    if (m_bOverSeparator) {
        m_nLastY = point.y;
        m_bDragging = TRUE;
        SetCapture();
        return;
    }
    CSizableBar::OnLButtonDown(nFlags, point);
}

void CWorkspaceBar::OnLButtonUp(UINT nFlags, CPoint point)
{
    // Releasing ends the drag and the capture; the separator keeps its new place.
    if (m_bDragging) {
        m_bDragging = FALSE;
        ReleaseCapture();
        return;
    }
    CSizableBar::OnLButtonUp(nFlags, point);
}
