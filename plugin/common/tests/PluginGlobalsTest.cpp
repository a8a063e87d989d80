// The plug-in's process-wide values and the services that work on them.
#include "common/BaseLnkConfig.h"
#include "common/ConfigInfo.h"
#include "common/PluginCommands.h"
#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppResources.h"
#include "vantor/AppToolsXML.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/MessageBox.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

class CRecordingOutput : public COutputInfoInterface
{
public:
    // Keeps each message's text with its level so tests can check both what was written and how
    // severe it was; traces are dropped.
    void WriteMessage(CString strText, int nLevel) override { lines.emplace_back(strText.GetString(), nLevel); }
    void WriteTrace(CString, int, int) override {}
    std::vector<std::pair<std::string, int>> lines;
};

// Adds a numeric parameter under strKey, handing the new object to the group, and returns it so
// the caller can keep filling it.
CAppParamNumeric* AddNumber(CAppParamGroup& group, const CString& strKey, LONG nValue)
{
    auto* pNumber = group.SetAt(strKey, new CAppParamNumeric());
    pNumber->SetValue(nValue);
    return pNumber;
}

// Adds a child group whose key is also its name and gives it an alias; the device and slave checks
// in these tests decide by alias, not by key.
CAppParamGroup* AddNode(CAppParamGroup& root, const CString& strKey, const CString& strAlias)
{
    auto* pNode = root.SetAt(strKey, new CAppParamGroup(strKey));
    pNode->SetAlias(strAlias);
    return pNode;
}

// Each case starts from the defaults, with a recording output and scripted boxes.
class PluginGlobalsTest : public testing::Test
{
protected:
    // The message-box hook answers IDOK at once and keeps the text, so checks that would block on
    // a dialog run unattended and their wording can be compared.
    void SetUp() override
    {
        ResetGlobals();
        SetOutputInterface(&m_output);
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_boxes.emplace_back(strText.GetString());
            return IDOK;
        });
    }
    // ResetGlobals keeps the alignment and the local-slave limit (see DefaultsAndRangeChecks), so
    // these and the launch mode and host pointer are set back by hand; 32 is the slave limit
    // LocalSlaveLimits relies on.
    void TearDown() override
    {
        SetMessageBoxHandler(m_previousBox);
        SetOutputInterface(nullptr);
        g_dwLaunchMode = 0;
        g_pTpfInParam = nullptr;
        SetIoAlignment(0);
        SetMaxLocalSlaves(32);
        ResetGlobals();
    }
    // A configuration root with the given devices, owned by the configuration window.
    CAppParamGroup* MakeRoot(UINT nRemote, UINT nSlaves)
    {
        // The root is handed to the user configuration window, so the global lookups such as
        // GetConfigRoot and CountDevices see these nodes.
        auto* pRoot = new CAppParamGroup("SYS_ROOT");
        for (UINT i = 0; i < nRemote; ++i)
            AddNode(*pRoot, CheckedFormat("DEV_%u", i), i % 2 ? "GENERIC NODE" : "EQUIPMENT_PROFILE_EIP");
        for (UINT i = 0; i < nSlaves; ++i)
            AddNode(*pRoot, CheckedFormat("SLAVE_%u", i), "SLAVE_EIP");
        // The CHANNEL node sits beside the devices but is not counted as one: 33 slaves plus
        // CHANNEL give CountDevices() == 33.
        AddNode(*pRoot, "CHANNEL", "CHANNEL_EIP");
        GetUserConfigLink()->SetConfigRoot(pRoot);
        return pRoot;
    }

    CRecordingOutput m_output;
    std::vector<std::string> m_boxes;
    MessageBoxHandler m_previousBox;
};

TEST_F(PluginGlobalsTest, DefaultsAndRangeChecks)
{
    EXPECT_EQ(GetCardNumber(), 1u);
    EXPECT_EQ(GetChannelNumber(), 0u);
    EXPECT_EQ(GetRootKey(), "SYS_ROOT");
    EXPECT_EQ(GetHeaderVersionMajor(), 1);
    EXPECT_EQ(GetHeaderVersionMinor(), 0);
    EXPECT_EQ(GetEipHeaderVersion(), 0x0101);
    EXPECT_EQ(GetNextKestraneNumber(), -1);
    EXPECT_EQ(GetDisplayOptions(), nullptr);
    EXPECT_EQ(GetConfigRoot(), nullptr);

    // The card number must lie in 1 to 8; both ends just outside the range throw.
    for (UINT nBad : {0u, 9u})
        EXPECT_THROW(SetCardNumber(nBad), CAppException) << nBad;
    // The channel number must lie in 0 to 31, so 32 is the first value refused.
    EXPECT_THROW(SetChannelNumber(32), CAppException);
    SetCardNumber(8);
    SetChannelNumber(31);
    EXPECT_EQ(GetCardNumber(), 8u);
    EXPECT_EQ(GetChannelNumber(), 31u);
    // The display options cannot be cleared with a null pointer; the setter throws instead.
    EXPECT_THROW(SetDisplayOptions(nullptr), CAppException);

    // The reset restores the channel's values but keeps the host's interfaces and limits.
    SetMaxLocalSlaves(5);
    SetIoAlignment(4);
    ResetGlobals();
    EXPECT_EQ(GetCardNumber(), 1u);
    EXPECT_EQ(GetMaxLocalSlaves(), 5u);
    EXPECT_EQ(GetPlcAlignment(), 4);
}

TEST_F(PluginGlobalsTest, SystemConstantsAndHeaderVersions)
{
    ST_TPF_IN_PARAM host;
    // ReadSystemConstants reads nothing unless the host's parameter block is set, as the last part
    // of this test shows.
    g_pTpfInParam = &host;
    // Selector 1 picks the "Brisant" family, so the vendor and product values come from the
    // subgroup of that name.
    SetPlcFamilySelector(1);
    CAppResources resources;
    // Only the low 16 bits of each constant count: 0x10203 gives an EIP header version of 0x0203
    // and 0x12345 a vendor id of 0x2345.
    AddNumber(*resources.SetAt("SYS_CONST", new CAppParamGroup("SYS_CONST")), "GENERAL_HEADER_VERSION", 0x031A);
    CAppParamGroup* pConst = nullptr;
    ASSERT_TRUE(resources.GetAt("SYS_CONST", pConst));
    // The constants group is fetched back through GetAt so the test also proves SetAt stored it
    // under "SYS_CONST".
    AddNumber(*pConst, "EIP_HEADER_VERSION", 0x10203);
    auto* pFamily = pConst->SetAt("Brisant", new CAppParamGroup("Brisant"));
    AddNumber(*pFamily, "VENDOR_ID", 0x12345);
    AddNumber(*pFamily, "PRODUCT_CODE", 77);

    ReadSystemConstants(&resources);
    EXPECT_EQ(GetHeaderVersionMajor(), 3);
    EXPECT_EQ(GetHeaderVersionMinor(), 10);
    EXPECT_EQ(GetEipHeaderVersion(), 0x0203);
    EXPECT_EQ(GetModuleVendorId(), 0x2345);
    EXPECT_EQ(GetModuleDeviceType(), 0); // absent: the previous value
    EXPECT_EQ(GetModuleProductCode(), 77);

    // Without the host's values nothing is read.
    ResetGlobals();
    g_pTpfInParam = nullptr;
    ReadSystemConstants(&resources);
    EXPECT_EQ(GetHeaderVersionMajor(), 1);
}

TEST_F(PluginGlobalsTest, PlcFamilyName)
{
    CString strName = "kept";
    SetPlcFamilySelector(1);
    GetPlcFamilyName(strName);
    EXPECT_EQ(strName, "Brisant");
    // Every selector but 1 falls back to "Corvel", including 0 and values far outside any table.
    for (UINT nSelector : {0u, 2u, 80u}) {
        SetPlcFamilySelector(nSelector);
        GetPlcFamilyName(strName);
        EXPECT_EQ(strName, "Corvel") << nSelector;
    }
    // In launch mode 1 the name comes from the host's record only; with no host record the
    // out-parameter is left untouched.
    g_dwLaunchMode = 1;
    strName = "kept";
    GetPlcFamilyName(strName);
    EXPECT_EQ(strName, "kept");
    ST_TPF_IN_PARAM host;
    host.PLC_PlateformFamily = "HostFamily";
    g_pTpfInParam = &host;
    GetPlcFamilyName(strName);
    EXPECT_EQ(strName, "HostFamily");
}

TEST_F(PluginGlobalsTest, SortByKestraneNumberKeepsGroupOrderForEqualNumbers)
{
    CAppParamGroup group("ROOT");
    const std::pair<const char*, LONG> children[] = {{"A", 5}, {"B", 2}, {"C", 5}, {"D", 1}};
    // Each child gets a "KESTRANE NUMBER" parameter; A and C share 5 to check that equal numbers
    // keep their order in the group.
    for (const auto& [pszKey, nNumber] : children)
        AddNumber(*AddNode(group, pszKey, "GENERIC NODE"), "KESTRANE NUMBER", nNumber);
    AddNode(group, "NO_NUMBER", "GENERIC NODE");
    AddNumber(group, "PLAIN", 3); // not a group

    CPtrList list;
    // Children without a number and entries that are not groups are left out of the list, so five
    // entries give four results.
    SortByKestraneNumber(list, &group);
    std::vector<std::string> keys;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        keys.push_back(static_cast<CAppParamGroup*>(list.GetNext(pos))->GetKey().GetString());
    // The list is ascending by number, and A stays before C because it came first in the group.
    EXPECT_EQ(keys, (std::vector<std::string>{"D", "B", "A", "C"}));
}

TEST_F(PluginGlobalsTest, DeviceLimit)
{
    // 64 devices fill the default limit; both aliases used by MakeRoot count toward it.
    MakeRoot(64, 0);
    CAppParamGroup node("NEW");
    node.SetAlias("NETEQUIP");
    // A refusal both shows a box and writes one output line at level 0.
    EXPECT_FALSE(CanInsertDevice(&node));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "This device can not be added. You can not have more than 64 devices in the configuration.");
    ASSERT_EQ(m_output.lines.size(), 1u);
    EXPECT_EQ(m_output.lines[0].second, 0);

    // A key in the channel raises the limit.
    CAppParamGroup* pGeneral = GetConfigRoot()->SetAt("CHANNEL\\GEN_GROUP_GENERAL", new CAppParamGroup("G"));
    AddNumber(*pGeneral, "GEN_MAX_NUMBER_DEVICE", 65);
    EXPECT_TRUE(CanInsertDevice(&node));
    // An unknown alias is refused without a box, so the box count stays at one.
    node.SetAlias("OTHER");
    EXPECT_FALSE(CanInsertDevice(&node));
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(PluginGlobalsTest, LocalSlaveLimits)
{
    // 32 local slaves already reach the limit SetUp and TearDown restore.
    MakeRoot(0, 32);
    CAppParamGroup slave("NEW");
    slave.SetAlias("SLAVE_EIP");
    EXPECT_FALSE(CanInsertDevice(&slave));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Your configuration contains already the maximum number of local slaves. "
                          "You can not insert a new local slave.");
    // Counting passes while the number equals the limit; only going over it fails.
    EXPECT_TRUE(CountLocalSlaves(TRUE));

    // A slave added straight to the tree bypasses CanInsertDevice, which is how a configuration
    // can hold 33.
    AddNode(*GetConfigRoot(), "SLAVE_32", "SLAVE_EIP");
    EXPECT_FALSE(CountLocalSlaves(TRUE));
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1], "This configuration can not be saved. Your configuration contains currently 33 local slaves. "
                          "You can not have more than 32 local slaves in a configuration. So remove a local slaves to "
                          "be allowed to save.");
    // The save refusal is shown as a box and written to the output with the same text.
    EXPECT_EQ(m_output.lines.back().first, m_boxes[1]);
    // With FALSE the count still fails and still shows a box, but the text begins without the "can
    // not be saved" sentence.
    EXPECT_FALSE(CountLocalSlaves(FALSE));
    EXPECT_EQ(m_boxes[2].rfind("Your configuration contains currently 33", 0), 0u);
    EXPECT_EQ(CountDevices(), 33u);
}

TEST_F(PluginGlobalsTest, AlignmentRewritesUnalignedItems)
{
    // Each case gives the alignment, the item type, the offset, whether the item must be rewritten
    // and the count it must end with.
    struct ST_CASE
    {
        BYTE byAlignment;
        int nFormat;
        DWORD dwBitOffset;
        bool bRewritten;
        DWORD dwCount;
    } const cases[] = {
        {2, 2, 24, true, 2}, {2, 2, 32, false, 1}, {4, 2, 16, false, 1}, {4, 3, 16, true, 4},
        {4, 4, 8, true, 4},  {2, 1, 24, false, 1}, {2, 0, 25, false, 1}, {0, 2, 24, false, 1},
        {1, 3, 8, false, 1},
    };
    // An alignment of 0 or 1 never rewrites, and neither do types 0 and 1; types 2 to 4 are
    // rewritten when the offset misses the boundary, e.g. alignment 2 with type 2 rewrites at 24
    // (not a multiple of 16) but not at 32.
    for (const ST_CASE& c : cases) {
        SetIoAlignment(c.byAlignment);
        CTagItem item{};
        item.m_dwOffset = c.dwBitOffset;
        item.m_dwNbIfArray = 1;
        item.m_enCategory = 1;
        item.m_nTagType = c.nFormat;
        // A rewritten item becomes type 1 in category 2 with a larger count, and keeps its old
        // type in m_byOriginalType; the offset never changes.
        AdjustTagToAlignment(&item);
        const std::string strCase = std::to_string(c.byAlignment) + "/" + std::to_string(c.nFormat) + "/" +
                                    std::to_string(c.dwBitOffset);
        EXPECT_EQ(item.m_nTagType, c.bRewritten ? 1 : c.nFormat) << strCase;
        EXPECT_EQ(item.m_byOriginalType, c.bRewritten ? c.nFormat : 0) << strCase;
        EXPECT_EQ(item.m_enCategory, c.bRewritten ? 2 : 1) << strCase;
        EXPECT_EQ(item.m_dwNbIfArray, c.dwCount) << strCase;
        EXPECT_EQ(item.m_dwOffset, c.dwBitOffset) << strCase;
    }
}

TEST_F(PluginGlobalsTest, SupportMessagesReachTheOutputOnlyInBothModes)
{
    // Support messages need both support and expert mode; either one alone writes nothing.
    ShowSupportMessage("OptionList Index Error :%u", 3u);
    EXPECT_TRUE(m_output.lines.empty());
    SetSupportMode(TRUE);
    ShowSupportMessage("OptionList Index Error :%u", 3u);
    EXPECT_TRUE(m_output.lines.empty());
    SetExpertMode(TRUE);
    ShowSupportMessage("OptionList Index Error :%u", 3u);
    ASSERT_EQ(m_output.lines.size(), 1u);
    // Support output is written at level 1 with a newline added after the formatted text.
    EXPECT_EQ(m_output.lines[0], (std::pair<std::string, int>{"OptionList Index Error :3\n", 1}));
    ShowWarningMessage("%s", "careful");
    EXPECT_EQ(m_output.lines.back(), (std::pair<std::string, int>{"careful\n", 1}));
}

} // namespace

namespace {

// A window loads its tree and its sort options from its description file.
TEST(BaseLnkConfigTest, LoadsTreeAndSortOptions)
{
    CTempDir dir;
    // The temporary directory serves as both the XML and schema path, so the description and its
    // schema file are written side by side.
    ASSERT_TRUE(dir.IsValid());
    CTempDir::WriteText(dir.File("lib_test.xml"),
                        "<?xml version=\"1.0\"?>\n<Description>\n"
                        " <Group Key=\"SYS_ROOT\" Name=\"Library\" Alias=\"LIB_ROOT\"><Group Key=\"A\" Name=\"A\"/></Group>\n"
                        " <Resources Profile=\"LIB_ROOT\"><ListKey Key=\"SYS_SORT_NAME\">"
                        "<Element Value=\"One\"/><Element Value=\"Two\"/></ListKey></Resources>\n</Description>\n");
    CTempDir::WriteText(dir.File("EIP-schDescription.xdr"), "<Schema name=\"EIP-schDescription\"/>");
    const CString strPreviousPath = CAppToolsXML::GetPath();
    const CString strPreviousSchema = CAppToolsXML::GetSchemaPath();
    // The XML and schema paths are process-wide, so their previous values are saved and restored
    // before any ASSERT can end the test early.
    CAppToolsXML::SetPath(dir.File("").c_str());
    CAppToolsXML::SetSchemaPath(dir.File("").c_str());
    CBaseLnkConfig link;
    link.SetXmlFile("lib_test");
    // OnUserInit loads the group tree from lib_test.xml and the SYS_SORT_NAME list from the
    // Resources element whose profile matches the root's alias.
    EXPECT_TRUE(link.OnUserInit());
    CAppToolsXML::SetPath(strPreviousPath);
    CAppToolsXML::SetSchemaPath(strPreviousSchema);
    ASSERT_NE(link.GetConfigRoot(), nullptr);
    // The root holds only its one child group A.
    EXPECT_EQ(link.GetConfigRoot()->GetCount(), 1u);
    EXPECT_EQ(link.GetOptionCount(), 2u);
    EXPECT_TRUE(link.HasOptions());
    // Option indexes start at 0, so 1 is the second element and 2, past the end, yields an empty
    // name.
    EXPECT_EQ(link.GetOptionName(1), "Two");
    EXPECT_EQ(link.GetOptionName(2), "");
}

} // namespace

namespace {

TEST_F(PluginGlobalsTest, ProtocolDescriptionNamesTheTrees)
{
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    CTempDir::WriteText(dir.File("EIP-schDescription.xdr"), "<Schema name=\"EIP-schDescription\"/>");
    CTempDir::WriteText(dir.File("Protocol.xml"),
                        "<?xml version=\"1.0\"?>\n<Description><Group Key=\"SYS_ROOT\">"
                        "<Group Key=\"PROT_7\"><Param Type=\"Value\" Key=\"SYS_LIBRARY\" Name=\"lib_x\" "
                        "Value=\"LIB_ROOT\"/><Param Type=\"Value\" Key=\"SYS_CONFIG\" Name=\"conf_x\" Value=\"\"/>"
                        "</Group></Group></Description>\n");
    const CString strPreviousPath = CAppToolsXML::GetPath();
    const CString strPreviousSchema = CAppToolsXML::GetSchemaPath();
    CAppToolsXML::SetPath(dir.File("").c_str());
    CAppToolsXML::SetSchemaPath(dir.File("").c_str());
    // The window file names are process-wide; this one is saved so all three windows can be set
    // back at the end.
    const CString strLibrary = GetEquipListLink()->GetXmlFile();

    // No group for the protocol: nothing changes.
    SetProtocol(8);
    // The description is loaded even when it has no group for the protocol, and then the root key
    // and window files stay as they were.
    InitProtocolRoots();
    EXPECT_NE(GetProtocolDescription(), nullptr);
    EXPECT_EQ(GetRootKey(), "SYS_ROOT");
    EXPECT_EQ(GetEquipListLink()->GetXmlFile(), strLibrary);

    SetProtocol(7);
    InitProtocolRoots();
    // The group PROT_7 supplies the root key from SYS_LIBRARY's value and the window file names
    // from the parameters' names.
    EXPECT_EQ(GetRootKey(), "LIB_ROOT");
    EXPECT_EQ(GetEquipListLink()->GetXmlFile(), "lib_x");
    EXPECT_EQ(GetUserConfigLink()->GetXmlFile(), "conf_x");
    // With no entry for the network window it is given "UnKnown".
    EXPECT_EQ(GetNetConfigLink()->GetXmlFile(), "UnKnown");
    EXPECT_TRUE(m_output.lines.empty());
    // The reset drops the loaded description and returns the root key to "SYS_ROOT".
    ResetGlobals();
    EXPECT_EQ(GetRootKey(), "SYS_ROOT");
    EXPECT_EQ(GetProtocolDescription(), nullptr);

    CAppToolsXML::SetPath(strPreviousPath);
    CAppToolsXML::SetSchemaPath(strPreviousSchema);
    for (CBaseLnkConfig* pLink : {GetEquipListLink(), GetUserConfigLink(), GetNetConfigLink()})
        pLink->SetXmlFile(strLibrary);
}

// The program's callbacks, as plain functions.
void OnIpAddress(const BYTE*) {}
void OnOnlineState(DWORD, DWORD, DWORD) {}
void OnChannelLimits(const ST_CHANNEL_LIMITS*) {}
void OnChannelStatus(const CHostChannelStatus*) {}

ST_CONFIG_INFO ValidRecord()
{
    // Static so the address stored in the record stays valid after this function returns.
    static const BYTE address[4] = {10, 0, 0, 7};
    ST_CONFIG_INFO info{};
    // The size must match exactly; RecordAcceptedThenRefused is refused when this is one byte
    // short.
    info.dwSize = sizeof(ST_CONFIG_INFO);
    info.dwBoard = 3;
    info.dwBoardType = 1;
    info.dwChannel = 5;
    info.dwProtocol = 156;
    info.dwExpertMode = 1;
    info.wVersion = 1;
    // Pointers and callbacks travel as integers in the record and are cast back when it is taken.
    info.pModuleIpAddress = reinterpret_cast<std::uintptr_t>(address);
    info.pfnSetIpAddress = reinterpret_cast<std::uintptr_t>(&OnIpAddress);
    info.pfnSetOnlineState = reinterpret_cast<std::uintptr_t>(&OnOnlineState);
    info.pfnSetChannelLimits = reinterpret_cast<std::uintptr_t>(&OnChannelLimits);
    info.byAlignment = 4;
    info.dwLaunchMode = 0;
    info.pfnSetChannelStatus = reinterpret_cast<std::uintptr_t>(&OnChannelStatus);
    return info;
}

TEST_F(PluginGlobalsTest, RecordAcceptedThenRefused)
{
    ST_TPF_IN_PARAM host;
    host.PLC_PlateformFamily = "FromHost";
    ST_CONFIG_INFO info = ValidRecord();
    info.pTpfInParam = reinterpret_cast<std::uintptr_t>(&host);
    TakeConfigInfo(&info);
    EXPECT_EQ(GetCardNumber(), 3u);
    EXPECT_EQ(GetChannelNumber(), 5u);
    EXPECT_EQ(GetProtocol(), 156u);
    EXPECT_TRUE(IsExpertMode());
    EXPECT_EQ(GetPlcAlignment(), 4);
    BYTE address[4] = {};
    // The address is copied out of the record's pointer, so its last byte is the 7 set in
    // ValidRecord.
    GetModuleIpAddress(address);
    EXPECT_EQ(address[3], 7);
    EXPECT_EQ(GetIpAddressCallback(), &OnIpAddress);
    CString strFamily;
    GetPlcFamilyName(strFamily);
    // In launch mode 0 the family comes from the board type, not the host record, even though one
    // was given.
    EXPECT_EQ(strFamily, "Brisant"); // launch mode 0: from the board type

    // A refused record: the defaults, no address callback, the other three kept.
    ST_CONFIG_INFO refused = ValidRecord();
    refused.dwSize -= 1;
    // A refused record resets the values to their defaults and drops only the address callback; it
    // writes a level 0 line.
    TakeConfigInfo(&refused);
    EXPECT_EQ(GetCardNumber(), 1u);
    EXPECT_EQ(GetChannelNumber(), 0u);
    EXPECT_FALSE(IsExpertMode());
    EXPECT_EQ(GetIpAddressCallback(), nullptr);
    EXPECT_EQ(GetOnlineStateCallback(), &OnOnlineState);
    EXPECT_EQ(GetChannelLimitsCallback(), &OnChannelLimits);
    EXPECT_EQ(GetChannelStatusCallback(), &OnChannelStatus);
    EXPECT_EQ(g_pTpfInParam, &host);
    EXPECT_EQ(m_output.lines.back().second, 0);

    // Launch mode 1: the family is the host's (field 13 of its record).
    info.dwLaunchMode = 1;
    // The same record, now with launch mode 1, makes GetPlcFamilyName use the host's family name.
    TakeConfigInfo(&info);
    GetPlcFamilyName(strFamily);
    EXPECT_EQ(strFamily, "FromHost");

    // Out of range: the values before the failing one are kept.
    ST_CONFIG_INFO bad = ValidRecord();
    bad.dwChannel = 32;
    // Fields are checked in turn as they are stored: the card is already 3 when channel 32 throws,
    // so the channel keeps its value from the refused record.
    EXPECT_THROW(TakeConfigInfo(&bad), CAppException);
    EXPECT_EQ(GetCardNumber(), 3u);
    EXPECT_EQ(GetChannelNumber(), 0u);
    // A null record throws rather than resetting anything.
    EXPECT_THROW(TakeConfigInfo(nullptr), CAppException);
}

TEST_F(PluginGlobalsTest, CommandKeys)
{
    const std::pair<UINT, const char*> table[] = {
        {20000, "SYS_CMD_CUT"},        {20001, "SYS_CMD_COPY"},       {20002, "SYS_CMD_PASTE"},
        {20003, "SYS_CMD_DELETE"},     {20004, "SYS_CMD_ADD"},        {20005, ""},
        {20006, "SYS_CMD_OPTION"},     {20007, ""},                   {20008, ""},
        {20009, "SYS_CMD_DIAGNOSTIC"}, {20010, "SYS_CMD_DUPLICATE"},  {20011, "SYS_CMD_MESSAGING"},
        {20012, "SYS_CMD_INSERT"},     {20013, ""},                   {20014, "SYS_CMD_GO_ONLINE"},
        {20015, "SYS_CMD_GO_OFFLINE"}, {20016, "SYS_CMD_GO_DOWNLOAD"}, {20050, "SYS_CMD_ADD_MODULE"},
        {0xFFFF0000, ""},              {0xFFFF0001, ""},              {0xFFFF0002, "SYS_CMD_FIND"},
        {0xFFFF0003, "SYS_CMD_UPLOAD"}, {0xFFFF0004, "SYS_CMD_IMPORT"}, {0xFFFF0005, "SYS_CMD_ONLINE"},
        {0, ""},
    };
    // Ids without a key map to an empty string, as does any id absent from the table, such as 0.
    for (const auto& [nId, pszKey] : table)
        EXPECT_EQ(GetCommandKey(nId), pszKey) << nId;
}

// A window that records what it is asked.
class CRecordingLink : public CBaseLnkConfig
{
public:
    BOOL OnUserChange(UINT nId) override
    {
        // Records the id and the execute mode at the moment of each call, to show whether it came
        // as a query or a command.
        asked.emplace_back(nId, IsExecuteMode());
        return CBaseLnkConfig::OnUserChange(nId);
    }
    std::vector<std::pair<UINT, UINT>> asked;
};

TEST_F(PluginGlobalsTest, QueriesAndCommands)
{
    CRecordingLink link;
    CAppParamListKey options;
    options.InsertAfter("One", nullptr);
    link.SetOptionList(&options);

    BOOL flags[6] = {7, 7, 7, 7, 7, 7};
    // Each slot is asked in execute mode 0, in the slot order listed below, and its answer lands
    // in the same index of flags.
    AskCommands(&link, kEquipListCommandSlots, flags);
    const std::vector<std::pair<UINT, UINT>> expected = {
        {20004, 0}, {20003, 0}, {0xFFFF0000, 0}, {0xFFFF0002, 0}, {20001, 0}, {20005, 0}};
    // With one option every answer is FALSE, which also shows that every one of the six flags was
    // overwritten.
    EXPECT_EQ(link.asked, expected);
    for (BOOL bFlag : flags)
        EXPECT_EQ(bFlag, FALSE);
    options.InsertAfter("Two", options.GetEndPosition());
    // A second option turns on the slot asked with 0xFFFF0000, the third one.
    AskCommands(&link, kEquipListCommandSlots, flags);
    EXPECT_EQ(flags[2], TRUE);

    // A query never moves the current command; a command does, even one without a key.
    EXPECT_EQ(GetCurrentCommand(), 20005u);
    SetExecuteMode(0);
    // In query mode an id without a key answers FALSE.
    EXPECT_FALSE(link.OnUserChange(20007));
    EXPECT_EQ(GetCurrentCommand(), 20005u);
    SetExecuteMode(1);
    link.OnUserChange(20003);
    EXPECT_EQ(GetCurrentCommand(), 20003u);
    // A command moves the current command even when its id has no key.
    link.OnUserChange(20007);
    EXPECT_EQ(GetCurrentCommand(), 20007u);
    ResetGlobals();
    EXPECT_EQ(GetCurrentCommand(), 20005u);
    // The reset brings back the current command but keeps the execute mode.
    EXPECT_EQ(IsExecuteMode(), 1u);
    link.SetOptionList(nullptr);
}

// The program's item database, recording what it is given.
class CRecordingTags : public CInterfaceTagConsole
{
public:
    void ModuleBegin(TAG_EQUIP_HANDLE, int, int, int, int) override {}
    void AddTopic(const char*, int, const char*, int, int) override {}
    void ModuleEnd() override {}
    int InsertItem(CTagItem* pItem, const char* pszKey) override
    {
        // The item is copied as it arrives, so the test sees it after any alignment applied before
        // insertion.
        items.push_back(*pItem);
        keys.emplace_back(pszKey);
        return nAnswer;
    }
    void SetTagNameRoot(const char*, int) override {}
    BOOL SetEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return TRUE; }
    BOOL GetEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return TRUE; }
    void GetDefaultEquipmentName(CString&, int) override {}
    BOOL CheckEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return TRUE; }
    BOOL CheckItemName(CString&) override { return TRUE; }
    WORD GetAppType(int, int, int) override { return 0; }
    BOOL GetTagNameRoot(TAG_EQUIP_HANDLE, const char*, CString&) override { return TRUE; }
    void RemoveAllItems() override {}
    std::vector<CTagItem> items;
    std::vector<std::string> keys;
    int nAnswer = 0;
};

TEST_F(PluginGlobalsTest, InsertItemAlignsAndReportsRefusals)
{
    CRecordingTags tags;
    SetTagConsoleInterface(&tags);
    // With alignment 2 a type 2 item at offset 24 is rewritten before it reaches the console, as
    // in the alignment cases.
    SetIoAlignment(2);
    CTagItem item{};
    item.m_dwOffset = 24;
    item.m_dwNbIfArray = 1;
    item.m_enCategory = 1;
    item.m_nTagType = 2;
    std::memcpy(item.m_szName, "WORD_AT_3", 9);
    EXPECT_EQ(TagConsoleInsertItem(&item, "TOPIC"), 0);
    ASSERT_EQ(tags.items.size(), 1u);
    EXPECT_EQ(tags.items[0].m_nTagType, 1);
    EXPECT_EQ(tags.items[0].m_dwNbIfArray, 2u);
    EXPECT_EQ(tags.items[0].m_enCategory, 2);
    // Reads a fixed byte of the item record, so it depends on CTagItem's layout; reordering its
    // fields changes what this index holds.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&tags.items[0])[77], 2);
    EXPECT_EQ(tags.keys[0], "TOPIC");
    // An accepted insert writes nothing to the output.
    EXPECT_TRUE(m_output.lines.empty());

    // A refusal is written as a warning; a name that fills its field stays in bounds.
    tags.nAnswer = TAG_INSERT_DOES_NOT_FIT;
    CTagItem full{};
    // The name field is filled with no terminating zero; the warning still shows exactly the
    // field's length of characters.
    std::memset(full.m_szName, 'N', sizeof(full.m_szName));
    EXPECT_EQ(TagConsoleInsertItem(&full, "TOPIC"), TAG_INSERT_DOES_NOT_FIT);
    ASSERT_EQ(m_output.lines.size(), 1u);
    // A refusal is passed back to the caller unchanged and written at level 1 with the item's
    // name.
    EXPECT_EQ(m_output.lines[0], (std::pair<std::string, int>{"The item " + std::string(33, 'N') +
                                                               " cannot be inserted.", 1}));
    SetTagConsoleInterface(nullptr);
    // With no console set, inserting throws instead of being dropped.
    EXPECT_THROW(TagConsoleInsertItem(&item, "TOPIC"), CAppException);
}

} // namespace
