// CMainFrame: the program's MDI frame: menus, toolbars, the status bar with
// the three state panes, the workspace bar (configuration tree over the device
// library and network tabs) and the output bar (message view). Commands go to
// the focused tree or message view first, then to the active channel window,
// then here. It also opens, closes and converts channels (the frame's
// channel and configuration operations).
#pragma once

#include "OutputBar.h"
#include "PaneStatusBar.h"
#include "SpawnMDIFrameWnd.h"
#include "WorkspaceBar.h"

#include "platform/ui/Frame.h"

#include <functional>
#include <vector>

class CConfigEdit;
class CDocument;
class CDocChan;
class CMainConfigView;
class CTreeViewChan;

class CMainFrame : public CSpawnMDIFrameWnd
{
    DECLARE_DYNAMIC(CMainFrame)

public:
    enum : int { PANE_MESSAGE = 0, PANE_ACCESS = 1, PANE_MODE = 2, PANE_MODULE = 3 };
    static constexpr COLORREF YELLOW = 0x00FFFF;
    static constexpr COLORREF GREEN = 0x00C000;
    static constexpr COLORREF RED = 0x3200FF;

    CMainFrame();
    ~CMainFrame() override;

    int OnCreate(LPCREATESTRUCT lpcs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void GetMessageString(UINT nID, CString& rMessage) const override;
    BOOL GetToolTipText(UINT nID, CString& strTip) override;
    void OnClose() override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnDestroy() override;
    // Keeps the bars' extents and the normal geometry in "layout.ini" (at exit).
    BOOL SaveLayout();

    void ConfigInfoSetOnlineState(DWORD dwMode, DWORD dwState, DWORD dwDiagnostic);
    void ShowChannelToolBar(UINT nIDResource);
    void HideChannelToolBars();
    void ShowItemToolBar(BOOL bShow);
    void OnSave();
    void OnAdvancedMode();
    void OnMessageViewConfig();
    void OnConfigurationManager();
    void OnNextPane();
    void OnExportXsy();
    void OnListAndPrint();
    void OnCloseProtocolView();
    // The first state query of Save once the frame is visible. It opens the first channel, whose
    // window pumps events while it opens: what ends the program meanwhile waits (CallAfterFirstUpdate).
    void RunFirstUpdate();
    // Runs fn now, or from the event loop once the first update that runs is done.
    void CallAfterFirstUpdate(std::function<void()> fn);
    // A program that ends opens no channel any more.
    void CancelFirstUpdate() { m_nFirstUpdate = 0; }

    BOOL IsConfigurationModified();
    CDocument* FindChannelDocument(int nBoard, int nChannel);
    int OpenChannel(int nBoard, int nChannel, WORD wProtocol);
    void CloseModuleChannels(int nBoard);
    void CloseAllChannels();
    void ReloadConfiguration();
    void ConvertConfiguration();
    // The application's save of the whole configuration (a test may put its own in place).
    BOOL SaveAllModified();
    using SaveAllFunction = std::function<BOOL()>;
    static void SetSaveAllModifiedFunction(SaveAllFunction pfn);

    // The channel menu and main menu, as the channel tree changes them.
    CMenu* GetMainMenu() { return &m_menuMain; }
    CMenu* GetChannelMenu() { return &m_menuChannel; }
    void UseChannelMenu(BOOL bChannel);

    CPaneStatusBar& GetStatus() { return m_wndStatusBar; }
    // The status tip's text: the value of the state pane under the mouse.
    const CString& GetStatusTip() const { return m_strStatusTip; }
    CToolBar& GetItemsToolBar() { return m_wndItemsBar; }
    CWorkspaceBar& GetWorkspaceBar() { return m_wndWorkspace; }
    COutputBar& GetOutputBar() { return m_wndOutput; }
    CMainConfigView* GetConfigView() const { return m_pConfigView; }
    CConfigEdit* GetMessageView() const { return m_pMessageView; }
    CView* GetEquipView() const { return m_pEquipView; }
    CView* GetOnlineView() const { return m_pOnlineView; }
    int GetFirstUpdate() const { return m_nFirstUpdate; }
    const CString& GetLastExportPath() const { return m_strLastExportPath; }
    // The channel tree of the active channel window; null when none.
    CTreeViewChan* GetActiveChannelTree();

private:
    BOOL OwnCommand(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    void SetStatePane(int nPane, const CString& strText, COLORREF cr);

    CWorkspaceBar m_wndWorkspace;
    COutputBar m_wndOutput;
    CToolBar m_wndChannelBar;
    CToolBar m_wndToolBar;
    CToolBar m_wndItemsBar;
    CPaneStatusBar m_wndStatusBar;
    CString m_strStatusTip;
    CString m_strLastPrompt;
    CString m_strModeText;
    CString m_strAccessText;
    int m_nFirstUpdate = 1;
    bool m_bInFirstUpdate = false;
    std::vector<std::function<void()>> m_afterFirstUpdate;
    CString m_strLastExportPath;
    CMenu m_menuMain;
    CMenu m_menuChannel;
    CMainConfigView* m_pConfigView = nullptr;
    CConfigEdit* m_pMessageView = nullptr;
    CView* m_pEquipView = nullptr;
    CView* m_pOnlineView = nullptr;
    COLORREF m_crDefault = 0xFF000000;
};

// The program's main window as its frame; null before it exists or when the main window is another.
CMainFrame* GetMainFrame();
