/*
 * The network tab of the workspace bar: a tree view that the access plug-in, reached through the
 * console app, fills with the network of the current channel, or a single "not available" node
 * when there is no plug-in or its refresh fails. ShowChannelNetwork rebuilds the tree only when
 * module, channel or protocol change. Five network commands arrive through OnCmdMsg from menus,
 * the context menu, double click or Space, and each re-checks IsEnabled against the plug-in's
 * supported-command slots. A drag holds mouse capture, so OnMouseMove and OnLButtonUp drive DragTo
 * and DropAt, and a drop over a channel tree hands the item to the plug-in.
 */
#include "MainOnLineView.h"

#include "AccessDLL.h"
#include "Commands.h"
#include "ConsoleApp.h"
#include "DocChan.h"
#include "FrameResources.h"
#include "MainEquipView.h"
#include "MainFrame.h"
#include "MenuPainter.h"
#include "Resource.h"
#include "TreeViewChan.h"
#include "WorkspaceBar.h"
#include "WorkspaceResources.h"

#include "platform/MessageBox.h"

#include <QWidget>

IMPLEMENT_DYNCREATE(CMainOnLineView, CTreeView)

CMainOnLineView::CMainOnLineView()
{
    // Show the selection even without focus, so the item the network commands act on stays visible
    // while a menu or another pane has focus.
    m_dwTreeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
}

CMainOnLineView::~CMainOnLineView() = default;

int CMainOnLineView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CTreeView::OnCreate(lpcs) == -1)
        return -1;
    // Magenta is transparent in both lists; the drag list holds 32-pixel images, index 0 for a
    // single item and 1 for the whole network (see BeginDrag).
    m_treeImages.Create(IDB_NETWORK_TREE, 16, 2, RGB(255, 0, 255));
    m_dragImages.Create(IDB_DRAG_IMAGES, 32, 1, RGB(255, 0, 255));
    // Menu keys open the context menu under the selected item rather than at the mouse.
    InstallMenuKeys(GetTreeCtrl().GetSafeHwnd(), [this] { ShowContextMenuAtSelection(); });
    // Start with the "not available" node; a real network appears only through ShowChannelNetwork.
    ResetNetwork();
    return 0;
}

void CMainOnLineView::OnInitialUpdate()
{
    GetTreeCtrl().SetImageList(&m_treeImages, TVSIL_NORMAL);
    if (HTREEITEM h = GetTreeCtrl().GetRootItem(); h && m_pNotAvailable)
        GetTreeCtrl().Expand(h, TVE_EXPAND);
}

void CMainOnLineView::OnDestroy()
{
    DeleteAll();
    CTreeView::OnDestroy();
}

CAccessDLL* CMainOnLineView::Plugin()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    return pApp ? pApp->GetAccessDLL() : nullptr;
}

void CMainOnLineView::DeleteAll()
{
    // Items are cleared before the node is freed, so no item keeps data pointing at a released
    // node; the hwnd check lets this run after the window is gone.
    if (GetSafeHwnd())
        GetTreeCtrl().DeleteAllItems();
    m_pNotAvailable.reset();
}

void CMainOnLineView::ShowNotAvailable()
{
    // A non-null m_pNotAvailable marks "no network shown", which OnInitialUpdate and BeginDrag
    // test; the only item's data points at this node.
    m_pNotAvailable = std::make_unique<CTreeNode>(0);
    GetTreeCtrl().InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, LoadAppString(IDS_NOT_AVAILABLE), 0, 0, 0,
                             0, reinterpret_cast<LPARAM>(m_pNotAvailable.get()), TVI_ROOT, TVI_LAST);
}

void CMainOnLineView::ResetNetwork()
{
    m_wProtocol = 0;
    GetTreeCtrl().SetImageList(&m_treeImages, TVSIL_NORMAL);
    DeleteAll();
    ShowNotAvailable();
}

void CMainOnLineView::ShowChannelNetwork(CDocChan* pDoc)
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp || !pDoc)
        return;
    const WORD wModule = static_cast<WORD>(pDoc->GetBoard());
    const WORD wChannel = static_cast<WORD>(pDoc->GetChannel());
    const WORD wProtocol = pApp->GetCurrentProtocol();
    // Example: moving from board 1 channel 2 to channel 3 rebuilds; coming back to channel 2 with
    // the same protocol rebuilds again, but re-selecting the shown channel returns here and keeps
    // expansion and selection.
    if (wModule == m_wModule && wChannel == m_wChannel && wProtocol == m_wProtocol)
        return;
    GetTreeCtrl().SetImageList(&m_treeImages, TVSIL_NORMAL);
    m_wModule = wModule;
    m_wChannel = wChannel;
    m_wProtocol = wProtocol;
    DeleteAll();
    // The plug-in receives the tree control and fills it itself; without a plug-in or when
    // NetConfigRefresh returns false, the placeholder is shown instead.
    CAccessDLL* pAccess = Plugin();
    if (pAccess) {
        pAccess->NetConfigInit(&GetTreeCtrl());
        if (pAccess->NetConfigRefresh()) {
            if (HTREEITEM hRoot = GetTreeCtrl().GetRootItem()) {
                GetTreeCtrl().SelectItem(hRoot);
                GetTreeCtrl().Expand(hRoot, TVE_EXPAND);
            }
            return;
        }
    }
    ShowNotAvailable();
}

BOOL CMainOnLineView::IsCommandAvailable(int nSlot)
{
    // A slot out of range, or a hidden view (another tab active), disables the command.
    if (nSlot < 0 || nSlot >= SLOT_COUNT || !IsWindowVisible())
        return FALSE;
    CAccessDLL* pAccess = Plugin();
    if (!pAccess)
        return FALSE;
    // A plug-in without the supported-command entry point gets every in-range slot enabled.
    if (!pAccess->CheckFunction(ENTRY_NetConfigSupportedCommand))
        return TRUE;
    // Zero-filled so any slot the plug-in leaves unset stays disabled.
    DWORD flags[SLOT_COUNT] = {};
    pAccess->NetConfigSupportedCommand(flags);
    return flags[nSlot] ? TRUE : FALSE;
}

BOOL CMainOnLineView::IsEnabled(UINT nID)
{
    switch (nID) {
    case ID_NET_READ:
        return IsCommandAvailable(SLOT_READ);
    case ID_NET_INSERT:
    case ID_DUPLICATE:
        return IsCommandAvailable(SLOT_INSERT);
    case ID_NET_PROPERTIES:
        return IsCommandAvailable(SLOT_PROPERTIES);
    // Replace-all needs a root with at least one child; a lone placeholder root has none.
    case ID_NET_REPLACE_ALL: {
        HTREEITEM hRoot = GetTreeCtrl().GetRootItem();
        return IsCommandAvailable(SLOT_REPLACE_ALL) && hRoot && GetTreeCtrl().GetChildItem(hRoot);
    }
    case ID_NET_ONLINE_ACTION:
        return IsCommandAvailable(SLOT_ONLINE);
    default:
        return FALSE;
    }
}

void CMainOnLineView::RedrawBar()
{
    if (CMainFrame* pFrame = GetMainFrame())
        pFrame->GetWorkspaceBar().RedrawNow();
}

void CMainOnLineView::ReadNetwork()
{
    CAccessDLL* pAccess = Plugin();
    if (!pAccess || !IsEnabled(ID_NET_READ))
        return;
    CMainFrame* pFrame = GetMainFrame();
    // Unsaved configuration prompts first: Cancel aborts, Yes saves and then reads, No reads
    // without saving.
    if (pFrame && pFrame->IsConfigurationModified()) {
        const int nAnswer = AfxMessageBox(LoadAppString(IDS_SAVE_BEFORE_NETWORK), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (nAnswer == IDCANCEL)
            return;
        if (nAnswer == IDYES)
            pFrame->OnSave();
        // The save may have replaced the plug-in's state: ask again.
        pAccess = Plugin();
        if (!pAccess)
            return;
    }
    pAccess->NetConfigGetNetwork(0);
    Invalidate();
    RedrawBar();
}

void CMainOnLineView::InsertInConfiguration()
{
    HTREEITEM hItem = GetTreeCtrl().GetSelectedItem();
    CAccessDLL* pAccess = Plugin();
    // The item data handed over is whatever the plug-in stored for that item when it filled the
    // tree.
    if (pAccess && hItem && IsEnabled(ID_NET_INSERT))
        pAccess->NetConfigCopy(GetTreeCtrl().GetItemData(hItem));
}

void CMainOnLineView::OnProperties()
{
    CAccessDLL* pAccess = Plugin();
    if (!pAccess || !IsEnabled(ID_NET_PROPERTIES))
        return;
    RedrawBar();
    pAccess->NetConfigOnProperty();
}

void CMainOnLineView::InsertAndReplaceAll()
{
    CAccessDLL* pAccess = Plugin();
    if (pAccess && IsEnabled(ID_NET_REPLACE_ALL))
        pAccess->NetConfigImport();
}

void CMainOnLineView::OnlineAction()
{
    CAccessDLL* pAccess = Plugin();
    if (pAccess && IsEnabled(ID_NET_ONLINE_ACTION))
        pAccess->NetConfigOnLine();
}

BOOL CMainOnLineView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // One ID-to-handler table serves both the update pass and the command pass, so both use the
    // same IsEnabled check.
    void (CMainOnLineView::*pfn)() = nullptr;
    switch (nID) {
    case ID_NET_READ: pfn = &CMainOnLineView::ReadNetwork; break;
    case ID_NET_INSERT:
    case ID_DUPLICATE: pfn = &CMainOnLineView::InsertInConfiguration; break;
    case ID_NET_PROPERTIES: pfn = &CMainOnLineView::OnProperties; break;
    case ID_NET_REPLACE_ALL: pfn = &CMainOnLineView::InsertAndReplaceAll; break;
    case ID_NET_ONLINE_ACTION: pfn = &CMainOnLineView::OnlineAction; break;
    default:
        return CTreeView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    // The update pass only sets the enable state and never runs the handler.
    if (nCode == CN_UPDATE_COMMAND_UI) {
        if (auto* pUI = static_cast<CCmdUI*>(pExtra))
            pUI->Enable(IsEnabled(nID));
        return TRUE;
    }
    // Non-null handler info is the framework asking whether a handler exists; TRUE answers yes
    // without running it.
    if (!pHandlerInfo)
        (this->*pfn)();
    return TRUE;
}

void CMainOnLineView::ShowContextMenu(CPoint ptScreen, BOOL bSelectUnder)
{
    CPoint ptClient = ptScreen;
    GetTreeCtrl().ScreenToClient(&ptClient);
    UINT nFlags = 0;
    // On right click the item under the cursor is selected first, only when the hit is on the item
    // itself rather than its indent or button; from the keyboard the selection stays.
    if (HTREEITEM h = bSelectUnder ? GetTreeCtrl().HitTest(ptClient, &nFlags) : nullptr; h && (nFlags & TVHT_ONITEM))
        GetTreeCtrl().SelectItem(h);
    CMenu menu;
    if (!menu.LoadMenu(IDR_MENU_NETWORK) || !menu.GetSubMenu(0))
        return;
    // Held in a member so the painter lives on while the menu is shown; the next menu replaces it.
    m_pPainter = std::make_unique<CMenuPainter>(TRUE);
    m_pPainter->LoadToolbar(IDR_TOOLBAR_NETWORK);
    CMenu* pPopup = menu.GetSubMenu(0);
    for (UINT nID : {ID_NET_REPLACE_ALL, ID_NET_READ, ID_NET_INSERT, ID_NET_PROPERTIES, ID_NET_ONLINE_ACTION})
        pPopup->EnableMenuItem(nID, IsEnabled(nID) ? MF_ENABLED : MF_GRAYED);
    m_pPainter->RemapMenu(pPopup);
    // TPM_RETURNCMD returns the chosen ID (0 when dismissed) instead of posting it; null handler
    // info then makes OnCmdMsg run the handler.
    UINT nCmd = pPopup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, ptScreen.x, ptScreen.y, this);
    if (nCmd)
        OnCmdMsg(nCmd, CN_COMMAND, nullptr, nullptr);
}

void CMainOnLineView::ShowContextMenuAtSelection()
{
    // With no selection the rectangle stays empty and the menu opens at (4, 0) in tree
    // coordinates.
    CRect rc(0, 0, 0, 0);
    if (HTREEITEM h = GetTreeCtrl().GetSelectedItem())
        GetTreeCtrl().GetItemRect(h, &rc, TRUE);
    CPoint pt(rc.left + 4, rc.bottom);
    GetTreeCtrl().ClientToScreen(&pt);
    ShowContextMenu(pt, FALSE);
}

BOOL CMainOnLineView::PreTranslateMessage(MSG* pMsg)
{
    // Space on the tree opens properties like a double click, and the key is consumed.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetTreeCtrl().GetSafeHwnd() && pMsg->wParam == VK_SPACE) {
        OnProperties();
        return TRUE;
    }
    return CTreeView::PreTranslateMessage(pMsg);
}

BOOL CMainOnLineView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!pHdr)
        return FALSE;
    switch (pHdr->code) {
    case NM_DBLCLK:
        OnProperties();
        return TRUE;
    case NM_RCLICK: {
        CPoint pt;
        GetCursorPos(&pt);
        ShowContextMenu(pt);
        return TRUE;
    }
    case TVN_BEGINDRAG:
        BeginDrag(reinterpret_cast<const NMTREEVIEW*>(lParam)->itemNew.hItem);
        return TRUE;
    case TVN_ITEMEXPANDED:
        // Expanding changes the tree's extent, so the view and the workspace bar are repainted;
        // the base class still sees the notification.
        Invalidate();
        RedrawBar();
        break;
    case TVN_SELCHANGED:
        if (CMainFrame* pFrame = GetMainFrame())
            if (QWidget* w = pFrame->GetWorkspaceBar().GetTabCtrl().GetSafeHwnd())
                w->repaint();
        if (QWidget* w = GetSafeHwnd())
            w->repaint();
        break;
    default:
        break;
    }
    return CTreeView::OnNotify(wParam, lParam, pResult);
}

void CMainOnLineView::BeginDrag(HTREEITEM hItem)
{
    if (!hItem)
        return;
    CTreeCtrl& tree = GetTreeCtrl();
    tree.SelectItem(hItem);
    // The placeholder can be selected but never dragged.
    if (m_pNotAvailable)
        return;
    const bool bRoot = tree.GetParentItem(hItem) == nullptr;
    // The root stands for the whole network, and only when there is one.
    if (bRoot && !tree.GetChildItem(hItem))
        return;
    m_nDragImage = bRoot ? 1 : 0;
    m_hDragItem = hItem;
    m_bDragging = TRUE;
    m_pLastWnd = this;
    // Capture routes mouse moves and the button release here even over other windows, which is how
    // OnMouseMove and OnLButtonUp reach DragTo and DropAt.
    SetCapture();
    // The cursor at drag start doubles as the drop cursor and is restored when the drag ends.
    m_cursorDrop = GetSafeHwnd()->cursor();
    m_cursorShown = m_cursorDrop;
    CPoint pt;
    GetCursorPos(&pt);
    m_dragImage.Begin(GetSafeHwnd(), m_dragImages.GetIcon(m_nDragImage).pixmap(32, 32), QPoint(8, 8),
                      QPoint(pt.x, pt.y));
    RedrawBar();
}

void CMainOnLineView::DragTo(CPoint ptScreen)
{
    if (!m_bDragging)
        return;
    m_dragImage.Move(QPoint(ptScreen.x, ptScreen.y));
    // Only a channel tree under the pointer accepts a drop; anywhere else shows the no-drop
    // cursor.
    CTreeViewChan* pTree = ChannelTreeAt(ptScreen);
    m_pLastWnd = pTree;
    m_cursorShown = pTree ? m_cursorDrop : NoDropCursor();
    GetSafeHwnd()->setCursor(m_cursorShown);
}

void CMainOnLineView::DropAt(CPoint ptScreen)
{
    if (!m_bDragging)
        return;
    // Cleared before capture is released, so later mouse messages take the normal path instead of
    // DragTo.
    m_bDragging = FALSE;
    m_dragImage.End();
    ReleaseCapture();
    GetSafeHwnd()->setCursor(m_cursorDrop);
    // Released outside a channel tree, the drag just ends without importing.
    if (ChannelTreeAt(ptScreen))
        Drop();
    m_hDragItem = nullptr;
    RedrawBar();
}

void CMainOnLineView::Drop()
{
    CAccessDLL* pAccess = Plugin();
    CTreeCtrl& tree = GetTreeCtrl();
    // The dragged item may have been deleted during the drag, for instance by a rebuild of the
    // tree.
    if (!pAccess || !tree.IsItem(m_hDragItem))
        return;
    WriteAppInformation(IDS_IMPORTING_NETWORK);
    // The root imports the whole network, the same call as replace-all; any other item is passed
    // by its data.
    if (!tree.GetParentItem(m_hDragItem))
        pAccess->NetConfigImport();
    else
        pAccess->UserConfigDropFromOnLineList(tree.GetItemData(m_hDragItem));
    WriteAppInformation(IDS_IMPORTING_NETWORK_DONE);
}

void CMainOnLineView::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bDragging) {
        ClientToScreen(&point);
        DragTo(point);
        return;
    }
    // Outside a drag, entering the tree clears the workspace bar's separator-hover state.
    if (CMainFrame* pFrame = GetMainFrame(); pFrame && pFrame->GetWorkspaceBar().IsOverSeparator())
        pFrame->GetWorkspaceBar().ClearOverSeparator();
    CTreeView::OnMouseMove(nFlags, point);
}

void CMainOnLineView::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bDragging) {
        ClientToScreen(&point);
        DropAt(point);
        return;
    }
    CTreeView::OnLButtonUp(nFlags, point);
}
