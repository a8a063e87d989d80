// CMainConfigView: the configuration tree at the top of the workspace bar:
// the configuration, its modules folder, each module with its channels, and
// the catalogue's tools. Modules are added, edited and deleted here; selecting
// a channel opens it. The settings and channel documents query its nodes.
#pragma once

#include "AppInfo.h"
#include "ConfigSettings.h"

#include "platform/ui/Frame.h"
#include "platform/ui/ImageList.h"

#include <list>
#include <memory>

class CMainConfigView : public CTreeView, public CConfigTreeLink
{
    DECLARE_DYNCREATE(CMainConfigView)

public:
    enum EN_NODE_KIND : int { NODE_ROOT = 0, NODE_MODULE = 1, NODE_CHANNEL = 2, NODE_FOLDER = 3, NODE_TOOLS = 4, NODE_TOOL = 5 };
    struct ST_NODE : ST_CONFIG_NODE
    {
        const ST_TOOL_INFO* pTool = nullptr;
        HTREEITEM hItem = nullptr;
        // A module's TCP/IP address mode as its channel last reported it ("Static", "Flash",
        // "BOOTP"); empty until then.
        CString strAddressMode;
        // Its subnet mask as the channel last reported it; 0 until then.
        DWORD dwIpMask = 0;
    };

    CMainConfigView();
    ~CMainConfigView() override;

    int CountModules() const;
    ST_NODE* FindBoardNode(int nBoard);
    int GetBoardChannelCount(int nBoard);
    int GetChannelProtocol(int nBoard, int nChannel);
    void SetModuleIpAddress(int nBoard, const BYTE* pbyAddress);
    void SetChannelClosedImage(int nBoard, int nChannel);
    void SelectFirstChannel();
    void BuildTree();
    void ExpandTree();
    BOOL CanAddModule();
    BOOL CanDeleteModule();
    BOOL CanEditProperties();
    BOOL CanOpenConfigurationManager();
    void AddModule();
    void DeleteModule(BOOL bConfirm);
    void EditModuleProperties(ST_NODE* pNode);
    // The module sheet: 1 when the board type changed.
    int EditModule(ST_NODE* pNode, int& nTypeChanged, BOOL bAdd);
    void DeleteModuleFiles(int nBoard);
    void DeleteChannelFiles(int nBoard, int nChannel, int nProtocol);
    void RunTool(const ST_NODE* pNode);
    void OpenSelectedChannel();
    ST_NODE* GetSelectedNode();
    CString GetLabel(const ST_NODE& node) const;
    // Space and double click act on the node by kind.
    void ActOnSelected();

    // CConfigTreeLink.
    BOOL GetFirstNode(int nKind, ST_CONFIG_NODE& node) override;
    int GetBoardCount() override { return CountModules(); }
    void RebuildFromSettings() override;

    int OnCreate(LPCREATESTRUCT lpcs) override;
    void OnInitialUpdate() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void ShowContextMenu();
    // The idle work of the Add command: a new host project adds a module, else the first channel opens.
    void OnIdle();

private:
    ST_NODE* AddNode(const ST_NODE& node, HTREEITEM hParent, int nImage);
    void AddChannelNodes(ST_NODE* pModule);
    void RemoveModuleNodes(int nBoard);
    ST_NODE* NodeOf(HTREEITEM hItem) const;

    CImageList m_images;
    HTREEITEM m_hRoot = nullptr;
    HTREEITEM m_hFolder = nullptr;
    CString m_strDeviceName;
    int m_nSelectFirst = 1;
    int m_nOpenedBySelection = 0;
    bool m_bBuilding = false;
    std::list<std::unique_ptr<ST_NODE>> m_nodes;
};
