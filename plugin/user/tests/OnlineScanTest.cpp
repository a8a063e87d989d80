// The network scan: its silence window on a clock of the test's own, and the
// scan of the test responder on the peer host (nodes, labels, messages, and
// the frames that tshark sees).
#include "OnlineTestSupport.h"

#include "user/UserRuleCommandUpload.h"
#include "user/UserRuleOnlineCommands.h"

#include "common/PluginGlobals.h"

#include "vantor/AppParamArray.h"

#include <arpa/inet.h>

#include <sstream>

namespace {

constexpr UINT kUpload = 0xFFFF0003;

std::vector<std::string> Lines(const std::string& str)
{
    std::vector<std::string> v;
    std::istringstream in(str);
    for (std::string s; std::getline(in, s);)
        if (!s.empty())
            v.push_back(s);
    return v;
}

} // namespace

class COnlineScanTest : public COnlineTest
{
protected:
    void SetUp() override
    {
        COnlineTest::SetUp();
        ASSERT_TRUE(RegisterOnlineRuleClasses());
        m_fill = [this](CAppResources* p) {
            AddEntry(ProfileOf(p, "NET_ROOT"), "SYS_CMD_UPLOAD", "Rule Command Upload");
            if (m_dwDetectionTime != 0) {
                auto* pTime = ProfileOf(p, "SYS_CONST")->SetAt("MAX_TIME_NETWORK_DETECTION",
                                                               new CAppParamValue("MAX_TIME_NETWORK_DETECTION"));
                pTime->SetValue(m_dwDetectionTime);
            }
        };
        ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
    }
    void TearDown() override
    {
        CUserRuleCommandUpload::SetScanSeams({});
        COnlineTest::TearDown();
    }
    // The channel (module at moduleAddress) and the network window with its three templates.
    void OpenWindows(std::initializer_list<BYTE> moduleAddress)
    {
        OpenChannel(moduleAddress);
        WriteDescription("Net", "", "NET_ROOT");
        Open(GetNetConfigLink(), m_network, TRUE, "Net");
        CAppParamGroup* pRoot = GetNetConfigLink()->GetConfigRoot();
        auto* pEquip = pRoot->SetAt("NET_TEMP", new CAppParamGroup("Device"));
        pEquip->SetAt("INF_FILE_NAME", new CAppParamValue("File"));
        PutAddress(pEquip, "NET_IPADDR", {0, 0, 0, 0});
        pEquip->SetAt("NET_HOST", new CAppParamValue("Host"));
        pEquip->SetAt("NET_MAC_ADDRESS", new CAppParamArray("MAC"));
        pEquip->SetAt("NET_MANUFACTURER", new CAppParamValue("Maker"));
        for (const char* pszKey : {"NET_CHASSIS_TEMP", "NET_MODULE_TEMP"}) {
            auto* p = pRoot->SetAt(pszKey, new CAppParamGroup(pszKey));
            p->SetAt("INF_FILE_NAME", new CAppParamValue("File"));
        }
        for (const char* pszKey : {"NET_TEMP", "NET_CHASSIS_TEMP", "NET_MODULE_TEMP"})
            pRoot->_GetAt(pszKey)->ModifyFlags(0, 1);
    }
    // Runs the scan through the network window's dispatch; TRUE when it was carried out.
    BOOL Scan()
    {
        SetExecuteMode(1);
        return GetNetConfigLink()->OnUserChange(kUpload);
    }
    std::vector<CAppParamGroup*> Nodes(const char* pszPrefix) const
    {
        std::vector<CAppParamGroup*> v;
        CAppParamGroup* pRoot = GetNetConfigLink()->GetConfigRoot();
        for (POSITION pos = pRoot->GetStartPosition(); pos != nullptr;) {
            CAppParam* p = pRoot->GetNextPtr(pos);
            // "<prefix>_<index>": the templates are not nodes.
            const std::string strKey = p != nullptr ? p->GetKey().GetString() : "";
            const std::string strHead = std::string(pszPrefix) + "_";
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
    static Bytes Data(CAppParamGroup* pGroup, const char* pszKey)
    {
        CByteArray arr;
        pGroup->_GetAt(pszKey)->GetData(arr);
        return Bytes(arr.GetData(), arr.GetData() + arr.GetSize());
    }

    CTreeHost m_network;
    DWORD m_dwDetectionTime = 0;
};

// A clock of the test's own: the sleeps move it on; stations come at the given times.
class CFakeScanClock
{
public:
    explicit CFakeScanClock(std::vector<std::pair<DWORD, BYTE>> stations) : m_stations(std::move(stations))
    {
        ST_SCAN_SEAMS seams;
        seams.tick = [this] { return m_dwNow; };
        seams.sleep = [this](DWORD dw) { m_dwNow += dw; };
        seams.getStation = [this](WORD* pwLength, ST_NETWORK_STATION* p, DWORD* pdwStatus) -> BOOL {
            if (m_nNext < m_stations.size() && m_dwNow >= m_stations[m_nNext].first) {
                const BYTE aby[4] = {10, 77, 0, m_stations[m_nNext++].second};
                std::memcpy(&p->dwAdrIP, aby, 4);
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
    DWORD m_dwNow = 1000000;
    DWORD m_dwLast = 0;

private:
    std::vector<std::pair<DWORD, BYTE>> m_stations;
    size_t m_nNext = 0;
};

TEST_F(COnlineScanTest, SilenceWindowEndsTheScan)
{
    OpenWindows({10, 77, 0, 1});
    ASSERT_TRUE(GetDriverAccess().GoOnline());
    {
        CFakeScanClock clock({});
        CUserRuleCommandUpload rule;
        rule.SetResources(GetNetConfigLink()->GetResources());
        ASSERT_TRUE(rule.Execute(GetNetConfigLink()));
        EXPECT_GE(clock.m_dwNow - 1000000, 20000u);
        EXPECT_LT(clock.m_dwNow - 1000000, 20020u);
        EXPECT_EQ(rule.GetStatusText(), "Devices Detection...");
        EXPECT_EQ(rule.GetStationCount(), 0u);
    }
    EXPECT_TRUE(Nodes("NET_EQUIP").empty());

    // 5000 ms of silence, stations 3 s apart (refused ones: .0, .255 and the module): 5 s after the last.
    m_dwDetectionTime = 5000;
    GetNetConfigLink()->OnUserExit();
    GetNetConfigLink()->Reset();
    OpenWindows({10, 77, 0, 1});
    m_output.m_messages.clear();
    {
        CFakeScanClock clock({{1000000, 255}, {1003000, 0}, {1006000, 1}});
        ASSERT_TRUE(Scan());
        EXPECT_EQ(clock.m_dwLast, 1006000u);
        EXPECT_GE(clock.m_dwNow - clock.m_dwLast, 5000u);
        EXPECT_LT(clock.m_dwNow - clock.m_dwLast, 5020u);
    }
    EXPECT_TRUE(Nodes("NET_EQUIP").empty());
    EXPECT_TRUE(m_output.m_messages.empty());

    // Below 100 ms the progress position must not divide by zero.
    m_dwDetectionTime = 50;
    GetNetConfigLink()->OnUserExit();
    GetNetConfigLink()->Reset();
    OpenWindows({10, 77, 0, 1});
    CFakeScanClock clock({});
    ASSERT_TRUE(Scan());
    EXPECT_GE(clock.m_dwNow - 1000000, 50u);
    EXPECT_LT(clock.m_dwNow - 1000000, 70u);
}

TEST_F(COnlineScanTest, OfferedOnlyOnlineAndLabelsWithoutAnAddressShowQuestionMarks)
{
    OpenWindows({10, 77, 0, 1});
    SetExecuteMode(0);
    EXPECT_FALSE(GetNetConfigLink()->OnUserChange(kUpload));
    ASSERT_TRUE(GetDriverAccess().GoOnline());
    EXPECT_TRUE(GetNetConfigLink()->OnUserChange(kUpload));
    SetExecuteMode(1);
    CUserRuleNameNetEquipment rule;
    rule.SetResources(GetNetConfigLink()->GetResources());
    CAppParamGroup node("Lonely");
    EXPECT_EQ(rule.GetValue(&node), "[???.???.???.???]");
}

// The scan of the test responder on the peer host.
class COnlineLiveScanTest : public COnlineScanTest
{
protected:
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
    nethra::test::CCapture cap("tvlab0", Folder("scan.pcapng"), "port 44818");
    ASSERT_TRUE(cap.Ok()) << "tshark cannot capture here";
    ASSERT_TRUE(Scan());
    ASSERT_TRUE(Scan());
    cap.Stop();

    const auto nodes = Nodes("NET_EQUIP");
    ASSERT_EQ(nodes.size(), 1u); // the second scan started from the tree before the first
    CAppParamGroup* pNode = nodes[0];
    EXPECT_STREQ(pNode->GetName(nullptr).GetString(), "Tarvic Test Adapter");
    EXPECT_EQ(Text(pNode, "INF_FILE_NAME"), "");
    EXPECT_EQ(Text(pNode, "NET_HOST"), "adapter1");
    EXPECT_EQ(Data(pNode, "NET_IPADDR"), Hex("0A 4D 00 02"));
    EXPECT_EQ(Data(pNode, "NET_MAC_ADDRESS"), Hex("02 00 5E 10 20 30"));
    EXPECT_TRUE(Nodes("NET_CHASSIS").empty());
    CUserRuleNameNetEquipment rule;
    rule.SetResources(GetNetConfigLink()->GetResources());
    CString strAddress;
    ASSERT_TRUE(pNode->FindFmtValue("NET_IPADDR", strAddress, GetNetConfigLink()->GetResources()));
    EXPECT_NE(strAddress.Find("10"), -1);
    EXPECT_EQ(rule.GetValue(pNode), "Tarvic Test Adapter : " + strAddress);

    EXPECT_TRUE(Logged("EDS file not found in base for the device Tarvic Test Adapter Version 02.07\n", 0));
    EXPECT_TRUE(Logged("Device detected: 10.77.0.2", 2));
    EXPECT_TRUE(Logged("Duplicate IP address on the network: 10.77.0.2\n", 0));
    EXPECT_TRUE(m_boxes.size() == 2u && m_boxes[0].find("Broadcast") != std::string::npos) << m_boxes.size();

    // One ListIdentity out of this host per scan; each station's Ethernet Link and TCP/IP objects read.
    EXPECT_EQ(Lines(cap.Decode("-Y 'enip.command == 0x0063 && ip.src == 10.77.0.1'")).size(), 2u);
    const auto vecPaths = Lines(cap.Decode("-Y 'cip.service == 0x01 && tcp.dstport == 44818' -T fields "
                                           "-e cip.epath"));
    auto has = [&](const char* pszPath) {
        return std::any_of(vecPaths.begin(), vecPaths.end(),
                           [&](const std::string& s) { return s.find(pszPath) != std::string::npos; });
    };
    EXPECT_TRUE(has("20f62401")) << cap.Decode("-Y 'cip.service == 0x01' -T fields -e cip.epath");
    EXPECT_TRUE(has("20f52401"));
    EXPECT_TRUE(Lines(cap.Decode("-Y '_ws.malformed'")).empty());
}

TEST_F(COnlineLiveScanTest, TheModuleItselfGivesNoNodeAndNoMessage)
{
    ASSERT_TRUE(m_pLab->StartResponder());
    OpenWindows({10, 77, 0, 2});
    ASSERT_TRUE(GetDriverAccess().GoOnline());
    m_output.m_messages.clear();
    ASSERT_TRUE(Scan());
    EXPECT_TRUE(Nodes("NET_EQUIP").empty());
    EXPECT_TRUE(m_output.m_messages.empty());
}
