// The online command rules, queried and carried out through the link
// windows' dispatch: availability, the host's online-state callback, the
// online action's profile and the download to an FTP server on the peer host.
#include "OnlineTestSupport.h"

#include "user/OnlineDevice.h"
#include "user/UserRuleOnlineCommands.h"

#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// RecordState appends one entry per callback call; SetUp clears the list, so a test sees only its
// own calls, in order.
std::vector<std::array<DWORD, 3>> g_states;

// A plain function, because SetOnlineStateCallback takes its address; it records the three values
// in the order received.
void RecordState(DWORD dwMode, DWORD dwModule, DWORD dwDiag)
{
    g_states.push_back({dwMode, dwModule, dwDiag});
}

// The first three and the diagnostic command go through the user configuration link; the online
// action goes through the network link (see Run).
constexpr UINT kGoOnline = 20014, kGoOffline = 20015, kDownload = 20016, kDiagnostic = 20009;
constexpr UINT kOnlineAction = 0xFFFF0005;

} // namespace

class COnlineCommandsTest : public COnlineTest
{
protected:
    void SetUp() override
    {
        COnlineTest::SetUp();
        ASSERT_TRUE(RegisterOnlineRuleClasses());
        g_states.clear();
        SetOnlineStateCallback(&RecordState);
        // The fill adds the command entries to the ROOT and NET_ROOT profiles; a test that clears
        // it leaves the commands to the shipped description alone.
        m_fill = [](CAppResources* p) {
            CAppParamGroup* pRoot = ProfileOf(p, "ROOT");
            AddEntry(pRoot, "SYS_CMD_GO_ONLINE", "Rule Command Go Online");
            AddEntry(pRoot, "SYS_CMD_GO_OFFLINE", "Rule Command Go Offline");
            AddEntry(pRoot, "SYS_CMD_GO_DOWNLOAD", "Rule Command Go Download");
            AddEntry(pRoot, "SYS_CMD_DIAGNOSTIC", "Rule Command Diagnostic");
            AddEntry(ProfileOf(p, "NET_ROOT"), "SYS_CMD_ONLINE", "Rule Command Online");
        };
        CAppResources::ST_SHEET_HANDLERS handlers;
        // Each opened property sheet is recorded as "alias name" instead of being shown, and 2 is
        // returned to the caller.
        handlers.onProperties = [this](CAppResources*, CAppParam* pParam, CAppSheet*) -> UINT {
            m_sheets.emplace_back(std::string(pParam->GetAlias().GetString()) + " " +
                                  pParam->GetName(nullptr).GetString());
            return 2;
        };
        CAppResources::SetSheetHandlers(handlers);
        OpenChannel({10, 77, 0, 2});
        // Two network groups share the alias NET_DEVICE: one equipment and one folder, which the
        // online action test selects in turn.
        WriteDescription("Net", "<Group Key=\"NET_EQUIP_1\" Name=\"Adapter\" Alias=\"NET_DEVICE\"/>"
                                "<Group Key=\"NET_FOLDER\" Name=\"Folder\" Alias=\"NET_DEVICE\"/>", "NET_ROOT");
        Open(GetNetConfigLink(), m_network, TRUE, "Net");
    }
    void TearDown() override
    {
        // The callback and the launch mode are process globals, so they are reset here to keep
        // them out of the next test.
        SetOnlineStateCallback(nullptr);
        g_dwLaunchMode = 0;
        COnlineTest::TearDown();
    }
    // The availability of each command: go online, go offline, download, online action, diagnostic.
    std::vector<BOOL> Query()
    {
        // Mode 0 only asks whether each command is available; mode 1 is restored so that later
        // dispatches carry the command out.
        SetExecuteMode(0);
        std::vector<BOOL> v;
        for (UINT nId : {kGoOnline, kGoOffline, kDownload})
            v.push_back(GetUserConfigLink()->OnUserChange(nId));
        v.push_back(GetNetConfigLink()->OnUserChange(kOnlineAction));
        v.push_back(GetUserConfigLink()->OnUserChange(kDiagnostic));
        SetExecuteMode(1);
        return v;
    }
    BOOL Run(UINT nId)
    {
        SetExecuteMode(1);
        return (nId == kOnlineAction ? GetNetConfigLink() : GetUserConfigLink())->OnUserChange(nId);
    }

    CTreeHost m_network;
    std::vector<std::string> m_sheets;
};

TEST_F(COnlineCommandsTest, AvailabilityFollowsTheOnlineFlagLaunchModeAndPolling)
{
    ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
    // Before going online only go online and diagnostic are available.
    EXPECT_EQ(Query(), (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE, TRUE}));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_output.m_messages.empty());

    ASSERT_TRUE(Run(kGoOnline));
    EXPECT_EQ(g_states, (std::vector<std::array<DWORD, 3>>{{2, 0, 0}}));
    EXPECT_TRUE(Logged("Configuration online.", 2));
    // Once online the flags are reversed for go online, go offline, download and the online
    // action, while diagnostic stays available; launch mode 1 or diagnostic mode each turn the
    // download off.
    EXPECT_EQ(Query(), (std::vector<BOOL>{FALSE, TRUE, TRUE, TRUE, TRUE}));
    g_dwLaunchMode = 1;
    EXPECT_FALSE(Query()[2]);
    g_dwLaunchMode = 0;
    SetDiagnosticMode(TRUE);
    EXPECT_FALSE(Query()[2]);

    // The diagnostic command changes nothing; going offline tells the polling flag.
    m_output.m_messages.clear();
    EXPECT_TRUE(Run(kDiagnostic));
    EXPECT_TRUE(m_output.m_messages.empty());
    EXPECT_TRUE(GetDriverAccess().IsOnline());
    ASSERT_TRUE(Run(kGoOffline));
    // In diagnostic mode going offline reports {1, 0, 1}, against {2, 0, 0} for going online
    // outside it.
    EXPECT_EQ(g_states.back(), (std::array<DWORD, 3>{1, 0, 1}));
    SetDiagnosticMode(FALSE);
    EXPECT_EQ(Query(), (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE, TRUE}));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(COnlineCommandsTest, FailedGoOnlineDoesNotTellTheHost)
{
    ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
    // Holding this UDP port makes going online fail; the checks below show no host callback, the
    // driver still offline and one message box.
    const int iFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(44818);
    ASSERT_EQ(::bind(iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_FALSE(Run(kGoOnline));
    ::close(iFd);
    EXPECT_TRUE(g_states.empty());
    EXPECT_FALSE(GetDriverAccess().IsOnline());
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(COnlineCommandsTest, OnlineActionOpensTheProfileOfTheSelection)
{
    ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
    // The driver goes online directly, and the network window is activated so its tree can be
    // selected.
    ASSERT_TRUE(GetDriverAccess().GoOnline());
    GetNetConfigLink()->OnUserActive();
    CTreeCtrl& tree = m_network.Tree();
    tree.SelectItem(GetNetConfigLink()->GetTreeNode()->FindItem(CString("NET_EQUIP_1")));
    EXPECT_TRUE(Run(kOnlineAction));
    tree.SelectItem(GetNetConfigLink()->GetTreeNode()->FindItem(CString("NET_FOLDER")));
    EXPECT_TRUE(Run(kOnlineAction));
    // The equipment opens the sheet with alias ONLINE_ACTION_EQUIP, the folder the one with alias
    // ONLINE_ACTION.
    EXPECT_EQ(m_sheets, (std::vector<std::string>{"ONLINE_ACTION_EQUIP Online Action", "ONLINE_ACTION Online Action"}));
}

// The download to the module's FTP server (pyftpdlib) on the peer host.
class COnlineDownloadTest : public COnlineCommandsTest
{
protected:
    // Sets up the peer host, a registry file named by the environment variable with the FTP login
    // that StartFtp also uses, the server's conf folder and the image, then goes online and clears
    // boxes and messages so that tests see only the download's output.
    void SetUp() override
    {
        COnlineCommandsTest::SetUp();
        m_pLab = std::make_unique<nethra::test::CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
        m_strRegistry = Folder("registry.ini");
        std::ofstream(m_strRegistry) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\1.0\\Nethra]\n"
                                        "\"FtpUser\"=\"tvuser\"\n\"FtpPassword\"=\"tvpass\"\n";
        ::setenv("TARVIC_REGISTRY", m_strRegistry.c_str(), 1);
        std::filesystem::create_directories(Folder("ftproot") + "/conf");
        m_strImage.resize(30000);
        // The fixed seed gives the same 30000 bytes on each run; the tests compare the received
        // file with them byte for byte.
        std::mt19937 rng(7);
        for (char& c : m_strImage)
            c = static_cast<char>(rng());
        std::ofstream(Folder("config") + "/Dravo.BIN", std::ios::binary) << m_strImage;
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        m_boxes.clear();
        m_output.m_messages.clear();
    }
    void TearDown() override
    {
        COnlineCommandsTest::TearDown();
        m_pLab.reset();
        ::unsetenv("TARVIC_REGISTRY");
    }
    pid_t StartFtp()
    {
        // The server listens on the peer address, port 21, allows writing (-w), serves ftproot and
        // accepts the same user and password as the registry file.
        const pid_t pid = m_pLab->SpawnOnPeer({"/usr/bin/python3", "-m", "pyftpdlib", "-i", nethra::test::kPeerAddress,
                                               "-p", "21", "-w", "-d", Folder("ftproot"), "-u", "tvuser", "-P",
                                               "tvpass"});
        EXPECT_TRUE(m_pLab->WaitForPeerPort(21)) << "pyftpdlib did not start on the peer";
        return pid;
    }
    // The lowest free driver slot: the download's slot was freed when it is 1.
    BYTE NextSlot()
    {
        COnlineDevice session;
        session.Open(0x0200040A, TRUE);
        return session.GetDeviceId();
    }

    std::unique_ptr<nethra::test::CNetLab> m_pLab;
    std::string m_strRegistry;
    std::string m_strImage;
};

TEST_F(COnlineDownloadTest, ImageArrivesInTheModulesFtpFolder)
{
    StartFtp();
    EXPECT_TRUE(Run(kDownload));
    std::ifstream in(Folder("ftproot") + "/conf/Dravo.BIN", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_TRUE(ss.str() == m_strImage);
    EXPECT_TRUE(Logged("Configuration successfully downloaded in the module.\n", 2));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(NextSlot(), 1);
}

TEST_F(COnlineDownloadTest, StoppedServerAndMissingFolderAreReported)
{
    // No server is started, so the download fails; the message box and the level 0 log get the
    // same text.
    const std::string strFailed =
        "Impossible to download the configuration. Status 52. Please check with a Ping command if the module is "
        "connected.";
    EXPECT_FALSE(Run(kDownload));
    EXPECT_EQ(m_boxes, std::vector<std::string>{strFailed});
    EXPECT_TRUE(Logged(strFailed, 0));
    EXPECT_EQ(NextSlot(), 1);

    // A configuration whose resources lack the FTP folder.
    StartFtp();
    // With the path cleared and the channel reopened on an empty description, the resources have
    // no FTP folder; the link is exited and reset before reopening.
    m_strFtpPath.clear();
    GetUserConfigLink()->OnUserExit();
    GetUserConfigLink()->Reset();
    OpenChannel({10, 77, 0, 2}, "");
    m_boxes.clear();
    EXPECT_FALSE(Run(kDownload));
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Cannot get ftp path from CNF_TCP.XML."});
    EXPECT_TRUE(Logged("Cannot get ftp path from CNF_TCP.XML.", 0));
    // Each failed download still frees its driver slot, since the next slot is 1 again.
    EXPECT_EQ(NextSlot(), 1);
    EXPECT_FALSE(std::filesystem::exists(Folder("ftproot") + "/conf/Dravo.BIN"));
}

TEST_F(COnlineDownloadTest, TheInstalledChannelDescriptionNamesTheCommandsAndTheFtpFolder)
{
    // The channel window on the shipped description alone: no commands or folder from code.
    m_fill = {};
    m_strFtpPath.clear();
    GetUserConfigLink()->OnUserExit();
    GetUserConfigLink()->Reset();
    // The shipped description is copied into the test's xml folder, replacing any earlier copy.
    std::filesystem::copy_file(std::string(TARVIC_SOURCE_DIR) + "/data/xml/conf_tcp.xml", Folder("xml") + "/conf_tcp.xml",
        std::filesystem::copy_options::overwrite_existing);
    Open(GetUserConfigLink(), m_config, TRUE, "conf_tcp");
    // The shipped module group gives way to one at the test's address.
    GetUserConfigLink()->GetConfigRoot()->RemoveParam("TCPIP");
    auto* pTcp = GetUserConfigLink()->GetConfigRoot()->SetAt("TCPIP", new CAppParamGroup("TCPIP"));
    PutAddress(pTcp, "GEN_IPADDR", {10, 77, 0, 2});

    SetExecuteMode(0);
    // SetUp has already gone online, so go online is unavailable and the other three are
    // available.
    EXPECT_FALSE(GetUserConfigLink()->OnUserChange(kGoOnline));
    EXPECT_TRUE(GetUserConfigLink()->OnUserChange(kGoOffline));
    EXPECT_TRUE(GetUserConfigLink()->OnUserChange(kDiagnostic));
    EXPECT_TRUE(GetUserConfigLink()->OnUserChange(kDownload));

    StartFtp();
    EXPECT_TRUE(Run(kDownload));
    std::ifstream in(Folder("ftproot") + "/conf/Dravo.BIN", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_TRUE(ss.str() == m_strImage);
    EXPECT_TRUE(m_boxes.empty());
}
