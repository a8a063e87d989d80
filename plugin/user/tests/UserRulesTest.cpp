// The EtherNet/IP rules: finding them by title, the labels, the device
// declarations, the channel's load and save and the configuration's EDS folder.
#include "LinkTestSupport.h"

#include "user/RuleResource.h"
#include "edscore/UserParamConnection.h"
#include "user/UserRules.h"

#include "common/DeviceNumbers.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"

#include "vantor/AppDynamic.h"
#include "vantor/AppException.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppStreamBin.h"

#include "platform/SaveTransaction.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// One AddTopic call, with the rack-optimised flag as it stood at the moment of the call.
struct ST_TOPIC
{
    std::string strName;
    std::string strKey;
    int nInput;
    int nOutput;
    BOOL bRackOptimized;
};

// Records what the rules declare, with the rack-optimised flag as the
// program reads it while a topic is added.
class CTopicRecorder : public CRecordingTags
{
public:
    // IsRackOptimizedTopic is read inside the call, so the flag shows what the rule had set just
    // before declaring this topic. The second argument is ignored.
    void AddTopic(const char* pszName, int, const char* pszKey, int nInput, int nOutput) override
    {
        m_topics.push_back({pszName, pszKey, nInput, nOutput, IsRackOptimizedTopic()});
    }
    // Keeps a copy of each inserted item and its topic key; the returned 0 is what the rule
    // receives as the insert result.
    int InsertItem(CTagItem* pItem, const char* pszKey) override
    {
        m_items.push_back(*pItem);
        m_itemKeys.emplace_back(pszKey);
        return 0;
    }
    void SetTagNameRoot(const char* pszRoot, int) override { m_roots.emplace_back(pszRoot); }
    std::vector<ST_TOPIC> m_topics;
    std::vector<CTagItem> m_items;
    std::vector<std::string> m_itemKeys;
    std::vector<std::string> m_roots;
};

// If the key already exists its value is replaced; otherwise a new value is added. Tests rely on
// this to switch display options on and off without adding duplicate keys.
template <class T>
void Put(CAppParamGroup* pGroup, const char* pszKey, T value)
{
    if (CAppParam* pOld = pGroup->_GetAt(pszKey)) {
        pOld->SetValue(value);
        return;
    }
    auto* pParam = new CAppParamValue(pszKey);
    pParam->SetValue(value);
    pGroup->SetAt(pszKey, pParam);
}

// The address as the library formats it.
std::string Formatted(CAppParamGroup* pGroup, const char* pszKey)
{
    CString strText;
    pGroup->FindFmtValue(pszKey, strText, nullptr);
    return strText.GetString();
}

// Adds a child group whose title and key are the same string, and returns it so calls can be
// nested.
CAppParamGroup* Group(CAppParamGroup* pParent, const char* pszKey)
{
    auto* pGroup = new CAppParamGroup(pszKey);
    pGroup->SetKey(pszKey);
    pParent->SetAt(pszKey, pGroup);
    return pGroup;
}

// One part per byte, separated by dots: {192, 168, 1, 7} is a four-part address.
void PutAddress(CAppParamGroup* pGroup, const char* pszKey, std::initializer_list<BYTE> bytes)
{
    auto* pAddress = new CAppParamAddress(pszKey);
    pAddress->SetPartNumber(static_cast<int>(bytes.size()));
    pAddress->SetSeparator(".");
    pAddress->SetData(bytes.begin(), static_cast<int>(bytes.size()));
    pGroup->SetAt(pszKey, pAddress);
}

// Entries are numbered from 0 in the order given, so INDEX_SLOT n picks the n-th text. The list is
// stored under DISPLAY_SLOT, where the module labels look for it.
CAppParamEnumSingle* PutSlots(CAppParamGroup* pDevice, std::initializer_list<const char*> texts)
{
    auto* pSlots = new CAppParamEnumSingle("Slots");
    DWORD dw = 0;
    for (const char* psz : texts)
        pSlots->AddEntry(dw++, psz);
    pDevice->SetAt("DISPLAY_SLOT", pSlots);
    return pSlots;
}

std::string ReadAll(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Whole copies of each status in arrival order, so their fields can be checked after the callback
// returns.
std::vector<CHostChannelStatus> g_statuses;
void RecordStatus(const CHostChannelStatus* pStatus) { g_statuses.push_back(*pStatus); }

class CUserRulesTest : public CLinkTest
{
protected:
    // Each test starts on card 1, channel 0, with fresh resources, the topic recorder as tag
    // console, and the address, number and catalog display options all set to 1.
    void SetUp() override
    {
        CLinkTest::SetUp();
        ASSERT_TRUE(RegisterUserRuleClasses());
        SetTagConsoleInterface(&m_topics);
        g_statuses.clear();
        SetChannelStatusCallback(&RecordStatus);
        SetCardNumber(1);
        SetChannelNumber(0);
        m_pLink = GetUserConfigLink();
        m_pLink->SetResources(new CAppResources());
        auto* pOptions = new CAppParamGroup("Display");
        pOptions->SetKey("DISPLAY_OPTIONS");
        for (const char* psz : {"DISPLAY_ADDRESS", "DISPLAY_KESTRANE NUMBER", "DISPLAY_CATALOG_PRODUCT"})
            Put(pOptions, psz, static_cast<UINT>(1));
        SetDisplayOptions(pOptions);
    }
    // Undoes every global the tests may change: rule seams, status callback, rack flag, host
    // launch and the open-modified flag.
    void TearDown() override
    {
        SetUserRuleSeams({});
        SetChannelStatusCallback(nullptr);
        SetRackOptimizedTopic(FALSE);
        g_dwLaunchMode = 0;
        g_pTpfInParam = nullptr;
        SetOpenModifiedFlag(FALSE);
        CLinkTest::TearDown();
    }
    // Each call replaces the link's configuration root with an empty SYS_ROOT group.
    CAppParamGroup* NewRoot()
    {
        auto* pRoot = new CAppParamGroup("Root");
        pRoot->SetKey("SYS_ROOT");
        m_pLink->SetConfigRoot(pRoot);
        return pRoot;
    }
    CAppParamGroup* AddIpDevice(CAppParamGroup* pRoot, const char* pszKey, UINT nNumber, BYTE byLast)
    {
        CAppParamGroup* pDevice = MakeDevice(pszKey, "EQUIPMENT_PROFILE_EIP", nNumber, nullptr);
        pRoot->SetAt(pszKey, pDevice);
        // Only the address depends on byLast; the device number is taken from nNumber.
        PutAddress(pDevice, "NET_IPADDR", {byLast == 0 ? BYTE(0) : BYTE(192), BYTE(byLast == 0 ? 0 : 168), 0, byLast});
        return pDevice;
    }
    std::string ConfigFile(const char* pszName) { return Folder("config") + "/" + pszName; }

    CTopicRecorder m_topics;
    CBaseLnkConfig* m_pLink = nullptr;
    ST_TPF_IN_PARAM m_host;
};

// --- finding rules by title ---

TEST_F(CUserRulesTest, TitlesFindTheirClassesWithOrWithoutPrefixInAnyCase)
{
    // Each title must resolve whatever its case and whether or not it starts with "Rule ". The
    // result is compared to the class name without regard to case.
    const struct
    {
        const char* pszEntry;
        const char* pszClass;
    } cases[] = {
        {"Init Equipment", "CUserRuleInitEquipment"},
        {"rule INIT equipment", "CUserRuleInitEquipment"},
        {"init EQUIPMENT", "CUserRuleInitEquipment"},
        {"Valid DNS", "CUserRuleValidDns"},
        {"rule valid dns", "CUserRuleValidDns"},
        {"Rule Valid Host Valid", "CUserRuleValidDHCP_Name"},
        {"Rule Valid Address Choice", "CUserRuleEquipmentCheckAddressMode"},
        {"Rule Valid TCPIP Node", "CUserRuleCheckTCPIPNode"},
        {"Rule TCPIP Node Name", "CUserRuleNameTCPIPNode"},
        {"Load Save", "CUserRuleLoadSave"},
        {"Rule Module Node Management", "CUserRuleNodeModule"},
        {"Rule EIP Slave", "CUserEIPSlave"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAppDynamic::GetClassByAlias(c.pszEntry, "Rule ").CompareNoCase(c.pszClass), 0) << c.pszEntry;
}

TEST_F(CUserRulesTest, DefaultRulesKeepTheLibraryBehaviour)
{
    CUserRuleInitEquipment init;
    EXPECT_TRUE(init.ShowLink());
    CUserRuleValidChanGeneralTab general;
    EXPECT_TRUE(general.IsValid());
    CUserRuleNodeChassis chassis;
    EXPECT_EQ(chassis.m_hChassisItem, nullptr);
    // A chassis sheet is shown read-only.
    EXPECT_TRUE(chassis.IsReadOnly());
}

// --- labels ---

TEST_F(CUserRulesTest, DeviceLabelShowsNumberAddressTopicAndName)
{
    CAppParamGroup* pRoot = NewRoot();
    auto* pDevice = new CAppParamGroup("Drive");
    pDevice->SetKey("DEV7");
    AddDeviceValues(pDevice, 7, nullptr);
    pRoot->SetAt("DEV7", pDevice);
    pDevice->SetValue("TOPIC NAME", CString("DEVICEA"));
    PutAddress(pDevice, "NET_IPADDR", {192, 168, 1, 7});
    Put(pDevice, "INF_CATALOG", CString("Catalogue"));
    // With catalog display off, the label ends with the group's title, "Drive". The number is
    // padded to three digits, so 7 becomes [007].
    Put(GetDisplayOptions(), "DISPLAY_CATALOG_PRODUCT", static_cast<UINT>(0));
    CUserRuleHostIPNameEquipment rule;
    EXPECT_EQ(std::string(rule.GetValue(pDevice).GetString()),
              "[007]  " + Formatted(pDevice, "NET_IPADDR") + "   DEVICEA  Drive");

    // With number and address off and catalog on, only the topic name and the INF_CATALOG text
    // remain.
    Put(GetDisplayOptions(), "DISPLAY_KESTRANE NUMBER", static_cast<UINT>(0));
    Put(GetDisplayOptions(), "DISPLAY_ADDRESS", static_cast<UINT>(0));
    Put(GetDisplayOptions(), "DISPLAY_CATALOG_PRODUCT", static_cast<UINT>(1));
    EXPECT_EQ(std::string(rule.GetValue(pDevice).GetString()), "DEVICEA  Catalogue");
}

TEST_F(CUserRulesTest, TcpIpAndChannelLabels)
{
    CAppParamGroup* pRoot = NewRoot();
    CAppParamGroup* pTcp = Group(pRoot, "TCPIP");
    Put(pTcp, "ADDR_MODE", static_cast<UINT>(1));
    CUserRuleNameTCPIPNode tcp;
    // ADDR_MODE 1 is labelled Flash Memory; without GEN_IPADDR the address is shown as question
    // marks.
    EXPECT_EQ(std::string(tcp.GetValue(pTcp).GetString()), "TCP/IP: Flash Memory - ???.???.???.??? ");
    PutAddress(pTcp, "GEN_IPADDR", {10, 0, 0, 5});
    Put(pTcp, "ADDR_MODE", static_cast<UINT>(0));
    EXPECT_EQ(std::string(tcp.GetValue(pTcp).GetString()), "TCP/IP: Static - " + Formatted(pTcp, "GEN_IPADDR"));

    CAppParamGroup* pChannel = Group(pRoot, "CHANNEL");
    CAppParamGroup* pGeneral = Group(pChannel, "GEN_GROUP_GENERAL");
    Put(pGeneral, "GEN_MODULE_NAME", CString("M1"));
    Put(pGeneral, "GEN_INPUT_OFFSET", static_cast<UINT>(10));
    Put(pGeneral, "GEN_OUTPUT_OFFSET", static_cast<UINT>(20));
    Put(pTcp, "ADDR_MODE", static_cast<UINT>(1));
    CUserRuleNameChannelNode channel;
    EXPECT_EQ(std::string(channel.GetValue(pChannel).GetString()), "Module M1: IN %MW10 - OUT %MW20");
    Put(pTcp, "ADDR_MODE", static_cast<UINT>(2));
    EXPECT_EQ(std::string(channel.GetValue(pChannel).GetString()), "Module M1: ???  - IN %MW10 - OUT %MW20");
}

TEST_F(CUserRulesTest, ModuleLabelsNameTheirSlotAndTakenSlots)
{
    CAppParamGroup* pRoot = NewRoot();
    CAppParamGroup* pDevice = AddIpDevice(pRoot, "DEV1", 1, 1);
    PutSlots(pDevice, {"S0", "S1", "S2", "S3", "S4"});
    Put(GetDisplayOptions(), "DISPLAY_CATALOG_PRODUCT", static_cast<UINT>(0));
    CAppParamGroup* pRack = Group(pDevice, "GRP_CHASSISMODULE");
    CAppParamGroup* pModule = Group(pRack, "GRP_MODULE3");
    Put(pModule, "INDEX_SLOT", static_cast<UINT>(3));
    CUserRuleTreeModuleName rule;
    // The slot text comes from DISPLAY_SLOT entry 3, followed by the group's key.
    EXPECT_EQ(std::string(rule.GetValue(pModule).GetString()), "[S3]  GRP_MODULE3");
    CAppParamGroup* pSecond = Group(pRack, "GRP_MODULE4");
    Put(pSecond, "INDEX_SLOT", static_cast<UINT>(4));
    // A module that has CONNECTING_SLOT and MULTIPLE_SLOT is labelled as taking the slot, instead
    // of showing its key.
    Put(pSecond, "CONNECTING_SLOT", 3);
    Put(pSecond, "MULTIPLE_SLOT", 4);
    EXPECT_EQ(std::string(rule.GetValue(pSecond).GetString()), "[S4]  Slot taken by the module GRP_MODULE4");
    CAppParamGroup* pLoose = Group(pRack, "LOOSE");
    // A group without INDEX_SLOT is labelled with its key alone.
    EXPECT_EQ(std::string(rule.GetValue(pLoose).GetString()), "LOOSE");

    CAppParamGroup* pSlave = MakeDevice("SLAVE3", "LOCAL_SLAVE", 3, nullptr);
    pRoot->SetAt("SLAVE3", pSlave);
    CUserEIPSlave slave;
    EXPECT_EQ(std::string(slave.GetValue(pSlave).GetString()), "[003] SLAVE3");
}

// --- declarations ---

TEST_F(CUserRulesTest, LocalSlaveDeclaresOneTopicPerVisibleAssembly)
{
    CAppParamGroup* pRoot = NewRoot();
    CAppParamGroup* pSlave = MakeDevice("SLAVE1", "LOCAL_SLAVE", 1, nullptr);
    pRoot->SetAt("SLAVE1", pSlave);
    const struct
    {
        const char* pszKey;
        UINT nType;
        UINT nSize;
        BOOL bHidden;
    } assemblies[] = {{"ASSY_1", 2, 16, FALSE}, {"ASSY_2", 3, 8, FALSE}, {"ASSY_3", 2, 4, TRUE}};
    for (const auto& a : assemblies) {
        CAppParamGroup* pAssy = Group(pSlave, a.pszKey);
        Put(pAssy, "LINK_IO_ASSY_TYPE", a.nType);
        Put(pAssy, "LINK_IO_ASSY_SIZE", a.nSize);
        if (a.bHidden)
            pAssy->ModifyFlags(0, 1);
    }
    CUserRuleInterfaceTagSlaveEIP rule;
    rule.SetNode(pSlave);
    rule.PublishTopics();
    ASSERT_EQ(m_topics.m_topics.size(), 2u);
    EXPECT_EQ(m_topics.m_topics[0].strName, "Input Module");
    // Sizes become bit counts, size times 8: 16 gives 128 inputs and 8 gives 64 outputs.
    EXPECT_EQ(m_topics.m_topics[0].nInput, 128);
    EXPECT_EQ(m_topics.m_topics[0].nOutput, 0);
    EXPECT_EQ(m_topics.m_topics[1].strName, "Output Module");
    EXPECT_EQ(m_topics.m_topics[1].nOutput, 64);
    EXPECT_TRUE(m_topics.m_items.empty());

    CAppParamGroup* pBad = Group(pSlave, "ASSY_BAD");
    Put(pBad, "LINK_IO_ASSY_TYPE", static_cast<UINT>(7));
    Put(pBad, "LINK_IO_ASSY_SIZE", static_cast<UINT>(1));
    // An assembly of any other type, here 7, makes the whole publish throw.
    EXPECT_THROW(rule.PublishTopics(), CAppException);
}

// A device with a rack: an adapter in slot 0 with the device's EDS file and
// modules in the given slots whose first connection rides the rack.
class CRackTest : public CUserRulesTest
{
protected:
    CAppParamGroup* MakeRack(const char* pszEds, std::initializer_list<UINT> arrSlots)
    {
        CAppParamGroup* pRoot = NewRoot();
        m_pDevice = AddIpDevice(pRoot, "DEV1", 1, 1);
        Put(m_pDevice, "INF_FILE_NAME", CString(pszEds));
        Put(m_pDevice, "IDENTIFY_MODULE", static_cast<UINT>(0));
        PutSlots(m_pDevice, {"0", "1", "2", "3", "4", "5"});
        CAppParamGroup* pConnections = Group(m_pDevice, "DISPLAYGRP_CONN");
        m_pRackConnection = Group(pConnections, "DISPLAY_CONN1");
        Put(m_pRackConnection, "CONNTYPE", static_cast<BYTE>(0x40));
        Put(m_pRackConnection, "GENERATE_ITEM", 1);
        Put(m_pRackConnection, "GEN_INPUT_SIZE", 0);
        Put(m_pRackConnection, "GEN_OUTPUT_SIZE", 0);
        m_pChassis = Group(m_pDevice, "GRP_CHASSISMODULE");
        CAppParamGroup* pAdapter = Group(m_pChassis, "GRP_MODULE0");
        Put(pAdapter, "INDEX_SLOT", static_cast<UINT>(0));
        Put(pAdapter, "INF_FILE_NAME", CString(pszEds));
        // Six slots, 0 to 5. Slots with no module stay null and are still handed to the rule.
        m_modules.assign(6, nullptr);
        m_modules[0] = pAdapter;
        for (UINT nSlot : arrSlots) {
            const std::string strKey = "GRP_MODULE" + std::to_string(nSlot);
            CAppParamGroup* pModule = Group(m_pChassis, strKey.c_str());
            Put(pModule, "INDEX_SLOT", nSlot);
            Put(pModule, "INF_FILE_NAME", CString("module.eds"));
            Put(pModule, "IDENTIFY_MODULE", nSlot);
            CAppParamGroup* pDisplay = Group(Group(pModule, "DISPLAYGRP_CONN"), "DISPLAY_CONN1");
            Put(pDisplay, "CONNTYPE", static_cast<BYTE>(0x3F));
            Put(pDisplay, "KEY_CONN", CString("CONN1"));
            Group(pModule, "CONFIGURED_CONN")->SetAt("CONN1", new CUserParamConnection());
            m_modules[nSlot] = pModule;
        }
        ST_LINK_SEAMS seams;
        // Returns every slot in order, nulls included, so the rule itself has to skip empty slots.
        seams.getModulesBySlot = [this](CAppParamGroup*, CPtrArray& arr) {
            for (CAppParamGroup* p : m_modules)
                arr.Add(p);
        };
        SetLinkSeams(seams);
        ST_USER_RULE_SEAMS rules;
        // Instead of building items, records which module they were generated for and the input
        // and output offsets the rule gave it.
        rules.generateItems = [this](CUserParamConnection*, CAppParamGroup*, CAppParamGroup*, CAppParamGroup* pOwner,
                                     DWORD& dwIn, DWORD& dwOut) {
            m_generated.emplace_back(std::string(pOwner->GetKey().GetString()), dwIn, dwOut);
        };
        SetUserRuleSeams(rules);
        return m_pDevice;
    }
    CAppParamGroup* m_pDevice = nullptr;
    CAppParamGroup* m_pChassis = nullptr;
    CAppParamGroup* m_pRackConnection = nullptr;
    std::vector<CAppParamGroup*> m_modules;
    std::vector<std::tuple<std::string, DWORD, DWORD>> m_generated;
};

// The tests call these adapters kind 0 and kind 2; only the EDS file name tells them apart.
constexpr char kKind0Eds[] = "0001000C006C_adapter.eds";
constexpr char kKind2Eds[] = "other_adapter.eds";

TEST_F(CRackTest, RackOptimisedTopicSizesAndFlagByAdapterKind)
{
    const struct
    {
        const char* pszEds;
        int nInput;
        int nOutput;
    } cases[] = {{kKind2Eds, 80, 48}, {kKind0Eds, 96, 96}};
    for (const auto& c : cases) {
        m_topics.m_topics.clear();
        MakeRack(c.pszEds, {1, 3});
        // A connection of its own beside the rack-optimised one.
        CAppParamGroup* pOwn = Group(m_pDevice->GetGroup()->_GetAt("DISPLAYGRP_CONN")->GetGroup(), "DISPLAY_CONN2");
        // This connection's 4 input bytes become a second topic of 32 inputs, and that topic is
        // not rack-optimised.
        Put(pOwn, "GEN_INPUT_SIZE", 4);
        Put(pOwn, "GEN_OUTPUT_SIZE", 2);
        CUserRuleInterfaceTagEthernetIP rule;
        rule.SetNode(m_pDevice);
        rule.PublishTopics();
        ASSERT_GE(m_topics.m_topics.size(), 2u) << c.pszEds;
        EXPECT_EQ(m_topics.m_topics[0].nInput, c.nInput) << c.pszEds;
        EXPECT_EQ(m_topics.m_topics[0].nOutput, c.nOutput) << c.pszEds;
        EXPECT_TRUE(m_topics.m_topics[0].bRackOptimized);
        // The rack topic's key is "MODULE_0" followed by the device's connection key.
        EXPECT_EQ(m_topics.m_topics[0].strKey, "MODULE_0DISPLAY_CONN1");
        EXPECT_FALSE(m_topics.m_topics[1].bRackOptimized);
        EXPECT_EQ(m_topics.m_topics[1].nInput, 32);
        int nStored = 0;
        m_pRackConnection->GetValue("GEN_INPUT_SIZE", nStored);
        // The rack size is also written back to the device's connection in bytes: 10 stored
        // becomes 80 bits.
        EXPECT_EQ(nStored * 8, c.nInput);
    }
}

TEST_F(CRackTest, RackItemsStartFromTheAdapterOffsets)
{
    MakeRack(kKind2Eds, {1, 2, 4});
    CUserRuleInterfaceTagEthernetIP rule;
    rule.SetNode(m_pDevice);
    rule.PublishRackItems();
    using T = std::tuple<std::string, DWORD, DWORD>;
    // Offsets start at 32 in and 0 out and grow by 16 for each present module. Slot 3 is empty and
    // takes no room, so slot 4 gets 64 and 32.
    EXPECT_EQ(m_generated, (std::vector<T>{T{"GRP_MODULE1", 32, 0}, T{"GRP_MODULE2", 48, 16}, T{"GRP_MODULE4", 64, 32}}));
    EXPECT_TRUE(m_topics.m_items.empty());
}

TEST_F(CRackTest, AdapterOfKindZeroInsertsItsStatusItemsOnce)
{
    MakeRack(kKind0Eds, {1});
    CUserRuleInterfaceTagEthernetIP rule;
    rule.SetNode(m_pDevice);
    rule.PublishRackItems();
    // The kind 0 adapter adds three status items under the rack topic.
    ASSERT_EQ(m_topics.m_items.size(), 3u);
    const struct
    {
        const char* pszName;
        DWORD dwOffset;
        DWORD dwCount;
        int nCategory;
        int nIOType;
    } expected[] = {{"Slot0_Target_Error_Codes_0", 0, 1, 1, 0},
                    {"Slot0_Target_Error_Codes_1", 32, 1, 1, 0},
                    {"Slot0_Reserved", 0, 2, 2, 1}};
    for (size_t i = 0; i < 3; ++i) {
        const CTagItem& item = m_topics.m_items[i];
        // The record is packed: its fields are copied before comparing.
        const DWORD dwOffset = item.m_dwOffset;
        const DWORD dwCount = item.m_dwNbIfArray;
        const int nCategory = item.m_enCategory;
        const int nIOType = item.m_nIOType;
        const int nTagType = item.m_nTagType;
        const BYTE byReadOnly = item.m_byIsReadOnly;
        EXPECT_STREQ(item.m_szName, expected[i].pszName);
        EXPECT_EQ(dwOffset, expected[i].dwOffset);
        EXPECT_EQ(dwCount, expected[i].dwCount);
        EXPECT_EQ(nCategory, expected[i].nCategory);
        EXPECT_EQ(nIOType, expected[i].nIOType);
        EXPECT_EQ(nTagType, 3);
        EXPECT_EQ(byReadOnly, 0);
        EXPECT_EQ(m_topics.m_itemKeys[i], "MODULE_0DISPLAY_CONN1");
    }
    // The names are strings 20138, 20139 and 20141 around slot entry 0's label.
    const std::pair<unsigned, const char*> texts[] = {{20138, "Slot%s_Target_Error_Codes_0"},
                                                      {20139, "Slot%s_Target_Error_Codes_1"},
                                                      {20141, "Slot%s_Reserved"}};
    // The names come from these three rule strings, with slot entry 0's text filled in for %s.
    for (const auto& [nId, pszText] : texts)
        EXPECT_EQ(std::string(LoadRuleString(nId).GetString()), pszText) << nId;
    // Kind 0: the adapter advances the module offsets by one slot.
    using T = std::tuple<std::string, DWORD, DWORD>;
    // The module starts at 72 in both directions, not the kind 2 values of 32 and 0.
    EXPECT_EQ(m_generated, (std::vector<T>{T{"GRP_MODULE1", 72, 72}}));
    m_topics.m_items.clear();
    // A second publish inserts no status items again.
    rule.PublishRackItems();
    EXPECT_TRUE(m_topics.m_items.empty());
}

TEST_F(CUserRulesTest, ConnectionWithoutOutputSizeStopsItsOwner)
{
    CAppParamGroup* pRoot = NewRoot();
    CAppParamGroup* pDevice = AddIpDevice(pRoot, "DEV1", 1, 1);
    CAppParamGroup* pConnections = Group(pDevice, "DISPLAYGRP_CONN");
    // DISPLAY_CONN2 has no output size, while CONN1 and CONN3 have both sizes.
    for (const char* psz : {"DISPLAY_CONN1", "DISPLAY_CONN2", "DISPLAY_CONN3"}) {
        CAppParamGroup* pConnection = Group(pConnections, psz);
        Put(pConnection, "GEN_INPUT_SIZE", 2);
        if (std::string(psz) != "DISPLAY_CONN2")
            Put(pConnection, "GEN_OUTPUT_SIZE", 2);
    }
    CUserRuleInterfaceTagEthernetIP rule;
    rule.SetNode(pDevice);
    rule.PublishTopics();
    // Only CONN1 is published: the missing size stops the owner's remaining connections, CONN3
    // included, and the reason is written at level 0.
    ASSERT_EQ(m_topics.m_topics.size(), 1u);
    EXPECT_TRUE(m_output.Has("GEN_OUTPUT_SIZE parameter not found in DISPLAY_CONN2.\n", 0));
}

// --- load ---

class CLoadTest : public CUserRulesTest
{
protected:
    // A channel tree with the limits, the address and the sizes, saved as the channel's tree file.
    CAppParamGroup* MakeChannel()
    {
        // Every limit and offset is 7, and the current sizes are 12 and 5. A load reports the
        // sizes as 24 and 10, twice the stored values.
        auto* pRoot = new CAppParamGroup("Root");
        pRoot->SetKey("SYS_ROOT");
        CAppParamGroup* pTcp = Group(pRoot, "TCPIP");
        PutAddress(pTcp, "GEN_IPADDR", {192, 168, 0, 10});
        PutAddress(pTcp, "GEN_IPMASK", {255, 255, 255, 0});
        Put(pTcp, "ADDR_MODE", static_cast<UINT>(1));
        CAppParamGroup* pGeneral = Group(Group(pRoot, "CHANNEL"), "GEN_GROUP_GENERAL");
        Put(pGeneral, "GEN_MODULE_NAME", CString("OLD"));
        for (const char* psz : {"GEN_INPUT_OFFSET", "GEN_INPUT_MAX_SIZE", "GEN_OUTPUT_OFFSET", "GEN_OUTPUT_MAX_SIZE",
                                "GEN_MAX_NUMBER_DEVICE", "GEN_MAX_CONNECTIONS", "GEN_MAX_PACKETS"})
            Put(pGeneral, psz, static_cast<UINT>(7));
        Put(pGeneral, "GEN_INPUT_CURRENT_SIZE", static_cast<UINT>(12));
        Put(pGeneral, "GEN_OUTPUT_CURRENT_SIZE", static_cast<UINT>(5));
        return pRoot;
    }
    // Writes the tree to EipIOBin.10 and then deletes it; the caller must not use pRoot
    // afterwards.
    void SaveTreeFile(CAppParamGroup* pRoot)
    {
        CAppStreamBin::Save(pRoot, ConfigFile("EipIOBin.10").c_str(), nullptr);
        delete pRoot;
    }
    // Loads into a fresh empty root and records whether the rule judged the configuration new.
    void Load()
    {
        m_pLink->SetConfigRoot(NewRoot());
        CUserRuleLoadSave rule;
        rule.SetLink(m_pLink);
        rule.Load();
        m_nNew = rule.IsNewConfiguration();
    }
    // Reads one value of the general group; a missing key leaves 0.
    DWORD General(const char* pszKey)
    {
        UINT n = 0;
        m_pLink->GetConfigRoot()->GetValue(CString("CHANNEL\\GEN_GROUP_GENERAL\\") + pszKey, n);
        return n;
    }
    UINT m_nNew = 0;
};

TEST_F(CLoadTest, NewModeReadsNoFileAndReportsKindTwo)
{
    SaveTreeFile(MakeChannel());
    WriteFile(ConfigFile("appcnfg.ini"), "[display]\naddress=0\n");
    const std::string strBefore = ReadAll(ConfigFile("EipIOBin.10"));
    m_host.ProjectOpeningMode = "New";
    g_dwLaunchMode = 1;
    g_pTpfInParam = &m_host;
    // In New mode nothing is read: the status has kind 2 with empty fields, TCPIP stays absent,
    // and appcnfg.ini's address=0 is not applied.
    Load();
    ASSERT_EQ(g_statuses.size(), 1u);
    EXPECT_EQ(g_statuses[0].dwKind, 2u);
    EXPECT_TRUE(g_statuses[0].strIpAddress.IsEmpty() && g_statuses[0].strAddressMode.IsEmpty() &&
                g_statuses[0].strInputSize.IsEmpty() && g_statuses[0].strOutputSize.IsEmpty());
    EXPECT_EQ(m_nNew, 1u);
    EXPECT_EQ(m_pLink->GetConfigRoot()->_GetAt("TCPIP"), nullptr);
    UINT nAddress = 0;
    GetDisplayOptions()->GetValue("DISPLAY_ADDRESS", nAddress);
    EXPECT_EQ(nAddress, 1u);
    // A New-mode load leaves the tree file untouched.
    EXPECT_EQ(ReadAll(ConfigFile("EipIOBin.10")), strBefore);
    EXPECT_EQ(GetProtocol(), 156u);
}

TEST_F(CLoadTest, ExistingTreeFileReportsItsAddressModeAndSizes)
{
    const char* modes[] = {"Static", "Flash", "BOOTP"};
    WriteFile(Folder("library") + "/here.eds", "x");
    for (UINT nMode = 0; nMode < 3; ++nMode) {
        g_statuses.clear();
        CAppParamGroup* pRoot = MakeChannel();
        // Modes 0, 1 and 2 are reported as Static, Flash and BOOTP.
        pRoot->SetValue("TCPIP\\ADDR_MODE", nMode);
        CAppParamGroup* pDevice = MakeDevice("DEV1", "EQUIPMENT_PROFILE_EIP", 1, nullptr);
        Put(pDevice, "INF_FILE_NAME", CString("absent.eds"));
        pRoot->SetAt("DEV1", pDevice);
        // A stored name is never joined to the library folder, even where the path would lead to a file.
        CAppParamGroup* pOutside = MakeDevice("DEV2", "EQUIPMENT_PROFILE_EIP", 2, nullptr);
        // Even though this relative name reaches an existing file in the library, it is reported
        // as not found.
        Put(pOutside, "INF_FILE_NAME", CString("../library/here.eds"));
        pRoot->SetAt("DEV2", pOutside);
        SaveTreeFile(pRoot);
        m_output.m_messages.clear();
        Load();
        ASSERT_EQ(g_statuses.size(), 1u);
        EXPECT_EQ(g_statuses[0].dwKind, 1u);
        EXPECT_EQ(std::string(g_statuses[0].strIpAddress.GetString()),
                  Formatted(m_pLink->GetConfigRoot(), "TCPIP\\GEN_IPADDR"));
        EXPECT_EQ(std::string(g_statuses[0].strIpAddress.GetString()).find("192.168."), 0u);
        // The mask too: the program's module sheet refuses the broadcast address under it.
        EXPECT_EQ(std::string(g_statuses[0].strIpMask.GetString()),
                  Formatted(m_pLink->GetConfigRoot(), "TCPIP\\GEN_IPMASK"));
        EXPECT_EQ(std::string(g_statuses[0].strIpMask.GetString()).find("255.255.255."), 0u);
        EXPECT_EQ(std::string(g_statuses[0].strAddressMode.GetString()), modes[nMode]);
        EXPECT_EQ(std::string(g_statuses[0].strInputSize.GetString()), "24");
        EXPECT_EQ(std::string(g_statuses[0].strOutputSize.GetString()), "10");
        EXPECT_EQ(m_nNew, 0u);
        EXPECT_TRUE(m_output.Has("The EDS absent.eds is not found.", 0));
        EXPECT_TRUE(m_output.Has("The EDS ../library/here.eds is not found.", 0));
    }
}

TEST_F(CLoadTest, SupportModeOnlyForOne)
{
    // Only Support_Mode=1 turns support mode on. An empty file or 0 leaves it off, and resource
    // flag 4 follows the same value.
    for (const char* pszText : {"", "[General_parameters]\nSupport_Mode=0\n", "[General_parameters]\nSupport_Mode=1\n"}) {
        // Both are reset before each load, so a case can only pass through its own file.
        SetSupportMode(FALSE);
        m_pLink->GetResources()->ModifyFlags(4, 0);
        WriteFile(ConfigFile("configuration.ini"), pszText);
        Load();
        const bool bOn = std::string(pszText).find("=1") != std::string::npos;
        EXPECT_EQ(GetSupportMode() != FALSE, bOn) << pszText;
        EXPECT_EQ((m_pLink->GetResources()->GetFlags() & 4) != 0, bOn) << pszText;
    }
}

TEST_F(CLoadTest, SystemLimitsOverwriteOutsideHostLaunchAndHostValuesUnder)
{
    SaveTreeFile(MakeChannel());
    CAppResources* pResources = m_pLink->GetResources();
    CAppParamGroup* pConst = Group(pResources, "SYS_CONST");
    // Outside a host launch, SYS_CONST values overwrite the stored limits.
    Put(pConst, "INPUT_MAX_SIZE", static_cast<UINT>(300));
    Put(pConst, "MAX_PACKETS", static_cast<UINT>(900));
    Load();
    EXPECT_EQ(General("GEN_INPUT_MAX_SIZE"), 300u);
    EXPECT_EQ(General("GEN_MAX_PACKETS"), 900u);
    // Limits absent from SYS_CONST keep the tree's 7, and flag 2 stays clear.
    EXPECT_EQ(General("GEN_OUTPUT_MAX_SIZE"), 7u);
    EXPECT_EQ(m_pLink->GetConfigRoot()->_GetAt("CHANNEL\\GEN_GROUP_GENERAL\\GEN_MAX_PACKETS")->GetFlags() & 2, 0u);

    // The host's texts win under a host launch: " 800 " is trimmed to 800, and the expected 50 is
    // half of 101 rounded down.
    m_host.InputDataMaxSizeinByte = "101";
    m_host.NbMaxPacketPerSecond = " 800 ";
    // A text that is not a number leaves the stored offset at 7.
    m_host.OutputDataWordStartIndex = "x";
    m_host.DeviceName = "OLD";
    g_dwLaunchMode = 1;
    g_pTpfInParam = &m_host;
    SetModified(FALSE);
    SetOpenModifiedFlag(FALSE);
    Load();
    EXPECT_EQ(General("GEN_INPUT_MAX_SIZE"), 50u);
    EXPECT_EQ(General("GEN_MAX_PACKETS"), 800u);
    EXPECT_EQ(General("GEN_OUTPUT_OFFSET"), 7u);
    // The host values mark the configuration modified and set the open-modified flag, and flag 2
    // is put on each changed parameter.
    EXPECT_TRUE(IsModified());
    EXPECT_TRUE(GetOpenModifiedFlag());
    for (const char* psz : {"GEN_MODULE_NAME", "GEN_INPUT_MAX_SIZE", "GEN_MAX_PACKETS"})
        EXPECT_EQ(m_pLink->GetConfigRoot()->_GetAt(CString("CHANNEL\\GEN_GROUP_GENERAL\\") + psz)->GetFlags() & 2, 2u);

    // Only a changed name marks the opening.
    SetOpenModifiedFlag(FALSE);
    // Only limit values change here, and the open-modified flag is expected to stay clear.
    m_host.InputDataMaxSizeinByte = "14";
    m_host.NbMaxPacketPerSecond = "7";
    Load();
    EXPECT_FALSE(GetOpenModifiedFlag());
}

TEST_F(CLoadTest, DisplaySettingsAndAMissingOption)
{
    SaveTreeFile(MakeChannel());
    WriteFile(ConfigFile("appcnfg.ini"), "[display]\naddress=0\n");
    // Outside New mode, appcnfg.ini's address=0 turns the address option off.
    Load();
    UINT nAddress = 1;
    GetDisplayOptions()->GetValue("DISPLAY_ADDRESS", nAddress);
    EXPECT_EQ(nAddress, 0u);

    WriteFile(ConfigFile("appcnfg.ini"), "[display]\ncatalog or product name=1\n");
    // With the option removed, an ini entry for it makes the load throw, and the missing key is
    // named in the output.
    GetDisplayOptions()->RemoveParam("DISPLAY_CATALOG_PRODUCT");
    try {
        Load();
        ADD_FAILURE() << "no exception";
    } catch (CAppException& e) {
        EXPECT_NE(std::string(e.GetMessage().GetString()).find("Error during configuration reading"), std::string::npos);
    }
    EXPECT_TRUE(m_output.Has("ERROR reading configuration: DISPLAY_CATALOG_PRODUCT key not found in group DISPLAY_OPTIONS. \n", 0));
}

TEST_F(CLoadTest, DamagedTreeFileEndsTheOpenAndStaysAsItWas)
{
    SaveTreeFile(MakeChannel());
    const std::string strGood = ReadAll(ConfigFile("EipIOBin.10"));
    // Cuts at 8 bytes, at half the file and 3 bytes short of the end. Each must throw and leave
    // the damaged file exactly as it was.
    for (size_t nCut : {size_t(8), strGood.size() / 2, strGood.size() - 3}) {
        std::string strBad = strGood.substr(0, nCut);
        WriteFile(ConfigFile("EipIOBin.10"), strBad);
        EXPECT_THROW(Load(), CAppException) << nCut;
        EXPECT_EQ(ReadAll(ConfigFile("EipIOBin.10")), strBad);
    }
}

TEST_F(CLoadTest, AParameterFileOverItsCapIsRefusedUnreadAndNamed)
{
    for (const char* pszName : {"EipIOBin.10", "ExtendParamConf.10"}) {
        SCOPED_TRACE(pszName);
        SaveTreeFile(MakeChannel());
        // Sparse: 6 GB that cost nothing to make, and whose length does not fit 32 bits.
        const std::string strBig = ConfigFile(pszName);
        WriteFile(strBig, "");
        // 6 << 30 is 6,442,450,944 bytes, above 64 MB and above 4,294,967,295, so a 32-bit length
        // could not hold it.
        fs::resize_file(strBig, std::uintmax_t{6} << 30);
        m_output.m_messages.clear();
        EXPECT_THROW(Load(), CAppException);
        EXPECT_TRUE(m_output.Has("The file " + strBig + " is larger than 64 MB and is not read", 0));
        // The refused file is neither read nor truncated; it is removed before the next name's
        // round.
        EXPECT_EQ(fs::file_size(strBig), std::uintmax_t{6} << 30);
        fs::remove(strBig);
    }
}

// --- save ---

TEST_F(CUserRulesTest, SameAddressAsksAndNoWritesNothing)
{
    CAppParamGroup* pRoot = NewRoot();
    AddIpDevice(pRoot, "DEV1", 1, 0);
    AddIpDevice(pRoot, "DEV2", 2, 0);
    WriteFile(ConfigFile("keep.txt"), "old");
    std::vector<std::pair<std::string, UINT>> boxes;
    SetMessageBoxHandler([&](const CString& strText, const CString&, UINT nType) {
        boxes.emplace_back(strText.GetString(), nType);
        // Answering No must abandon the save before anything is written.
        return IDNO;
    });
    CUserRuleLoadSave rule;
    rule.SetLink(m_pLink);
    EXPECT_FALSE(rule.Save());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Caution!\n\nThe configuration tool has detected incorrect address: Two devices must not "
                              "have the same IP address.Do you want to save your configuration?");
    // Only the low four bits of the box type carry the button set, and they must be MB_YESNO.
    EXPECT_EQ(boxes[0].second & 0xF, static_cast<UINT>(MB_YESNO));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Folder("config")))
        files.push_back(entry.path().filename().string());
    // Only the file placed before the save is in the folder; nothing was written.
    EXPECT_EQ(files, std::vector<std::string>{"keep.txt"});
}

TEST_F(CUserRulesTest, DhcpNamesCompareWithCase)
{
    const struct
    {
        const char* pszSecond;
        bool bAsked;
    } cases[] = {{"plc", false}, {"PLC", true}};
    for (const auto& c : cases) {
        CAppParamGroup* pRoot = NewRoot();
        int n = 1;
        for (const char* pszHost : {"PLC", c.pszSecond}) {
            CAppParamGroup* pDevice = AddIpDevice(pRoot, n == 1 ? "DEV1" : "DEV2", static_cast<UINT>(n), static_cast<BYTE>(n));
            Put(pDevice, "NET_DHCP_TYPE", static_cast<UINT>(1));
            Put(pDevice, "NET_ENABLE_DHCP", static_cast<UINT>(1));
            Put(pDevice, "NET_HOST", CString(pszHost));
            ++n;
        }
        std::vector<std::string> boxes;
        SetMessageBoxHandler([&](const CString& strText, const CString&, UINT) {
            boxes.emplace_back(strText.GetString());
            return IDNO;
        });
        CUserRuleLoadSave rule;
        rule.SetLink(m_pLink);
        if (c.bAsked) {
            EXPECT_FALSE(rule.Save());
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(" Two devices must not have the same device name."), std::string::npos);
            // The duplicate-name question says nothing about IP addresses.
            EXPECT_EQ(boxes[0].find("IP address"), std::string::npos);
        } else {
            // Passes the check; the build then fails on this bare tree.
            try {
                // Any exception from the build is ignored; this case checks only that no
                // "Caution!" question was shown.
                rule.Save();
            } catch (...) {
            }
            for (const std::string& strBox : boxes)
                EXPECT_EQ(strBox.find("Caution!"), std::string::npos) << c.pszSecond;
        }
    }
}

// --- the binary image and the EDS folder ---

TEST_F(CUserRulesTest, BinaryImageNameFollowsTheHost)
{
    CString strName;
    GetBinaryConfigFileName(strName);
    // Without a host launch the image is Dravo.BIN; under one it is named after the host's device.
    EXPECT_EQ(std::string(strName.GetString()), "Dravo.BIN");
    m_host.DeviceName = "PLC1";
    g_dwLaunchMode = 1;
    g_pTpfInParam = &m_host;
    GetBinaryConfigFileName(strName);
    EXPECT_EQ(std::string(strName.GetString()), "PLC1.BIN");
    CString strPath;
    GetBinaryConfigFilePath(strPath);
    // The folder and the name are joined with a single slash.
    EXPECT_EQ(std::string(strPath.GetString()).find("//"), std::string::npos);
    EXPECT_EQ(std::string(strPath.GetString()), Folder("config") + "/PLC1.BIN");
}

TEST_F(CUserRulesTest, EdsFolderHoldsEachFileOnceAndKeepsCopiesTheLibraryLost)
{
    WriteFile(Folder("library") + "/a.eds", "A");
    WriteFile(Folder("library") + "/b.eds", "B");
    // The library file is dated 30 hours back, so a copy carrying a fresh date would fail the
    // check below.
    const auto libraryDate = fs::last_write_time(Folder("library") + "/a.eds") - std::chrono::hours(30);
    fs::last_write_time(Folder("library") + "/a.eds", libraryDate);
    CAppParamGroup* pRoot = NewRoot();
    for (const char* psz : {"DEV1", "DEV2"}) {
        CAppParamGroup* pDevice = AddIpDevice(pRoot, psz, 1, 1);
        Put(pDevice, "INF_FILE_NAME", CString("a.eds"));
    }
    Group(pRoot, "CHANNEL");
    CAppParamGroup* pThird = AddIpDevice(pRoot, "DEV3", 3, 3);
    Put(pThird, "INF_FILE_NAME", CString("b.eds"));
    CAppParamGroup* pEvil = AddIpDevice(pRoot, "DEV4", 4, 4);
    // A name with a path part is listed in the configuration, but it adds no file of its own to
    // the EDS folder.
    Put(pEvil, "INF_FILE_NAME", CString("../library/b.eds"));
    CopyConfigurationEdsFiles();
    CAppParamEnumSingle* pList = nullptr;
    ASSERT_TRUE(pRoot->GetAt("CHANNEL\\EDS", pList));
    // The three distinct names are listed, in first-seen order with a.eds first, while the folder
    // holds two files.
    ASSERT_EQ(pList->GetCount(), 3u);
    DWORD dw = 0;
    CString strText;
    pList->GetEntry(0, dw, strText);
    EXPECT_EQ(std::string(strText.GetString()), "a.eds");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Folder("config") + "/EDS"))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.eds", "b.eds"}));
    // The copy keeps the library file's date.
    EXPECT_EQ(fs::last_write_time(Folder("config") + "/EDS/a.eds"), libraryDate);

    // The library lost b.eds: the project's copy stays.
    fs::remove(Folder("library") + "/b.eds");
    // Copying again after the library lost b.eds keeps the project's copy, content included.
    CopyConfigurationEdsFiles();
    EXPECT_EQ(ReadAll(Folder("config") + "/EDS/b.eds"), "B");
    // Neither the folder built aside nor the old one is left.
    for (const auto& entry : fs::directory_iterator(Folder("config")))
        EXPECT_FALSE(tarvic::IsTempFileName(entry.path().filename().string())) << entry.path();

    // Without devices neither the folder nor the list remains.
    for (const char* psz : {"DEV1", "DEV2", "DEV3", "DEV4"})
        pRoot->RemoveParam(psz);
    // With no devices left, both the EDS folder and the CHANNEL\EDS list are removed.
    CopyConfigurationEdsFiles();
    EXPECT_FALSE(fs::exists(Folder("config") + "/EDS"));
    EXPECT_EQ(pRoot->_GetAt("CHANNEL\\EDS"), nullptr);
}

// A save replaces the EDS folder: the folder and the files it held keep the modes the user gave
// them (a file new to it comes as the library's); none is reset to the library's or the umask's.
TEST_F(CUserRulesTest, TheEdsFolderAndItsFilesKeepTheirModes)
{
    WriteFile(Folder("library") + "/a.eds", "A");
    WriteFile(Folder("library") + "/b.eds", "B");
    WriteFile(Folder("library") + "/c.eds", "C");
    // c.eds arrives only in the second save and must take the library's 0640.
    fs::permissions(Folder("library") + "/c.eds", fs::perms(0640));
    CAppParamGroup* pRoot = NewRoot();
    Put(AddIpDevice(pRoot, "DEV1", 1, 1), "INF_FILE_NAME", CString("a.eds"));
    Put(AddIpDevice(pRoot, "DEV2", 2, 2), "INF_FILE_NAME", CString("b.eds"));
    Group(pRoot, "CHANNEL");
    CopyConfigurationEdsFiles();
    const std::string strFolder = Folder("config") + "/EDS";
    ASSERT_TRUE(fs::is_regular_file(strFolder + "/b.eds"));
    ::chmod(strFolder.c_str(), 0750);
    ::chmod((strFolder + "/a.eds").c_str(), 0600);
    ::chmod((strFolder + "/b.eds").c_str(), 0664);
    Put(AddIpDevice(pRoot, "DEV3", 3, 3), "INF_FILE_NAME", CString("c.eds"));
    {
        // The copy runs inside a save transaction, and the folder is only swapped in at Commit.
        CSaveTransaction save(Folder("config"));
        CopyConfigurationEdsFiles();
        EXPECT_TRUE(save.Commit());
    }
    // Keeps only the permission bits; if stat fails the zeroed struct yields 0 and the check
    // fails.
    auto Mode = [](const std::string& strPath) {
        struct stat st {};
        ::stat(strPath.c_str(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(Mode(strFolder), 0750u);
    EXPECT_EQ(Mode(strFolder + "/a.eds"), 0600u);
    EXPECT_EQ(Mode(strFolder + "/b.eds"), 0664u);
    EXPECT_EQ(Mode(strFolder + "/c.eds"), 0640u);
    EXPECT_EQ(ReadAll(strFolder + "/c.eds"), "C");
}

TEST_F(CUserRulesTest, AnEdsFolderThatCannotBePutInPlaceFailsTheSaveNamingFolderAndReason)
{
    WriteFile(Folder("library") + "/a.eds", "A");
    fs::create_directories(Folder("config") + "/EDS");
    WriteFile(Folder("config") + "/EDS/old.eds", "old");
    CAppParamGroup* pRoot = NewRoot();
    Put(AddIpDevice(pRoot, "DEV1", 1, 1), "INF_FILE_NAME", CString("a.eds"));
    const std::string strFolder = Folder("config") + "/EDS";
    // Fails only the rename that would put the new EDS folder in place, with EACCES; every other
    // file operation proceeds.
    tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
        return enOp == tarvic::EN_FILE_OP::Rename && strPath == strFolder ? EACCES : 0;
    });
    BOOL bCommitted = TRUE;
    {
        CSaveTransaction save(Folder("config"));
        CopyConfigurationEdsFiles();
        bCommitted = save.Commit();
    }
    // The hook is removed before any check, so a failing check cannot leave it active for later
    // tests.
    tarvic::SetFileFaultHook({});
    EXPECT_FALSE(bCommitted);
    // The error names the folder and gives the system's text for the error code.
    EXPECT_TRUE(m_output.Has("Error, the " + strFolder + " directory cannot be put in place: Permission denied.", 0));
    // The old folder stays in place with its content, and the new file never appears in it.
    EXPECT_EQ(ReadAll(strFolder + "/old.eds"), "old");
    EXPECT_FALSE(fs::exists(strFolder + "/a.eds"));
}

TEST_F(CUserRulesTest, ParseUnsignedTextTakesOneTrimmedNumber)
{
    const struct
    {
        const char* psz;
        bool bOk;
        DWORD dw;
    } cases[] = {{" 800 ", true, 800}, {"0", true, 0}, {"4294967295", true, 0xFFFFFFFF}, {"4294967296", false, 0},
                 {"", false, 0},       {"-1", false, 0}, {"8 0", false, 0},         {"0x10", false, 0}};
    for (const auto& c : cases) {
        DWORD dw = 0;
        EXPECT_EQ(ParseUnsignedText(c.psz, dw) != FALSE, c.bOk) << c.psz;
        // The output is checked only on success; on failure its value is not part of the rule.
        if (c.bOk) {
            EXPECT_EQ(dw, c.dw) << c.psz;
        }
    }
}

} // namespace
