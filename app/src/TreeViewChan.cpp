/*
 * Runs the tree pane of a channel window, which the plug-in reached through CAccessDLL fills and
 * the item database extends with its own nodes. OpenChannel must run first: it stores m_pAccess,
 * builds the image list and has the plug-in fill the tree. Until then, plug-in calls are skipped.
 * Notifications, key presses, context-menu picks and routed commands all end in RunCommand or
 * IsCommandEnabled. These handle the program's own node types themselves and send the rest to the
 * plug-in. m_nDiagnostic is shared by the diagnostic toggle, go offline and the Delete key.
 */
#include "TreeViewChan.h"

#include "AccessDLL.h"
#include "ChildFrameChan.h"
#include "Commands.h"
#include "ConsoleApp.h"
#include "DeviceNameDlg.h"
#include "DocChan.h"
#include "FrameResources.h"
#include "ListViewTag.h"
#include "MainConfigView.h"
#include "MainEquipView.h"
#include "MainFrame.h"
#include "MainOnLineView.h"
#include "Resource.h"
#include "TagDatabase.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/WaitCursor.h"

#include <cstring>
#include <memory>

IMPLEMENT_DYNCREATE(CTreeViewChan, CTreeView)

namespace {
// Resource ids in the plug-in's module; each is loaded inside a CPluginResourceScope.
constexpr UINT PLUGIN_CONTEXT_MENU = 100, PLUGIN_MENU = 101, PLUGIN_TOOLBAR = 102, PLUGIN_BITMAP = 103;
} // namespace

CTreeViewChan::CTreeViewChan()
{
    m_dwTreeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
}

CTreeViewChan::~CTreeViewChan() = default;

CDocChan* CTreeViewChan::GetChanDocument() const
{
    return dynamic_cast<CDocChan*>(GetDocument());
}

int CTreeViewChan::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CTreeView::OnCreate(lpcs) == -1)
        return -1;
    // Registers this view with its document; OnDestroy undoes this only while the document still
    // points here.
    if (CDocChan* pDoc = GetChanDocument())
        pDoc->SetChannelView(this);
    return 0;
}

void CTreeViewChan::OnDestroy()
{
    if (CDocChan* pDoc = GetChanDocument(); pDoc && pDoc->GetChannelView() == this)
        pDoc->SetChannelView(nullptr);
    if (CConsoleApp* pApp = AfxGetConsoleApp()) {
        pApp->SetCurrentProtocolKey("");
        pApp->ClearDeviceLibraryTree();
    }
    if (CMainFrame* pFrame = GetMainFrame()) {
        if (auto* pEquip = dynamic_cast<CMainEquipView*>(pFrame->GetEquipView()))
            pEquip->Reset();
        if (auto* pOnline = dynamic_cast<CMainOnLineView*>(pFrame->GetOnlineView()))
            pOnline->ResetNetwork();
        pFrame->HideChannelToolBars();
        // With one or no MDI child left, the frame leaves the channel menu.
        if (pFrame->GetMDIChildren().size() <= 1)
            pFrame->UseChannelMenu(FALSE);
        if (CConsoleApp* pApp = AfxGetConsoleApp(); pApp && pFrame->GetConfigView())
            pFrame->GetConfigView()->SetChannelClosedImage(m_nBoard, m_nChannel);
    }
    CTreeView::OnDestroy();
}

void CTreeViewChan::OnInitialUpdate()
{
    if (CDocChan* pDoc = GetChanDocument())
        pDoc->SetTitle(CheckedFormat(LoadAppString(IDS_CHANNEL_TITLE), pDoc->GetBoard(), pDoc->GetChannel()));
}

BOOL CTreeViewChan::OpenChannel()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    CDocChan* pDoc = GetChanDocument();
    // FALSE only when there is no app or document, or the plug-in is not loaded; a plug-in without
    // UserConfigOpen still gives TRUE after its message.
    if (!pApp || !pDoc)
        return FALSE;
    pApp->ResetMainWindowCaption();
    m_pAccess = pApp->GetAccessDLL();
    if (!m_pAccess || !m_pAccess->IsLoaded())
        return FALSE;
    // The image list comes from the plug-in's bitmap, with 16-pixel images and white as the mask
    // colour. It is made on the first open only.
    if (m_nFirstOpen) {
        CPluginResourceScope scope(m_pAccess);
        m_images.Create(PLUGIN_BITMAP, 16, 0, RGB(255, 255, 255));
        GetTreeCtrl().SetImageList(&m_images, TVSIL_NORMAL);
        m_nFirstOpen = 0;
    }
    m_nBoard = pDoc->GetBoard();
    m_nChannel = pDoc->GetChannel();
    CWaitCursor wait;
    // The protocol must be set before EquipListInit fills the equipment tree.
    m_pAccess->EquipListSetProtocol(pDoc->GetProtocol());
    CMainFrame* pFrame = GetMainFrame();
    auto* pEquip = pFrame ? dynamic_cast<CMainEquipView*>(pFrame->GetEquipView()) : nullptr;
    m_pAccess->EquipListInit(pEquip ? &pEquip->GetTreeCtrl() : nullptr);
    CMainConfigView* pConfig = pFrame ? pFrame->GetConfigView() : nullptr;
    CMainConfigView::ST_NODE* pBoard = pConfig ? pConfig->FindBoardNode(m_nBoard) : nullptr;
    // Prefers the config view's board node and falls back to the application's own board list.
    const DWORD dwBoardType = pBoard ? pBoard->wBoardType : pApp->FindBoardNode(m_nBoard)->wBoardType;
    if (!m_pAccess->CheckFunction(ENTRY_UserConfigOpen)) {
        AfxMessageBox(CheckedFormat(LoadAppString(IDS_OPEN_CHANNEL_FAILED), m_nBoard, m_nChannel));
        UpdateWindow();
        return TRUE;
    }
    // The database gets the tree before UserConfigOpen, so its nodes go into the same control the
    // plug-in fills.
    pDoc->GetTagDatabase()->SetTreeCtrl(&GetTreeCtrl());
    m_pAccess->UserConfigOpen(static_cast<DWORD>(m_nBoard), static_cast<DWORD>(m_nChannel), dwBoardType,
                              &GetTreeCtrl(), &m_dwOpenModified, pDoc->GetTagDatabase());
    const CString& strMode = pApp->GetTpfInParams().ProjectOpeningMode;
    // A plug-in report of changes (1) or a "Recovery" opening marks the channel updated; the next
    // activation then saves it.
    if (m_dwOpenModified == 1 || strMode == "Recovery")
        pApp->SetChannelUpdated(1);
    // A "New" project has no saved tags, so its items are only enabled. Otherwise saved tags are
    // loaded, and a failed load marks the tags modified.
    if (strMode != "New") {
        if (!pDoc->GetTagDatabase()->LoadConfTag())
            pDoc->SetTagModified();
    } else {
        pDoc->GetTagDatabase()->EnableItems();
    }
    if (pBoard)
        m_pAccess->UserConfigUpdateIP(pBoard->byIpAddress);
    UpdateWindow();
    return TRUE;
}

void CTreeViewChan::InstallPluginMenu(CMenu* pMainMenu)
{
    if (!pMainMenu || !m_pluginMenu.IsValid())
        return;
    if (m_strDevicesText.IsEmpty())
        m_strDevicesText = LoadAppString(IDS_DEVICES_MENU);
    CMenu* pPopup = m_pluginMenu.GetSubMenu(0);
    if (!pPopup)
        return;
    // A 7-entry menu already holds a devices popup at position 4; removing it first keeps repeated
    // installs from stacking popups.
    if (pMainMenu->GetMenuItemCount() == 7)
        pMainMenu->RemoveMenu(4, MF_BYPOSITION);
    // The main menu gets its own copy: it owns what it holds.
    auto* pCopy = new CMenu;
    pCopy->CreatePopupMenu();
    // Only strings and separators are copied, each string keeping its command id, so picks reach
    // OnCmdMsg like the plug-in's own menu.
    for (int i = 0; i < pPopup->GetMenuItemCount(); ++i) {
        CString strText;
        pPopup->GetMenuString(static_cast<UINT>(i), strText, MF_BYPOSITION);
        UINT nState = pPopup->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        if (nState & MF_SEPARATOR)
            pCopy->AppendMenu(MF_SEPARATOR);
        else
            pCopy->AppendMenu(MF_STRING, pPopup->GetMenuItemID(i), strText);
    }
    pMainMenu->InsertMenu(4, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(pCopy), m_strDevicesText);
}

void CTreeViewChan::OnActivateView(BOOL bActivate, CView*, CView*)
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    // Does nothing on deactivation or when the settings are converted.
    if (!bActivate || !pApp || pApp->GetSettings().IsConverted())
        return;
    CMainFrame* pFrame = GetMainFrame();
    if (!pFrame)
        return;
    if (auto* pEquip = dynamic_cast<CMainEquipView*>(pFrame->GetEquipView()))
        pEquip->RefreshForChannel();
    if (auto* pOnline = dynamic_cast<CMainOnLineView*>(pFrame->GetOnlineView()))
        pOnline->ShowChannelNetwork(GetChanDocument());
    // The program's text, before the plug-in's resources are current.
    m_strDevicesText = LoadAppString(IDS_DEVICES_MENU);
    {
        CPluginResourceScope scope(m_pAccess);
        // The plug-in menu is loaded once and kept. If loading fails, the menu swap and the
        // pending save below are both skipped.
        if (!m_pluginMenu.IsValid() && !m_pluginMenu.LoadMenu(PLUGIN_MENU))
            return;
        // A fresh copy of the channel menu each time, so the popup goes in once.
        pFrame->GetChannelMenu()->DestroyMenu();
        pFrame->GetChannelMenu()->LoadMenu(IDR_CHANNEL_TYPE);
        InstallPluginMenu(pFrame->GetChannelMenu());
        pFrame->UseChannelMenu(TRUE);
        pFrame->DrawMenuBar();
        pFrame->ShowChannelToolBar(PLUGIN_TOOLBAR);
    }
    // The flag is cleared before saving, so a later activation doesn't save again. The message
    // appears only when the plug-in itself reported changes outside a "New" project.
    if (pApp->GetChannelUpdated()) {
        pApp->SetChannelUpdated(0);
        if (m_dwOpenModified == 1 && pApp->GetTpfInParams().ProjectOpeningMode != "New")
            AfxMessageBox(LoadAppString(IDS_MODIFICATIONS_TAKEN), MB_OK | MB_ICONINFORMATION);
        pApp->SetSaveWithoutPrompt(1);
        pFrame->SaveAllModified();
        pApp->SetSaveWithoutPrompt(0);
    }
}

const CTreeNode* CTreeViewChan::OwnNodeOf(HTREEITEM hItem) const
{
    CDocChan* pDoc = GetChanDocument();
    if (!hItem || !pDoc)
        return nullptr;
    // Item data holds a node pointer only for items the tag database created.
    DWORD_PTR dw = GetTreeCtrl().GetItemData(hItem);
    // Only data the item database attached is ours; the plug-in's is never read.
    return pDoc->GetTagDatabase()->IsOwnNode(dw) ? reinterpret_cast<const CTreeNode*>(dw) : nullptr;
}

int CTreeViewChan::SelectedType() const
{
    const CTreeNode* p = OwnNodeOf(GetTreeCtrl().GetSelectedItem());
    return p ? p->GetType() : 0;
}

BOOL CTreeViewChan::SaveBefore(UINT nPrompt)
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    CMainFrame* pFrame = GetMainFrame();
    // With no modified configuration, the command goes ahead without saving.
    if (!pApp || !pFrame || !pFrame->IsConfigurationModified())
        return TRUE;
    pApp->SetSavePromptId(static_cast<int>(nPrompt));
    // The custom prompt applies to this save only. FALSE, meaning the save was refused or failed,
    // stops the calling command.
    BOOL b = pFrame->SaveAllModified();
    pApp->SetSavePromptId(IDS_SAVE_MODIFICATIONS);
    return b;
}

void CTreeViewChan::ToggleDevices()
{
    CTreeCtrl& tree = GetTreeCtrl();
    std::vector<HTREEITEM> order;
    // Post-order: a device under folder F under root R is listed before F and R, so every device's
    // parent is expanded or collapsed.
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM h) {
        for (HTREEITEM c = tree.GetChildItem(h); c; c = tree.GetNextSiblingItem(c))
            walk(c);
        order.push_back(h);
    };
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
        walk(h);
    for (HTREEITEM h : order) {
        const CTreeNode* p = OwnNodeOf(h);
        if (p && p->GetType() == CTagEquipmentNode::NODE_TYPE)
            if (HTREEITEM hParent = tree.GetParentItem(h))
                tree.Expand(hParent, m_nExpandToggle ? TVE_EXPAND : TVE_COLLAPSE);
    }
    // Starts at 0, so the first toggle collapses.
    m_nExpandToggle = !m_nExpandToggle;
}

void CTreeViewChan::EditDeviceName()
{
    CDocChan* pDoc = GetChanDocument();
    // RunCommand calls this only when the selected node's type is the equipment node type.
    const auto* pNode = static_cast<const CTagEquipmentNode*>(OwnNodeOf(GetTreeCtrl().GetSelectedItem()));
    CTagEquipment* pEquipment = pNode ? pNode->GetEquipment() : nullptr;
    if (!pDoc || !pEquipment)
        return;
    CDeviceNameDlg dlg(this);
    dlg.m_strName = pEquipment->m_strName;
    dlg.m_hEquip = pEquipment->m_hEquip;
    dlg.m_pTagDatabase = pDoc->GetTagDatabase();
    const std::weak_ptr<int> alive = AliveToken();
    // The program may have been left while the dialog was open: the view and its document are gone.
    if (dlg.DoModal() != IDOK || alive.expired())
        return;
    pDoc->SetTagModified();
    pEquipment->m_strName = dlg.m_strName;
    // Tree text is fetched through TVN_GETDISPINFO, so a redraw shows the new name.
    GetTreeCtrl().Invalidate();
}

void CTreeViewChan::RunCommand(UINT nID)
{
    // A command may open a sheet or a box, and File > Exit may come while it is open: the view is gone
    // once it returns.
    const std::weak_ptr<int> alive = AliveToken();
    CMainFrame* pFrame = GetMainFrame();
    // Read before the switch, while the selection is still the one the command was given for.
    const int nType = SelectedType();
    switch (nID) {
    case ID_ADVANCED_MODE:
        if (pFrame)
            pFrame->OnAdvancedMode();
        break;
    case ID_TOGGLE_DEVICES:
        ToggleDevices();
        break;
    case ID_GO_ONLINE:
    case ID_DOWNLOAD:
        // Saving can end the program, so the view must still exist before the plug-in gets the
        // command.
        if (SaveBefore(nID == ID_GO_ONLINE ? IDS_SAVE_BEFORE_ONLINE : IDS_SAVE_BEFORE_DOWNLOAD) && !alive.expired() &&
            m_pAccess)
            m_pAccess->UserConfigOnCommand(nID);
        break;
    case ID_GO_OFFLINE:
        // Going offline always switches diagnostics off in the plug-in first. The early return
        // skips the focus step at the end.
        GetTreeCtrl().SetFocus();
        m_nDiagnostic = 0;
        if (m_pAccess) {
            m_pAccess->UserConfigOnDiag(0);
            m_pAccess->UserConfigOnCommand(nID);
        }
        return;
    case ID_DIAGNOSTIC: {
        CConsoleApp* pApp = AfxGetConsoleApp();
        // Asking happens only when switching diagnostics on with unsaved changes. Answering No
        // leaves the mode unchanged.
        if (pFrame && pApp && pFrame->IsConfigurationModified() && m_nDiagnostic == 0) {
            if (AfxMessageBox(LoadAppString(IDS_SAVE_BEFORE_DIAG), MB_YESNO) != IDYES || alive.expired())
                return;
            pApp->SetSaveWithoutPrompt(1);
            pFrame->SaveAllModified();
            pApp->SetSaveWithoutPrompt(0);
            if (alive.expired())
                return;
        }
        // Flips between 0 and 1.
        m_nDiagnostic = !m_nDiagnostic;
        if (m_pAccess)
            m_pAccess->UserConfigOnDiag(m_nDiagnostic);
        return;
    }
    default:
        // These three node types take no insert or delete; IsCommandEnabled allows them only
        // Properties.
        if ((nID == ID_TREE_DELETE || nID == ID_TREE_INSERT) && (nType == 500 || nType == 10000 || nType == 10001))
            break;
        // Properties on a topic node adds items through the upper list instead of the plug-in.
        if (nID == ID_TREE_PROPERTIES && nType == CTagTopicNode::NODE_TYPE) {
            if (auto* pChild = dynamic_cast<CChildFrameChan*>(GetParentFrame()); pChild && pChild->GetUpperList())
                pChild->GetUpperList()->AddItems();
            break;
        }
        if (nID == ID_TREE_PROPERTIES && nType == CTagEquipmentNode::NODE_TYPE) {
            EditDeviceName();
            break;
        }
        if (m_pAccess)
            m_pAccess->UserConfigOnCommand(nID);
        break;
    }
    if (alive.expired())
        return;
    // The tree window may already be gone even while the view lives.
    if (GetTreeCtrl().GetSafeHwnd())
        GetTreeCtrl().SetFocus();
}

BOOL CTreeViewChan::IsCommandEnabled(UINT nID, int* pnCheck)
{
    // A command counts as supported only when the call succeeds and the plug-in answers 1.
    auto ask = [this](UINT n) {
        DWORD dw = 0;
        return m_pAccess && m_pAccess->UserConfigOnSupportedCommand(n, &dw) && dw == 1;
    };
    if (pnCheck)
        *pnCheck = 0;
    switch (nID) {
    case ID_TOGGLE_DEVICES:
        return TRUE;
    case ID_DIAGNOSTIC:
        // Diagnostics is offered whenever the plug-in supports going offline; the check mark shows
        // m_nDiagnostic.
        if (pnCheck)
            *pnCheck = m_nDiagnostic == 1;
        return ask(ID_GO_OFFLINE);
    case ID_GO_ONLINE:
    case ID_GO_OFFLINE:
    case ID_DOWNLOAD:
        return ask(nID);
    default: {
        // Type 0 (a plug-in item or no selection) is left to the plug-in; types above 10001
        // disable everything.
        const int nType = SelectedType();
        if (nType == 500 || nType == 10000 || nType == 10001)
            return nID == ID_TREE_PROPERTIES;
        if (nType > 10001)
            return FALSE;
        return ask(nID);
    }
    }
}

void CTreeViewChan::ShowContextMenu()
{
    CPoint pt;
    GetCursorPos(&pt);
    CPoint ptClient = pt;
    GetTreeCtrl().ScreenToClient(&ptClient);
    UINT nFlags = 0;
    HTREEITEM h = GetTreeCtrl().HitTest(ptClient, &nFlags);
    // Only a click on an item's label or icon opens a menu. The item is selected first, so
    // SelectedType and the command act on it.
    if (!h || !(nFlags & TVHT_ONITEM))
        return;
    GetTreeCtrl().SelectItem(h);
    CMenu menu;
    {
        CPluginResourceScope scope(m_pAccess);
        if (!menu.LoadMenu(PLUGIN_CONTEXT_MENU) || !menu.GetSubMenu(0))
            return;
    }
    CMenu* pPopup = menu.GetSubMenu(0);
    for (int i = 0; i < pPopup->GetMenuItemCount(); ++i) {
        UINT nID = pPopup->GetMenuItemID(i);
        // GetMenuItemID gives 0 for separators and -1 for submenus; these are left alone.
        if (nID == 0 || nID == static_cast<UINT>(-1))
            continue;
        pPopup->EnableMenuItem(nID, IsCommandEnabled(nID) ? MF_ENABLED : MF_GRAYED);
    }
    // TPM_RETURNCMD returns the pick instead of posting it, so it runs here; 0 means the menu was
    // dismissed.
    UINT nCmd = pPopup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, this);
    if (nCmd)
        RunCommand(nCmd);
}

BOOL CTreeViewChan::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!pHdr)
        return FALSE;
    switch (pHdr->code) {
    case TVN_GETDISPINFO: {
        auto* pInfo = reinterpret_cast<NMTVDISPINFO*>(lParam);
        TVITEM& item = pInfo->item;
        const CTreeNode* pOwn = OwnNodeOf(item.hItem);
        if (item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
            DWORD dwImage = 0;
            if (m_pAccess)
                m_pAccess->UserConfigGetTreeImage(item.lParam, &dwImage);
            // An index outside the list shows no image; the list is the tree's current one (the
            // plug-in sets its own when it opens the channel).
            const CImageList* pList = GetTreeCtrl().GetImageList(TVSIL_NORMAL);
            const int nCount = pList != nullptr ? pList->GetImageCount() : 0;
            // Compared as DWORD: with 20 images, an index of 25 gives -1. An index that wrapped
            // from a negative value is out of range too, and with no list every index gives -1.
            int nImage = dwImage < static_cast<DWORD>(nCount) ? static_cast<int>(dwImage) : -1;
            item.iImage = item.iSelectedImage = nImage;
        }
        if ((item.mask & TVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
            CString strText;
            // Own nodes take their text from the tag database; other items ask the plug-in,
            // through a fixed 300-byte buffer.
            if (pOwn) {
                strText = GetChanDocument()->GetTagDatabase()->GetNodeText(item.lParam);
                if (strText.GetLength() >= item.cchTextMax)
                    return TRUE; // too long for the buffer: left as it was
            } else {
                char szText[TREE_TEXT_SIZE] = {};
                if (m_pAccess)
                    m_pAccess->UserConfigGetTreeString(item.lParam, szText);
                szText[TREE_TEXT_SIZE - 1] = '\0'; // a text without its end is cut
                strText = szText;
            }
            // Truncates to the caller's buffer: a 299-character plug-in text with cchTextMax 260
            // copies 259 bytes, then the terminator.
            size_t n = std::min<size_t>(static_cast<size_t>(strText.GetLength()), static_cast<size_t>(item.cchTextMax - 1));
            std::memcpy(item.pszText, strText.GetString(), n);
            item.pszText[n] = '\0';
        }
        return TRUE;
    }
    case TVN_SELCHANGED: {
        auto* pChild = dynamic_cast<CChildFrameChan*>(GetParentFrame());
        const CTreeNode* pOwn = OwnNodeOf(GetTreeCtrl().GetSelectedItem());
        if (pChild) {
            // Only topic nodes show the item lists; any other selection hides both panes.
            if (pOwn && pOwn->GetType() == CTagTopicNode::NODE_TYPE) {
                if (pChild->GetUpperList())
                    pChild->GetUpperList()->ShowSelectedItem(pOwn);
                if (pChild->GetLowerList())
                    pChild->GetLowerList()->ShowSelectedItem(pOwn);
                pChild->ShowItemPanes();
            } else {
                pChild->HideItemPanes();
            }
        }
        return TRUE;
    }
    case NM_DBLCLK: {
        const int nType = SelectedType();
        // These types handle Properties inside the view. Other enabled types up to 10001 go
        // straight to the plug-in, without RunCommand's focus step.
        if (nType == 500 || nType == 10000 || nType == 10001)
            RunCommand(ID_TREE_PROPERTIES);
        else if (nType <= 10001 && IsCommandEnabled(ID_TREE_PROPERTIES) && m_pAccess)
            m_pAccess->UserConfigOnCommand(ID_TREE_PROPERTIES);
        return TRUE;
    }
    case NM_RCLICK:
        ShowContextMenu();
        return TRUE;
    default:
        return CTreeView::OnNotify(wParam, lParam, pResult);
    }
}

BOOL CTreeViewChan::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Forwarded to the upper list of the parent child frame; FALSE when there is none.
    if (nID == ID_ITEM_ADD) {
        auto* pChild = dynamic_cast<CChildFrameChan*>(GetParentFrame());
        CListViewTag* pList = pChild ? pChild->GetUpperList() : nullptr;
        return pList && pList->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    if (nID < ID_TREE_FIRST || nID > ID_TREE_LAST)
        return FALSE;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        auto* pUI = static_cast<CCmdUI*>(pExtra);
        if (nID == ID_ADVANCED_MODE) {
            // The frame's road comes back here through the active channel window: ask it once.
            static bool s_bAsking = false;
            CMainFrame* pFrame = GetMainFrame();
            if (!pFrame || s_bAsking)
                return FALSE;
            s_bAsking = true;
            const BOOL bHandled = pFrame->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
            s_bAsking = false;
            return bHandled;
        }
        int nCheck = 0;
        // Only the diagnostic command shows a check mark.
        pUI->Enable(IsCommandEnabled(nID, &nCheck));
        if (nID == ID_DIAGNOSTIC)
            pUI->SetCheck(nCheck);
        return TRUE;
    }
    // A non-null handler info only asks whether the command is handled, so the command runs only
    // on a real dispatch.
    if (!pHandlerInfo)
        RunCommand(nID);
    return TRUE;
}

BOOL CTreeViewChan::PreTranslateMessage(MSG* pMsg)
{
    // Returning TRUE consumes the key, so the tree never sees it. Delete is ignored while
    // diagnostics is on.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetTreeCtrl().GetSafeHwnd()) {
        switch (pMsg->wParam) {
        case VK_SPACE:
        case VK_F2:
            // As a double click: a node without properties (an empty slot) does nothing.
            if (IsCommandEnabled(ID_TREE_PROPERTIES))
                RunCommand(ID_TREE_PROPERTIES);
            return TRUE;
        case VK_INSERT:
            RunCommand(ID_TREE_INSERT);
            return TRUE;
        case VK_DELETE:
            if (m_nDiagnostic != 1)
                RunCommand(ID_TREE_DELETE);
            return TRUE;
        default:
            break;
        }
    }
    return CTreeView::PreTranslateMessage(pMsg);
}
