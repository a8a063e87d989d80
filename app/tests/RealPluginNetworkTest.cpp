// The network view with the real protocol plug-in and the real driver, in a
// network namespace of the test's own: the test responder on the peer host is
// detected by Read Network.
#include "RealPluginFixture.h"

#include "AccessDLL.h"
#include "Commands.h"
#include "MainConfigView.h"
#include "MainFrame.h"
#include "MainOnLineView.h"
#include "TreeViewChan.h"
#include "WorkspaceBar.h"

#include "NetLab.h"

#include <QApplication>

#include <algorithm>
#include <filesystem>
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

void Pump()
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
        // The library's description of the responder's identity (vendor 47, type 12, code 1001), copied
        // in and catalogued by the library's own import.
        const ST_RUN_RESULT import = RunProgram(
            {TARVIC_EDS_TOOL_PATH, "--lib", std::string(TARVIC_SOURCE_DIR) + "/data/xml/lib_tcp.xml", "--import",
             m_pathLibrary.string(), std::string(TARVIC_SOURCE_DIR) + "/scripts/e2e/eds/E2EPlainAdapter.eds"},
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
    std::string Log() const
    {
        std::string s;
        for (const ST_MESSAGE_RECORD& r : m_pApp->GetLogger().GetRecords())
            s += r.strText.str() + "\n";
        return s;
    }

    std::unique_ptr<nethra::test::CNetLab> m_pLab;
};

TEST_F(RealPluginNetworkTest, ReadNetworkShowsTheResponderWithItsAddress)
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
    Pump();
    CTreeViewChan* pChannel = pFrame->GetActiveChannelTree();
    ASSERT_NE(pChannel, nullptr);

    pChannel->RunCommand(ID_GO_ONLINE);
    Pump();
    pFrame->GetWorkspaceBar().SelectTab(1);
    Pump();
    auto* pNetwork = dynamic_cast<CMainOnLineView*>(pFrame->GetOnlineView());
    ASSERT_NE(pNetwork, nullptr);
    ASSERT_TRUE(pNetwork->IsEnabled(ID_NET_READ));
    pFrame->SendMessage(WM_COMMAND, ID_NET_READ, 0);
    Pump();
    const int nStarted = LogIndex("Network detection started.");
    ASSERT_GE(nStarted, 0) << Log();
    EXPECT_GT(LogIndex("Network detection finished."), nStarted) << Log();

    CTreeCtrl& network = pNetwork->GetTreeCtrl();
    const std::vector<std::string> texts = Texts(network);
    std::string strAll;
    for (const std::string& s : texts)
        strAll += s + "\n";
    // The responder under its product name, with its address.
    HTREEITEM hDevice = FindContaining(network, network.GetRootItem(), "Tarvic Test Adapter");
    ASSERT_NE(hDevice, nullptr) << strAll << Log();
    EXPECT_EQ(network.GetItemText(hDevice).str(), "Tarvic Test Adapter :  10. 77.  0.  2");
    pFrame->GetWorkspaceBar().RedrawNow();
    const char* psz = std::getenv("TARVIC_BINARY_DIR");
    std::filesystem::path shots = psz ? std::filesystem::path(psz) : std::filesystem::current_path();
    std::filesystem::create_directories(shots / "gallery");
    pFrame->GetWorkspaceBar().GetDockWidget()->grab().save(
        QString::fromStdString((shots / "gallery" / "workspace-real-network-after-scan.png").string()));

    // The only question is the plug-in's warning about the broadcast.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes.front().strText, "This detection of the devices on the network will send a Broadcast request on all "
                                       "the network boards of this PC. Click on OK to continue.");
}
