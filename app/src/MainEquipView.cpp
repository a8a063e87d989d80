/*
 * Shows the device library of the open channel's protocol. The tree is filled by that protocol's
 * plug-in (CAccessDLL), but only when the protocol is configured "By_DLL"; otherwise the tree
 * holds a single "not available" node. RefreshForChannel rebuilds the tree only when the current
 * protocol changes. Every library command (add, delete, insert, properties, sort) is gated by
 * IsCommandAvailable, which reads the plug-in's supported-command flags by SLOT_* index. That same
 * test drives the context menu, command-UI updates, the Space, Insert and Delete keys, and double
 * click. A drag starts in BeginDrag, which captures the mouse; OnMouseMove and OnLButtonUp then
 * feed DragTo and DropAt, and DropAt hands the dragged item's data to the plug-in when it is
 * released over the channel tree.
 */
#include "MainEquipView.h"

#include "AccessDLL.h"
#include "Commands.h"
#include "ConsoleApp.h"
#include "FrameResources.h"
#include "MainFrame.h"
#include "MenuPainter.h"
#include "Resource.h"
#include "SortLibraryDlg.h"
#include "TreeViewChan.h"
#include "WorkspaceBar.h"
#include "WorkspaceResources.h"

#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"

#include "selvane/SysParam.h"

#include <QApplication>
#include <QWidget>

IMPLEMENT_DYNCREATE(CMainEquipView, CTreeView)

namespace {
// Size of the buffer the plug-in writes its file-dialog filter into; OnAdd forces its last byte to
// NUL.
constexpr size_t FILTER_SIZE = 512;
} // namespace

// Only the active channel tree of the main frame counts. Its widget must be visible and must
// contain the screen point, mapped into its own coordinates; anything else gives null.
CTreeViewChan* ChannelTreeAt(CPoint ptScreen)
{
    CMainFrame* pFrame = GetMainFrame();
    CTreeViewChan* pTree = pFrame ? pFrame->GetActiveChannelTree() : nullptr;
    QWidget* w = pTree ? pTree->GetSafeHwnd() : nullptr;
    if (!w || !w->isVisible())
        return nullptr;
    const QPoint pt = w->mapFromGlobal(QPoint(ptScreen.x, ptScreen.y));
    return w->rect().contains(pt) ? pTree : nullptr;
}

CMainEquipView::CMainEquipView()
{
    // Set before the window is created, so the tree control is built with buttons, lines from the
    // root, and a selection that stays shown without focus.
    m_dwTreeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
}

CMainEquipView::~CMainEquipView() = default;

int CMainEquipView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CTreeView::OnCreate(lpcs) == -1)
        return -1;
    // The colour passed to each Create is treated as transparent. Drag images are 32 pixels wide
    // and tree images 16.
    m_dragImages.Create(IDB_DRAG_IMAGES, 32, 1, RGB(255, 0, 255));
    m_treeImages.Create(IDB_LIBRARY_TREE, 16, 1, RGB(255, 255, 255));
    // Shift+F10 and the Menu key open the menu at the selected item. Reset runs last so the new
    // tree starts with the "not available" node.
    InstallMenuKeys(GetTreeCtrl().GetSafeHwnd(), [this] { ShowContextMenuAtSelection(); });
    Reset();
    return 0;
}

void CMainEquipView::OnDestroy()
{
    // Tree items are cleared before the base class destroys the window, while the node their item
    // data points at still exists.
    DeleteAll();
    CTreeView::OnDestroy();
}

BOOL CMainEquipView::IsByDll() const
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    // A protocol of 0 means no channel has been shown since Reset, and such a protocol never
    // counts as "By_DLL".
    return pApp && m_wProtocol != 0 && pApp->GetAppInfo().GetProtocolConfigMode(m_wProtocol) == CONFIG_MODE_BY_DLL;
}

CAccessDLL* CMainEquipView::Plugin()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    return pApp && IsByDll() ? pApp->GetAccessDLL() : nullptr;
}

void CMainEquipView::DeleteAll()
{
    // Guarded because DeleteAll can run before the window exists or while it is being destroyed.
    // Items go first, then the node their LPARAM points at is freed.
    if (GetSafeHwnd())
        GetTreeCtrl().DeleteAllItems();
    m_hRoot = nullptr;
    m_pNotAvailable.reset();
}

void CMainEquipView::ShowNotAvailable()
{
    DeleteAll();
    // Kept alive as long as the root item refers to it through its LPARAM. IsNotAvailableShown
    // tests this pointer.
    m_pNotAvailable = std::make_unique<CTreeNode>(0);
    m_hRoot = GetTreeCtrl().InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, LoadAppString(IDS_NOT_AVAILABLE),
                                       0, 0, 0, 0, reinterpret_cast<LPARAM>(m_pNotAvailable.get()), TVI_ROOT,
                                       TVI_LAST);
    // Without a plug-in there are no devices to choose, so the device combo is hidden.
    if (CMainFrame* pFrame = GetMainFrame())
        pFrame->GetWorkspaceBar().HideDeviceCombo();
}

void CMainEquipView::Reset()
{
    GetTreeCtrl().SetImageList(&m_treeImages, TVSIL_NORMAL);
    // Zeroing the protocol makes the next RefreshForChannel rebuild the tree even if the same
    // protocol opens again.
    m_wProtocol = 0;
    if (CConsoleApp* pApp = AfxGetConsoleApp()) {
        m_wBoard = static_cast<WORD>(pApp->GetCurrentBoard());
        m_wChannel = static_cast<WORD>(pApp->GetCurrentChannel());
    }
    ShowNotAvailable();
}

void CMainEquipView::RefreshForChannel()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return;
    m_wBoard = static_cast<WORD>(pApp->GetCurrentBoard());
    m_wChannel = static_cast<WORD>(pApp->GetCurrentChannel());
    // Board and channel are always updated, but the tree is only rebuilt on a protocol change.
    // Switching between two channels of the same protocol keeps the tree as it is.
    if (pApp->GetCurrentProtocol() == m_wProtocol)
        return;
    m_wProtocol = pApp->GetCurrentProtocol();
    DeleteAll();
    CAccessDLL* pAccess = Plugin();
    if (pAccess) {
        if (CMainFrame* pFrame = GetMainFrame())
            pFrame->GetWorkspaceBar().ShowDeviceCombo();
        // The plug-in fills the tree control itself, and the view only reads back its root. A
        // failed refresh, or no plug-in at all, ends in the "not available" node.
        if (pAccess->EquipListRefresh()) {
            m_hRoot = GetTreeCtrl().GetRootItem();
            if (m_hRoot)
                GetTreeCtrl().Expand(m_hRoot, TVE_EXPAND);
            return;
        }
    }
    ShowNotAvailable();
}

BOOL CMainEquipView::IsCommandAvailable(int nSlot)
{
    // A hidden view (another tab selected) reports every command unavailable, so menus and keys do
    // nothing for it.
    if (nSlot < 0 || nSlot >= SLOT_COUNT || !IsWindowVisible())
        return FALSE;
    CAccessDLL* pAccess = Plugin();
    if (!pAccess)
        return FALSE;
    // A plug-in that lacks this entry point gets every command enabled.
    if (!pAccess->CheckFunction(ENTRY_EquipListSupportedCommand))
        return TRUE;
    // Zeroed first, so any slot the plug-in leaves unwritten reads as unavailable.
    BOOL flags[SLOT_COUNT] = {};
    pAccess->EquipListSupportedCommand(flags);
    return flags[nSlot] ? TRUE : FALSE;
}

void CMainEquipView::RedrawParent()
{
    if (CWnd* pParent = GetParent())
        if (QWidget* w = pParent->GetSafeHwnd())
            w->repaint();
}

void CMainEquipView::OnAdd()
{
    if (!IsCommandAvailable(SLOT_ADD))
        return;
    CAccessDLL* pAccess = Plugin();
    BOOL bAdded = FALSE;
    // A plug-in with its own add takes over completely. Only when the entry is missing, or the
    // call returns FALSE, does the file dialog below run.
    if (pAccess && pAccess->CheckFunction(ENTRY_EquipListCustomAdd) && pAccess->EquipListCustomAdd(&bAdded)) {
        Invalidate();
        // A wizard left by Cancel added nothing: nothing to report.
        if (bAdded)
            WriteAppInformation(IDS_ADDING_FILES_DONE);
        return;
    }
    // Defaults to all files; the plug-in's filter replaces it only when non-empty.
    CString strFilter = "*.*|*.*||";
    if (pAccess) {
        char szFilter[FILTER_SIZE] = {};
        if (pAccess->EquipListGetFileFilterBoxString(szFilter, FILTER_SIZE)) {
            szFilter[FILTER_SIZE - 1] = '\0';
            if (szFilter[0])
                strFilter = szFilter;
        }
    }
    ST_FILE_DIALOG request;
    request.dwFlags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    request.strFilter = strFilter;
    request.strTitle = LoadAppString(IDS_SELECT_CONFIG_FILES);
    // Only the first add of this view starts in the stored-data directory from the system
    // parameters; later adds leave the initial directory unset.
    if (!m_nFirstAdd) {
        char szStored[SYS_VALUE_SIZE] = {};
        if (SysGetParam(SYS_PARAM_STORED_DATA, szStored, nullptr))
            request.strInitialDir = szStored;
    }
    m_nFirstAdd = 1;
    if (AfxFileDialog(request) != IDOK)
        return;
    // Multiple selection fills vecFileNames; a single pick leaves it empty, so the single file
    // name is used instead.
    std::vector<CString> paths = request.vecFileNames;
    if (paths.empty())
        paths.push_back(request.strFileName);
    // Repaints are turned off while the plug-in adds each file, then turned back on before the
    // single Invalidate.
    if (QWidget* w = GetSafeHwnd())
        w->setUpdatesEnabled(false);
    WriteAppInformation(IDS_ADDING_FILES);
    for (const CString& strPath : paths) {
        if (pAccess)
            pAccess->EquipListAddEquipment(strPath);
    }
    if (pAccess)
        pAccess->EquipListAddEquipment(nullptr);
    if (QWidget* w = GetSafeHwnd())
        w->setUpdatesEnabled(true);
    Invalidate();
    WriteAppInformation(IDS_ADDING_FILES_DONE);
}

void CMainEquipView::OnDelete()
{
    HTREEITEM hItem = GetTreeCtrl().GetSelectedItem();
    if (!IsCommandAvailable(SLOT_DELETE) || !hItem)
        return;
    // The confirmation names the selected item by its tree label.
    const CString strText = CheckedFormat(LoadAppString(IDS_DELETE_DEVICE), GetTreeCtrl().GetItemText(hItem).GetString());
    if (AfxMessageBox(strText, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    WriteAppInformation(IDS_REMOVING_FILES);
    // No item is passed: the plug-in removes whatever it has selected in its own tree.
    if (CAccessDLL* pAccess = Plugin())
        pAccess->EquipListRemoveEquipment();
    WriteAppInformation(IDS_REMOVING_FILES_DONE);
}

void CMainEquipView::OnInsert()
{
    HTREEITEM hItem = GetTreeCtrl().GetSelectedItem();
    if (!IsCommandAvailable(SLOT_INSERT) || !hItem)
        return;
    if (CAccessDLL* pAccess = Plugin())
        pAccess->EquipListCopy(GetTreeCtrl().GetItemData(hItem));
}

void CMainEquipView::OnProperties()
{
    if (!IsCommandAvailable(SLOT_PROPERTIES))
        return;
    if (CAccessDLL* pAccess = Plugin())
        pAccess->EquipListOnProperty();
}

void CMainEquipView::OnSort()
{
    // The plug-in offers Sort only when its library has more than one order to choose from.
    if (!IsCommandAvailable(SLOT_SORT))
        return;
    // The dialog works on the plug-in directly. The tree is refreshed only when the dialog reports
    // a change and a plug-in still exists afterwards.
    CSortLibraryDlg dlg(this);
    dlg.m_pAccess = Plugin();
    dlg.DoModal();
    CAccessDLL* pAccess = Plugin();
    if (!dlg.m_nChanged || !pAccess)
        return;
    // A failed refresh leaves the "not available" node in place of the library.
    if (!pAccess->EquipListRefresh()) {
        ShowNotAvailable();
        return;
    }
    m_hRoot = GetTreeCtrl().GetRootItem();
    if (m_hRoot) {
        GetTreeCtrl().Expand(m_hRoot, TVE_EXPAND);
        GetTreeCtrl().SelectItem(m_hRoot);
    }
    RedrawParent();
}

void CMainEquipView::ShowContextMenu(CPoint ptScreen, BOOL bSelectUnder)
{
    CPoint ptClient = ptScreen;
    GetTreeCtrl().ScreenToClient(&ptClient);
    UINT nFlags = 0;
    // The hit test runs only when bSelectUnder is set, and the selection moves only when the point
    // is on an item's label or icon (TVHT_ONITEM), not on blank space.
    if (HTREEITEM h = bSelectUnder ? GetTreeCtrl().HitTest(ptClient, &nFlags) : nullptr; h && (nFlags & TVHT_ONITEM))
        GetTreeCtrl().SelectItem(h);
    // Recreated for each menu and kept as a member, so GetMenuPainter returns it while the menu is
    // open.
    m_pPainter = std::make_unique<CMenuPainter>(TRUE);
    m_pPainter->LoadToolbar(IDR_TOOLBAR_LIBRARY);
    CMenu menu;
    if (!menu.LoadMenu(IDR_MENU_LIBRARY) || !menu.GetSubMenu(0))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    // Each menu command is paired with its availability slot, so the menu is greyed by the same
    // test the commands apply.
    const std::pair<UINT, int> items[] = {{ID_LIB_INSERT, SLOT_INSERT}, {ID_LIB_ADD, SLOT_ADD},
                                          {ID_LIB_DELETE, SLOT_DELETE}, {ID_LIB_PROPERTIES, SLOT_PROPERTIES},
                                          {ID_LIB_SORT, SLOT_SORT}};
    for (const auto& [nID, nSlot] : items)
        pPopup->EnableMenuItem(nID, IsCommandAvailable(nSlot) ? MF_ENABLED : MF_GRAYED);
    m_pPainter->RemapMenu(pPopup);
    // TPM_RETURNCMD returns the chosen ID instead of posting it (0 when dismissed). The ID is then
    // dispatched through OnCmdMsg, with no handler info, so the command runs.
    UINT nCmd = pPopup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, ptScreen.x, ptScreen.y, this);
    if (nCmd)
        OnCmdMsg(nCmd, CN_COMMAND, nullptr, nullptr);
}

void CMainEquipView::ShowContextMenuAtSelection()
{
    // With nothing selected the rectangle stays empty, and the menu opens near the tree's top-left
    // corner.
    CRect rc(0, 0, 0, 0);
    if (HTREEITEM h = GetTreeCtrl().GetSelectedItem())
        GetTreeCtrl().GetItemRect(h, &rc, TRUE);
    CPoint pt(rc.left + 4, rc.bottom);
    GetTreeCtrl().ClientToScreen(&pt);
    ShowContextMenu(pt, FALSE);
}

BOOL CMainEquipView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    int nSlot = -1;
    // Each command gets a slot for its UI update and a member function to run; ID_DUPLICATE shares
    // the insert slot and handler.
    void (CMainEquipView::*pfn)() = nullptr;
    switch (nID) {
    case ID_LIB_ADD: nSlot = SLOT_ADD; pfn = &CMainEquipView::OnAdd; break;
    case ID_LIB_DELETE: nSlot = SLOT_DELETE; pfn = &CMainEquipView::OnDelete; break;
    case ID_LIB_INSERT:
    case ID_DUPLICATE: nSlot = SLOT_INSERT; pfn = &CMainEquipView::OnInsert; break;
    case ID_LIB_SORT: nSlot = SLOT_SORT; pfn = &CMainEquipView::OnSort; break;
    case ID_LIB_PROPERTIES: nSlot = SLOT_PROPERTIES; pfn = &CMainEquipView::OnProperties; break;
    default:
        return CTreeView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    // For an update pass the item is enabled by availability, and TRUE claims the command so
    // routing stops here.
    if (nCode == CN_UPDATE_COMMAND_UI) {
        if (nSlot < 0)
            return FALSE;
        if (auto* pUI = static_cast<CCmdUI*>(pExtra))
            pUI->Enable(IsCommandAvailable(nSlot));
        return TRUE;
    }
    // A non-null pHandlerInfo only asks whether a handler exists, so TRUE is returned without
    // running it.
    if (!pHandlerInfo)
        (this->*pfn)();
    return TRUE;
}

BOOL CMainEquipView::PreTranslateMessage(MSG* pMsg)
{
    // Only keys aimed at the tree control itself are handled: Space opens properties, Insert adds,
    // Delete deletes. These keys are swallowed even when the command is unavailable.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetTreeCtrl().GetSafeHwnd()) {
        switch (pMsg->wParam) {
        case VK_SPACE:
            OnProperties();
            return TRUE;
        case VK_INSERT:
            OnAdd();
            return TRUE;
        case VK_DELETE:
            OnDelete();
            return TRUE;
        default:
            break;
        }
    }
    return CTreeView::PreTranslateMessage(pMsg);
}

BOOL CMainEquipView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!pHdr)
        return FALSE;
    switch (pHdr->code) {
    case NM_DBLCLK: {
        // The item under the cursor is used, or the selected one if none is there. Properties runs
        // when available; otherwise the item is expanded.
        CPoint pt;
        GetCursorPos(&pt);
        GetTreeCtrl().ScreenToClient(&pt);
        UINT nFlags = 0;
        HTREEITEM h = GetTreeCtrl().HitTest(pt, &nFlags);
        if (!h)
            h = GetTreeCtrl().GetSelectedItem();
        if (IsCommandAvailable(SLOT_PROPERTIES))
            OnProperties();
        else if (h)
            GetTreeCtrl().Expand(h, TVE_EXPAND);
        return TRUE;
    }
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
    case TVN_SELCHANGED:
        // The parent is repainted after an expand or a selection change, then the base class still
        // sees the notification.
        RedrawParent();
        break;
    default:
        break;
    }
    return CTreeView::OnNotify(wParam, lParam, pResult);
}

void CMainEquipView::BeginDrag(HTREEITEM hItem)
{
    if (!hItem)
        return;
    // Selecting first makes availability, and later the drop, apply to the dragged item. A drag is
    // refused when insert is unavailable.
    GetTreeCtrl().SelectItem(hItem);
    if (!IsCommandAvailable(SLOT_INSERT))
        return;
    m_hDragItem = hItem;
    m_nDragType = 0;
    m_pDropWnd = nullptr;
    m_bDragging = TRUE;
    // The capture keeps mouse moves and the button release coming to this view while the pointer
    // is outside it.
    SetCapture();
    m_cursorStart = GetSafeHwnd()->cursor();
    m_cursorShown = m_cursorStart;
    CPoint pt;
    GetCursorPos(&pt);
    // The 32-pixel drag picture is held with its hot spot at (8,8).
    m_dragImage.Begin(GetSafeHwnd(), m_dragImages.GetIcon(0).pixmap(32, 32), QPoint(8, 8), QPoint(pt.x, pt.y));
    RedrawParent();
}

void CMainEquipView::DragTo(CPoint ptScreen)
{
    if (!m_bDragging)
        return;
    m_dragImage.Move(QPoint(ptScreen.x, ptScreen.y));
    CTreeViewChan* pTree = ChannelTreeAt(ptScreen);
    m_pDropWnd = pTree;
    // The normal cursor shows only over a visible channel tree and when the protocol is "By_DLL";
    // everywhere else the no-drop cursor shows.
    m_cursorShown = pTree && IsByDll() ? m_cursorStart : NoDropCursor();
    GetSafeHwnd()->setCursor(m_cursorShown);
}

void CMainEquipView::DropAt(CPoint ptScreen)
{
    if (!m_bDragging)
        return;
    // The drag state is cleared, the capture released and the cursor restored before the plug-in
    // is called.
    m_bDragging = FALSE;
    m_dragImage.End();
    ReleaseCapture();
    GetSafeHwnd()->setCursor(m_cursorStart);
    CTreeViewChan* pTree = ChannelTreeAt(ptScreen);
    CAccessDLL* pAccess = Plugin();
    // The dragged item is checked again, because a refresh during the drag may have deleted it.
    if (pTree && pAccess && GetTreeCtrl().IsItem(m_hDragItem))
        pAccess->UserConfigDropFromEquipList(GetTreeCtrl().GetItemData(m_hDragItem));
    m_hDragItem = nullptr;
    RedrawParent();
}

void CMainEquipView::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bDragging) {
        // Mouse positions arrive in client coordinates, but the drag functions work in screen
        // coordinates.
        ClientToScreen(&point);
        DragTo(point);
        return;
    }
    // The workspace bar's separator-hover state is cleared once the mouse is inside the tree.
    if (CMainFrame* pFrame = GetMainFrame(); pFrame && pFrame->GetWorkspaceBar().IsOverSeparator())
        pFrame->GetWorkspaceBar().ClearOverSeparator();
    CTreeView::OnMouseMove(nFlags, point);
}

void CMainEquipView::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bDragging) {
        ClientToScreen(&point);
        DropAt(point);
        return;
    }
    CTreeView::OnLButtonUp(nFlags, point);
}
