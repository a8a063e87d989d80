/*
 * Builds and runs the program's main MDI frame. On creation it sets up the toolbars (hidden
 * channel and items bars plus the main one), a status bar with three state panes, the workspace
 * bar with the configuration tree and the library and network tabs, and the output bar; it
 * restores the saved layout. Commands reach the focused workspace or message view first, then the
 * usual MDI routing, then OwnCommand. Channel documents are found by a title built from board and
 * channel, and only one is kept open at a time. A one-time first update, triggered from the idle
 * update of ID_SAVE, selects the first channel and may convert an older configuration. A close
 * that arrives while the first update is running is postponed until it finishes.
 */
#include "MainFrame.h"

#include "AccessDLL.h"
#include "Commands.h"
#include "ConfigEdit.h"
#include "ConsoleApp.h"
#include "DocChan.h"
#include "FrameResources.h"
#include "ListViewTag.h"
#include "ListingDlg.h"
#include "MainConfigView.h"
#include "MainEquipView.h"
#include "MainOnLineView.h"
#include "OutputConfigDlg.h"
#include "OutputLogger.h"
#include "Resource.h"
#include "TreeViewChan.h"
#include "WindowLayout.h"
#include "ChildFrameChan.h"
#include "WaitProgressDlg.h"
#include "common/Pictures.h"

#include "platform/DesktopOpen.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/Document.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QMainWindow>

#include <algorithm>
#include <filesystem>
#include <utility>

IMPLEMENT_DYNAMIC(CMainFrame, CSpawnMDIFrameWnd)

namespace {
// A function-local static. When set, it replaces the application's SaveAllModified wherever the
// frame saves.
CMainFrame::SaveAllFunction& SaveAllHook()
{
    static CMainFrame::SaveAllFunction s_pfn;
    return s_pfn;
}

} // namespace

CMainFrame* GetMainFrame()
{
    // Null when there is no main window or it is not a CMainFrame.
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

void CMainFrame::SetSaveAllModifiedFunction(SaveAllFunction pfn)
{
    SaveAllHook() = std::move(pfn);
}

BOOL CMainFrame::SaveAllModified()
{
    if (SaveAllHook())
        return SaveAllHook()();
    CConsoleApp* pApp = AfxGetConsoleApp();
    return pApp ? pApp->SaveAllModified() : TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CSpawnMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    CConsoleApp* pApp = AfxGetConsoleApp();
    // Menu images: the main toolbar first, then the others.
    if (!m_wndChannelBar.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE810))
        return -1;
    m_wndChannelBar.ShowWindow(SW_HIDE);
    m_wndChannelBar.EnableDocking(CBRS_ALIGN_ANY);
    if (!m_wndItemsBar.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE811) ||
        !m_wndItemsBar.LoadToolBar(IDR_TOOLBAR_ITEMS))
        return -1;
    m_wndItemsBar.ShowWindow(SW_HIDE);
    m_wndItemsBar.EnableDocking(CBRS_ALIGN_ANY);
    if (!m_wndToolBar.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_TOOLBAR_MAIN))
        return -1;
    m_wndToolBar.EnableDocking(CBRS_ALIGN_TOP);
    AddMenuImages(&m_wndToolBar);
    m_menuPainter.LoadToolbar(IDR_TOOLBAR_MAIN);
    for (UINT nBar : {IDR_TOOLBAR_DESCRIPTION, IDR_TOOLBAR_LIBRARY, IDR_TOOLBAR_NETWORK, IDR_TOOLBAR_ITEMS})
        m_menuPainter.AddToolbar(nBar);
    // Each toolbar's bitmap holds one image per real button, in order. Separators (ID 0) take no
    // image, so n advances only for buttons. For ids {A, 0, B}, A gets image 0 and B image 1.
    for (UINT nBar : {IDR_TOOLBAR_DESCRIPTION, IDR_TOOLBAR_LIBRARY, IDR_TOOLBAR_NETWORK}) {
        std::vector<UINT> ids;
        CToolBarTemplates::Find(nBar, ids);
        CImageList images;
        images.Create(LoadAppImage(nBar), 16, 0, RGB(192, 192, 192));
        int n = 0;
        for (UINT nID : ids)
            if (nID != 0)
                SetMenuIcon(nID, images.GetIcon(n++));
    }
    // Help is on no toolbar; its menu item still shows its picture.
    SetMenuIcon(ID_HELP_FINDER, QIcon(QPixmap::fromImage(LoadPicture("help"))));
    AddMenuImages(&m_wndItemsBar);

    static const UINT kIndicators[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR,
                                       IDS_KEY_CAPS, IDS_KEY_NUM, IDS_KEY_SCROLL};
    if (!m_wndStatusBar.Create(this, kIndicators, 7, SBPS_STRETCH))
        return -1;
    // Panes 0 to 3 are separators: pane 0 stretches for messages, and panes 1 to 3 become the
    // access, mode and module-state panes.
    for (int i = 1; i <= 4; ++i)
        m_wndStatusBar.SetPaneStyleEx(i, 0x100005);
    const CString strLabels[3] = {LoadAppString(IDS_CONFIGURATION_LABEL), LoadAppString(IDS_COMM_MODE_LABEL),
                                  LoadAppString(IDS_MODULE_STATE_LABEL) + " " + LoadAppString(IDS_MODULE_STATE_FIRST)};
    // Each state pane is as wide as its longest text (label and value, as ConfigInfoSetOnlineState writes
    // them), so that the keyboard panes still show in a window of 800 pixels.
    const struct {
        CString strPrefix;
        UINT nFirst;
        UINT nLast;
    } kTexts[3] = {{LoadAppString(IDS_CONFIGURATION_LABEL) + "  ", IDS_ACCESS_FIRST, IDS_ACCESS_FIRST + 1},
                   {LoadAppString(IDS_COMM_MODE_LABEL) + "  ", IDS_COMM_MODE_FIRST + 1, IDS_COMM_MODE_FIRST + 4},
                   {LoadAppString(IDS_MODULE_STATE_LABEL) + "   ", IDS_MODULE_STATE_FIRST, IDS_MODULE_STATE_FIRST + 4}};
    // Without a device context, width is estimated at 7 pixels per character. A 20-character text
    // gives 140, and the pane becomes 152 wide with the 12-pixel margin.
    CDC* pDC = GetDC();
    for (int i = 0; i < 3; ++i) {
        int cxWidest = 0;
        for (UINT nID = kTexts[i].nFirst; nID <= kTexts[i].nLast; ++nID) {
            const CString strText = kTexts[i].strPrefix + LoadAppString(nID);
            const CSize size = pDC ? pDC->GetTextExtent(strText) : CSize(strText.GetLength() * 7, 14);
            cxWidest = std::max(cxWidest, static_cast<int>(size.cx));
        }
        m_wndStatusBar.SetPaneInfo(i + 1, ID_SEPARATOR, SBPS_NORMAL, cxWidest + 12);
        m_wndStatusBar.SetPaneText(i + 1, strLabels[i]);
        m_wndStatusBar.SetPaneTexts(i + 1, strLabels[i], strLabels[i]);
    }
    if (pDC)
        ReleaseDC(pDC);
    // Pane 0's background is kept as the neutral colour for state panes whose value has no colour
    // of its own.
    m_crDefault = m_wndStatusBar.GetPaneBkColor(0);

    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndChannelBar);
    DockControlBar(&m_wndToolBar);

    if (!m_wndWorkspace.Create(this, 360, 200, ID_VIEW_WORKSPACE_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP))
        return -1;
    m_wndWorkspace.EnableDocking(CBRS_ALIGN_LEFT);
    m_wndWorkspace.DockAt(CBRS_ALIGN_LEFT);
    // The configuration view is built into the workspace. Library and network are tabs 0 and 1,
    // and OnNextPane's SelectTab calls depend on that order.
    m_pConfigView = m_wndWorkspace.GetConfigView();
    if (!m_pConfigView || !m_wndWorkspace.AddView(LoadAppString(IDS_DEVICE_LIBRARY), RUNTIME_CLASS(CMainEquipView)) ||
        !m_wndWorkspace.AddView(LoadAppString(IDS_NETWORK_DETECTION), RUNTIME_CLASS(CMainOnLineView)))
        return -1;
    m_pEquipView = m_wndWorkspace.GetView(0);
    m_pOnlineView = m_wndWorkspace.GetView(1);

    if (!m_wndOutput.Create(this, 150, 100, ID_VIEW_OUTPUT_BAR, WS_CHILD | WS_VISIBLE | CBRS_TOP))
        return -1;
    m_wndOutput.EnableDocking(CBRS_ALIGN_BOTTOM);
    m_wndOutput.DockAt(CBRS_ALIGN_BOTTOM);
    if (!m_wndOutput.AddView(LoadAppString(IDS_OUTPUT_MESSAGE_VIEW), RUNTIME_CLASS(CConfigEdit)))
        return -1;
    m_pMessageView = dynamic_cast<CConfigEdit*>(m_wndOutput.GetView(0));

    // The user's extents and frame geometry of the last run.
    CWindowLayout layout;
    // Used only when no primary screen exists. The available area is passed to Read along with the
    // layout path.
    QRect rcScreen(0, 0, 1920, 1080);
    if (QScreen* pScreen = QGuiApplication::primaryScreen())
        rcScreen = pScreen->availableGeometry();
    layout.Read(CWindowLayout::DefaultPath(),
                CRect(rcScreen.left(), rcScreen.top(), rcScreen.left() + rcScreen.width(), rcScreen.top() + rcScreen.height()));
    m_wndWorkspace.SetExtent(layout.m_nWorkspaceWidth);
    m_wndOutput.SetExtent(layout.m_nOutputHeight);
    // An empty saved rectangle leaves the frame at its default geometry.
    if (!layout.m_rcNormal.IsRectEmpty())
        GetSafeHwnd()->setGeometry(layout.m_rcNormal.left, layout.m_rcNormal.top, layout.m_rcNormal.Width(),
                                   layout.m_rcNormal.Height());

    if (m_pConfigView)
        m_pConfigView->SetFocus();
    if (pApp) {
        // A bar is shown only when its setting is exactly 1.
        ShowControlBar(&m_wndOutput, pApp->GetSettings().GetShowMessageView() == 1, TRUE);
        ShowControlBar(&m_wndWorkspace, pApp->GetSettings().GetShowWorkspace() == 1, TRUE);
    }
    // The main menu goes on now; the channel menu is loaded and kept for UseChannelMenu to swap
    // in.
    if (m_menuMain.LoadMenu(IDR_MAINFRAME))
        SetMenu(&m_menuMain);
    m_menuChannel.LoadMenu(IDR_CHANNEL_TYPE);
    return 0;
}

void CMainFrame::UseChannelMenu(BOOL bChannel)
{
    CMenu* pWanted = bChannel ? &m_menuChannel : &m_menuMain;
    // SetMenu runs only when the wanted menu differs from the current one.
    if (GetMenu() != pWanted)
        SetMenu(pWanted);
}

void CMainFrame::SetStatePane(int nPane, const CString& strText, COLORREF cr)
{
    m_wndStatusBar.SetPaneText(nPane, strText);
    m_wndStatusBar.SetPaneTexts(nPane, strText, strText);
    m_wndStatusBar.SetPaneBkColor(nPane, cr);
}

void CMainFrame::ConfigInfoSetOnlineState(DWORD dwMode, DWORD dwState, DWORD dwDiagnostic)
{
    if (CTreeViewChan* pTree = GetActiveChannelTree())
        pTree->SetDiagnosticFlag(static_cast<int>(dwDiagnostic));
    // Mode 2 is yellow and mode 4 green; any other mode uses the neutral colour. Text exists for
    // modes 1 to 4, as IDS_COMM_MODE_FIRST plus mode, so mode 3 shows that string on the neutral
    // background.
    COLORREF crMode = dwMode == 2 ? YELLOW : dwMode == 4 ? GREEN : m_crDefault;
    m_strModeText = dwMode >= 1 && dwMode <= 4 ? LoadAppString(IDS_COMM_MODE_FIRST + dwMode) : CString();
    SetStatePane(PANE_MODE, LoadAppString(IDS_COMM_MODE_LABEL) + "  " + m_strModeText, crMode);
    // States 1 and 2 are yellow, 3 green, 4 red, and 0 neutral. State text comes from
    // IDS_MODULE_STATE_FIRST plus the state for 0 to 4.
    COLORREF crState = (dwState == 1 || dwState == 2) ? YELLOW : dwState == 3 ? GREEN : dwState == 4 ? RED : m_crDefault;
    CString strState = dwState <= 4 ? LoadAppString(IDS_MODULE_STATE_FIRST + dwState) : CString();
    SetStatePane(PANE_MODULE, LoadAppString(IDS_MODULE_STATE_LABEL) + "   " + strState, crState);
    // Diagnostic 0 is green and 1 yellow. The mode and access texts are kept so OnMouseMove can
    // show them as status-bar tooltips.
    m_strAccessText = dwDiagnostic <= 1 ? LoadAppString(IDS_ACCESS_FIRST + dwDiagnostic) : CString();
    COLORREF crAccess = dwDiagnostic == 0 ? GREEN : dwDiagnostic == 1 ? YELLOW : m_crDefault;
    SetStatePane(PANE_ACCESS, LoadAppString(IDS_CONFIGURATION_LABEL) + "  " + m_strAccessText, crAccess);
}

void CMainFrame::ShowChannelToolBar(UINT nIDResource)
{
    // If the toolbar fails to load, the bar and menus are left as they were, but the layout is
    // still recalculated.
    if (m_wndChannelBar.LoadToolBar(nIDResource)) {
        AddMenuImages(&m_wndChannelBar);
        // The plug-in's bitmap reaches the menus through the toolbar's own images.
        std::vector<UINT> ids;
        CToolBarTemplates::Find(nIDResource, ids);
        // The strip is 16 pixels per ID (at least one), 15 high, on grey. Buttons are painted left
        // to right, skipping separators, and the strip is cut to the painted width. Five IDs with
        // one separator make an 80-pixel strip cut to 64.
        QImage strip(16 * static_cast<int>(std::max<size_t>(ids.size(), 1)), 15, QImage::Format_RGB32);
        strip.fill(QColor(192, 192, 192));
        QPainter painter(&strip);
        int n = 0;
        for (UINT nID : ids)
            if (nID != 0)
                m_wndChannelBar.GetButtonIcon(nID).paint(&painter, QRect(16 * n++, 0, 16, 15));
        painter.end();
        m_menuPainter.AddToolbar(nIDResource, strip.copy(0, 0, std::max(16 * n, 16), 15));
        m_wndChannelBar.ShowWindow(SW_SHOW);
    }
    RecalcLayout();
}

void CMainFrame::HideChannelToolBars()
{
    m_wndChannelBar.ShowWindow(SW_HIDE);
    m_wndItemsBar.ShowWindow(SW_HIDE);
}

void CMainFrame::ShowItemToolBar(BOOL bShow)
{
    m_wndItemsBar.ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

CTreeViewChan* CMainFrame::GetActiveChannelTree()
{
    CMDIChildWnd* pChild = MDIGetActive();
    // Null unless the active child's document is a channel document.
    auto* pDoc = pChild ? dynamic_cast<CDocChan*>(pChild->GetActiveDocument()) : nullptr;
    return pDoc ? pDoc->GetChannelView() : nullptr;
}

void CMainFrame::RunFirstUpdate()
{
    // Once: the updates that come while it pumps events find it running.
    if (!m_nFirstUpdate || m_bInFirstUpdate || !IsWindowVisible())
        return;
    m_bInFirstUpdate = true;
    // The destructor runs when RunFirstUpdate returns. It clears the running flag, then queues the
    // deferred functions with a zero-delay timer so they run from the event loop.
    struct ST_DONE {
        CMainFrame* pFrame;
        ~ST_DONE()
        {
            pFrame->m_bInFirstUpdate = false;
            // From the event loop, not from inside the update that ran it.
            for (std::function<void()>& fn : std::exchange(pFrame->m_afterFirstUpdate, {}))
                QTimer::singleShot(0, QCoreApplication::instance(), std::move(fn));
        }
    } done{this};
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (pApp && pApp->IsPowerUser())
        pApp->GetLogger().WriteMessage(LoadAppString(IDS_POWER_USER), 2);
    if (m_pConfigView)
        m_pConfigView->SelectFirstChannel();
    // Cleared after the first channel is selected and before conversion, so later ID_SAVE updates
    // no longer start it.
    m_nFirstUpdate = 0;
    ConvertConfiguration();
    // The initial state shows mode 1 and state 0 on the neutral colour, and access 0 in green.
    ConfigInfoSetOnlineState(1, 0, 0);
}

void CMainFrame::CallAfterFirstUpdate(std::function<void()> fn)
{
    // While the first update runs, the function is queued for its end; otherwise it runs at once,
    // unless empty.
    if (m_bInFirstUpdate)
        m_afterFirstUpdate.push_back(std::move(fn));
    else if (fn)
        fn();
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    return CSpawnMDIFrameWnd::PreTranslateMessage(pMsg);
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    CWnd* pFocus = CWnd::GetFocus();
    // Copy and clear go to the message view first whenever some window has focus. Otherwise the
    // usual command handling applies.
    if (pFocus && (nID == ID_MESSAGE_COPY || nID == ID_MESSAGE_CLEAR) && m_pMessageView &&
        m_pMessageView->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr))
        return TRUE;
    return CMDIFrameWnd::OnCommand(wParam, lParam);
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The focused tree or message view first.
    CView* pFocusView = CView::FromFocus(CWnd::GetFocus());
    // Only these four views get first chance. A channel view receives commands through the MDI
    // routing that follows.
    if (pFocusView && (pFocusView == m_pConfigView || pFocusView == m_pMessageView || pFocusView == m_pEquipView ||
                       pFocusView == m_pOnlineView) &&
        pFocusView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return OwnCommand(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMainFrame::OwnCommand(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    // pUI is non-null only during an update pass. enable returns TRUE, which claims the command.
    auto* pUI = nCode == CN_UPDATE_COMMAND_UI ? static_cast<CCmdUI*>(pExtra) : nullptr;
    auto enable = [&](BOOL b) {
        if (pUI)
            pUI->Enable(b);
        return TRUE;
    };
    const BOOL bStepDev = pApp && pApp->GetLaunchMode() == LAUNCH_STEP_DEV;
    switch (nID) {
    case ID_SAVE:
        // The toolbar's idle update of Save is what starts the first update, so it runs once the
        // frame is visible and idle.
        if (pUI) {
            if (m_nFirstUpdate)
                RunFirstUpdate();
            return enable(TRUE);
        }
        if (!pHandlerInfo)
            OnSave();
        return TRUE;
    case ID_LIST_AND_PRINT:
        if (pUI)
            return enable(m_pConfigView && m_pConfigView->CountModules() > 0);
        if (!pHandlerInfo)
            OnListAndPrint();
        return TRUE;
    case ID_CONFIGURATION_MANAGER:
        if (pUI)
            return enable(pApp && !pApp->IsPowerUser() && bStepDev);
        if (!pHandlerInfo)
            OnConfigurationManager();
        return TRUE;
    case ID_VIEW_WORKSPACE:
    case ID_VIEW_OUTPUT: {
        if (!pApp)
            return FALSE;
        CConfigSettings& s = pApp->GetSettings();
        const bool bWorkspace = nID == ID_VIEW_WORKSPACE;
        if (pUI) {
            pUI->SetCheck((bWorkspace ? s.GetShowWorkspace() : s.GetShowMessageView()) == 1);
            return enable(TRUE);
        }
        if (pHandlerInfo)
            return TRUE;
        // Toggles: a value of 1 becomes 0 and anything else becomes 1. The settings are then
        // marked modified so the choice is saved.
        int nShow = (bWorkspace ? s.GetShowWorkspace() : s.GetShowMessageView()) == 1 ? 0 : 1;
        if (bWorkspace)
            s.SetShowWorkspace(nShow);
        else
            s.SetShowMessageView(nShow);
        ShowControlBar(bWorkspace ? static_cast<CControlBar*>(&m_wndWorkspace) : static_cast<CControlBar*>(&m_wndOutput), nShow, FALSE);
        s.SetModified(1);
        return TRUE;
    }
    case ID_ADVANCED_MODE:
        if (pUI) {
            pUI->SetCheck(pApp && pApp->GetSettings().GetExpertMode() ? 1 : 0);
            return enable(TRUE);
        }
        if (!pHandlerInfo)
            OnAdvancedMode();
        return TRUE;
    case ID_APP_ABOUT:
        if (pUI)
            return enable(TRUE);
        if (!pHandlerInfo && pApp)
            pApp->OnAppAbout();
        return TRUE;
    case ID_MESSAGE_VIEW_CONFIG:
        if (pUI)
            return enable(TRUE);
        if (!pHandlerInfo)
            OnMessageViewConfig();
        return TRUE;
    case ID_MESSAGE_COPY:
    case ID_MESSAGE_CLEAR:
        return m_pMessageView && m_pMessageView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    case ID_DESC_ADD:
    case ID_DESC_DELETE:
    case ID_DESC_PROPERTIES:
        return m_pConfigView && m_pConfigView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    case ID_LIB_ADD:
    case ID_LIB_DELETE:
    case ID_LIB_INSERT:
    case ID_LIB_SORT:
    case ID_LIB_PROPERTIES:
        return m_pEquipView && m_pEquipView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    case ID_NET_READ:
    case ID_NET_INSERT:
    case ID_NET_PROPERTIES:
    case ID_NET_REPLACE_ALL:
    case ID_NET_ONLINE_ACTION:
        return m_pOnlineView && m_pOnlineView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    case ID_NEXT_PANE:
        if (pUI)
            return enable(TRUE);
        // OnNextPane is skipped while Ctrl is held (GetKeyState is negative).
        if (!pHandlerInfo && GetKeyState(VK_CONTROL) >= 0)
            OnNextPane();
        return TRUE;
    case ID_NEXT_WINDOW:
        if (pUI)
            return enable(TRUE);
        if (!pHandlerInfo)
            MDINext();
        return TRUE;
    case ID_CLOSE_PROTOCOL_VIEW:
        if (pUI)
            return enable(MDIGetActive() != nullptr);
        if (!pHandlerInfo)
            OnCloseProtocolView();
        return TRUE;
    case ID_EXPORT_XSY:
        // Export copies the configuration file on disk, so it is enabled only when nothing is
        // modified.
        if (pUI)
            return enable(bStepDev && !IsConfigurationModified());
        if (!pHandlerInfo)
            OnExportXsy();
        return TRUE;
    case ID_WHATS_NEW:
        if (pUI)
            return enable(TRUE);
        if (!pHandlerInfo && pApp) {
            CString strPath = pApp->GetInstallPath() + "/whatsnew.htm";
            if (!AfxDesktopOpen(strPath))
                AfxMessageBox(CheckedFormat(LoadAppString(IDS_FILE_NOT_OPENED), strPath), MB_OK | MB_ICONERROR);
        }
        return TRUE;
    case ID_APP_EXIT:
        if (pUI)
            return enable(TRUE);
        // Posted so that OnClose runs its save questions from the event loop.
        if (!pHandlerInfo)
            PostMessage(WM_CLOSE);
        return TRUE;
    case ID_HELP_FINDER:
        if (pUI)
            return enable(TRUE);
        if (!pHandlerInfo && pApp)
            pApp->OnHelp();
        return TRUE;
    default:
        return FALSE;
    }
}

void CMainFrame::OnSave()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return;
    // Save without prompting is turned on only around this one save.
    pApp->SetSaveWithoutPrompt(1);
    SaveAllModified();
    pApp->SetSaveWithoutPrompt(0);
}

void CMainFrame::OnListAndPrint()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return;
    // The save question uses the listing text and then goes back to the usual text. The listing
    // opens only when nothing is modified or the save succeeded.
    pApp->SetSavePromptId(IDS_SAVE_BEFORE_LISTING);
    BOOL bGo = !IsConfigurationModified() || SaveAllModified();
    pApp->SetSavePromptId(IDS_SAVE_MODIFICATIONS);
    if (!bGo)
        return;
    CListingDlg dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnAdvancedMode()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return;
    // Toggles expert mode, logs the new mode, and tells the plug-in when one is loaded.
    int nMode = pApp->GetSettings().GetExpertMode() ? 0 : 1;
    pApp->GetSettings().SetExpertMode(nMode);
    pApp->GetLogger().WriteMessage(LoadAppString(nMode ? IDS_ADVANCED_MODE : IDS_NORMAL_MODE), 2);
    if (CAccessDLL* pAccess = pApp->GetAccessDLL())
        pAccess->UserConfigSetExpertMode(nMode);
}

void CMainFrame::OnMessageViewConfig()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return;
    COutputLogger& logger = pApp->GetLogger();
    COutputConfigDlg dlg(this);
    // The dialog starts from the logger's current values. On OK the settings are marked modified;
    // date and level go through the message view when it exists, otherwise straight to the logger.
    dlg.m_nMaxLogSize = static_cast<UINT>(logger.GetMaxLogSize());
    dlg.m_bAddDate = logger.GetAddDate() ? 1 : 0;
    dlg.m_bAddLevel = logger.GetAddLevel() ? 1 : 0;
    if (dlg.DoModal() != IDOK)
        return;
    pApp->GetSettings().SetModified(1);
    logger.SetMaxLogSize(static_cast<int>(dlg.m_nMaxLogSize));
    if (m_pMessageView)
        m_pMessageView->ApplySwitches(dlg.m_bAddDate, dlg.m_bAddLevel);
    else {
        logger.SetAddDate(dlg.m_bAddDate);
        logger.SetAddLevel(dlg.m_bAddLevel);
    }
}

void CMainFrame::OnConfigurationManager()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return;
    // Unsaved changes must be saved first, and a refusal cancels. The configuration is reloaded
    // only when the selection dialog returns 1.
    if (IsConfigurationModified()) {
        pApp->SetSavePromptId(IDS_SAVE_BEFORE_MANAGER);
        BOOL bSaved = SaveAllModified();
        pApp->SetSavePromptId(IDS_SAVE_MODIFICATIONS);
        if (!bSaved)
            return;
    }
    if (pApp->DisplaySelectDlgBox(0) == 1)
        ReloadConfiguration();
}

void CMainFrame::OnNextPane()
{
    // Focus moves in a cycle: configuration tree, then channel tree (or child frame, or message
    // view), upper list when the item panes show, lower list, message view, network tab, library
    // tab, and back to the configuration tree.
    CWnd* pFocus = CWnd::GetFocus();
    CView* pView = CView::FromFocus(pFocus);
    CMDIChildWnd* pChild = MDIGetActive();
    auto* pChan = dynamic_cast<CChildFrameChan*>(pChild);
    auto focusList = [](CListViewTag* pList) {
        CListCtrl& list = pList->GetListCtrl();
        int n = list.GetNextItem(-1, LVNI_SELECTED);
        // With nothing selected, the first item is selected and focused.
        list.SetItemState(n < 0 ? 0 : n, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        pList->SetFocus();
    };
    if (pView && pView == m_pConfigView) {
        if (pChan && pChan->GetTreeView())
            pChan->GetTreeView()->SetFocus();
        else if (pChild)
            pChild->SetFocus();
        else if (m_pMessageView)
            m_pMessageView->SetFocus();
    } else if (dynamic_cast<CTreeViewChan*>(pView)) {
        if (pChan && pChan->ItemPanesShown() && pChan->GetUpperList())
            focusList(pChan->GetUpperList());
        else if (m_pMessageView)
            m_pMessageView->SetFocus();
    } else if (auto* pList = dynamic_cast<CListViewTag*>(pView)) {
        if (pChan && pList == pChan->GetUpperList() && pChan->GetLowerList())
            focusList(pChan->GetLowerList());
        else if (m_pMessageView)
            m_pMessageView->SetFocus();
    } else if (pView && pView == m_pMessageView) {
        m_wndWorkspace.SelectTab(1);
        if (m_pOnlineView)
            m_pOnlineView->SetFocus();
    } else if (pView && pView == m_pOnlineView) {
        m_wndWorkspace.SelectTab(0);
        if (m_pEquipView)
            m_pEquipView->SetFocus();
    } else if (m_pConfigView) {
        m_pConfigView->SetFocus();
    }
}

void CMainFrame::OnExportXsy()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return;
    CString strName;
    // The same name is used for the dialog's default and for the source file in the configuration
    // directory.
    GetXsyFileName(strName);
    CFileDialog dlg(FALSE, nullptr, strName, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, "XSY (*.XSY)|*.XSY|", this);
    if (!m_strLastExportPath.IsEmpty()) {
        // The initial folder is the last export path without its file name. When it has no slash
        // past the first character, the whole path is used.
        int n = m_strLastExportPath.ReverseFind('/');
        dlg.m_request.strInitialDir = n > 0 ? m_strLastExportPath.Left(n) : m_strLastExportPath;
    }
    if (dlg.DoModal() != IDOK)
        return;
    m_strLastExportPath = dlg.GetPathName();
    // Errors arrive through the error code instead of an exception. An existing file is
    // overwritten, since the dialog already asked.
    std::error_code ec;
    std::filesystem::copy_file((CString(pApp->GetConfigDirectory()) + "/" + strName).GetString(),
                               m_strLastExportPath.GetString(), std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        AfxMessageBox(LoadAppString(IDS_FILE_NOT_COPIED));
}

void CMainFrame::OnCloseProtocolView()
{
    // Unsaved changes are saved first; a refusal keeps the view open.
    if (IsConfigurationModified() && !SaveAllModified())
        return;
    CMDIChildWnd* pChild = MDIGetActive();
    if (CDocument* pDoc = pChild ? pChild->GetActiveDocument() : nullptr)
        pDoc->OnCloseDocument();
}

void CMainFrame::GetMessageString(UINT nID, CString& rMessage) const
{
    CString str;
    // IDs in the tree range are loaded while a CPluginResourceScope for the plug-in exists.
    if (nID >= ID_TREE_FIRST && nID <= ID_TREE_LAST) {
        CConsoleApp* pApp = AfxGetConsoleApp();
        CAccessDLL* pAccess = pApp ? pApp->GetAccessDLL() : nullptr;
        CPluginResourceScope scope(pAccess);
        str = LoadAppString(nID);
    } else {
        str = LoadAppString(nID);
    }
    // With no string, the prompt last stored by GetToolTipText is reused. Otherwise the status
    // prompt is the text before the first newline.
    if (str.IsEmpty()) {
        rMessage = m_strLastPrompt;
        return;
    }
    int n = str.Find('\n');
    rMessage = n >= 0 ? str.Left(n) : str;
}

BOOL CMainFrame::GetToolTipText(UINT nID, CString& strTip)
{
    CString str;
    if (nID >= ID_TREE_FIRST && nID <= ID_TREE_LAST) {
        CConsoleApp* pApp = AfxGetConsoleApp();
        CAccessDLL* pAccess = pApp ? pApp->GetAccessDLL() : nullptr;
        // A plug-in that is present but not loaded gives no tooltip for tree IDs.
        if (pAccess && !pAccess->IsLoaded())
            return FALSE;
        CPluginResourceScope scope(pAccess);
        str = LoadAppString(nID);
    } else {
        str = LoadAppString(nID);
    }
    int n = str.Find('\n');
    if (str.IsEmpty())
        return FALSE;
    // The tip is the text after the first newline, capped at 80 characters. "Add module\nAdd"
    // gives the tip "Add" and stores "Add module" as the prompt.
    strTip = (n >= 0 ? str.Mid(n + 1) : str).Left(80);
    m_strLastPrompt = n >= 0 ? str.Left(n) : str;
    return TRUE;
}

void CMainFrame::OnMouseMove(UINT nFlags, CPoint point)
{
    // The status bar passes its mouse moves on, in its own coordinates.
    if (m_wndStatusBar.GetSafeHwnd()) {
        // Over the access or mode pane the tooltip shows that pane's full text; over any other
        // pane it is cleared.
        const int nPane = m_wndStatusBar.HitTest(point);
        m_strStatusTip = nPane == PANE_ACCESS ? m_strAccessText : nPane == PANE_MODE ? m_strModeText : CString();
        m_wndStatusBar.GetSafeHwnd()->setToolTip(QString::fromUtf8(m_strStatusTip.GetString()));
    }
    CMDIFrameWnd::OnMouseMove(nFlags, point);
}

BOOL CMainFrame::SaveLayout()
{
    CWindowLayout layout;
    layout.m_nWorkspaceWidth = m_wndWorkspace.GetVertSize().cx;
    layout.m_nOutputHeight = m_wndOutput.GetHorzSize().cy;
    if (QWidget* w = GetSafeHwnd()) {
        // The normal geometry is stored when valid, so a maximised frame is restored at its normal
        // size.
        const QRect r = w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
        layout.m_rcNormal = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
    return layout.Write(CWindowLayout::DefaultPath());
}

void CMainFrame::OnDestroy()
{
    SaveLayout();
    // The workspace views go with the frame, before the channel views that reset them.
    m_pEquipView = nullptr;
    m_pOnlineView = nullptr;
    CSpawnMDIFrameWnd::OnDestroy();
}

void CMainFrame::OnClose()
{
    // Closed while the first channel window opens (the picture mode's end, File > Exit): the channels
    // would close under it. The close comes again once it is open.
    if (m_bInFirstUpdate) {
        // The deferred close posts WM_CLOSE only while the token shows the frame still alive.
        std::weak_ptr<int> alive = AliveToken();
        CallAfterFirstUpdate([this, alive] {
            if (!alive.expired() && GetSafeHwnd())
                PostMessage(WM_CLOSE);
        });
        return;
    }
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp) {
        CMDIFrameWnd::OnClose();
        return;
    }
    // The questions below pump events: a closing frame starts no first update meanwhile.
    const int nFirstUpdate = m_nFirstUpdate;
    m_nFirstUpdate = 0;
    // Nothing modified: nothing to ask.
    int nPrevious = pApp->IsSaveSuppressed();
    pApp->SetSaveSuppressed(IsConfigurationModified() ? 0 : 1);
    BOOL bClose = SaveAllModified();
    pApp->SetSaveSuppressed(nPrevious);
    if (!bClose) {
        m_nFirstUpdate = nFirstUpdate;
        return;
    }
    // Channels are closed and the frame hidden before the main loop ends.
    CloseAllChannels();
    ShowWindow(SW_HIDE);
    // The program ends here: main() runs ExitInstance once its event loop returns.
    pApp->EndMainLoop();
}

// Channel and configuration operations.

BOOL CMainFrame::IsConfigurationModified()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    // Suppressed saving counts as unmodified. Otherwise the settings flag must be exactly 1, or
    // the active child's document must be modified.
    if (!pApp || pApp->IsSaveSuppressed())
        return FALSE;
    if (pApp->GetSettings().IsModified() == 1)
        return TRUE;
    CMDIChildWnd* pChild = MDIGetActive();
    CDocument* pDoc = pChild ? pChild->GetActiveDocument() : nullptr;
    return pDoc && pDoc->IsModified();
}

CDocument* CMainFrame::FindChannelDocument(int nBoard, int nChannel)
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp || !pApp->GetDocTemplate())
        return nullptr;
    // Matches a document whose title begins with the text formatted from board and channel, so a
    // title with more text after it still matches.
    CString strTitle = CheckedFormat(LoadAppString(IDS_CHANNEL_TITLE), nBoard, nChannel);
    CMultiDocTemplate* pTemplate = pApp->GetDocTemplate();
    for (int i = 0; i < pTemplate->GetDocumentCount(); ++i) {
        CDocument* pDoc = pTemplate->GetDocument(i);
        if (pDoc && pDoc->GetTitle().Left(strTitle.GetLength()) == strTitle)
            return pDoc;
    }
    return nullptr;
}

int CMainFrame::OpenChannel(int nBoard, int nChannel, WORD wProtocol)
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return 0;
    // An open channel is just activated and counts as success (1).
    if (CDocument* pDoc = FindChannelDocument(nBoard, nChannel)) {
        if (CView* pView = pDoc->GetFirstView())
            if (CFrameWnd* pFrame = pView->GetParentFrame())
                pFrame->ActivateFrame();
        return 1;
    }
    CMDIChildWnd* pChild = MDIGetActive();
    // The open channel is saved if needed and closed before another opens. A refused save returns
    // 0 and keeps it.
    if (pChild && pChild->GetActiveView()) {
        if (IsConfigurationModified() && !SaveAllModified())
            return 0;
        if (CDocument* pDoc = pChild->GetActiveView()->GetDocument())
            pDoc->OnCloseDocument();
    }
    pApp->SetCurrentChannel(nBoard, nChannel, wProtocol);
    pApp->OpenProtocolConfiguration();
    return 1;
}

void CMainFrame::CloseModuleChannels(int nBoard)
{
    // Channels 0 to count-1 of the board; channels with no open document are skipped.
    int nCount = m_pConfigView ? m_pConfigView->GetBoardChannelCount(nBoard) : 0;
    for (int c = 0; c < nCount; ++c)
        if (CDocument* pDoc = FindChannelDocument(nBoard, c))
            pDoc->OnCloseDocument();
}

void CMainFrame::CloseAllChannels()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (pApp && pApp->GetDocTemplate())
        pApp->GetDocTemplate()->CloseAllDocuments(FALSE);
}

void CMainFrame::ReloadConfiguration()
{
    CloseAllChannels();
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return;
    int nFlag = 0;
    // Reload receives a flag whose result is not used here.
    pApp->GetSettings().Reload(&nFlag);
}

void CMainFrame::ConvertConfiguration()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp || !m_pConfigView)
        return;
    const int nModules = m_pConfigView->CountModules();
    CConfigSettings& settings = pApp->GetSettings();
    if (!settings.IsConverted())
        return;
    // On refusal, saving is suppressed so the old configuration is not written. The user must pick
    // another configuration before being told to restart, and the frame closes.
    if (AfxMessageBox(LoadAppString(IDS_CONVERT_QUESTION), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        // The old configuration is never written over.
        pApp->SetSaveSuppressed(1);
        while (pApp->DisplaySelectDlgBox(0) != 1)
            AfxMessageBox(LoadAppString(IDS_CHOOSE_ANOTHER));
        AfxMessageBox(LoadAppString(IDS_RESTART_APPLICATIONS));
        PostMessage(WM_CLOSE);
        return;
    }
    CWaitProgressDlg progress;
    progress.Create(this);
    // The range allows two steps per module. Each converted channel steps twice: after it opens
    // and after it is saved.
    progress.SetRange(0, static_cast<short>(2 * nModules));
    progress.SetStep(1);
    // Modules are numbered from 1, and the loop stops at the first number with no module node.
    for (int m = 1; m <= nModules; ++m) {
        if (!m_pConfigView->FindBoardNode(m))
            break;
        int nChannels = m_pConfigView->GetBoardChannelCount(m);
        for (int c = 0; c < nChannels; ++c) {
            int nProtocol = m_pConfigView->GetChannelProtocol(m, c);
            // Only channels of "By_DLL" protocols are converted; a negative protocol is skipped.
            if (nProtocol < 0 || pApp->GetAppInfo().GetProtocolConfigMode(static_cast<WORD>(nProtocol)) !=
                                     CONFIG_MODE_BY_DLL)
                continue;
            progress.SetStatus(IDS_UPDATING_CHANNEL, m, c);
            // OpenChannel leaves the channel active, so its document is read back from the active
            // child.
            OpenChannel(m, c, static_cast<WORD>(nProtocol));
            CMDIChildWnd* pChild = MDIGetActive();
            auto* pDoc = pChild ? dynamic_cast<CDocChan*>(pChild->GetActiveDocument()) : nullptr;
            if (!pDoc)
                continue;
            progress.StepIt();
            if (!pDoc->OnSaveDocument("Console")) {
                // A channel that cannot be rewritten stops the conversion: the
                // configuration stays marked as older, so the next start asks again.
                pApp->GetLogger().WriteMessage(CheckedFormat(LoadAppString(IDS_CONVERT_SAVE_FAILED), c, m), 0);
                pDoc->OnCloseDocument();
                progress.Destroy();
                return;
            }
            progress.SetStatus(IDS_CHANNEL_UPDATED, m, c);
            pDoc->OnCloseDocument();
            progress.StepIt();
        }
    }
    // Settings are written and the converted flag cleared only after every channel has been saved.
    settings.Write();
    progress.Destroy();
    settings.SetConverted(0);
    AfxMessageBox(LoadAppString(IDS_CONVERT_FINISHED), MB_OK | MB_ICONINFORMATION);
}
