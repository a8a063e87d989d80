// The channel's diagnostic polling: its start and stop on the channel tree's
// timer, the guards of a tick, the rack-optimised modules of a tree item, and
// the first ticks against the test responder in a network namespace.
#include "OnlineTestSupport.h"

#include "user/DiagPolling.h"
#include "edscore/EdsKeys.h"
#include "edscore/UserParamConnection.h"
#include "user/UserRules.h"

#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"

#include "platform/Format.h"

#include "tarvic/RegistryValues.h"

#include <QApplication>
#include <QElapsedTimer>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::vector<std::array<DWORD, 3>> g_recordedDiagStates;

void RecordDiagState(DWORD dwMode, DWORD dwState, DWORD dwDiag)
{
    g_recordedDiagStates.push_back({dwMode, dwState, dwDiag});
}

const std::string kNoCommunication = "Impossible to communicate with the module.";
const std::string kOtherModule = "The configured module and the detected module have different types. For example, a "
                                 "RVX is configured and the detected module is an TMQ or vice-versa.";
const std::string kOtherConfiguration = "The configuration in the module is different of this configuration.";
const std::string kNoTest = "No test done because NoTest flag is to 1";

// The responder's identity and the module constants the tests give the plug-in.
constexpr DWORD kVendor = 47;
constexpr DWORD kProduct = 1001;
constexpr DWORD kImageCrc = 0x5EED1234;
constexpr WORD kImageVersion = 0x0203;

// Adds the number, or changes it when the key is there.
void SetNumber(CAppParamGroup* pGroup, const char* pszKey, DWORD dwValue)
{
    CAppParam* p = pGroup->_GetAt(pszKey);
    if (p == nullptr)
        p = pGroup->SetAt(pszKey, new CAppParamNumeric(pszKey));
    p->SetValue(dwValue);
}

DWORD Number(CAppParamGroup* pGroup, const char* pszKey)
{
    DWORD dw = 0xEEEE;
    pGroup->GetValue(pszKey, dw);
    return dw;
}

class COnlineDiagTest : public COnlineTest
{
protected:
    void SetUp() override
    {
        COnlineTest::SetUp();
        g_recordedDiagStates.clear();
        SetOnlineStateCallback(&RecordDiagState);
        g_bDiagMode = FALSE;
        g_bDiagFirstTick = FALSE;
        g_bDiagBusy = FALSE;
        g_bOnlineActionThreadRunning = FALSE;
    }
    void TearDown() override
    {
        SetOnlineStateCallback(nullptr);
        if (CTreeCtrl* pTree = GetUserConfigLink()->GetTreeCtrl())
            pTree->KillTimer(DIAG_TIMER_ID);
        g_bDiagMode = FALSE;
        g_bDiagFirstTick = FALSE;
        g_bDiagBusy = FALSE;
        g_bOnlineActionThreadRunning = FALSE;
        COnlineTest::TearDown();
    }

    // A device of the channel, in the tree, with a state to be overwritten.
    CAppParamGroup* AddDevice(const char* pszKey, std::initializer_list<DWORD> connectionIds)
    {
        CAppParamGroup* pRoot = GetUserConfigLink()->GetConfigRoot();
        auto* pDevice = pRoot->SetAt(pszKey, new CAppParamGroup(pszKey));
        pDevice->SetAlias(ALIAS_EQUIPMENT_PROFILE_EIP);
        SetNumber(pDevice, KEY_EQUIPMENT_STATE, 1);
        SetNumber(pDevice, "STATE_FOR_DIAG", 0xEE);
        auto* pConfigured = pDevice->SetAt(KEY_CONFIGURED_CONN, new CAppParamGroup(KEY_CONFIGURED_CONN));
        int i = 0;
        for (DWORD dwId : connectionIds) {
            const CString strKey = CheckedFormat("CONNECTION_%d", ++i);
            pConfigured->SetAt(strKey, new CUserParamConnection())->SetConnectionID(dwId);
        }
        return pDevice;
    }

    HTREEITEM Show(CAppParamGroup* pNode) { return GetUserConfigLink()->InsertNode(pNode, nullptr); }

    BOOL Tick()
    {
        DiagTimerProc(m_config.Tree().GetSafeHwnd(), WM_TIMER, DIAG_TIMER_ID, 0);
        return g_bDiagMode;
    }

    // Runs the event loop until the condition holds or the time is up.
    template <class F>
    bool WaitFor(F condition, int nMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < nMs)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }
};

TEST_F(COnlineDiagTest, StartsOnTheTreeOnceAndStopsWithResetStatesAndTheHostTold)
{
    // Without the channel tree nothing starts.
    EXPECT_FALSE(SetDiagMode(1));
    EXPECT_FALSE(g_bDiagMode);

    OpenChannel({10, 77, 0, 2});
    CAppParamGroup* pDevice = AddDevice("EQUIP_1", {1});
    auto* pRack = pDevice->SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup("GRP_CHASSISMODULE_1"));
    auto* pModule = pRack->SetAt("GRP_MODULE_1", new CAppParamGroup("GRP_MODULE_1"));
    SetNumber(pModule, "STATE_FOR_DIAG", 3);

    // Stopping a polling that does not run does nothing.
    EXPECT_TRUE(SetDiagMode(0));
    EXPECT_TRUE(g_recordedDiagStates.empty());
    EXPECT_EQ(Number(pDevice, "STATE_FOR_DIAG"), 0xEEu);

    // Started twice: one timer of that id on the tree.
    EXPECT_TRUE(SetDiagMode(1));
    EXPECT_TRUE(SetDiagMode(1));
    EXPECT_TRUE(g_bDiagMode);
    EXPECT_TRUE(g_bDiagFirstTick);
    EXPECT_TRUE(IsDiagnosticMode());
    EXPECT_TRUE(m_config.Tree().KillTimer(DIAG_TIMER_ID));
    EXPECT_FALSE(m_config.Tree().KillTimer(DIAG_TIMER_ID));

    EXPECT_TRUE(SetDiagMode(1));
    EXPECT_TRUE(SetDiagMode(7));
    EXPECT_FALSE(g_bDiagMode);
    EXPECT_FALSE(m_config.Tree().KillTimer(DIAG_TIMER_ID));
    EXPECT_EQ(Number(pDevice, "STATE_FOR_DIAG"), 1u);
    EXPECT_EQ(Number(pModule, "STATE_FOR_DIAG"), 0u);
    EXPECT_EQ(g_recordedDiagStates, (std::vector<std::array<DWORD, 3>>{{2, 0, 0}}));
    EXPECT_TRUE(m_boxes.empty());

    // The channel's close ends a running polling without telling the host.
    EXPECT_TRUE(SetDiagMode(1));
    SetNumber(pDevice, "STATE_FOR_DIAG", 3);
    EndDiagAtClose();
    EXPECT_FALSE(g_bDiagMode);
    EXPECT_FALSE(m_config.Tree().KillTimer(DIAG_TIMER_ID));
    EXPECT_EQ(Number(pDevice, "STATE_FOR_DIAG"), 1u);
    EXPECT_EQ(g_recordedDiagStates.size(), 1u);
}

TEST_F(COnlineDiagTest, TheTimerTicksAndAnUnreachableModuleStopsThePolling)
{
    OpenChannel({10, 77, 0, 2});
    ASSERT_TRUE(SetDiagMode(1));
    // Offline the identity cannot be read: the first tick of the timer says so and stops.
    ASSERT_TRUE(WaitFor([this] { return !m_boxes.empty(); }, 5000));
    EXPECT_EQ(m_boxes, std::vector<std::string>{kNoCommunication});
    EXPECT_TRUE(Logged(kNoCommunication, 0));
    EXPECT_FALSE(g_bDiagMode);
    EXPECT_FALSE(g_bDiagFirstTick);
    EXPECT_FALSE(g_bDiagBusy);
    EXPECT_EQ(g_recordedDiagStates, (std::vector<std::array<DWORD, 3>>{{2, 0, 0}}));
    EXPECT_FALSE(m_config.Tree().KillTimer(DIAG_TIMER_ID));
}

TEST_F(COnlineDiagTest, TicksDuringTheExplicitWorkerOrAnOpenBoxDoNothing)
{
    OpenChannel({10, 77, 0, 2});
    ASSERT_TRUE(SetDiagMode(1));
    m_config.Tree().KillTimer(DIAG_TIMER_ID); // the test ticks by itself

    g_bOnlineActionThreadRunning = TRUE;
    EXPECT_TRUE(Tick());
    g_bOnlineActionThreadRunning = FALSE;
    DiagTimerProc(nullptr, WM_TIMER, 1, 0); // another timer
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(g_recordedDiagStates.empty());
    EXPECT_TRUE(g_bDiagFirstTick);

    // The box of a tick lets the message loop deliver more ticks: they return at once.
    int nNested = 0;
    SetMessageBoxHandler([&](const CString& strText, const CString&, UINT) {
        m_boxes.emplace_back(strText.GetString());
        ++nNested;
        Tick();
        return IDOK;
    });
    EXPECT_FALSE(Tick());
    EXPECT_EQ(nNested, 1);
    EXPECT_EQ(m_boxes, std::vector<std::string>{kNoCommunication});
    EXPECT_FALSE(g_bDiagBusy);
}

TEST_F(COnlineDiagTest, RackOptimizedModulesOfATreeItem)
{
    OpenChannel({10, 77, 0, 2});
    CAppParamGroup* pDevice = AddDevice("EQUIP_1", {});
    pDevice->SetAt(KEY_INF_FILE_NAME, new CAppParamValue(KEY_INF_FILE_NAME))->SetValue(CString("0001000C006C01.eds"));
    auto addFirstConnection = [](CAppParamGroup* pNode, DWORD dwType) {
        auto* pDisplay = pNode->SetAt(KEY_DISPLAYGRP_CONN, new CAppParamGroup(KEY_DISPLAYGRP_CONN));
        SetNumber(pDisplay->SetAt("DISPLAY_CONN1", new CAppParamGroup("DISPLAY_CONN1")), KEY_CONNTYPE, dwType);
    };
    addFirstConnection(pDevice, 0x40);
    auto* pRack = pDevice->SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup("GRP_CHASSISMODULE_1"));
    auto* pModule = pRack->SetAt("GRP_MODULE_2", new CAppParamGroup("GRP_MODULE_2"));
    pModule->SetAt(KEY_INF_FILE_NAME, new CAppParamValue(KEY_INF_FILE_NAME))->SetValue(CString("in.eds"));
    SetNumber(pModule, KEY_INDEX_SLOT, 2);
    addFirstConnection(pModule, 0x3F);
    HTREEITEM hDevice = Show(pDevice);
    ASSERT_NE(hDevice, nullptr);

    const std::string strHandle = "hEquip " + std::to_string(reinterpret_cast<DWORD_PTR>(hDevice));
    CTagPtrList modules;
    int nFlag = 0;
    ASSERT_TRUE(GetRackOptimizedModules(strHandle.c_str(), &modules, &nFlag));
    EXPECT_EQ(nFlag, 1);
    ASSERT_EQ(modules.GetCount(), 1);
    CTagROModule* pEntry = modules.GetHead();
    EXPECT_EQ(pEntry->m_strName, CString("GRP_MODULE_2DISPLAY_CONN1"));
    EXPECT_EQ(pEntry->m_nSlotSize, 8);
    EXPECT_EQ(pEntry->m_nSlot, 2);
    delete pEntry;

    // Texts that name no item of the tree: nothing, flag 0, and no handle is followed.
    const std::string strOther = "hEquip " + std::to_string(reinterpret_cast<DWORD_PTR>(hDevice) + 8);
    for (const char* psz : {"hEquip 0", "hEquip", "hEquip x", "hEquip 4096", strOther.c_str()}) {
        CTagPtrList none;
        nFlag = 5;
        EXPECT_FALSE(GetRackOptimizedModules(psz, &none, &nFlag)) << psz;
        EXPECT_EQ(nFlag, 0) << psz;
        EXPECT_TRUE(none.IsEmpty()) << psz;
    }
    EXPECT_FALSE(GetRackOptimizedModules(nullptr, &modules, &nFlag));
}

// The first ticks against the responder on the peer host (10.77.0.2), whose
// module information and identity the test sets through a file.
class COnlineLiveDiagTest : public COnlineDiagTest
{
protected:
    void SetUp() override
    {
        COnlineDiagTest::SetUp();
        m_pLab = std::make_unique<nethra::test::CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
        m_strInfo = Folder("module-info.txt");
        ASSERT_TRUE(m_pLab->StartResponder({"--module-info", m_strInfo}));
        // The module constants: those of the responder's identity.
        g_pTpfInParam = &m_host;
        SetPlcFamilySelector(1);
        CAppResources resources;
        auto* pConst = resources.SetAt("SYS_CONST", new CAppParamGroup("SYS_CONST"));
        auto* pFamily = pConst->SetAt("Brisant", new CAppParamGroup("Brisant"));
        SetNumber(pFamily, "VENDOR_ID", kVendor);
        SetNumber(pFamily, "PRODUCT_CODE", kProduct);
        ReadSystemConstants(&resources);
        OpenChannel({10, 77, 0, 2});
        WriteImage();
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        m_pDevice = AddDevice("EQUIP_1", {1, 2});
    }
    void TearDown() override
    {
        COnlineDiagTest::TearDown();
        g_pTpfInParam = nullptr;
        m_pLab.reset();
    }

    // The header of a binary image with the test's CRC and version: the general
    // header (CRC at 8), no DHCP record (count at 152), the EtherNet/IP header at 156.
    void WriteImage()
    {
        CString strPath;
        GetBinaryConfigFilePath(strPath);
        std::string strImage(172, '\0');
        for (int i = 0; i < 4; ++i)
            strImage[8 + i] = static_cast<char>(kImageCrc >> (8 * i));
        strImage[156] = static_cast<char>(kImageVersion & 0xFF);
        strImage[157] = static_cast<char>(kImageVersion >> 8);
        std::ofstream(strPath.GetString(), std::ios::binary) << strImage;
    }
    // The module information and identity of the responder (replaced at once).
    void SetModule(const std::string& strSettings)
    {
        const std::string strTemp = m_strInfo + ".new";
        std::ofstream(strTemp) << strSettings;
        std::filesystem::rename(strTemp, m_strInfo);
    }
    static std::string Matching(const std::string& strMore)
    {
        return CheckedFormat("crc=0x%08X version=%u ", kImageCrc, kImageVersion).GetString() + strMore;
    }
    void StartPolling()
    {
        ASSERT_TRUE(SetDiagMode(1));
        m_config.Tree().KillTimer(DIAG_TIMER_ID); // the test ticks by itself
        m_boxes.clear();
        g_recordedDiagStates.clear();
        m_output.m_messages.clear();
    }
    size_t NoTestLines() const
    {
        return static_cast<size_t>(
            std::count(m_output.m_messages.begin(), m_output.m_messages.end(), std::make_pair(kNoTest, 2)));
    }

    std::unique_ptr<nethra::test::CNetLab> m_pLab;
    ST_TPF_IN_PARAM m_host;
    std::string m_strInfo;
    CAppParamGroup* m_pDevice = nullptr;
};

TEST_F(COnlineLiveDiagTest, FirstTickChecksIdentityAndConfiguration)
{
    const struct
    {
        const char* pszName;
        std::string strModule;
        std::string strBox; // empty: polling goes on
    } kCases[] = {
        {"identity refused", Matching("identity_error=0x05"), kNoCommunication},
        {"identity short", Matching("identity_cut=10"), kNoCommunication},
        {"name longer than the reply", Matching("identity_cut=20"), kNoCommunication},
        {"other vendor", Matching("vendor=48"), kOtherModule},
        {"other product", Matching("product=1002"), kOtherModule},
        {"other CRC", "crc=0x5EED1235 version=0x0203", kOtherConfiguration},
        {"other version", "crc=0x5EED1234 version=0x0204", kOtherConfiguration},
        {"all match", Matching("state=0x0105 running=01"), ""},
    };
    for (const auto& c : kCases) {
        SetModule(c.strModule);
        StartPolling();
        const BOOL bRunning = Tick();
        EXPECT_FALSE(g_bDiagBusy) << c.pszName;
        EXPECT_FALSE(g_bDiagFirstTick) << c.pszName;
        if (c.strBox.empty()) {
            EXPECT_TRUE(bRunning) << c.pszName;
            EXPECT_TRUE(m_boxes.empty()) << c.pszName;
            EXPECT_EQ(g_recordedDiagStates, (std::vector<std::array<DWORD, 3>>{{4, 0x0105, 1}})) << c.pszName;
            // Connection 1 runs, connection 2 does not.
            EXPECT_EQ(Number(m_pDevice, "STATE_FOR_DIAG"), 3u) << c.pszName;
        } else {
            EXPECT_FALSE(bRunning) << c.pszName;
            EXPECT_EQ(m_boxes, std::vector<std::string>{c.strBox}) << c.pszName;
            EXPECT_EQ(g_recordedDiagStates, (std::vector<std::array<DWORD, 3>>{{2, 0, 0}})) << c.pszName;
            EXPECT_EQ(Number(m_pDevice, "STATE_FOR_DIAG"), 1u) << c.pszName;
        }
    }
    // Without the channel's image nothing is compared: the box says the image is missing.
    CString strPath;
    GetBinaryConfigFilePath(strPath);
    std::filesystem::remove(strPath.GetString());
    StartPolling();
    EXPECT_FALSE(Tick());
    EXPECT_EQ(m_boxes, std::vector<std::string>{"The configuration image of this channel is missing or unreadable: "
                                                "save the configuration to build it, then start the diagnostic "
                                                "again."});
}

TEST_F(COnlineLiveDiagTest, LaterTicksFollowTheModuleAndShortInformationIsUnreadable)
{
    SetModule(Matching("state=0x0103 running=03"));
    StartPolling();
    ASSERT_TRUE(Tick());
    EXPECT_EQ(Number(m_pDevice, "STATE_FOR_DIAG"), 2u);
    EXPECT_EQ(g_recordedDiagStates.back(), (std::array<DWORD, 3>{4, 0x0103, 1}));
    // Refused, a count below the 16 bitmap bytes, or fewer bytes than the record: unreadable.
    for (const char* pszMore : {"error=0x05", "count=15", "cut=20"}) {
        SetModule(Matching(std::string("state=0x0103 running=03 ") + pszMore));
        SetNumber(m_pDevice, "STATE_FOR_DIAG", 3);
        EXPECT_TRUE(Tick()) << pszMore;
        EXPECT_EQ(Number(m_pDevice, "STATE_FOR_DIAG"), 1u) << pszMore;
        EXPECT_EQ(g_recordedDiagStates.back(), (std::array<DWORD, 3>{4, 4, 1})) << pszMore;
    }
    // A later tick checks the configuration again, but not the identity.
    SetModule("vendor=48 crc=1 version=1");
    EXPECT_FALSE(Tick());
    EXPECT_EQ(m_boxes, std::vector<std::string>{kOtherConfiguration});
}

TEST_F(COnlineLiveDiagTest, NoTestSettingTurnsMismatchesIntoALineEachTick)
{
    // "custom.ini" [Test] NoTest=1 in the stored-data folder of a registry of the test's own.
    const char* pszOld = std::getenv("TARVIC_REGISTRY");
    const std::string strOld = pszOld != nullptr ? pszOld : "";
    ::setenv("TARVIC_REGISTRY", Folder("registry.ini").c_str(), 1);
    SetTestRegString("SOFTWARE\\Tarvic", "LastInstalledVersion", "1.0");
    SetTestRegString("SOFTWARE\\Tarvic\\1.0\\SYSTEM", "StoredDataDirectory", Folder("stored"));
    std::filesystem::create_directories(Folder("stored") + "/Config");
    WriteFile(Folder("stored") + "/Config/custom.ini", "[Test]\nNoTest=1\n");
    ReadTestSetting();
    if (pszOld != nullptr)
        ::setenv("TARVIC_REGISTRY", strOld.c_str(), 1);
    else
        ::unsetenv("TARVIC_REGISTRY");
    ASSERT_EQ(GetNoTestFlag(), 1u);

    // Another module with another configuration: the first tick writes the line for
    // the skipped identity test and for the configuration; the polling goes on.
    SetModule("vendor=48 product=9 crc=1 version=1 state=0x0105 running=03");
    StartPolling();
    EXPECT_TRUE(Tick());
    EXPECT_EQ(NoTestLines(), 2u);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(g_recordedDiagStates, (std::vector<std::array<DWORD, 3>>{{4, 0x0105, 1}}));
    EXPECT_EQ(Number(m_pDevice, "STATE_FOR_DIAG"), 2u);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(NoTestLines(), 3u);
    // Once the configuration matches, no line.
    SetModule(Matching("state=0x0105 running=03"));
    EXPECT_TRUE(Tick());
    EXPECT_EQ(NoTestLines(), 3u);
    EXPECT_TRUE(m_boxes.empty());
}

} // namespace
