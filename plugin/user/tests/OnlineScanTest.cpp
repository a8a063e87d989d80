// The network scan: its silence window on a clock of the test's own, and the
// scan of the test responder on the peer host (nodes, labels, messages, and
// the frames that tshark sees).
#include "OnlineTestSupport.h"

#include "user/UserRuleCommandUpload.h"
#include "user/UserRuleOnlineCommands.h"

#include "common/PluginGlobals.h"

#include "user/EdsLibrary.h"
#include "edscore/EdsServices.h"

#include "vantor/AppParamArray.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"
#include "tarvic/TextLines.h"

#include <arpa/inet.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

// Command id sent through the network window's OnUserChange to run the scan. Scan() sends it, and
// the offered-only-online checks send it with execute mode 0.
constexpr UINT kUpload = 0xFFFF0003;

} // namespace

// The fixture registers the online rule classes and installs a resource fill. The fill adds the
// upload command entry to the NET_ROOT profile and, when asked, a silence window. It then moves
// the test into its own network namespace. Tests open the channel and network window through
// OpenWindows before any Scan, and reopen them to pick up a changed m_dwDetectionTime.
class COnlineScanTest : public COnlineTest
{
protected:
    // The base SetUp must run first. The fill is assigned before any window is opened because the
    // network window's resources are built from it.
    void SetUp() override
    {
        COnlineTest::SetUp();
        ASSERT_TRUE(RegisterOnlineRuleClasses());
        // The lambda captures this and reads m_dwDetectionTime each time it runs, not once here. A
        // test that changes the field and reopens the network window therefore gets the new value.
        m_fill = [this](CAppResources* p) {
            AddEntry(ProfileOf(p, "NET_ROOT"), "SYS_CMD_UPLOAD", "Rule Command Upload");
            // Zero leaves MAX_TIME_NETWORK_DETECTION out. The scan then waits its default window,
            // which the first silence test measures at 20000 ms.
            if (m_dwDetectionTime != 0) {
                auto* pTime = ProfileOf(p, "SYS_CONST")->SetAt("MAX_TIME_NETWORK_DETECTION",
                                                               new CAppParamValue("MAX_TIME_NETWORK_DETECTION"));
                pTime->SetValue(m_dwDetectionTime);
            }
        };
        // ASSERT_TRUE in SetUp stops the test, so no scan runs outside the namespace.
        ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
    }
    void TearDown() override
    {
        // The seams hold lambdas that capture a CFakeScanClock, which lives only in a test's
        // scope. Empty seams send later scans back to the driver, as the live modular test relies
        // on.
        CUserRuleCommandUpload::SetScanSeams({});
        COnlineTest::TearDown();
    }
    // The channel (module at moduleAddress) and the network window with its three templates.
    void OpenWindows(std::initializer_list<BYTE> moduleAddress)
    {
        OpenChannel(moduleAddress);
        // The shipped description is copied into the test's xml folder and opened as it is. The
        // early return keeps the templates made below from being added on top of it.
        if (m_bShippedNetwork) {
            std::filesystem::copy_file(std::string(TARVIC_SOURCE_DIR) + "/data/xml/net_tcp.xml",
                Folder("xml") + "/net_tcp.xml", std::filesystem::copy_options::overwrite_existing);
            Open(GetNetConfigLink(), m_network, TRUE, "net_tcp");
            return;
        }
        // A bare description whose root uses the NET_ROOT profile, so the fill's SYS_CMD_UPLOAD
        // entry makes the scan command available.
        WriteDescription("Net", "", "NET_ROOT");
        Open(GetNetConfigLink(), m_network, TRUE, "Net");
        CAppParamGroup* pRoot = GetNetConfigLink()->GetConfigRoot();
        // The device template holds the fields the scan fills for each station: file name,
        // address, host, MAC and maker. The address starts as 0.0.0.0.
        auto* pEquip = pRoot->SetAt("NET_TEMP", new CAppParamGroup("Device"));
        pEquip->SetAt("INF_FILE_NAME", new CAppParamValue("File"));
        PutAddress(pEquip, "NET_IPADDR", {0, 0, 0, 0});
        pEquip->SetAt("NET_HOST", new CAppParamValue("Host"));
        pEquip->SetAt("NET_MAC_ADDRESS", new CAppParamArray("MAC"));
        pEquip->SetAt("NET_MANUFACTURER", new CAppParamValue("Maker"));
        // The chassis and module templates need only INF_FILE_NAME, which the modular build fills
        // with the EDS file it found.
        for (const char* pszKey : {"NET_CHASSIS_TEMP", "NET_MODULE_TEMP"}) {
            auto* p = pRoot->SetAt(pszKey, new CAppParamGroup(pszKey));
            p->SetAt("INF_FILE_NAME", new CAppParamValue("File"));
        }
        // These are the same flag bit 1 that the shipped test finds on the installed templates and
        // not on the nodes built from them.
        for (const char* pszKey : {"NET_TEMP", "NET_CHASSIS_TEMP", "NET_MODULE_TEMP"})
            pRoot->_GetAt(pszKey)->ModifyFlags(0, 1);
    }
    // Runs the scan through the network window's dispatch; TRUE when it was carried out.
    BOOL Scan()
    {
        // With execute mode 1 the dispatch carries the command out. With mode 0 it only answers
        // whether the command is offered, as the offered-only tests use it.
        SetExecuteMode(1);
        return GetNetConfigLink()->OnUserChange(kUpload);
    }
    // Returns the root's direct child groups named prefix, underscore, then a digit, in the root's
    // own order. The live modular test indexes module names by that order. With prefix
    // NET_CHASSIS, "NET_CHASSIS_1" matches, but the template "NET_CHASSIS_TEMP" fails because 'T'
    // is not a digit.
    std::vector<CAppParamGroup*> Nodes(const char* pszPrefix) const
    {
        std::vector<CAppParamGroup*> v;
        CAppParamGroup* pRoot = GetNetConfigLink()->GetConfigRoot();
        for (POSITION pos = pRoot->GetStartPosition(); pos != nullptr;) {
            CAppParam* p = pRoot->GetNextPtr(pos);
            // "<prefix>_<index>": the templates are not nodes.
            const std::string strKey = p != nullptr ? p->GetKey().GetString() : "";
            const std::string strHead = std::string(pszPrefix) + "_";
            // rfind(head, 0) == 0 is a starts-with test. The size check keeps the digit lookup
            // inside the key, so a key equal to "NET_EQUIP_" alone is skipped.
            if (p != nullptr && p->GetGroup() != nullptr && strKey.rfind(strHead, 0) == 0 &&
                strKey.size() > strHead.size() && std::isdigit(static_cast<unsigned char>(strKey[strHead.size()])))
                v.push_back(p->GetGroup());
        }
        return v;
    }
    static std::string Text(CAppParamGroup* pGroup, const char* pszKey)
    {
        CString str;
        pGroup->GetValue(pszKey, str);
        return str.GetString();
    }
    // The key must exist in the group, because _GetAt's result is used without a check. Tests call
    // it only for fields that every template carries.
    static Bytes Data(CAppParamGroup* pGroup, const char* pszKey)
    {
        CByteArray arr;
        pGroup->_GetAt(pszKey)->GetData(arr);
        return Bytes(arr.GetData(), arr.GetData() + arr.GetSize());
    }

    CTreeHost m_network;
    // Silence window in ms that the fill writes into SYS_CONST. Zero writes nothing.
    DWORD m_dwDetectionTime = 0;
    // Read only by OpenWindows, so it must be set before the windows are (re)opened.
    bool m_bShippedNetwork = false; // the installed description instead of templates made here
};

// A clock of the test's own: the sleeps move it on; stations come at the given times.
class CFakeScanClock
{
public:
    // The constructor installs the seams at once, and they stay in force until the next
    // SetScanSeams, from another clock or from TearDown. tick returns the fake time and sleep adds
    // the requested ms, so a 20000 ms window costs no real time. getStation hands out the listed
    // stations one per call, each only once the clock has reached its time.
    explicit CFakeScanClock(std::vector<std::pair<DWORD, BYTE>> stations) : m_stations(std::move(stations))
    {
        ST_SCAN_SEAMS seams;
        seams.tick = [this] { return m_dwNow; };
        seams.sleep = [this](DWORD dw) { m_dwNow += dw; };
        seams.getStation = [this](WORD* pwLength, ST_NETWORK_STATION* p, DWORD* pdwStatus) -> BOOL {
            if (m_nNext < m_stations.size() && m_dwNow >= m_stations[m_nNext].first) {
                const BYTE aby[4] = {10, 77, 0, m_stations[m_nNext++].second};
                std::memcpy(&p->dwAdrIP, aby, 4);
                // The time of the last handed-out station, so tests can measure the silence that
                // followed it.
                m_dwLast = m_dwNow;
                *pwLength = sizeof *p;
                *pdwStatus = 0;
                return TRUE;
            }
            *pdwStatus = 4;
            return FALSE;
        };
        CUserRuleCommandUpload::SetScanSeams(seams);
    }
    // Tests measure elapsed time as m_dwNow minus this start value. m_dwLast stays 0 when no
    // station was handed out.
    DWORD m_dwNow = 1000000;
    DWORD m_dwLast = 0;

private:
    std::vector<std::pair<DWORD, BYTE>> m_stations;
    size_t m_nNext = 0;
};

// Covers three cases: the default window with nothing found, a window that restarts at each
// station even when the station is refused, and a window too short for a progress step.
TEST_F(COnlineScanTest, SilenceWindowEndsTheScan)
{
    OpenWindows({10, 77, 0, 1});
    ASSERT_TRUE(GetDriverAccess().GoOnline());
    {
        // The rule is executed directly rather than through the dispatch, so its status text and
        // station count can be read afterwards.
        CFakeScanClock clock({});
        CUserRuleCommandUpload rule;
        rule.SetResources(GetNetConfigLink()->GetResources());
        ASSERT_TRUE(rule.Execute(GetNetConfigLink()));
        // The range allows the scan's last sleep to overshoot the 20000 ms default by under 20 ms.
        EXPECT_GE(clock.m_dwNow - 1000000, 20000u);
        EXPECT_LT(clock.m_dwNow - 1000000, 20020u);
        EXPECT_EQ(rule.GetStatusText(), "Devices Detection...");
        EXPECT_EQ(rule.GetStationCount(), 0u);
    }
    EXPECT_TRUE(Nodes("NET_EQUIP").empty());

    // 5000 ms of silence, stations 3 s apart (refused ones: .0, .255 and the module): 5 s after the last.
    m_dwDetectionTime = 5000;
    // Resetting and reopening the network window rebuilds its resources through the fill, now with
    // the 5000 ms window.
    GetNetConfigLink()->OnUserExit();
    GetNetConfigLink()->Reset();
    OpenWindows({10, 77, 0, 1});
    m_output.m_messages.clear();
    {
        // Without the restart, the scan would end at 1005000. With it, the scan ends at least 5000
        // ms after the station at 1006000.
        CFakeScanClock clock({{1000000, 255}, {1003000, 0}, {1006000, 1}});
        ASSERT_TRUE(Scan());
        EXPECT_EQ(clock.m_dwLast, 1006000u);
        EXPECT_GE(clock.m_dwNow - clock.m_dwLast, 5000u);
        EXPECT_LT(clock.m_dwNow - clock.m_dwLast, 5020u);
    }
    // Refused stations leave neither a node nor a message.
    EXPECT_TRUE(Nodes("NET_EQUIP").empty());
    EXPECT_TRUE(m_output.m_messages.empty());

    // Below 100 ms the progress position must not divide by zero.
    m_dwDetectionTime = 50;
    GetNetConfigLink()->OnUserExit();
    GetNetConfigLink()->Reset();
    OpenWindows({10, 77, 0, 1});
    // This clock is not scoped. It lives to the end of the test body and is still installed for
    // the Scan below.
    CFakeScanClock clock({});
    ASSERT_TRUE(Scan());
    // A 50 ms window still ends after about 50 ms, under 70, without dividing by zero.
    EXPECT_GE(clock.m_dwNow - 1000000, 50u);
    EXPECT_LT(clock.m_dwNow - 1000000, 70u);
}

TEST_F(COnlineScanTest, OfferedOnlyOnlineAndLabelsWithoutAnAddressShowQuestionMarks)
{
    OpenWindows({10, 77, 0, 1});
    // Offline, the dispatch does not offer the scan. The same call succeeds once the driver is
    // online.
    SetExecuteMode(0);
    EXPECT_FALSE(GetNetConfigLink()->OnUserChange(kUpload));
    ASSERT_TRUE(GetDriverAccess().GoOnline());
    EXPECT_TRUE(GetNetConfigLink()->OnUserChange(kUpload));
    SetExecuteMode(1);
    CUserRuleNameNetEquipment rule;
    rule.SetResources(GetNetConfigLink()->GetResources());
    // A standalone group without NET_IPADDR shows the label rule's placeholder address.
    CAppParamGroup node("Lonely");
    EXPECT_EQ(rule.GetValue(&node), "[???.???.???.???]");
}

// The module's own address is read from the channel: missing or unreadable, a plain message and no scan.
TEST_F(COnlineScanTest, MissingModuleAddressIsReportedWithoutAScan)
{
    // The exact message the scan writes, and the only one, in each broken-channel case below.
    const std::string strMissing = "The module's IP address (TCPIP\\GEN_IPADDR) is not configured.\n";
    // Each case damages the channel's TCPIP\GEN_IPADDR in a different way: the group is missing,
    // the value is missing, the value is too short, or the value is a group.
    const std::vector<std::pair<const char*, std::function<void(CAppParamGroup*)>>> cases = {
        {"no TCPIP group", [](CAppParamGroup* pRoot) { pRoot->RemoveParam("TCPIP"); }},
        {"no GEN_IPADDR", [](CAppParamGroup* pRoot) { pRoot->_GetAt("TCPIP")->GetGroup()->RemoveParam("GEN_IPADDR"); }},
        {"two bytes", [](CAppParamGroup* pRoot) {
             CAppParamGroup* pTcp = pRoot->_GetAt("TCPIP")->GetGroup();
             pTcp->RemoveParam("GEN_IPADDR");
             PutAddress(pTcp, "GEN_IPADDR", {10, 77});
         }},
        {"a group", [](CAppParamGroup* pRoot) {
             CAppParamGroup* pTcp = pRoot->_GetAt("TCPIP")->GetGroup();
             pTcp->RemoveParam("GEN_IPADDR");
             pTcp->SetAt("GEN_IPADDR", new CAppParamGroup("GEN_IPADDR"));
         }},
    };
    OpenWindows({10, 77, 0, 1});
    ASSERT_TRUE(GetDriverAccess().GoOnline());
    // Each case reopens the windows, which restores the channel, and then breaks it, so no case
    // sees another case's damage.
    for (const auto& [pszCase, breakIt] : cases) {
        SCOPED_TRACE(pszCase);
        GetNetConfigLink()->OnUserExit();
        GetNetConfigLink()->Reset();
        OpenWindows({10, 77, 0, 1});
        breakIt(GetUserConfigLink()->GetConfigRoot());
        m_output.m_messages.clear();
        // A station is ready at the start time. If the scan ran, it would be read and would become
        // a node.
        CFakeScanClock clock({{1000000, 7}});
        ASSERT_TRUE(Scan());
        // An unmoved clock shows the scan neither slept nor waited for stations.
        EXPECT_EQ(clock.m_dwNow, 1000000u); // nothing waited for, nothing read
        EXPECT_EQ((std::vector<std::pair<std::string, int>>{{strMissing, 0}}), m_output.m_messages);
        EXPECT_TRUE(Nodes("NET_EQUIP").empty());
    }

    // The installed channel description carries the module group: the scan goes on without a word.
    GetUserConfigLink()->OnUserExit();
    GetUserConfigLink()->Reset();
    std::filesystem::copy_file(std::string(TARVIC_SOURCE_DIR) + "/data/xml/conf_tcp.xml", Folder("xml") + "/conf_tcp.xml",
        std::filesystem::copy_options::overwrite_existing);
    Open(GetUserConfigLink(), m_config, TRUE, "conf_tcp");
    m_dwDetectionTime = 0;
    m_output.m_messages.clear();
    CFakeScanClock clock({});
    ASSERT_TRUE(Scan());
    // A full default window and no message show that the module address was found in the shipped
    // channel description.
    EXPECT_GE(clock.m_dwNow - 1000000, 20000u);
    EXPECT_TRUE(m_output.m_messages.empty());
}

// The scan of the test responder on the peer host.
class COnlineLiveScanTest : public COnlineScanTest
{
protected:
    // No seams are installed here, so scans use the driver and the real clock. The lab gives the
    // scan a peer host to find. The 1500 ms window is set before any window opens, so the fill
    // writes it and live scans end quickly.
    void SetUp() override
    {
        COnlineScanTest::SetUp();
        m_pLab = std::make_unique<nethra::test::CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
        m_dwDetectionTime = 1500;
    }
    void TearDown() override
    {
        COnlineScanTest::TearDown();
        m_pLab.reset();
    }
    std::unique_ptr<nethra::test::CNetLab> m_pLab;
};

TEST_F(COnlineLiveScanTest, ResponderBecomesOneLabelledNodeScanAfterScan)
{
    ASSERT_TRUE(m_pLab->StartResponder({"--replies", "2"}));
    OpenWindows({10, 77, 0, 1});
    ASSERT_TRUE(GetDriverAccess().GoOnline());
    // Captures EtherNet/IP traffic on port 44818 at the lab interface, for the frame checks below.
    nethra::test::CCapture cap("tvlab0", Folder("scan.pcapng"), "port 44818");
    ASSERT_TRUE(cap.Ok()) << "tshark cannot capture here";
    ASSERT_TRUE(Scan());
    ASSERT_TRUE(Scan());
    cap.Stop();

    const auto nodes = Nodes("NET_EQUIP");
    ASSERT_EQ(nodes.size(), 1u); // the second scan started from the tree before the first
    CAppParamGroup* pNode = nodes[0];
    EXPECT_STREQ(pNode->GetName(nullptr).GetString(), "Tarvic Test Adapter");
    // The file name stays empty because no EDS for the device is in the library, as the logged
    // message below says.
    EXPECT_EQ(Text(pNode, "INF_FILE_NAME"), "");
    EXPECT_EQ(Text(pNode, "NET_HOST"), "adapter1");
    EXPECT_EQ(Data(pNode, "NET_IPADDR"), Hex("0A 4D 00 02"));
    EXPECT_EQ(Data(pNode, "NET_MAC_ADDRESS"), Hex("02 00 5E 10 20 30"));
    // This responder is not modular, so no chassis node is built.
    EXPECT_TRUE(Nodes("NET_CHASSIS").empty());
    CUserRuleNameNetEquipment rule;
    rule.SetResources(GetNetConfigLink()->GetResources());
    CString strAddress;
    // The formatted address is read back so the expected label can be built from it: name, " : ",
    // then address.
    ASSERT_TRUE(pNode->FindFmtValue("NET_IPADDR", strAddress, GetNetConfigLink()->GetResources()));
    EXPECT_NE(strAddress.Find("10"), -1);
    EXPECT_EQ(rule.GetValue(pNode), "Tarvic Test Adapter : " + strAddress);

    EXPECT_TRUE(Logged("EDS file not found in base for the device Tarvic Test Adapter Version 02.07\n", 0));
    EXPECT_TRUE(Logged("Device detected: 10.77.0.2", 2));
    EXPECT_TRUE(Logged("Duplicate IP address on the network: 10.77.0.2\n", 0));
    EXPECT_TRUE(m_boxes.size() == 2u && m_boxes[0].find("Broadcast") != std::string::npos) << m_boxes.size();

    // One ListIdentity out of this host per scan; each station's Ethernet Link and TCP/IP objects read.
    EXPECT_EQ(Lines(cap.Decode("-Y 'enip.command == 0x0063 && ip.src == 10.77.0.1'")).size(), 2u);
    // Collects the request paths of service 0x01 requests sent to port 44818, one line per
    // request.
    const auto vecPaths = Lines(cap.Decode("-Y 'cip.service == 0x01 && tcp.dstport == 44818' -T fields "
                                           "-e cip.epath"));
    auto has = [&](const char* pszPath) {
        return std::any_of(vecPaths.begin(), vecPaths.end(),
                           [&](const std::string& s) { return s.find(pszPath) != std::string::npos; });
    };
    // On failure, prints every path of that service to show what was read instead.
    EXPECT_TRUE(has("20f62401")) << cap.Decode("-Y 'cip.service == 0x01' -T fields -e cip.epath");
    EXPECT_TRUE(has("20f52401"));
    // tshark must find no malformed frame in either scan.
    EXPECT_TRUE(Lines(cap.Decode("-Y '_ws.malformed'")).empty());
}

TEST_F(COnlineLiveScanTest, TheModuleItselfGivesNoNodeAndNoMessage)
{
    // The module is given the responder's own address, so the station the scan finds is the module
    // itself.
    ASSERT_TRUE(m_pLab->StartResponder());
    OpenWindows({10, 77, 0, 2});
    ASSERT_TRUE(GetDriverAccess().GoOnline());
    m_output.m_messages.clear();
    ASSERT_TRUE(Scan());
    EXPECT_TRUE(Nodes("NET_EQUIP").empty());
    EXPECT_TRUE(m_output.m_messages.empty());
}

// The scan on the installed network description: templates, command and label
// rules and the silence window come from the shipped file, none from code.
class COnlineShippedScanTest : public COnlineLiveScanTest
{
protected:
    // Clearing the fill means nothing is added from code. The command entry, templates and window
    // must all come from the installed file.
    void SetUp() override
    {
        COnlineLiveScanTest::SetUp();
        m_fill = {};
    }
    void OpenShipped()
    {
        // Set before OpenWindows, which reads the flag to choose the installed description.
        m_bShippedNetwork = true;
        OpenWindows({10, 77, 0, 1});
    }
};

TEST_F(COnlineShippedScanTest, InstalledNetworkDescriptionGivesTheScanItsTemplatesRulesAndSilence)
{
    ASSERT_TRUE(m_pLab->StartResponder());
    OpenShipped();
    CAppResources* pResources = GetNetConfigLink()->GetResources();
    CAppParamGroup* pRoot = GetNetConfigLink()->GetConfigRoot();
    ASSERT_TRUE(pResources != nullptr && pRoot != nullptr);
    DWORD dwSilence = 0;
    ASSERT_TRUE(ReadUnsigned(pResources, "SYS_CONST\\MAX_TIME_NETWORK_DETECTION", dwSilence));
    // The installed silence window, which matches the default the first silence test measures.
    EXPECT_EQ(dwSilence, 20000u);
    for (const char* pszKey : {"NET_TEMP", "NET_CHASSIS_TEMP", "NET_MODULE_TEMP"}) {
        CAppParam* pTemplate = pRoot->_GetAt(pszKey);
        ASSERT_TRUE(pTemplate != nullptr && pTemplate->GetGroup() != nullptr) << pszKey;
        EXPECT_NE(pTemplate->GetFlags() & 1u, 0u) << pszKey;
        EXPECT_NE(pTemplate->GetGroup()->_GetAt("INF_FILE_NAME"), nullptr) << pszKey;
    }

    // The root's profile names the scan and the online action: offered only online.
    SetExecuteMode(0);
    EXPECT_FALSE(GetNetConfigLink()->OnUserChange(kUpload));
    ASSERT_TRUE(GetDriverAccess().GoOnline());
    EXPECT_TRUE(GetNetConfigLink()->OnUserChange(kUpload));
    EXPECT_TRUE(GetNetConfigLink()->OnUserChange(0xFFFF0005));

    // The scan reads the installed constant; a short one keeps the live scan quick.
    pResources->_GetAt("SYS_CONST\\MAX_TIME_NETWORK_DETECTION")->SetValue(static_cast<long>(1500));
    const auto tStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(Scan());
    // With the 20000 ms window still in force, the scan alone would exceed this 15 s bound.
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(15));

    const auto nodes = Nodes("NET_EQUIP");
    ASSERT_EQ(nodes.size(), 1u);
    CAppParamGroup* pNode = nodes[0];
    EXPECT_STREQ(pNode->GetName(nullptr).GetString(), "Tarvic Test Adapter");
    EXPECT_EQ(pNode->GetAlias(), "NETEQUIP");
    // The node does not carry the template's flag bit 1.
    EXPECT_EQ(pNode->GetFlags() & 1u, 0u);
    EXPECT_EQ(Data(pNode, "NET_IPADDR"), Hex("0A 4D 00 02"));
    EXPECT_EQ(Data(pNode, "NET_MAC_ADDRESS"), Hex("02 00 5E 10 20 30"));
    // The tree's label comes from the name rule of the node's profile.
    CString strAddress, strLabel;
    ASSERT_TRUE(pNode->FindFmtValue("NET_IPADDR", strAddress, pResources));
    EXPECT_NE(strAddress.Find("77"), -1);
    // The label is loaded through the node profile's SYS_NAME rule, not through a rule object made
    // by the test.
    ASSERT_TRUE(pResources->Load(strLabel, pNode, "SYS_NAME"));
    EXPECT_EQ(strLabel, "Tarvic Test Adapter : " + strAddress);

    // The device's profile is one the channel takes in, and it names the insertion into the
    // channel; the root's names the import of the whole network.
    EXPECT_TRUE(CanInsertDevice(pNode));
    // Looks up the owner's profile and then the entry for the key. Returns an empty string when
    // either is missing.
    const auto RuleName = [&](CAppParam* pOwner, const char* pszKey) -> std::string {
        CAppParamGroup* pProfile = pResources->FindProfile(pOwner);
        CAppParam* pEntry = pProfile != nullptr ? pProfile->_GetAt(pszKey) : nullptr;
        return pEntry != nullptr ? pEntry->GetName(nullptr).GetString() : "";
    };
    EXPECT_EQ(RuleName(pNode, "SYS_CMD_COPY"), "Rule Command InsertNet");
    EXPECT_EQ(RuleName(GetNetConfigLink()->GetConfigRoot(), "SYS_CMD_IMPORT"), "Rule Command Network Import");
}

// The modular query and the backplane scan of one detected device, from its
// EDS in the library folder, against a fake device behind the driver.
class COnlineModularTest : public COnlineScanTest
{
protected:
    // The library description is loaded from the source data folder. The XML paths are restored
    // right away so later loads use the test's own folders. The EDS services point at the library
    // folder, and the catalog lists the device and the 5-slot rack. The station fields (vendor 47,
    // type 12, code 1001, revision 2.7) match the device EDS that each test writes.
    void SetUp() override
    {
        COnlineScanTest::SetUp();
        const CString strOldPath = CAppToolsXML::GetPath();
        const CString strOldSchema = CAppToolsXML::GetSchemaPath();
        const std::string strXml = std::string(TARVIC_SOURCE_DIR) + "/data/xml/";
        CAppToolsXML::SetPath(strXml.c_str());
        CAppToolsXML::SetSchemaPath(strXml.c_str());
        m_pLibrary.reset(CAppStreamXML::Load("lib_tcp", nullptr, "SYS_ROOT"));
        CAppToolsXML::SetPath(strOldPath);
        CAppToolsXML::SetSchemaPath(strOldSchema);
        ASSERT_NE(m_pLibrary, nullptr);
        ST_EDS_SERVICES services;
        services.pLibraryRoot = m_pLibrary.get();
        services.pOutput = &m_output;
        services.strEdsLibraryPath = (Folder("library") + "/").c_str();
        SetEdsServices(services);
        CEdsCatalog& catalog = GetLibraryCatalog();
        catalog.Create();
        ST_CATALOG_ENTRY device;
        device.strFileName = kDeviceFile;
        device.strProdName = "Tarvic Test Adapter";
        device.nEdsType = 2;
        ASSERT_TRUE(catalog.AddEntry(device));
        ST_CATALOG_ENTRY rack;
        rack.strFileName = kRackFile;
        rack.strProdName = "Test Rack";
        rack.nEdsType = 0;
        ASSERT_TRUE(catalog.AddEntry(rack));
        WriteFile(Folder("library") + "/" + kRackFile,
                  Head("100", "1", "1", "1", "Test Rack") + "[Modular]\n        DefineSlotsInRack = 5;\n");
        OpenWindows({10, 77, 0, 1});
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        m_device.byDeviceId = 1;
        m_device.station.wVendorID = 47;
        m_device.station.wDeviceType = 12;
        m_device.station.wProductCode = 1001;
        m_device.station.byMajorRevision = 2;
        m_device.station.byMinorRevision = 7;
        const BYTE abyAddress[4] = {10, 77, 0, 2};
        std::memcpy(&m_device.station.dwAdrIP, abyAddress, 4);
        std::strcpy(m_device.station.szProductName, "Tarvic Test Adapter");
    }
    // The catalog and services are cleared before the base TearDown, so the next test starts
    // without these entries.
    void TearDown() override
    {
        GetLibraryCatalog().Clear();
        SetEdsServices(ST_EDS_SERVICES());
        COnlineScanTest::TearDown();
    }
    // Builds the [File], [Device] and [Device Classification] sections of an EDS. Vendor 47 is
    // fixed to match the station's wVendorID, and type, code, revision and name come from the
    // arguments.
    static std::string Head(const char* pszType, const char* pszCode, const char* pszMajor, const char* pszMinor,
                            const char* pszName)
    {
        return std::string("[File]\n        DescText = \"Test\";\n        CreateDate = 01-15-2026;\n"
                           "        CreateTime = 09:00:00;\n        Revision = 1.0;\n[Device]\n"
                           "        VendCode = 47;\n        VendName = \"Tarvic\";\n        ProdType = ") +
               pszType + ";\n        ProdTypeStr = \"Adapter\";\n        ProdCode = " + pszCode +
               ";\n        MajRev = " + pszMajor + ";\n        MinRev = " + pszMinor + ";\n        ProdName = \"" +
               pszName + "\";\n[Device Classification]\n        Class1 = EtherNetIP;\n";
    }
    // The device's EDS with these lines in its [Modular] section (and a [Port] section when given).
    void WriteDeviceEds(const std::string& strModular, const std::string& strPort = "")
    {
        // Each call replaces the device EDS, so a loop of cases can rewrite it between queries.
        WriteFile(Folder("library") + "/" + kDeviceFile,
                  Head("12", "1001", "2", "7", "Tarvic Test Adapter") + (strPort.empty() ? "" : "[Port]\n" + strPort) +
                      "[Modular]\n        Width = 1, 0;\n        Rack1 = 47, 100, 1, 1, 1;\n" + strModular);
    }
    // The record after the device's module query (its identities still there).
    DWORD Query()
    {
        CUserRuleCommandUpload rule;
        return rule.GetModuleEquipment(&m_device);
    }
    // Building takes the chassis and modules out of m_device: afterwards pChassis is null and
    // vecModules is empty.
    void Build()
    {
        CUserRuleCommandUpload rule;
        rule.BuildNetworkTree(&m_device);
    }

    static constexpr const char* kDeviceFile = "002F000C03E90207.eds";
    static constexpr const char* kRackFile = "002F006400010101.eds";
    std::unique_ptr<CAppParamGroup> m_pLibrary;
    ST_DETECTED_DEVICE m_device;
    // Records each request the query sends in m_requests and answers from m_replies, one reply per
    // request in order.
    CFakeDevice m_fake;
};

TEST_F(COnlineModularTest, ModularQueryGivesTheChassisAndItsSlots)
{
    // The Query line supplies the request path, the service, the entry size and the pattern used
    // to count modules in the reply.
    WriteDeviceEds("        Query = \"20 04 24 66 30 03\", 0x0E, 4, \"00 00 00 00\";\n");
    m_fake.m_replies = {Hex("8E 00 00 00  00 00 00 00  01 02 03 04  00 00 00 00  05 06 07 08")};
    EXPECT_EQ(Query(), 0u);
    ASSERT_EQ(m_fake.m_requests.size(), 1u);
    EXPECT_EQ(m_fake.m_requests[0], Hex("0E 03 20 04 24 66 30 03"));
    // Five slots come from the rack EDS's DefineSlotsInRack, which the query reply led to.
    EXPECT_EQ(m_device.wSlotCount, 5);
    EXPECT_EQ(m_device.wModuleCount, 2);
    ASSERT_NE(m_device.pChassis, nullptr);
    EXPECT_EQ(m_device.pChassis->GetFoundFileName(), kRackFile);
    ASSERT_EQ(m_device.vecModules.size(), 5u);
    // Slot 0 holds the device itself, so its file is the device EDS.
    EXPECT_EQ(m_device.vecModules[0].GetFileName(), kDeviceFile);
    // The rack fits, so the missing-chassis message must not appear.
    EXPECT_FALSE(Logged("Device 010.077.000.002 : EDS file for chassis is not in device library\n", 0));

    Build();
    EXPECT_EQ(m_device.pChassis, nullptr);
    EXPECT_TRUE(m_device.vecModules.empty());
    const auto equips = Nodes("NET_EQUIP");
    const auto chassis = Nodes("NET_CHASSIS");
    const auto modules = Nodes("NET_MODULE");
    ASSERT_EQ(equips.size(), 1u);
    ASSERT_EQ(chassis.size(), 1u);
    ASSERT_EQ(modules.size(), 5u);
    EXPECT_EQ(Text(equips[0], "INF_FILE_NAME"), kDeviceFile);
    // The tree links chassis to device and each module to the chassis through GetRef naming the
    // parent's key.
    EXPECT_EQ(chassis[0]->GetRef(), equips[0]->GetKey());
    EXPECT_EQ(Text(chassis[0], "INF_FILE_NAME"), kRackFile);
    for (CAppParamGroup* pModule : modules)
        EXPECT_EQ(pModule->GetRef(), chassis[0]->GetKey());
}

TEST_F(COnlineModularTest, TheInstalledTemplatesGiveTheDeviceChassisAndSlotsTheirNodes)
{
    // The windows are reopened on the installed description, with no fill, before the query. Build
    // then uses the installed templates.
    m_fill = {};
    m_bShippedNetwork = true;
    GetNetConfigLink()->OnUserExit();
    GetNetConfigLink()->Reset();
    OpenWindows({10, 77, 0, 1});
    WriteDeviceEds("        Query = \"20 04 24 66 30 03\", 0x0E, 4, \"00 00 00 00\";\n");
    m_fake.m_replies = {Hex("8E 00 00 00  00 00 00 00  01 02 03 04  00 00 00 00  05 06 07 08")};
    ASSERT_EQ(Query(), 0u);
    Build();
    const auto equips = Nodes("NET_EQUIP");
    const auto chassis = Nodes("NET_CHASSIS");
    const auto modules = Nodes("NET_MODULE");
    ASSERT_EQ(equips.size(), 1u);
    ASSERT_EQ(chassis.size(), 1u);
    ASSERT_EQ(modules.size(), 5u);
    EXPECT_EQ(equips[0]->GetAlias(), "NETEQUIP");
    EXPECT_EQ(Text(equips[0], "INF_FILE_NAME"), kDeviceFile);
    EXPECT_EQ(Data(equips[0], "NET_IPADDR"), Hex("0A 4D 00 02"));
    EXPECT_EQ(chassis[0]->GetAlias(), "NET_CHASSIS");
    EXPECT_EQ(chassis[0]->GetFlags() & 1u, 0u);
    EXPECT_EQ(Text(chassis[0], "INF_FILE_NAME"), kRackFile);
    EXPECT_EQ(chassis[0]->GetRef(), equips[0]->GetKey());
    for (CAppParamGroup* pModule : modules) {
        EXPECT_EQ(pModule->GetAlias(), "NET_MODULE");
        EXPECT_EQ(pModule->GetFlags() & 1u, 0u);
        EXPECT_EQ(pModule->GetRef(), chassis[0]->GetKey());
    }
    EXPECT_EQ(Text(modules[0], "INF_FILE_NAME"), kDeviceFile);
}

TEST_F(COnlineModularTest, ModularRepliesOfEveryLengthAreCounted)
{
    struct
    {
        const char* pszName;
        const char* pszSize;
        Bytes reply;
        WORD wSlots;
        WORD wModules;
    } cases[] = {
        {"no entries", "4", Hex("8E 00 00 00"), 1, 0},
        {"a partial last entry", "4", Hex("8E 00 00 00 00 00 00 00 01 02 03 04 09 09"), 3, 1},
        {"pattern size 0", "0", Hex("8E 00 00 00 01 02 03 04"), 0, 0},
        {"a general status", "4", Hex("8E 00 08 00"), 0, 0},
        {"a cut reply", "4", Hex("8E 00 00 02 00"), 0, 0},
        {"lower-case pattern never matches", "2", Hex("8E 00 00 00 AB CD AB CD"), 3, 2},
    };
    for (const auto& c : cases) {
        WriteDeviceEds(std::string("        Query = \"20 04 24 66 30 03\", 0x0E, ") + c.pszSize +
                       (std::string(c.pszSize) == "2" ? ", \"ab cd\";\n" : ", \"00 00 00 00\";\n"));
        m_fake.m_replies = {c.reply};
        // m_device persists across cases, so the counts are reset before each query.
        m_device.wSlotCount = 0;
        m_device.wModuleCount = 0;
        EXPECT_EQ(Query(), 0u) << c.pszName;
        EXPECT_EQ(m_device.wSlotCount, c.wSlots) << c.pszName;
        EXPECT_EQ(m_device.wModuleCount, c.wModules) << c.pszName;
        // Every case must keep the module list within the slot count.
        EXPECT_LE(m_device.vecModules.size(), size_t(c.wSlots) + 0) << c.pszName;
        // Clearing the list keeps one case's modules from being counted in the next.
        m_device.vecModules.clear();
    }
    // With 3 slots no listed chassis fits (it has 5): reported, the chassis node is still built.
    EXPECT_TRUE(Logged("Device 010.077.000.002 : EDS file for chassis is not in device library\n", 0));
}

TEST_F(COnlineModularTest, BackplaneScanStopsAtTheFirstRefusingSlot)
{
    // A Port line naming a backplane path makes the query read the backplane instead of using a
    // [Modular] Query line.
    WriteDeviceEds("", "        Port1 = 1_Virtual_Backplane, \"Backplane\", \"20 66 24 01\", 1;\n");
    // Appends a length byte and the name to a fixed identity reply, so two slots differ only in
    // name.
    auto identity = [](const char* pszName) {
        Bytes v = Hex("81 00 00 00 2F 00 07 00 33 00 01 04 30 00 78 56 34 12");
        v.push_back(static_cast<std::uint8_t>(std::strlen(pszName)));
        v.insert(v.end(), pszName, pszName + std::strlen(pszName));
        return v;
    };
    // The replies are used in order: the backplane, two slot identities, then a refusal that ends
    // the scan.
    m_fake.m_replies = {Hex("81 00 00 00 08 00 00 00 2F 00 64 00 01 00 01 01 00 00"), identity("Slot One"),
                        identity("Slot Two"), Hex("D2 00 05 00")};
    EXPECT_EQ(Query(), 0u);
    // Four requests show that no slot after the refusing one was asked.
    ASSERT_EQ(m_fake.m_requests.size(), 4u);
    EXPECT_EQ(m_fake.m_requests[0], Hex("01 02 20 66 24 01"));
    // The routed request for the third slot. The live modular test expects the same bytes on the
    // wire.
    EXPECT_EQ(m_fake.m_requests[3], Hex("52 02 20 06 24 01 06 9A 06 00 01 02 20 01 24 01 01 00 01 03"));
    EXPECT_EQ(m_device.wSlotCount, 8);
    ASSERT_EQ(m_device.vecModules.size(), 8u);
    EXPECT_EQ(m_device.vecModules[1].GetProductName(), "Slot One");
    EXPECT_EQ(m_device.vecModules[2].GetProductName(), "Slot Two");
    EXPECT_EQ(m_device.vecModules[2].GetFileName(), "002F000700330104.eds");
    // Slots from the refusing one to the end keep empty entries, yet still count toward the eight
    // slots.
    EXPECT_TRUE(m_device.vecModules[3].GetFileName().empty());
    EXPECT_TRUE(m_device.vecModules[7].GetFileName().empty());
    Build();
    // Empty slot entries still become module nodes, all eight of them.
    EXPECT_EQ(Nodes("NET_MODULE").size(), 8u);
    EXPECT_EQ(Nodes("NET_CHASSIS").size(), 1u);
}

TEST_F(COnlineModularTest, HostileBackplaneRepliesEndTheScanQuietly)
{
    WriteDeviceEds("", "        Port1 = 1_Virtual_Backplane, \"Backplane\", \"20 66 24 01\", 1;\n");
    struct
    {
        const char* pszName;
        Bytes backplane;
    } cases[] = {
        {"no slots", Hex("81 00 00 00 00 00 00 00 2F 00 64 00 01 00 01 01 00 00")},
        {"300 slots", Hex("81 00 00 00 2C 01 00 00 2F 00 64 00 01 00 01 01 00 00")},
        {"70000 slots", Hex("81 00 00 00 70 11 01 00 2F 00 64 00 01 00 01 01 00 00")},
        {"13 bytes", Hex("81 00 00 00 08 00 00 00 2F 00 64 00 01 00 01 01 00")},
        {"a rack not in the catalogue", Hex("81 00 00 00 08 00 00 00 2F 00 65 00 01 00 01 01 00 00")},
    };
    for (const auto& c : cases) {
        m_fake.m_requests.clear();
        m_fake.m_replies = {c.backplane};
        // 99 is set so that a result of 0 shows the query cleared the count.
        m_device.wSlotCount = 99;
        EXPECT_EQ(Query(), 0u) << c.pszName;
        EXPECT_EQ(m_device.wSlotCount, 0) << c.pszName;
        EXPECT_TRUE(m_device.vecModules.empty()) << c.pszName;
        // A single request means no slot was asked after a rejected backplane reply.
        EXPECT_EQ(m_fake.m_requests.size(), 1u) << c.pszName;
    }
    // Identity replies cut anywhere, or naming more characters than they hold.
    const Bytes full = Hex("81 00 00 00 2F 00 07 00 33 00 01 04 30 00 78 56 34 12 FF 41 42 43");
    // Tries every cut of the identity reply, from 4 bytes to the full reply. The length byte in
    // the full reply names more characters than follow it.
    for (size_t n = 4; n <= full.size(); ++n) {
        m_fake.m_replies = {Hex("81 00 00 00 03 00 00 00 2F 00 64 00 01 00 01 01 00 00"),
                            Bytes(full.begin(), full.begin() + static_cast<long>(n))};
        m_fake.m_requests.clear();
        m_device.vecModules.clear();
        Query();
        // Every cut still leaves the three slots the backplane reply gives, with the product name
        // capped at 32 characters.
        ASSERT_EQ(m_device.vecModules.size(), 3u);
        EXPECT_LE(m_device.vecModules[1].GetProductName().size(), 32u);
    }
    // The last pass used the full reply, whose readable name the test expects to keep.
    EXPECT_EQ(m_device.vecModules[1].GetProductName(), "ABC");
}

// The scan of the responder as a modular adapter: its backplane of 8 slots,
// slot 3 refusing; tshark sees the routed Identity requests.
class COnlineLiveModularTest : public COnlineModularTest
{
protected:
    void SetUp() override
    {
        COnlineModularTest::SetUp();
        // The base SetUp went online. Going offline first lets the network window be reopened and
        // then brought online again with the lab in place.
        GetDriverAccess().GoOffline();
        m_pLab = std::make_unique<nethra::test::CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
        m_dwDetectionTime = 1500;
        // The detection time is read from the network window's resources: open it again.
        GetNetConfigLink()->OnUserExit();
        GetNetConfigLink()->Reset();
        OpenWindows({10, 77, 0, 1});
        ASSERT_TRUE(GetDriverAccess().GoOnline());
    }
    void TearDown() override
    {
        COnlineModularTest::TearDown();
        m_pLab.reset();
    }
    std::unique_ptr<nethra::test::CNetLab> m_pLab;
};

TEST_F(COnlineLiveModularTest, BackplaneOfTheResponderBecomesChassisAndModules)
{
    CUserRuleCommandUpload::SetScanSeams({}); // the driver, not the fake
    // With the seams cleared and no send/receive hooks, requests go over the lab network to the
    // responder, where tshark can see them.
    SetDriverSendReceive(nullptr);
    SetDriverEmSendReceive(nullptr);
    WriteDeviceEds("", "        Port1 = 1_Virtual_Backplane, \"Backplane\", \"20 68 24 01\", 1;\n");
    // The responder gives 8 slots, refuses slot 3 and reports the host name checked below.
    ASSERT_TRUE(m_pLab->StartResponder({"--slots", "8", "--bad-slots", "3", "--host-name", "rack-adapter"}));
    nethra::test::CCapture cap("tvlab0", Folder("backplane.pcapng"), "tcp port 44818");
    ASSERT_TRUE(cap.Ok()) << "tshark cannot capture here";
    ASSERT_TRUE(Scan());
    cap.Stop();

    const auto equips = Nodes("NET_EQUIP");
    ASSERT_EQ(equips.size(), 1u);
    EXPECT_EQ(Text(equips[0], "INF_FILE_NAME"), kDeviceFile);
    EXPECT_EQ(Text(equips[0], "NET_HOST"), "rack-adapter");
    const auto chassis = Nodes("NET_CHASSIS");
    ASSERT_EQ(chassis.size(), 1u);
    EXPECT_EQ(Text(chassis[0], "INF_FILE_NAME"), kRackFile);
    const auto modules = Nodes("NET_MODULE");
    ASSERT_EQ(modules.size(), 8u);
    std::vector<std::string> names;
    for (CAppParamGroup* p : modules)
        names.emplace_back(p->GetName(nullptr).GetString());
    EXPECT_EQ(names[1], "Slot Module 1");
    EXPECT_EQ(names[2], "Slot Module 2");
    // Slot 3 is the refusing slot, so it does not get the name the responder gives slots 1 and 2.
    EXPECT_NE(names[3], "Slot Module 3");

    // Slots 1 to 3 were asked, through the Connection Manager, with the routed Identity request.
    const auto vecRouted = Lines(cap.Decode("-Y 'cip.service == 0x52 && tcp.dstport == 44818' -T fields -e tcp.payload"));
    // Three routed requests mean slots 1 to 3 were asked, and none after the refusal.
    ASSERT_EQ(vecRouted.size(), 3u);
    // The third payload carries the same request bytes the fake-device backplane test expects.
    EXPECT_NE(vecRouted[2].find("52022006240106" "9a060001022001240101000103"), std::string::npos) << vecRouted[2];
    // The capture must hold no malformed frame.
    EXPECT_TRUE(Lines(cap.Decode("-Y '_ws.malformed'")).empty());
}
