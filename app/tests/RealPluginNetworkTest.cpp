// The network view with the real protocol plug-in and the real driver, in a
// network namespace of the test's own: the test responder on the peer host is
// detected by Read Network.
#include "RealPluginFixture.h"

#include "AccessDLL.h"
#include "Commands.h"
#include "MainConfigView.h"
#include "MainFrame.h"
#include "MainOnLineView.h"
#include "OutputLogger.h"
#include "TreeViewChan.h"
#include "WorkspaceBar.h"

#include "NetLab.h"

#include <QApplication>
#include <QMainWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(CTreeCtrl& tree)
{
    std::vector<std::string> texts;
    std::vector<HTREEITEM> stack;
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
        stack.push_back(h);
    while (!stack.empty()) {
        HTREEITEM h = stack.back();
        stack.pop_back();
        texts.push_back(tree.GetItemText(h).str());
        for (HTREEITEM c = tree.GetChildItem(h); c; c = tree.GetNextSiblingItem(c))
            stack.push_back(c);
    }
    return texts;
}

HTREEITEM FindContaining(CTreeCtrl& tree, HTREEITEM hFirst, const std::string& strPart)
{
    for (HTREEITEM h = hFirst; h; h = tree.GetNextSiblingItem(h)) {
        if (tree.GetItemText(h).str().find(strPart) != std::string::npos)
            return h;
        if (HTREEITEM hFound = FindContaining(tree, tree.GetChildItem(h), strPart))
            return hFound;
    }
    return nullptr;
}

// The channel tree's items are callback items: their text is asked of the view.
std::vector<std::string> ShownTexts(CTreeViewChan& view)
{
    std::vector<std::string> texts;
    CTreeCtrl& tree = view.GetTreeCtrl();
    std::vector<HTREEITEM> stack;
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h))
        stack.push_back(h);
    while (!stack.empty()) {
        HTREEITEM h = stack.back();
        stack.pop_back();
        char szText[260] = {};
        NMTVDISPINFO info{};
        info.hdr.code = TVN_GETDISPINFO;
        info.item.mask = TVIF_TEXT;
        info.item.hItem = h;
        info.item.lParam = static_cast<LPARAM>(tree.GetItemData(h));
        info.item.pszText = szText;
        info.item.cchTextMax = sizeof szText;
        LRESULT lResult = 0;
        view.OnNotify(0, reinterpret_cast<LPARAM>(&info), &lResult);
        texts.emplace_back(szText);
        for (HTREEITEM c = tree.GetChildItem(h); c; c = tree.GetNextSiblingItem(c))
            stack.push_back(c);
    }
    return texts;
}

// Runs the action; on the device sheet it opens, types the device name
// (edit 11018) and presses OK. Gives the sheet's title.
template <typename F>
std::string NameDeviceAndConfirm(const char* pszName, F action)
{
    std::string strTitle;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        QWidget* pModal = QApplication::activeModalWidget();
        if (pModal == nullptr || !strTitle.empty())
            return;
        for (QLineEdit* pEdit : pModal->findChildren<QLineEdit*>())
            if (pEdit->isVisible() && CWnd::FromHandle(pEdit)->GetDlgCtrlID() == 11018)
                CWnd::FromHandle(pEdit)->SetWindowText(pszName);
        for (QPushButton* pButton : pModal->findChildren<QPushButton*>()) {
            if (pButton->text().remove('&') == "OK" && pButton->isVisible() && pButton->isEnabled()) {
                strTitle = pModal->windowTitle().toStdString();
                pButton->click();
                return;
            }
        }
    });
    presser.start(50);
    action();
    presser.stop();
    return strTitle;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string s;
    for (const std::string& t : texts)
        s += t + "\n";
    return s;
}

// Whether the loader still holds the library (asked without loading it).
bool StillLoaded(const std::string& strPath)
{
    void* h = ::dlopen(strPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr)
        ::dlclose(h);
    return h != nullptr;
}

void ProcessEventsThrice()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

class RealPluginNetworkTest : public RealPluginFixture
{
protected:
    void SetUp() override
    {
        RealPluginFixture::SetUp();
        // The channel's display options, read when a channel opens.
        std::filesystem::copy_file(std::filesystem::path(TARVIC_SOURCE_DIR) / "data" / "xml" / "DisplayOption.xml",
                                   m_pathInstall / "Device Library" / "EthernetIPxml" / "XML_UK" / "DisplayOption.xml");
        // A channel device declares itself to the item database (which its name is checked by)
        // through its profile's SYS_TAG_CONSOLE rule; an installation without it gets it here.
        const std::filesystem::path conf = m_pathInstall / "Device Library" / "EthernetIPxml" / "XML_UK" / "conf_tcp.xml";
        std::string strConf = ReadAll(conf);
        const std::string strProfile = "<Resources Profile=\"EQUIPMENT_PROFILE_EIP\">";
        const size_t nProfile = strConf.find(strProfile);
        ASSERT_NE(nProfile, std::string::npos);
        if (strConf.find("SYS_TAG_CONSOLE", nProfile) > strConf.find("</Resources>", nProfile)) {
            strConf.insert(nProfile + strProfile.size(),
                           "<Param Type=\"Value\" Key=\"SYS_TAG_CONSOLE\" Name=\"Rule Interface Tag EthernetIP\"/>");
            std::ofstream(conf, std::ios::binary | std::ios::trunc) << strConf;
        }
        // The scan ends once no station answered for MAX_TIME_NETWORK_DETECTION (20 s as shipped, which
        // COnlineShippedScanTest holds); the responder answers at once, so this installation waits 3 s.
        const std::filesystem::path net = m_pathInstall / "Device Library" / "EthernetIPxml" / "XML_UK" / "net_tcp.xml";
        std::string strNet = ReadAll(net);
        const std::string strShipped = "Value=\"20000\"";
        const size_t nSilence = strNet.find(strShipped, strNet.find("Key=\"MAX_TIME_NETWORK_DETECTION\""));
        ASSERT_NE(nSilence, std::string::npos);
        strNet.replace(nSilence, strShipped.size(), "Value=\"3000\"");
        std::ofstream(net, std::ios::binary | std::ios::trunc) << strNet;
        // The library's description of the responder's identity (vendor 47, type 12, code 1001), copied
        // in and catalogued by the library's own import.
        const ST_RUN_RESULT import = RunProgram(
            {TARVIC_EDS_TOOL_PATH, "--lib", std::string(TARVIC_SOURCE_DIR) + "/data/xml/lib_tcp.xml", "--import",
             m_pathLibrary.string(), std::string(TARVIC_SOURCE_DIR) + "/scripts/e2e/devices/base/E2EPlainAdapter.eds"},
            ChildEnvironment());
        ASSERT_EQ(import.nExit, 0) << import.strOut << import.strErr;
        m_pLab = std::make_unique<nethra::test::CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
        ASSERT_TRUE(m_pLab->StartResponder());
    }
    void TearDown() override
    {
        m_pApp.reset();
        m_pLab.reset();
        RealPluginFixture::TearDown();
    }
    int LogIndex(const std::string& strText) const
    {
        int n = 0;
        for (const ST_MESSAGE_RECORD& r : m_pApp->GetLogger().GetRecords()) {
            if (r.strText.str() == strText)
                return n;
            ++n;
        }
        return -1;
    }
    // The message view's error lines.
    std::string Errors() const
    {
        std::string s;
        for (const ST_MESSAGE_RECORD& r : m_pApp->GetLogger().GetRecords())
            if (r.strLevel == COutputLogger::LevelWord(0))
                s += r.strText.str() + "\n";
        return s;
    }
    std::string Log() const
    {
        std::string s;
        for (const ST_MESSAGE_RECORD& r : m_pApp->GetLogger().GetRecords())
            s += r.strText.str() + "\n";
        return s;
    }

    std::unique_ptr<nethra::test::CNetLab> m_pLab;
};

TEST_F(RealPluginNetworkTest, ReadNetworkShowsTheResponderWhichInsertAndDropPutInTheChannel)
{
    m_pApp = NewApp();
    ASSERT_TRUE(m_pApp->InitInstance());
    m_pApp->GetSettings().SetModuleType(2);
    m_pApp->GetSettings().SetProtocol(156);
    // The module sits at this host's address; the scan leaves it out.
    m_pApp->GetSettings().SetIpAddress({10, 77, 0, 1});
    CMainFrame* pFrame = m_pApp->GetMainFrame();
    ASSERT_NE(pFrame, nullptr);
    pFrame->GetConfigView()->RebuildFromSettings();
    pFrame->OnIdleUpdateCmdUI();
    ProcessEventsThrice();
    CTreeViewChan* pChannel = pFrame->GetActiveChannelTree();
    ASSERT_NE(pChannel, nullptr);

    pChannel->RunCommand(ID_GO_ONLINE);
    ProcessEventsThrice();
    pFrame->GetWorkspaceBar().SelectTab(1);
    ProcessEventsThrice();
    auto* pNetwork = dynamic_cast<CMainOnLineView*>(pFrame->GetOnlineView());
    ASSERT_NE(pNetwork, nullptr);
    ASSERT_TRUE(pNetwork->IsEnabled(ID_NET_READ));
    pFrame->SendMessage(WM_COMMAND, ID_NET_READ, 0);
    ProcessEventsThrice();
    const int nStarted = LogIndex("Network detection started.");
    ASSERT_GE(nStarted, 0) << Log();
    EXPECT_GT(LogIndex("Network detection finished."), nStarted) << Log();

    CTreeCtrl& network = pNetwork->GetTreeCtrl();
    const std::vector<std::string> texts = Texts(network);
    // The whole network above the responder, under its product name with its address.
    const HTREEITEM hRoot = network.GetRootItem();
    ASSERT_NE(hRoot, nullptr);
    EXPECT_EQ(network.GetItemText(hRoot).str(), "EtherNet/IP Network");
    EXPECT_EQ(network.GetNextSiblingItem(hRoot), nullptr);
    const HTREEITEM hDevice = FindContaining(network, hRoot, "Tarvic Test Adapter");
    ASSERT_NE(hDevice, nullptr) << Joined(texts) << Log();
    EXPECT_EQ(network.GetParentItem(hDevice), hRoot);
    EXPECT_EQ(network.GetItemText(hDevice).str(), "Tarvic Test Adapter :  10. 77.  0.  2");
    pFrame->GetWorkspaceBar().RedrawNow();
    const char* psz = TARVIC_BINARY_DIR;
    std::filesystem::path shots = psz ? std::filesystem::path(psz) : std::filesystem::current_path();
    std::filesystem::create_directories(shots / "gallery");
    pFrame->GetWorkspaceBar().GetDockWidget()->grab().save(
        QString::fromStdString((shots / "gallery" / "workspace-real-network-after-scan.png").string()));

    // Insert in Configuration (20210) from the network view's menu: the new device's sheet opens;
    // named and confirmed, the device is in the channel, labelled with its number, address, name and product.
    const std::string kInsertedLabel = "[002]   10. 77.  0.  2   ADAPTER  Tarvic Test Adapter";
    network.SelectItem(hDevice);
    ASSERT_TRUE(pNetwork->IsEnabled(ID_NET_INSERT));
    EXPECT_TRUE(pNetwork->IsEnabled(ID_NET_REPLACE_ALL));
    std::string strSheet =
        NameDeviceAndConfirm("ADAPTER", [&] { pNetwork->OnCmdMsg(ID_NET_INSERT, CN_COMMAND, nullptr, nullptr); });
    ProcessEventsThrice();
    EXPECT_EQ(strSheet, "Tarvic Test Adapter");
    std::vector<std::string> channel = ShownTexts(*pChannel);
    EXPECT_EQ(std::count(channel.begin(), channel.end(), kInsertedLabel), 1) << Joined(channel);

    // Dragged onto the channel tree, the device goes in again: the plug-in asks to replace the
    // device at the same address, Yes, and the channel still holds it once.
    m_answers[MB_YESNO | MB_ICONQUESTION] = IDYES;
    pNetwork->BeginDrag(hDevice);
    ASSERT_TRUE(pNetwork->IsDragging());
    EXPECT_EQ(pNetwork->GetDragImage(), 0);
    const QPoint ptChannel = pChannel->GetSafeHwnd()->mapToGlobal(pChannel->GetSafeHwnd()->rect().center());
    pNetwork->DragTo(CPoint(ptChannel.x(), ptChannel.y()));
    EXPECT_NE(pNetwork->GetDragCursor().shape(), Qt::ForbiddenCursor);
    pFrame->GetMainWindow()->grab().save(
        QString::fromStdString((shots / "gallery" / "workspace-real-network-drag.png").string()));
    strSheet = NameDeviceAndConfirm("ADAPTER", [&] { pNetwork->DropAt(CPoint(ptChannel.x(), ptChannel.y())); });
    ProcessEventsThrice();
    EXPECT_FALSE(pNetwork->IsDragging());
    EXPECT_EQ(strSheet, "Tarvic Test Adapter");
    const int nImport = LogIndex("Importing network configuration ...  ");
    EXPECT_GE(nImport, 0) << Log();
    EXPECT_GT(LogIndex("Importing  network configuration complete  "), nImport) << Log();
    channel = ShownTexts(*pChannel);
    EXPECT_EQ(std::count(channel.begin(), channel.end(), kInsertedLabel), 1) << Joined(channel);
    EXPECT_EQ(Errors(), "");
    pFrame->GetMainWindow()->grab().save(
        QString::fromStdString((shots / "gallery" / "workspace-real-network-inserted.png").string()));

    // The plug-in's warning about the broadcast, then the replacement question.
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].strText, "This detection of the devices on the network will send a Broadcast request on all "
                                  "the network boards of this PC. Click on OK to continue.");
    EXPECT_EQ(m_boxes[1].strText, "Replace device with IP address  010.077.000.002 ?");

    // The app that went online, detected and built the device's connections takes its plug-in with
    // it: a later app loads it afresh, with that app's own folders.
    const std::string strPlugin = std::string(TARVIC_REAL_PLUGIN_DIR) + "/libTarvic_VidaziduVAdu.so";
    ASSERT_TRUE(StillLoaded(strPlugin));
    m_pApp.reset();
    EXPECT_FALSE(StillLoaded(strPlugin));
}
