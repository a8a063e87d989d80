// CTreeViewChan: the channel tree, the left pane of a channel window. The
// plug-in fills it and answers for its own items; the item database adds its
// device and block nodes. Commands 20000-20100 go to the plug-in.
#pragma once

#include "platform/ui/Frame.h"
#include "platform/ui/ImageList.h"

class CAccessDLL;
class CDocChan;
class CTreeNode;

class CTreeViewChan : public CTreeView
{
    DECLARE_DYNCREATE(CTreeViewChan)

public:
    static constexpr UINT TREE_TEXT_SIZE = 300;

    CTreeViewChan();
    ~CTreeViewChan() override;

    BOOL OpenChannel();
    void SetDiagnosticFlag(int n) { m_nDiagnostic = n; }
    int GetDiagnosticFlag() const { return m_nDiagnostic; }
    CDocChan* GetChanDocument() const;
    // Our node behind an item (the item database's); null for the plug-in's items.
    const CTreeNode* OwnNodeOf(HTREEITEM hItem) const;
    // The node type of the selected item: 0 for the plug-in's items and none.
    int SelectedType() const;
    void RunCommand(UINT nID);
    // The "Properties" dialog of the selected device node.
    void EditDeviceName();
    BOOL IsCommandEnabled(UINT nID, int* pnCheck = nullptr);
    // The plug-in's popup into the main menu, replacing the fifth entry of a 7-entry menu.
    void InstallPluginMenu(CMenu* pMainMenu);
    void ShowContextMenu();

    int OnCreate(LPCREATESTRUCT lpcs) override;
    void OnDestroy() override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    BOOL SaveBefore(UINT nPrompt);
    void ToggleDevices();

    CImageList m_images;
    int m_nBoard = 0;
    int m_nChannel = 0;
    CMenu m_pluginMenu;
    int m_nExpandToggle = 0;
    DWORD m_dwOpenModified = 0;
    CAccessDLL* m_pAccess = nullptr;
    int m_nFirstOpen = 1;
    int m_nDiagnostic = 0;
    CString m_strDevicesText;
};
