/*
 * A tree view of the configuration. The root holds the description, the module folder holds the
 * modules with their channels under each, and a tools folder appears when tools exist. Each tree
 * item's data points at an ST_NODE that m_nodes owns, and NodeOf only hands that pointer out while
 * m_nodes still holds it. Adding, deleting and editing modules go through the Can* checks from the
 * context menu, the command route and the keyboard alike. Selecting a channel opens it in the main
 * frame. Deleting a module or changing its type removes its files from the configuration folder
 * while the channel nodes still give their protocols.
 */
#include "MainConfigView.h"

#include "Commands.h"
#include "ConsoleApp.h"
#include "FrameResources.h"
#include "AccessDLL.h"
#include "MainFrame.h"
#include "PropChanAddCard.h"
#include "Resource.h"

#include "platform/DesktopOpen.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

#include <filesystem>
#include <sstream>

IMPLEMENT_DYNCREATE(CMainConfigView, CTreeView)

namespace {
CConsoleApp& App() { return *AfxGetConsoleApp(); }
constexpr int IMAGE_ROOT = 0, IMAGE_FOLDER = 1, IMAGE_MODULE = 2, IMAGE_CHANNEL = 5, IMAGE_OPEN = 6, IMAGE_TOOL = 15;
} // namespace

CMainConfigView::CMainConfigView()
{
    m_dwTreeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    if (CConsoleApp* pApp = AfxGetConsoleApp())
        pApp->SetConfigView(this);
}

// Clears the app's view pointer only while it still names this view, so a view registered later
// keeps its place.
CMainConfigView::~CMainConfigView()
{
    if (CConsoleApp* pApp = AfxGetConsoleApp(); pApp && pApp->GetConfigView() == this)
        pApp->SetConfigView(nullptr);
}

int CMainConfigView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CTreeView::OnCreate(lpcs) == -1)
        return -1;
    // The image list comes first because AddNode gives each item an image index from it.
    m_images.Create(IDB_CONFIG_TREE, 16, 0, RGB(255, 255, 255));
    GetTreeCtrl().SetImageList(&m_images, TVSIL_NORMAL);
    // BuildTree sets m_strDeviceName, which the lines below read, so it must run before them.
    BuildTree();
    // A configuration made outside the Configuration Manager (the first start's) gets its dates
    // and description here; the host's device name names it, else its folder.
    CString strName = m_strDeviceName;
    // The folder's name whether or not the path ends in a separator.
    if (strName.IsEmpty())
        strName = (std::filesystem::path(App().GetConfigDirectory()) / "").lexically_normal().parent_path().filename().string().c_str();
    // For example, both /cfg/site and /cfg/site/ give the name site.
    App().GetSettings().EnsureDescription(strName);
    OnInitialUpdate();
    return 0;
}

void CMainConfigView::OnInitialUpdate()
{
    ExpandTree();
}

// Does nothing before BuildTree has set m_hRoot. Otherwise it also opens the module folder and its
// first module, so that module's channels show.
void CMainConfigView::ExpandTree()
{
    CTreeCtrl& tree = GetTreeCtrl();
    if (!m_hRoot)
        return;
    tree.SelectItem(m_hRoot);
    tree.Expand(m_hRoot, TVE_EXPAND);
    if (m_hFolder) {
        tree.Expand(m_hFolder, TVE_EXPAND);
        if (HTREEITEM h = tree.GetChildItem(m_hFolder))
            tree.Expand(h, TVE_EXPAND);
    }
}

CString CMainConfigView::GetLabel(const ST_NODE& node) const
{
    CAppInfo& info = App().GetAppInfo();
    CString str;
    switch (node.nKind) {
    case NODE_ROOT:
        str = info.GetDescription().IsEmpty() ? LoadAppString(IDS_DESCRIPTION) : info.GetDescription();
        // Outside a host launch there is no device name: no empty brackets.
        return m_strDeviceName.IsEmpty() ? str : str + " (" + m_strDeviceName + ")";
    case NODE_FOLDER:
        return info.GetBoardConfigurationName().IsEmpty() ? LoadAppString(IDS_MODULE_CONFIGURATION)
                                                          : info.GetBoardConfigurationName();
    case NODE_MODULE:
        str = CheckedFormat(LoadAppString(IDS_MODULE_N), node.nBoardNumber);
        str.AppendFormat("  %03d.%03d.%03d.%03d", node.byIpAddress[0], node.byIpAddress[1], node.byIpAddress[2],
                         node.byIpAddress[3]);
        return str;
    case NODE_CHANNEL: {
        str = CheckedFormat(LoadAppString(IDS_CHANNEL_N), node.nChannel);
        CString strType = info.GetChannelTypeName(node.wBoardType, node.nChannel);
        // With a known type the text reads "Channel text(Type): Protocol"; without one, the
        // protocol name follows the channel text directly.
        if (!strType.IsEmpty())
            str += "(" + strType + "): ";
        return str + info.GetProtocolName(node.wProtocol);
    }
    case NODE_TOOLS:
        return LoadAppString(IDS_TOOLS);
    case NODE_TOOL:
        return node.pTool ? CString(node.pTool->szName) : CString();
    default:
        return CString();
    }
}

// The label is built from the copy before the item exists, and hItem is filled in afterwards. If
// the insert fails, the copy is freed when p goes out of scope and nullptr is returned.
CMainConfigView::ST_NODE* CMainConfigView::AddNode(const ST_NODE& node, HTREEITEM hParent, int nImage)
{
    auto p = std::make_unique<ST_NODE>(node);
    HTREEITEM h = GetTreeCtrl().InsertItem(GetLabel(*p), nImage, nImage, hParent ? hParent : TVI_ROOT);
    if (!h)
        return nullptr;
    GetTreeCtrl().SetItemData(h, reinterpret_cast<DWORD_PTR>(p.get()));
    p->hItem = h;
    m_nodes.push_back(std::move(p));
    return m_nodes.back().get();
}

void CMainConfigView::BuildTree()
{
    // While this is set, OnNotify ignores the selection changes that clearing and refilling the
    // tree cause, so no channel is opened during a rebuild.
    m_bBuilding = true;
    CTreeCtrl& tree = GetTreeCtrl();
    // The items go before the nodes, so no item is left holding a pointer to a freed node.
    tree.DeleteAllItems();
    m_nodes.clear();
    CConsoleApp& app = App();
    m_strDeviceName = app.GetLaunchMode() == LAUNCH_TPF_IN ? app.GetTpfInParams().DeviceName : CString();
    ST_NODE root;
    root.nKind = NODE_ROOT;
    m_hRoot = AddNode(root, nullptr, IMAGE_ROOT)->hItem;
    ST_NODE folder;
    folder.nKind = NODE_FOLDER;
    m_hFolder = AddNode(folder, m_hRoot, IMAGE_FOLDER)->hItem;
    CConfigSettings& settings = app.GetSettings();
    // Settings give at most one module, and it is numbered 1.
    const int nModules = settings.IsConfigured() ? 1 : 0;
    for (int i = 1; i <= nModules; ++i) {
        ST_NODE module;
        if (!settings.GetBoardNode(module))
            continue;
        module.nBoardNumber = i;
        ST_NODE* pModule = AddNode(module, m_hFolder, IMAGE_MODULE);
        ST_BOARD_TYPE_INFO info{};
        // An unknown board type gives no channel nodes.
        int nChannels = app.GetAppInfo().GetTabCardInfo(info, module.wBoardType) ? info.byNbChannels : 0;
        for (int c = 0; c < nChannels; ++c) {
            ST_NODE channel;
            if (settings.GetChannelNode(channel, i, c))
                AddNode(channel, pModule->hItem, IMAGE_CHANNEL);
        }
    }
    const auto& tools = app.GetAppInfo().GetToolList();
    if (!tools.empty()) {
        ST_NODE folderTools;
        folderTools.nKind = NODE_TOOLS;
        HTREEITEM hTools = AddNode(folderTools, m_hRoot, IMAGE_TOOL)->hItem;
        for (const ST_TOOL_INFO& t : tools) {
            ST_NODE tool;
            tool.nKind = NODE_TOOL;
            // Tool nodes point at the elements of the app's tool list, not at copies.
            tool.pTool = &t;
            AddNode(tool, hTools, IMAGE_TOOL);
        }
    }
    tree.SelectItem(m_hRoot);
    tree.Expand(m_hRoot, TVE_EXPAND);
    m_bBuilding = false;
}

void CMainConfigView::RebuildFromSettings()
{
    // Makes the next OnIdle select module 1's first channel.
    m_nSelectFirst = 1;
    BuildTree();
    ExpandTree();
}

// An item whose data is not among the owned nodes, such as 0 or a freed node, gives nullptr. The
// search is linear in the number of nodes.
CMainConfigView::ST_NODE* CMainConfigView::NodeOf(HTREEITEM hItem) const
{
    if (!hItem)
        return nullptr;
    auto* p = reinterpret_cast<ST_NODE*>(GetTreeCtrl().GetItemData(hItem));
    for (const auto& n : m_nodes)
        if (n.get() == p)
            return p;
    return nullptr;
}

CMainConfigView::ST_NODE* CMainConfigView::GetSelectedNode()
{
    return NodeOf(GetTreeCtrl().GetSelectedItem());
}

int CMainConfigView::CountModules() const
{
    int n = 0;
    for (const auto& p : m_nodes)
        n += p->nKind == NODE_MODULE;
    return n;
}

CMainConfigView::ST_NODE* CMainConfigView::FindBoardNode(int nBoard)
{
    for (const auto& p : m_nodes)
        if (p->nKind == NODE_MODULE && p->nBoardNumber == nBoard)
            return p.get();
    return nullptr;
}

int CMainConfigView::GetBoardChannelCount(int nBoard)
{
    ST_NODE* p = FindBoardNode(nBoard);
    ST_BOARD_TYPE_INFO info{};
    if (!p || !App().GetAppInfo().GetTabCardInfo(info, p->wBoardType))
        return 0;
    return info.byNbChannels;
}

int CMainConfigView::GetChannelProtocol(int nBoard, int nChannel)
{
    for (const auto& p : m_nodes)
        if (p->nKind == NODE_CHANNEL && p->nBoardNumber == nBoard && p->nChannel == nChannel)
            return p->wProtocol;
    // -1 marks a channel that is not in the tree.
    return -1;
}

BOOL CMainConfigView::GetFirstNode(int nKind, ST_CONFIG_NODE& node)
{
    // Nodes are searched in the order they were added, so the first node of that kind wins.
    for (const auto& p : m_nodes)
        if (p->nKind == nKind) {
            node = *p;
            return TRUE;
        }
    return FALSE;
}

void CMainConfigView::SetModuleIpAddress(int nBoard, const BYTE* pbyAddress)
{
    ST_NODE* p = FindBoardNode(nBoard);
    if (!p || !pbyAddress)
        return;
    // Exactly four bytes are read from pbyAddress, and the label is rebuilt to show them.
    std::copy(pbyAddress, pbyAddress + 4, p->byIpAddress);
    GetTreeCtrl().SetItemText(p->hItem, GetLabel(*p));
}

void CMainConfigView::SetChannelClosedImage(int nBoard, int nChannel)
{
    for (const auto& p : m_nodes)
        if (p->nKind == NODE_CHANNEL && p->nBoardNumber == nBoard && p->nChannel == nChannel)
            GetTreeCtrl().SetItemImage(p->hItem, IMAGE_CHANNEL, IMAGE_CHANNEL);
}

void CMainConfigView::SelectFirstChannel()
{
    ST_NODE* pModule = FindBoardNode(1);
    if (!pModule)
        return;
    // Selecting the item raises TVN_SELCHANGED, which opens that channel.
    if (HTREEITEM h = GetTreeCtrl().GetChildItem(pModule->hItem))
        GetTreeCtrl().SelectItem(h);
}

BOOL CMainConfigView::CanAddModule()
{
    CConsoleApp& app = App();
    if (app.GetLaunchMode() == LAUNCH_TPF_IN || !IsWindowVisible() || app.IsPowerUser())
        return FALSE;
    // For example, an app maximum of 4 gives 4, and 12 gives 9.
    const int nMax = std::min(app.GetAppInfo().GetMaxConfiguredBoards(), 9);
    ST_NODE* p = GetSelectedNode();
    // With no selection, or with the folder, a module or a channel selected, adding is allowed;
    // the root or a tool refuses it.
    if (p && p->nKind != NODE_FOLDER && p->nKind != NODE_MODULE && p->nKind != NODE_CHANNEL)
        return FALSE;
    return CountModules() < nMax;
}

BOOL CMainConfigView::CanDeleteModule()
{
    CConsoleApp& app = App();
    if (app.GetLaunchMode() == LAUNCH_TPF_IN || !IsWindowVisible() || app.IsPowerUser())
        return FALSE;
    ST_NODE* p = GetSelectedNode();
    // Only the last module may go, so the rest stay numbered 1 to n and AddModule's
    // CountModules()+1 never repeats a number.
    return p && p->nKind == NODE_MODULE && GetTreeCtrl().GetNextSiblingItem(p->hItem) == nullptr;
}

BOOL CMainConfigView::CanEditProperties()
{
    CConsoleApp& app = App();
    if (app.GetLaunchMode() == LAUNCH_TPF_IN || !IsWindowVisible())
        return FALSE;
    ST_NODE* p = GetSelectedNode();
    // A power user may still run tools but may not edit modules.
    return p && ((p->nKind == NODE_MODULE && !app.IsPowerUser()) || p->nKind == NODE_TOOL);
}

BOOL CMainConfigView::CanOpenConfigurationManager()
{
    return !App().IsPowerUser() && App().GetLaunchMode() == LAUNCH_STEP_DEV;
}

void CMainConfigView::AddChannelNodes(ST_NODE* pModule)
{
    ST_BOARD_TYPE_INFO info{};
    if (!App().GetAppInfo().GetTabCardInfo(info, pModule->wBoardType))
        return;
    BYTE byProtocol = 0;
    // Stops at the first channel that has no default protocol, so the channels after it get no
    // node.
    for (int c = 0; c < info.byNbChannels && App().GetAppInfo().GetDefaultProtocol(byProtocol, pModule->wBoardType, c);
         ++c) {
        ST_NODE channel;
        channel.nKind = NODE_CHANNEL;
        channel.wBoardType = pModule->wBoardType;
        channel.nBoardNumber = pModule->nBoardNumber;
        channel.nChannel = c;
        channel.wProtocol = byProtocol;
        AddNode(channel, pModule->hItem, IMAGE_CHANNEL);
    }
}

void CMainConfigView::AddModule()
{
    if (!CanAddModule())
        return;
    if (CWnd* pParent = GetParent())
        pParent->SetFocus();
    ST_NODE module;
    module.nKind = NODE_MODULE;
    // New modules are numbered after the existing ones, for example 2 when one module exists.
    module.nBoardNumber = CountModules() + 1;
    int nTypeChanged = 0;
    if (EditModule(&module, nTypeChanged, TRUE) != 1)
        return;
    App().GetSettings().SetModified(1);
    ST_BOARD_TYPE_INFO info{};
    // An unknown board type leaves the settings marked modified but adds no node.
    if (!App().GetAppInfo().GetTabCardInfo(info, module.wBoardType))
        return;
    ST_NODE* pModule = AddNode(module, m_hFolder, IMAGE_MODULE);
    if (!pModule)
        return;
    GetTreeCtrl().Expand(m_hFolder, TVE_EXPAND);
    AddChannelNodes(pModule);
    GetTreeCtrl().Expand(pModule->hItem, TVE_EXPAND);
    if (HTREEITEM h = GetTreeCtrl().GetChildItem(pModule->hItem))
        GetTreeCtrl().SelectItem(h);
    App().GetLogger().WriteMessage(LoadAppString(IDS_MODULE_ADDED), 2);
}

// Returns 0 on cancel, and 0 when the board type is unchanged; for a new module that also needs
// page.m_nChanged to be 0. Otherwise it returns 1 with the new type stored. After OK, the IP
// address is applied even when 0 is returned.
int CMainConfigView::EditModule(ST_NODE* pNode, int& nTypeChanged, BOOL bAdd)
{
    CPropChanAddCard sheet(IDS_ADD_NEW_MODULE, this);
    sheet.SetTitle(LoadAppString(bAdd ? IDS_ADD_NEW_MODULE : IDS_MODULE_PROPERTIES));
    CPageBoard page;
    page.m_byBoardType = static_cast<BYTE>(pNode->wBoardType);
    page.m_nNewModule = bAdd ? 1 : 0;
    // A new module's channel starts in static mode; an unknown mode counts as static.
    page.m_bStaticAddress = bAdd || pNode->strAddressMode.IsEmpty() || pNode->strAddressMode == "Static";
    page.m_dwIpMask = bAdd ? 0 : pNode->dwIpMask;
    std::copy(std::begin(pNode->byIpAddress), std::end(pNode->byIpAddress), page.m_byIpAddress);
    sheet.AddPageWithTitle(&page, CheckedFormat(LoadAppString(IDS_MODULE_N), pNode->nBoardNumber));
    if (sheet.DoModal() != IDOK)
        return 0;
    if (CAccessDLL* pAccess = App().GetAccessDLL())
        pAccess->UserConfigUpdateIP(page.m_byIpAddress);
    std::copy(std::begin(page.m_byIpAddress), std::end(page.m_byIpAddress), pNode->byIpAddress);
    App().GetSettings().SetModified(1);
    if (page.m_byBoardType == pNode->wBoardType && !bAdd)
        return 0;
    if (page.m_byBoardType == pNode->wBoardType && bAdd && page.m_nChanged == 0)
        return 0;
    pNode->wBoardType = page.m_byBoardType;
    nTypeChanged = page.m_nChanged;
    if (nTypeChanged && !bAdd) {
        // Runs while the old channel nodes still exist, so the files are removed under the old
        // protocols; EditModuleProperties replaces those nodes only afterwards.
        DeleteModuleFiles(pNode->nBoardNumber);
        if (CMainFrame* pFrame = GetMainFrame())
            pFrame->CloseModuleChannels(pNode->nBoardNumber);
    }
    return 1;
}

void CMainConfigView::EditModuleProperties(ST_NODE* pNode)
{
    if (!pNode || pNode->nKind != NODE_MODULE)
        return;
    int nTypeChanged = 0;
    if (EditModule(pNode, nTypeChanged, FALSE) == 1) {
        App().GetSettings().SetModified(1);
        // Channel nodes take the new board type so that their labels and lookups match the module.
        for (const auto& p : m_nodes)
            if (p->nKind == NODE_CHANNEL && p->nBoardNumber == pNode->nBoardNumber)
                p->wBoardType = pNode->wBoardType;
        if (nTypeChanged) {
            CTreeCtrl& tree = GetTreeCtrl();
            while (HTREEITEM h = tree.GetChildItem(pNode->hItem)) {
                // The node is found before its item is deleted, since the deleted item's data can
                // no longer be read; the node is then freed once no item points at it.
                ST_NODE* pChild = NodeOf(h);
                tree.DeleteItem(h);
                m_nodes.remove_if([pChild](const auto& n) { return n.get() == pChild; });
            }
            // The new channels start with their type's default protocols.
            AddChannelNodes(pNode);
        }
    }
    // Runs after a cancel or an unchanged type too, so an IP address changed in the dialog still
    // shows.
    GetTreeCtrl().SetItemText(pNode->hItem, GetLabel(*pNode));
    GetTreeCtrl().Expand(pNode->hItem, TVE_EXPAND);
}

// Called only after the module's tree item, and with it its channel items, has been deleted, so no
// item still points at these nodes.
void CMainConfigView::RemoveModuleNodes(int nBoard)
{
    m_nodes.remove_if([nBoard](const auto& n) {
        return (n->nKind == NODE_MODULE || n->nKind == NODE_CHANNEL) && n->nBoardNumber == nBoard;
    });
}

void CMainConfigView::DeleteModule(BOOL bConfirm)
{
    if (!CanDeleteModule())
        return;
    if (bConfirm && AfxMessageBox(LoadAppString(IDS_DELETE_MODULE), MB_OKCANCEL) != IDOK)
        return;
    App().GetLogger().WriteMessage(LoadAppString(IDS_MODULE_DELETED), 2);
    App().GetSettings().SetModified(1);
    ST_NODE* pNode = GetSelectedNode();
    // CanDeleteModule has already made sure a module is selected, so pNode is not null here.
    const int nBoard = pNode->nBoardNumber;
    // The files go while the channel nodes still tell their protocols.
    if (CMainFrame* pFrame = GetMainFrame())
        pFrame->CloseModuleChannels(nBoard);
    DeleteModuleFiles(nBoard);
    // If the item cannot be deleted, the nodes stay, keeping m_nodes in step with the tree.
    if (GetTreeCtrl().DeleteItem(pNode->hItem))
        RemoveModuleNodes(nBoard);
    SetFocus();
}

void CMainConfigView::DeleteModuleFiles(int nBoard)
{
    for (const auto& p : m_nodes)
        if (p->nKind == NODE_CHANNEL && p->nBoardNumber == nBoard)
            DeleteChannelFiles(nBoard, p->nChannel, p->wProtocol);
    CString strPattern;
    // Board 2 gives "*.*02", which matches names with a dot that end in 02, such as x.cfg02.
    strPattern.Format("*.*0%d", nBoard);
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(App().GetConfigDirectory(), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && AfxMatchWildcard(strPattern, it->path().filename().string().c_str()))
            fs::remove(it->path(), ec);
}

void CMainConfigView::DeleteChannelFiles(int nBoard, int nChannel, int nProtocol)
{
    CString strParam, strTag;
    // Board 1 channel 0 gives "ApDbParam1_0.*" and "ConfTag1_0.*"; the two listing patterns match
    // whatever the channel.
    strParam.Format("ApDbParam%d_%d.*", nBoard, nChannel);
    strTag.Format("ConfTag%d_%d.*", nBoard, nChannel);
    const CString patterns[] = {strParam, strTag, "item configuration.lst.*", "protocol configuration.lst.*"};
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(App().GetConfigDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
        // Only regular files are removed. The break removes each file at most once, even when
        // several patterns match it.
        if (!it->is_regular_file(ec))
            continue;
        std::string strName = it->path().filename().string();
        for (const CString& p : patterns)
            if (AfxMatchWildcard(p, strName.c_str())) {
                std::error_code ecRemove;
                fs::remove(it->path(), ecRemove); // a file that cannot go is skipped
                break;
            }
    }
    if (App().GetAppInfo().GetProtocolConfigMode(nProtocol) == CONFIG_MODE_BY_DLL) {
        CString strKey;
        // Protocol 7, for example, gives the key PROTOCOL_7.
        strKey.Format("PROTOCOL_%d", nProtocol);
        App().DeleteChannelConfig(strKey, nBoard, nChannel, 0);
    }
}

void CMainConfigView::RunTool(const ST_NODE* pNode)
{
    if (!pNode || !pNode->pTool)
        return;
    // An argument list: the command never goes through a shell.
    std::istringstream in(pNode->pTool->szCommand);
    // The command is split at white space: "viewer -a log.txt" runs viewer with the arguments -a
    // and log.txt. Quotes are not honoured, so a quoted argument with spaces becomes several
    // arguments.
    std::string strProgram, strArg;
    in >> strProgram;
    CStringArray args;
    while (in >> strArg)
        args.Add(strArg.c_str());
    if (strProgram.empty() || !AfxStartProgram(strProgram.c_str(), args))
        AfxMessageBox(CheckedFormat(LoadAppString(IDS_TOOL_NOT_RUN), CString(pNode->pTool->szCommand)));
}

void CMainConfigView::OpenSelectedChannel()
{
    ST_NODE* p = GetSelectedNode();
    CMainFrame* pFrame = GetMainFrame();
    if (!p || p->nKind != NODE_CHANNEL || !pFrame)
        return;
    // A protocol with no configuration has nothing to open, so the protocol view is closed
    // instead.
    if (App().GetAppInfo().GetProtocolConfigMode(p->wProtocol) == CONFIG_MODE_NONE) {
        pFrame->OnCloseProtocolView();
        return;
    }
    // The item is taken before OpenChannel, so p is not read after the frame has acted; a return
    // of 0 leaves the image as it was.
    HTREEITEM hItem = p->hItem;
    if (pFrame->OpenChannel(p->nBoardNumber, p->nChannel, p->wProtocol) == 0)
        return;
    GetTreeCtrl().SetItemImage(hItem, IMAGE_OPEN, IMAGE_OPEN);
}

// Runs on a double-click or the space bar. Channels are not handled here, because selecting one
// already opens it.
void CMainConfigView::ActOnSelected()
{
    ST_NODE* p = GetSelectedNode();
    if (!p)
        return;
    switch (p->nKind) {
    case NODE_ROOT:
        if (CanOpenConfigurationManager() && App().GetLaunchMode() == LAUNCH_STEP_DEV)
            if (CMainFrame* pFrame = GetMainFrame())
                pFrame->OnConfigurationManager();
        break;
    case NODE_MODULE:
        if (CanEditProperties())
            EditModuleProperties(p);
        break;
    case NODE_FOLDER:
        AddModule();
        break;
    case NODE_TOOL:
        if (CanEditProperties())
            RunTool(p);
        break;
    default:
        break;
    }
}

// Driven from the update of ID_DESC_ADD in OnCmdMsg. A new configuration opens the add dialog with
// the folder selected and drops any pending first-channel selection.
void CMainConfigView::OnIdle()
{
    if (!IsWindowVisible())
        return;
    if (App().GetSettings().IsNewConfiguration()) {
        GetTreeCtrl().SelectItem(m_hFolder);
        m_nSelectFirst = 0;
        AddModule();
    } else if (m_nSelectFirst) {
        m_nSelectFirst = 0;
        SelectFirstChannel();
    }
}

BOOL CMainConfigView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!pHdr)
        return FALSE;
    if (pHdr->code == TVN_SELCHANGED && !m_bBuilding) {
        ST_NODE* p = GetSelectedNode();
        if (p && p->nKind == NODE_CHANNEL) {
            // A save prompt raised while the channel opens uses the protocol wording; the usual
            // wording is restored straight after.
            App().SetSavePromptId(IDS_SAVE_BEFORE_PROTOCOL);
            OpenSelectedChannel();
            App().SetSavePromptId(IDS_SAVE_MODIFICATIONS);
            // Set after the open attempt whether or not a channel was actually opened.
            m_nOpenedBySelection = 1;
        } else if (p && p->nKind == NODE_TOOL && p->pTool) {
            if (CMainFrame* pFrame = GetMainFrame())
                pFrame->SetMessageText(p->pTool->szComment);
        }
        return TRUE;
    }
    if (pHdr->code == NM_DBLCLK) {
        ActOnSelected();
        return TRUE;
    }
    if (pHdr->code == NM_RCLICK) {
        ShowContextMenu();
        return TRUE;
    }
    return CTreeView::OnNotify(wParam, lParam, pResult);
}

void CMainConfigView::ShowContextMenu()
{
    if (App().GetLaunchMode() == LAUNCH_TPF_IN)
        return;
    CPoint pt;
    GetCursorPos(&pt);
    CPoint ptClient = pt;
    GetTreeCtrl().ScreenToClient(&ptClient);
    UINT nFlags = 0;
    // Only a hit on the item itself (label or icon) moves the selection, so the menu acts on what
    // was clicked.
    if (HTREEITEM h = GetTreeCtrl().HitTest(ptClient, &nFlags); h && (nFlags & TVHT_ONITEM))
        GetTreeCtrl().SelectItem(h);
    CMenu menu;
    if (!menu.LoadMenu(IDR_MENU_MANAGER) || !menu.GetSubMenu(0))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    pPopup->EnableMenuItem(ID_DESC_ADD, CanAddModule() ? MF_ENABLED : MF_GRAYED);
    pPopup->EnableMenuItem(ID_DESC_DELETE, CanDeleteModule() ? MF_ENABLED : MF_GRAYED);
    pPopup->EnableMenuItem(ID_DESC_PROPERTIES, CanEditProperties() ? MF_ENABLED : MF_GRAYED);
    pPopup->EnableMenuItem(ID_CONTEXT_MANAGER, CanOpenConfigurationManager() ? MF_ENABLED : MF_GRAYED);
    // TPM_RETURNCMD returns the chosen command instead of posting it, and 0 when the menu is
    // dismissed; the choice is then routed as a command.
    UINT nCmd = pPopup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, this);
    if (nCmd != 0)
        OnCmdMsg(nCmd, CN_COMMAND, nullptr, nullptr);
}

BOOL CMainConfigView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    BOOL bEnabled = FALSE;
    switch (nID) {
    case ID_DESC_ADD:
        bEnabled = CanAddModule();
        break;
    case ID_DESC_DELETE:
        bEnabled = CanDeleteModule();
        break;
    case ID_DESC_PROPERTIES:
        bEnabled = CanEditProperties();
        break;
    case ID_CONTEXT_MANAGER:
        bEnabled = CanOpenConfigurationManager();
        break;
    default:
        // Other commands get FALSE so the framework passes them on to other handlers.
        return FALSE;
    }
    if (nCode == CN_UPDATE_COMMAND_UI) {
        static_cast<CCmdUI*>(pExtra)->Enable(bEnabled);
        // Idle updates of this command's state are what make OnIdle run.
        if (nID == ID_DESC_ADD)
            OnIdle();
        return TRUE;
    }
    // A query for a handler is answered yes without acting.
    if (pHandlerInfo)
        return TRUE;
    // A disabled command is reported as handled and does nothing.
    if (!bEnabled)
        return TRUE;
    if (nID == ID_DESC_ADD)
        AddModule();
    else if (nID == ID_DESC_DELETE)
        DeleteModule(TRUE);
    else if (nID == ID_DESC_PROPERTIES) {
        ST_NODE* p = GetSelectedNode();
        if (p && p->nKind == NODE_MODULE)
            EditModuleProperties(p);
        else if (p && p->nKind == NODE_TOOL)
            RunTool(p);
    } else if (CMainFrame* pFrame = GetMainFrame())
        pFrame->OnConfigurationManager();
    return TRUE;
}

BOOL CMainConfigView::PreTranslateMessage(MSG* pMsg)
{
    // Only keys sent to the tree itself are caught. Insert and Delete still pass the Can* checks
    // inside AddModule and DeleteModule, and Delete asks for confirmation first.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetTreeCtrl().GetSafeHwnd()) {
        switch (pMsg->wParam) {
        case VK_SPACE:
            ActOnSelected();
            return TRUE;
        case VK_INSERT:
            AddModule();
            return TRUE;
        case VK_DELETE:
            DeleteModule(TRUE);
            return TRUE;
        default:
            break;
        }
    }
    return CTreeView::PreTranslateMessage(pMsg);
}
