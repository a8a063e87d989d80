// The plug-in as the program sees it: loaded by full path, driven only through
// its 44 entry points. Each case loads it afresh over its own installation.
#include "PluginInstall.h"

#include "common/PluginInterface.h"

#include "vantor/OutputInfoInterface.h"

#include "platform/File.h"
#include "platform/Module.h"
#include "platform/Resource.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Font configuration keeps its caches for the whole process (the tree
// controls need a QApplication); they are not ours to free.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this function at start-up and reads one suppression pattern per line.
    return "leak:libfontconfig.so\n";
}

namespace {

// Checked both ways: each name must resolve, and nm must find no other defined dynamic symbol.
const char* const kExportNames[] = {
    "EquipListInit", "EquipListRefresh", "EquipListGetFilter", "EquipListSetFilter", "EquipListAddEquipment",
    "EquipListRemoveEquipment", "EquipListSupportedCommand", "EquipListGetFileFilterBoxString", "UserConfigSave",
    "UserConfigClose", "UserConfigOpen", "UserConfigOnCommand", "UserConfigOnSupportedCommand",
    "UserConfigDropFromEquipList", "EquipListCopy", "UserConfigGetTreeImage", "UserConfigGetTreeString",
    "UserConfigWriteChannelLSTFile", "UserConfigIsModified", "EquipListOnProperty", "NetConfigGetNetwork",
    "NetConfigInit", "NetConfigRefresh", "NetConfigSupportedCommand", "InitDLL", "NetConfigImport",
    "NetConfigOnProperty", "NetConfigCopy", "UserConfigDropFromOnLineList", "NetConfigOnLine",
    "UserConfigSetExpertMode", "UserConfigSetTDRemoteFlag", "EquipListSetProtocol", "EquipListCopyMulti",
    "UserConfigSetInfo", "DeleteChannelConfig", "UserConfigSetInterfaceApParam", "EquipListCustomAdd",
    "EquipListShowCombo", "EquipListComboChanged", "UserConfigGetROModule", "UserConfigIsROTS", "UserConfigOnDiag",
    "UserConfigUpdateIP",
};
// Adding or removing a name breaks the build until this count is changed with it.
static_assert(std::size(kExportNames) == 44);

// Expected messages are compared whole, line end included; of these four, only the version text
// has no line end.
const std::string kFatalInternal = "FATAL : Internal Error. To see the error description, close this Tarvic and "
                                   "open log.txt file in the configuration directory.\n";
const std::string kFatalOpen = "FATAL : Error opening configuration. To see the error description, close this "
                               "Tarvic and open log.txt file in the configuration directory.\n";
const std::string kSizeMismatch = "Error mismatch interface between this Tarvic and the DLL in charge of the "
                                  "protocol. Size of ST_CONFIG_INFO structure is not identical.\n";
const std::string kVersionMismatch = "The version of this Tarvic and the DLL is not the same!";

// Records each message with its level in the order it arrives and drops traces; InitDLL gets it as
// the plug-in's output.
class CRecordingOutput : public COutputInfoInterface
{
public:
    void WriteMessage(CString strText, int nLevel) override { lines.emplace_back(strText.GetString(), nLevel); }
    void WriteTrace(CString, int, int) override {}
    std::vector<std::pair<std::string, int>> lines;
};

using Line = std::pair<std::string, int>;

// One QApplication per process, made on first need and never deleted. argc and argv are static
// because Qt requires them to outlive the application object.
void EnsureApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "plugin_exports_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

class PluginExportsTest : public testing::Test
{
protected:
    // The fixture is built anew for each case, so each case gets its own folders; registering them
    // lets the plug-in find them when it loads.
    void SetUp() override
    {
        ASSERT_TRUE(m_install.IsValid()) << "cannot make the installation folders";
        ASSERT_TRUE(m_install.Register()) << "cannot write the registry store";
    }
    void TearDown() override
    {
        // Unloads before unregistering, so the plug-in is gone before its installation entries
        // are.
        Unload();
        CPluginInstall::Unregister();
    }

    // Loads the plug-in (after any change to the installation the case wants).
    void Load()
    {
        // The load reads the installation (the configuration folder and the EDS library), so a
        // case changes files first and loads afterwards.
        m_hPlugin = LoadLibrary(TARVIC_PLUGIN_PATH);
        ASSERT_NE(m_hPlugin, nullptr) << "cannot load " << TARVIC_PLUGIN_PATH;
    }
    void Unload()
    {
        // The handle is cleared so the teardown's call does nothing after a case has already
        // unloaded.
        if (m_hPlugin != nullptr)
            FreeLibrary(m_hPlugin);
        m_hPlugin = nullptr;
    }
    template <class PFN>
    PFN Entry(const char* pszName)
    {
        // A name that does not resolve records a failure and yields a null pointer.
        FARPROC pfn = GetProcAddress(m_hPlugin, pszName);
        if (pfn == nullptr)
            ADD_FAILURE() << pszName << " is not exported";
        return reinterpret_cast<PFN>(pfn);
    }
    // Without this call the plug-in keeps no output interface, and nothing it says afterwards is
    // recorded.
    void Init() { ASSERT_TRUE(Entry<PFN_InitDLL>("InitDLL")(&m_output, 0)); }
    static ST_CONFIG_INFO Record(DWORD dwBoard = 1, DWORD dwChannel = 0)
    {
        // A record the plug-in accepts: dwSize equal to the structure's size and version 1, with
        // board 1 and channel 0 unless given. The tests show that board 0 or 9, or channel 32, is
        // refused as out of range.
        ST_CONFIG_INFO info{};
        info.dwSize = sizeof(ST_CONFIG_INFO);
        info.dwBoard = dwBoard;
        info.dwChannel = dwChannel;
        info.dwProtocol = 156;
        info.wVersion = 1;
        info.byAlignment = 2;
        return info;
    }
    // The plug-in gets the address of this local copy.
    void SetInfo(ST_CONFIG_INFO info) { Entry<PFN_UserConfigSetInfo>("UserConfigSetInfo")(&info); }
    // The library description of the case: its root carries the sort options.
    void WriteLibrary(const std::vector<std::string>& options, const std::string& strFile = "lib_tcp")
    {
        // The root's profile LIB_ROOT carries SYS_SORT_NAME with one element per option. The
        // availability test shows that the filter command is offered only with more than one
        // option.
        std::string strXml = "<?xml version=\"1.0\"?>\n<Description>\n"
                             " <Group Key=\"SYS_ROOT\" Name=\"Library\" Alias=\"LIB_ROOT\">\n"
                             "  <Group Key=\"DEVICE_A\" Name=\"Device A\"/>\n </Group>\n"
                             " <Resources Profile=\"LIB_ROOT\">\n  <ListKey Key=\"SYS_SORT_NAME\">";
        for (const std::string& strOption : options)
            strXml += "<Element Value=\"" + strOption + "\"/>";
        strXml += "</ListKey>\n </Resources>\n</Description>\n";
        CTempDir::WriteText(m_install.XmlFolder() / (strFile + ".xml"), strXml);
    }
    // The protocol description naming that library description.
    void WriteProtocol(const std::string& strLibrary)
    {
        // The PROT_156 group names the library file and conf_tcp as the channel's configuration;
        // Record asks for protocol 156.
        CTempDir::WriteText(m_install.XmlFolder() / "Protocol.xml",
                            "<?xml version=\"1.0\"?>\n<Description><Group Key=\"SYS_ROOT\"><Group Key=\"PROT_156\">"
                            "<Param Type=\"Value\" Key=\"SYS_LIBRARY\" Name=\"" + strLibrary + "\" Value=\"\"/>"
                            "<Param Type=\"Value\" Key=\"SYS_CONFIG\" Name=\"conf_tcp\" Value=\"\"/>"
                            "</Group></Group></Description>\n");
    }
    BOOL FilterAvailable()
    {
        // Six slots, zeroed: the availability test shows the plug-in writes no more than six. Slot
        // 2 is the filter flag.
        std::array<BOOL, 6> flags{};
        Entry<PFN_EquipListSupportedCommand>("EquipListSupportedCommand")(flags.data());
        return flags[2];
    }
    // Opens the library tree of the case into a tree control.
    void OpenLibrary(CTreeCtrl& tree)
    {
        // Tree controls need a QApplication, and EquipListInit needs the record set first.
        EnsureApplication();
        ASSERT_TRUE(tree.Create(0, CRect(0, 0, 200, 200), nullptr, 1)) << "cannot make a tree control";
        SetInfo(Record());
        ASSERT_TRUE(Entry<PFN_EquipListInit>("EquipListInit")(&tree));
    }

    CPluginInstall m_install;
    HMODULE m_hPlugin = nullptr;
    CRecordingOutput m_output;
};

TEST_F(PluginExportsTest, ExportsExactlyTheEntryPoints)
{
    Load();
    for (const char* pszName : kExportNames)
        EXPECT_NE(GetProcAddress(m_hPlugin, pszName), nullptr) << pszName;

    // For each defined dynamic symbol, nm prints its address, its type and its name.
    const std::string strCommand = std::string("nm -D --defined-only '") + TARVIC_PLUGIN_PATH + "'";
    FILE* pPipe = ::popen(strCommand.c_str(), "r");
    ASSERT_NE(pPipe, nullptr) << "cannot run nm";
    std::set<std::string> defined;
    char szLine[1024];
    while (std::fgets(szLine, sizeof(szLine), pPipe) != nullptr) {
        char szAddress[64], szType[8], szName[900];
        // Each width is one below its buffer's size, leaving room for the terminator; lines
        // without all three fields are skipped.
        if (std::sscanf(szLine, "%63s %7s %899s", szAddress, szType, szName) == 3)
            defined.insert(szName);
    }
    // pclose returns nm's exit status, so a failed run is caught here.
    ASSERT_EQ(::pclose(pPipe), 0) << "nm failed";
    // The two sets must be equal, so any extra exported symbol fails the test as well.
    EXPECT_EQ(defined, std::set<std::string>(std::begin(kExportNames), std::end(kExportNames)));
}

TEST_F(PluginExportsTest, AddressWindowClassLivesWhileThePluginIsLoaded)
{
    // The class exists only between the load and the unload.
    EXPECT_FALSE(IsWindowClassRegistered("MFCMaskAddrEthernetIP"));
    Load();
    EXPECT_TRUE(IsWindowClassRegistered("MFCMaskAddrEthernetIP"));
    Unload();
    EXPECT_FALSE(IsWindowClassRegistered("MFCMaskAddrEthernetIP"));
}

TEST_F(PluginExportsTest, DeleteChannelConfigRemovesOnlyTheChannelsFiles)
{
    // Files of board 2, channel 1, in the forms their names use: "2_1", "C2C1", ".21" and the
    // channel's listing file.
    const std::vector<std::string> channelFiles = {
        "DisplayOption2_1.dat", "ApDbParam2_1.dat", "C2C1.xml", "EipIOBin.21", "ExtendParamConf.21",
        "ExtendParamLib.21", "ExtendParamNet.21", "EIP Connection board2 channel1.lst"};
    // The block files of that channel, removed unless the board type says otherwise.
    const std::vector<std::string> blockFiles = {"CNFMAST.012", "CNFSERV.112", "CNFADMIO.112", "CNFEIPEM.112",
                                                 "CNFEIPIO.112"};
    // Names with the numbers swapped or a longer or different suffix (".211", ".1CB") are not this
    // channel's and stay; ConfTag2_1.Bin stays too, even though it contains 2_1.
    const std::vector<std::string> others = {"DisplayOption1_2.dat", "EipIOBin.12", "CNFMAST.021", "C1C2.xml",
                                             "ConfTag2_1.Bin", "CNFEIPIO.1CB", "ExtendParamConf.211"};
    auto writeAll = [&](const std::vector<std::string>& names) {
        for (const std::string& strName : names)
            CTempDir::WriteText(m_install.ConfigFolder() / strName, "x");
    };
    auto present = [&](const std::string& strName) {
        return std::filesystem::exists(m_install.ConfigFolder() / strName);
    };
    writeAll(channelFiles);
    writeAll(blockFiles);
    writeAll(others);

    // Loaded only: the configuration folder is known from the load.
    Load();
    auto pfnDelete = Entry<PFN_DeleteChannelConfig>("DeleteChannelConfig");
    // Called before InitDLL: deleting works on the load alone.
    pfnDelete(2, 1, 0);
    for (const std::string& strName : channelFiles)
        EXPECT_FALSE(present(strName)) << strName;
    for (const std::string& strName : blockFiles)
        EXPECT_FALSE(present(strName)) << strName;
    for (const std::string& strName : others)
        EXPECT_TRUE(present(strName)) << strName;

    // Board type 80 keeps its block files.
    writeAll(channelFiles);
    writeAll(blockFiles);
    // With 80 as the third argument, only the channel files go.
    pfnDelete(2, 1, 80);
    for (const std::string& strName : channelFiles)
        EXPECT_FALSE(present(strName)) << strName;
    for (const std::string& strName : blockFiles)
        EXPECT_TRUE(present(strName)) << strName;

    // Nothing to delete: nothing reported.
    Init();
    // With output now attached, a channel that has no files gives no message.
    pfnDelete(3, 4, 0);
    EXPECT_TRUE(m_output.lines.empty());
}

TEST_F(PluginExportsTest, RecordRefusalsAndRangeFaults)
{
    Load();
    Init();
    struct ST_CASE
    {
        const char* pszName;
        DWORD dwSize;
        WORD wVersion;
        Line expected;
    } const cases[] = {
        {"one short", sizeof(ST_CONFIG_INFO) - 1, 1, {kSizeMismatch, 0}},
        {"one long", sizeof(ST_CONFIG_INFO) + 1, 1, {kSizeMismatch, 0}},
        {"the 32-bit size", 73, 1, {kSizeMismatch, 0}},
        {"version 0", sizeof(ST_CONFIG_INFO), 0, {kVersionMismatch, 0}},
        {"version 2", sizeof(ST_CONFIG_INFO), 2, {kVersionMismatch, 0}},
    };
    for (const ST_CASE& c : cases) {
        // Written on every call, not once.
        for (int nCall = 0; nCall < 2; ++nCall) {
            m_output.lines.clear();
            ST_CONFIG_INFO info = Record();
            info.dwSize = c.dwSize;
            info.wVersion = c.wVersion;
            SetInfo(info);
            // Each refused call writes its message; unlike the FATAL guard below, these messages
            // are not limited to one.
            EXPECT_EQ(m_output.lines, std::vector<Line>{c.expected}) << c.pszName;
        }
    }

    // Board and channel out of range fail through the guard: one FATAL text per process.
    m_output.lines.clear();
    // Three faults but one message: after the first, the guard stays silent.
    SetInfo(Record(0, 0));
    SetInfo(Record(9, 0));
    SetInfo(Record(1, 32));
    EXPECT_EQ(m_output.lines, (std::vector<Line>{{kFatalInternal, 0}}));
}

TEST_F(PluginExportsTest, GuardsReportTheFirstFailureOnly)
{
    Load();
    // No interface given: nothing is kept, so nothing is written.
    EXPECT_FALSE(Entry<PFN_InitDLL>("InitDLL")(nullptr, 0));
    SetInfo(Record(0, 0));
    EXPECT_TRUE(m_output.lines.empty());
    // Unloading gives the next load fresh plug-in state.
    Unload();

    Load();
    Init();
    SetInfo(Record(0, 0));
    // No tree control yet: the refresh fails as well, silently now.
    Entry<PFN_EquipListRefresh>("EquipListRefresh")();
    Entry<PFN_NetConfigRefresh>("NetConfigRefresh")();
    EXPECT_EQ(m_output.lines, (std::vector<Line>{{kFatalInternal, 0}}));
}

TEST_F(PluginExportsTest, FailingQueryLeavesTheCallersFlag)
{
    Load();
    Init();
    EnsureApplication();
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(0, CRect(0, 0, 200, 200), nullptr, 1)) << "cannot make a tree control";
    SetInfo(Record());
    DWORD dwModified = 7;
    // A successful open sets the caller's modified flag to 0.
    ASSERT_TRUE(Entry<PFN_UserConfigOpen>("UserConfigOpen")(1, 0, 0, &tree, &dwModified, nullptr));
    EXPECT_EQ(dwModified, 0u);

    auto pfnAsk = Entry<PFN_UserConfigOnSupportedCommand>("UserConfigOnSupportedCommand");
    DWORD dwAvailable = 5;
    // For this command the plug-in writes 0 over the caller's 5.
    pfnAsk(20007, &dwAvailable);
    EXPECT_EQ(dwAvailable, 0u);

    // An item that stands for no node of the plug-in's tree makes the query fail.
    HTREEITEM hItem = tree.InsertItem("foreign");
    // Item data that matches no node of the plug-in's tree.
    tree.SetItemData(hItem, 0x1234);
    tree.SelectItem(hItem);
    dwAvailable = 5;
    pfnAsk(20003, &dwAvailable);
    // The failing query leaves the caller's value as it was.
    EXPECT_EQ(dwAvailable, 5u);
    pfnAsk(20001, &dwAvailable);
    EXPECT_EQ(dwAvailable, 5u);
    // Two failing queries give a single FATAL line.
    EXPECT_EQ(m_output.lines, (std::vector<Line>{{"FATAL : Error enabling command. To see the error description, "
                                                  "close this Tarvic and open log.txt file in the configuration "
                                                  "directory.\n",
                                                  0}}));
    Entry<PFN_UserConfigClose>("UserConfigClose")();
    // Close empties the tree, the foreign item included.
    EXPECT_EQ(tree.GetCount(), 0u);
}

// The host callback's calls in order, each with its three arguments.
std::vector<std::array<DWORD, 3>> g_onlineStates;

TEST_F(PluginExportsTest, DiagnosticPollingRunsOnTheOpenChannelsTree)
{
    Load();
    Init();
    EnsureApplication();
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(0, CRect(0, 0, 200, 200), nullptr, 1)) << "cannot make a tree control";
    ST_CONFIG_INFO info = Record();
    g_onlineStates.clear();
    // A captureless lambda converts to the plain function pointer that the record stores as an
    // integer.
    info.pfnSetOnlineState = reinterpret_cast<std::uintptr_t>(
        static_cast<PFN_CONFIG_SET_ONLINE_STATE>([](DWORD a, DWORD b, DWORD c) { g_onlineStates.push_back({a, b, c}); }));
    SetInfo(info);
    ASSERT_TRUE(Entry<PFN_UserConfigOpen>("UserConfigOpen")(1, 0, 0, &tree, nullptr, nullptr));
    auto pfnDiag = Entry<PFN_UserConfigOnDiag>("UserConfigOnDiag");
    EXPECT_TRUE(pfnDiag(0)); // not running: nothing to stop
    EXPECT_TRUE(g_onlineStates.empty());
    EXPECT_TRUE(pfnDiag(1));
    // KillTimer succeeds, which shows the start set a timer with this id on the channel tree; the
    // test removes that timer here.
    EXPECT_TRUE(tree.KillTimer(0x12345));
    EXPECT_TRUE(pfnDiag(1));
    // Stopping a running polling calls the host's callback once. The starts add no entry, as the
    // count of 1 below confirms.
    EXPECT_TRUE(pfnDiag(0));
    // The stop has already killed the timer.
    EXPECT_FALSE(tree.KillTimer(0x12345));
    EXPECT_EQ(g_onlineStates, (std::vector<std::array<DWORD, 3>>{{2, 0, 0}}));
    // Closing the channel ends a running polling, without telling the host.
    EXPECT_TRUE(pfnDiag(1));
    Entry<PFN_UserConfigClose>("UserConfigClose")();
    // Close ended the polling and killed its timer, and the callback count is still 1.
    EXPECT_FALSE(tree.KillTimer(0x12345));
    EXPECT_EQ(g_onlineStates.size(), 1u);
    EXPECT_TRUE(m_output.lines.empty());
}

// As the program opens a channel after another (a switch of configuration): each record loads the
// protocol description again, also after the close that ended the channel before.
TEST_F(PluginExportsTest, EveryChannelOpenLoadsTheProtocolDescription)
{
    Load();
    Init();
    EnsureApplication();
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(0, CRect(0, 0, 200, 200), nullptr, 1)) << "cannot make a tree control";
    // Three opens and closes on a single load, each preceded by its own record.
    for (int i = 0; i < 3; ++i) {
        SetInfo(Record());
        ASSERT_TRUE(Entry<PFN_UserConfigOpen>("UserConfigOpen")(1, 0, 0, &tree, nullptr, nullptr)) << i;
        Entry<PFN_UserConfigClose>("UserConfigClose")();
    }
    // gtest evaluates the streamed message only when the check fails, so front() runs only when
    // lines is not empty.
    EXPECT_TRUE(m_output.lines.empty()) << m_output.lines.front().first;
}

TEST_F(PluginExportsTest, FailedOpenShowsTheErrorTreeAndReturnsFalse)
{
    // The open needs the configuration file the protocol names, so without it the open fails.
    std::filesystem::remove(m_install.XmlFolder() / "conf_tcp.xml");
    Load();
    Init();
    EnsureApplication();
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(0, CRect(0, 0, 200, 200), nullptr, 1)) << "cannot make a tree control";
    SetInfo(Record());
    DWORD dwModified = 7;
    EXPECT_FALSE(Entry<PFN_UserConfigOpen>("UserConfigOpen")(1, 0, 0, &tree, &dwModified, nullptr));
    // A failed open leaves the modified flag as it was.
    EXPECT_EQ(dwModified, 7u);
    ASSERT_EQ(tree.GetCount(), 1u);
    // The channel tree's items are callback items: the label comes through the entry point below.
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), "");
    // First the loading detail at level 1, then the FATAL at level 0.
    ASSERT_EQ(m_output.lines.size(), 2u);
    EXPECT_EQ(m_output.lines[0], Line("Error during loading of conf_tcp (see log.txt for more information)\n", 1));
    EXPECT_EQ(m_output.lines[1], Line(kFatalOpen, 0));

    char szLabel[300];
    // Filled with 'x' so that STREQ also proves the plug-in wrote a terminator.
    std::memset(szLabel, 'x', sizeof(szLabel));
    Entry<PFN_UserConfigGetTreeString>("UserConfigGetTreeString")(tree.GetItemData(tree.GetRootItem()), szLabel);
    EXPECT_STREQ(szLabel, "Fatal Error!");
}

TEST_F(PluginExportsTest, MissingProtocolIsReportedEvenAfterAFatal)
{
    std::filesystem::remove(m_install.XmlFolder() / "Protocol.xml");
    Load();
    Init();
    // The out-of-range record raises the internal FATAL; the valid one that follows still reports
    // the missing protocol file.
    SetInfo(Record(0, 0));
    SetInfo(Record());
    EXPECT_EQ(m_output.lines, (std::vector<Line>{{kFatalInternal, 0},
                                                 {"FATAL : PROTOCOL.XML file is corrupt or not present\n", 0}}));
}

TEST_F(PluginExportsTest, UpdateIpOnAForeignAddressParameterIsGuarded)
{
    // A configuration whose address is not an address parameter.
    CTempDir::WriteText(m_install.XmlFolder() / "conf_tcp.xml",
                        "<?xml version=\"1.0\"?>\n<Description><Group Key=\"SYS_ROOT\" Name=\"Root\">"
                        "<Group Key=\"TCPIP\"><Param Type=\"Value\" Key=\"GEN_IPADDR\" Value=\"1\"/></Group>"
                        "</Group></Description>\n");
    Load();
    Init();
    EnsureApplication();
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(0, CRect(0, 0, 200, 200), nullptr, 1)) << "cannot make a tree control";
    SetInfo(Record());
    ASSERT_TRUE(Entry<PFN_UserConfigOpen>("UserConfigOpen")(1, 0, 0, &tree, nullptr, nullptr));
    const BYTE address[4] = {192, 168, 1, 10};
    // Two calls, the second with no address at all; together they give a single FATAL line.
    Entry<PFN_UserConfigUpdateIP>("UserConfigUpdateIP")(address);
    Entry<PFN_UserConfigUpdateIP>("UserConfigUpdateIP")(nullptr);
    EXPECT_EQ(m_output.lines, (std::vector<Line>{{kFatalInternal, 0}}));
}

// The save refuses a channel over its connection limit: the plug-in checks the channel's totals itself.
TEST_F(PluginExportsTest, SaveOfAChannelOverItsLimitsIsRefused)
{
    // Closes each numeric Param with its UI4 type property.
    const std::string strNumber = "<Property Name=\"Type\" Value=\"UI4\"/></Param>";
    CTempDir::WriteText(
        m_install.XmlFolder() / "conf_tcp.xml",
        "<?xml version=\"1.0\"?>\n<Description>"
        "<Resources Profile=\"SYS_CONFIG\"><Param Type=\"Value\" Key=\"SYS_LOADSAVE\" Name=\"Load Save\"/></Resources>"
        "<Group Key=\"SYS_ROOT\" Name=\"Root\" Alias=\"CONF_ROOT\">"
        "<Group Key=\"CHANNEL\" Name=\"Channel\"><Group Key=\"GEN_GROUP_GENERAL\" Name=\"General\">"
        "<Param Type=\"Numeric\" Key=\"GEN_MAX_CONNECTIONS\" Name=\"Max\" Value=\"1\">" + strNumber +
        "<Param Type=\"Numeric\" Key=\"GEN_CURRENT_CONNECTIONS\" Name=\"Current\" Value=\"0\">" + strNumber +
        "</Group></Group>"
        "<Group Key=\"DEV1\" Name=\"Device\" Alias=\"EQUIPMENT_PROFILE_EIP\">"
        "<Param Type=\"Numeric\" Key=\"EQUIPMENT STATE\" Name=\"State\" Value=\"1\">" + strNumber +
        "<Group Key=\"DISPLAYGRP_CONN\" Name=\"Connections\"><Group Key=\"DISPLAY_CONN1\" Name=\"A\"/>"
        "<Group Key=\"DISPLAY_CONN2\" Name=\"B\"/></Group></Group>"
        "</Group></Description>\n");
    // A display description with nothing under its root.
    CTempDir::WriteText(m_install.XmlFolder() / "DisplayOption.xml",
                        "<?xml version=\"1.0\"?>\n<Description><Group Key=\"SYS_ROOT\" Name=\"Display\"/>"
                        "</Description>\n");
    Load();
    Init();
    EnsureApplication();
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(0, CRect(0, 0, 200, 200), nullptr, 1)) << "cannot make a tree control";
    SetInfo(Record());
    // On failure, the messages the open wrote are printed.
    ASSERT_TRUE(Entry<PFN_UserConfigOpen>("UserConfigOpen")(1, 0, 0, &tree, nullptr, nullptr))
        << ::testing::PrintToString(m_output.lines);
    // Cleared so that only the save's message is compared.
    m_output.lines.clear();
    EXPECT_FALSE(Entry<PFN_UserConfigSave>("UserConfigSave")());
    // 2 is the number of DISPLAY_CONN groups under the active device, although
    // GEN_CURRENT_CONNECTIONS holds 0; 1 is GEN_MAX_CONNECTIONS.
    EXPECT_EQ(m_output.lines, (std::vector<Line>{{"This configuration can not be saved. Your configuration contains "
                                                  "currently 2 connections. You can not have more than 1 connections "
                                                  "in a configuration. So remove connection to be allowed to save.",
                                                  0}}));
    Entry<PFN_UserConfigClose>("UserConfigClose")();
}

TEST_F(PluginExportsTest, CommandsAndAvailability)
{
    struct ST_CASE
    {
        std::vector<std::string> options;
        BOOL bFilter;
    } const cases[] = {{{"By vendor"}, FALSE}, {{"By vendor", "By type"}, TRUE}};
    for (const ST_CASE& c : cases) {
        // Each case writes its library before loading afresh, so the new load reads that file.
        WriteLibrary(c.options);
        Load();
        Init();
        CTreeCtrl tree;
        OpenLibrary(tree);
        std::array<BOOL, 7> flags;
        // The 9s mark slots the plug-in does not write: it writes six for the equipment list and
        // five for the network, leaving the last slot of each array at 9.
        flags.fill(9);
        Entry<PFN_EquipListSupportedCommand>("EquipListSupportedCommand")(flags.data());
        EXPECT_EQ(flags, (std::array<BOOL, 7>{0, 0, c.bFilter, 0, 0, 0, 9})) << c.options.size();

        std::array<DWORD, 6> netFlags;
        netFlags.fill(9);
        Entry<PFN_NetConfigSupportedCommand>("NetConfigSupportedCommand")(netFlags.data());
        EXPECT_EQ(netFlags, (std::array<DWORD, 6>{0, 0, 0, 0, 0, 9}));
        Unload();
    }
}

TEST_F(PluginExportsTest, LibraryIsBuiltAgainOnlyForAnotherDescription)
{
    // Two options, so the filter is on.
    WriteLibrary({"A", "B"});
    Load();
    Init();
    CTreeCtrl tree;
    OpenLibrary(tree);
    EXPECT_TRUE(FilterAvailable());

    // The same name in other letters: nothing is read again.
    WriteLibrary({"A"});
    // The protocol now names "LIB_TCP", the same file name in other letters. The library already
    // built is kept, and with it the filter from two options, although the file now holds one.
    WriteProtocol("LIB_TCP");
    SetInfo(Record());
    EXPECT_TRUE(Entry<PFN_EquipListInit>("EquipListInit")(&tree));
    EXPECT_TRUE(FilterAvailable());

    // Another description (an empty root key in it means "SYS_ROOT").
    WriteLibrary({"A"}, "lib_one");
    // lib_one is a different description, so the library is built again from its single option and
    // the filter goes off.
    WriteProtocol("lib_one");
    SetInfo(Record());
    EXPECT_TRUE(Entry<PFN_EquipListInit>("EquipListInit")(&tree));
    EXPECT_FALSE(FilterAvailable());
    EXPECT_TRUE(m_output.lines.empty());
}

// The program's listing file gets the channel part that the root's profile names.
TEST_F(PluginExportsTest, ChannelListingGoesIntoTheProgramsFile)
{
    Load();
    Init();
    EnsureApplication();
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(0, CRect(0, 0, 200, 200), nullptr, 1)) << "cannot make a tree control";
    SetInfo(Record());
    // The listing needs an open channel.
    ASSERT_TRUE(Entry<PFN_UserConfigOpen>("UserConfigOpen")(1, 0, 0, &tree, nullptr, nullptr));
    const std::string strPath = m_install.XmlFolder().string() + "/channel.lst";
    {
        CFile file;
        ASSERT_TRUE(file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite));
        // The listing is written at the file's current position, between the program's own lines.
        file.Write("before\r\n", 8);
        Entry<PFN_UserConfigWriteChannelLSTFile>("UserConfigWriteChannelLSTFile")(&file);
        file.Write("after\r\n", 7);
        file.Close();
    }
    const std::string strText = CTempDir::ReadText(strPath);
    const std::string strDashes(65, '-');
    // Right after "before" come a level-0 title and the "Summary" line at an indent of 2.
    EXPECT_EQ(strText.rfind("before\r\n" + strDashes + "\r\nModule Communication\r\n" + strDashes + "\r\n  Summary\r\n", 0),
        0u);
    EXPECT_NE(strText.find(strDashes + "\r\nTCP/IP Information\r\n" + strDashes + "\r\n"), std::string::npos);
    // The plug-in leaves the position at the listing's end, so "after" ends the file.
    EXPECT_EQ(strText.substr(strText.size() - 7), "after\r\n");
    EXPECT_TRUE(m_output.lines.empty());
}

TEST_F(PluginExportsTest, FilterRows)
{
    struct ST_CASE
    {
        const char* pszName;
        std::vector<std::string> options;
        std::vector<std::string> rows; // the rows written, the terminator included
        int nIndexes;
    };
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back("Option " + std::to_string(i));
    // Sixty characters, more than a 50-byte row holds.
    const std::string strLong(60, 'L');
    // An empty list gives one empty row. The long name is cut to 49 characters plus the
    // terminator. Of twelve options only the first ten fit, with no empty row after them.
    const ST_CASE cases[] = {
        {"empty list", {}, {""}, 0},
        {"long name", {strLong, "B"}, {std::string(49, 'L'), "B", ""}, 2},
        {"twelve options", twelve, std::vector<std::string>(twelve.begin(), twelve.begin() + 10), 10},
    };
    for (const ST_CASE& c : cases) {
        WriteLibrary(c.options);
        Load();
        Init();
        CTreeCtrl tree;
        OpenLibrary(tree);
        // A filter is chosen only when there is more than one option.
        if (c.options.size() > 1)
            Entry<PFN_EquipListSetFilter>("EquipListSetFilter")(1);
        char names[10][50];
        // '#' and 255 mark entries the plug-in leaves unwritten.
        std::memset(names, '#', sizeof(names));
        int indexes[10];
        std::fill(std::begin(indexes), std::end(indexes), 255);
        int nCurrent = -7;
        Entry<PFN_EquipListGetFilter>("EquipListGetFilter")(names, indexes, &nCurrent);
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(std::string(names[i]), c.rows[i]) << c.pszName << " row " << i;
        if (c.rows.size() < 10)
            EXPECT_EQ(names[c.rows.size()][0], '#') << c.pszName;
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(indexes[i], i < c.nIndexes ? i : 255) << c.pszName << " index " << i;
        // The current filter is 1 where it was chosen and 0 otherwise.
        EXPECT_EQ(nCurrent, c.options.size() > 1 ? 1 : 0) << c.pszName;
        Unload();
    }
}

TEST_F(PluginExportsTest, FileFilterNeverPassesTheCallersSize)
{
    Load();
    Init();
    auto pfnFilter = Entry<PFN_EquipListGetFileFilterBoxString>("EquipListGetFileFilterBoxString");
    char szFilter[8];
    std::memset(szFilter, 'x', sizeof(szFilter));
    // With size 0 nothing is written, not even a terminator.
    pfnFilter(szFilter, 0);
    EXPECT_EQ(szFilter[0], 'x');
    // With size 1 only the terminator is written.
    pfnFilter(szFilter, 1);
    EXPECT_EQ(szFilter[0], '\0');
    EXPECT_EQ(szFilter[1], 'x');
    // A null buffer gives no message.
    pfnFilter(nullptr, 100);
    EXPECT_TRUE(m_output.lines.empty());
}

TEST_F(PluginExportsTest, LoadingSeedsTheEdsLibraryWithoutReplacingTheUsersFiles)
{
    const std::filesystem::path shipped = m_install.ToolFolder() / "eds";
    const std::filesystem::path library = m_install.EdsLibraryFolder();
    std::filesystem::create_directories(shipped);
    std::filesystem::create_directories(shipped / "sub");
    std::filesystem::create_directories(library);
    CTempDir::WriteText(shipped / "template.qn", "shipped template");
    CTempDir::WriteText(shipped / "rackopt.qn", "shipped rack");
    // The user's library already has its own rackopt.qn.
    CTempDir::WriteText(library / "rackopt.qn", "user's rack");
    Load();
    // Copied, because the library lacked it.
    EXPECT_EQ(CTempDir::ReadText(library / "template.qn"), "shipped template");
    // Kept: a file already in the library is not replaced.
    EXPECT_EQ(CTempDir::ReadText(library / "rackopt.qn"), "user's rack");
    // Folders under the shipped one are not copied.
    EXPECT_FALSE(std::filesystem::exists(library / "sub"));
}

// The program inserts menu 101 as the channel's "Devices" menu, shows menu 100 on the channel tree and
// toolbar 102 above it; without them the online commands, Download among them, could not be reached.
TEST_F(PluginExportsTest, MenusCarryTheTreeCommandsTheProgramRoutes)
{
    EnsureApplication();
    Load();
    std::map<UINT, std::set<UINT>> ids;
    for (UINT nMenu : {100u, 101u}) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(nMenu)) << nMenu;
        CMenu* pPopup = menu.GetSubMenu(0);
        ASSERT_NE(pPopup, nullptr) << nMenu;
        for (int i = 0; i < pPopup->GetMenuItemCount(); ++i) {
            const UINT nID = pPopup->GetMenuItemID(i);
            // Entries with id 0 (separators and the like) are skipped.
            if (nID == 0)
                continue;
            // Only 20000 to 20100 reach the plug-in from the channel tree.
            EXPECT_TRUE(nID >= 20000 && nID <= 20100) << nMenu << ": " << nID;
            ids[nMenu].insert(nID);
        }
    }
    // These must be in the Devices menu.
    for (UINT nID : {20014u, 20015u, 20016u, 20009u})
        EXPECT_TRUE(ids[101].count(nID)) << nID;
    // These must be in both menus.
    for (UINT nID : {20005u, 20012u, 20003u})
        EXPECT_TRUE(ids[100].count(nID) && ids[101].count(nID)) << nID;

    // The channel toolbar; its buttons and the menus' entries have a prompt and a tool tip.
    std::vector<UINT> buttons;
    ASSERT_TRUE(CToolBarTemplates::Find(102, buttons));
    // 0 stands where the toolbar has a separator.
    EXPECT_EQ(buttons, (std::vector<UINT>{20003, 0, 20005, 20010, 0, 20006, 0, 20014, 20015, 0, 20009}));
    const CResourceBundle* pBundle =
        AfxFindResourceBundleOfModule(reinterpret_cast<const void*>(GetProcAddress(m_hPlugin, "InitDLL")));
    ASSERT_NE(pBundle, nullptr);
    for (const auto& [nMenu, set] : ids)
        for (UINT nID : set) {
            CString str;
            // Find > 0 requires non-empty text before the '\n', with more text after it.
            EXPECT_TRUE(pBundle->LoadString(nID, str) && str.Find('\n') > 0) << nMenu << ": " << nID;
        }
    Unload();
}

TEST_F(PluginExportsTest, ExportsWithoutEffectAndTheirNeutralResults)
{
    EnsureApplication(); // the add-EDS wizard is a dialog
    Load();
    Init();
    // A path that does not exist still returns TRUE, and the plug-in writes a level-0 message.
    EXPECT_TRUE(Entry<PFN_EquipListAddEquipment>("EquipListAddEquipment")("/no/such/file.eds"));
    // A null path returns TRUE and writes no message.
    EXPECT_TRUE(Entry<PFN_EquipListAddEquipment>("EquipListAddEquipment")(nullptr));
    EXPECT_FALSE(Entry<PFN_UserConfigIsModified>("UserConfigIsModified")());
    EXPECT_TRUE(Entry<PFN_UserConfigSetInterfaceApParam>("UserConfigSetInterfaceApParam")(this));
    EXPECT_FALSE(Entry<PFN_UserConfigIsROTS>("UserConfigIsROTS")());
    int nRackOptimised = 3;
    // Returns FALSE and writes 0 over the caller's 3.
    EXPECT_FALSE(Entry<PFN_UserConfigGetROModule>("UserConfigGetROModule")("hEquip 1", nullptr, &nRackOptimised));
    EXPECT_EQ(nRackOptimised, 0);
    // The add-EDS wizard is modal; closing it cancels it.
    QTimer closer;
    QString strWizard;
    // Fires every 20 ms. The call below runs a modal loop, so the timer fires inside it, records
    // the wizard's title and closes the wizard.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* pModal = QApplication::activeModalWidget()) {
            strWizard = pModal->windowTitle();
            pModal->close();
        }
    });
    closer.start(20);
    // Closed without Finish: the program is told nothing was added.
    EXPECT_FALSE(Entry<PFN_EquipListCustomAdd>("EquipListCustomAdd")());
    // Stopped so that later calls are not disturbed.
    closer.stop();
    EXPECT_EQ(strWizard.toStdString(), "EDS Management");
    Entry<PFN_EquipListShowCombo>("EquipListShowCombo")(nullptr);
    Entry<PFN_EquipListComboChanged>("EquipListComboChanged")(nullptr);
    // No channel tree to poll on: nothing starts.
    EXPECT_FALSE(Entry<PFN_UserConfigOnDiag>("UserConfigOnDiag")(1));
    Entry<PFN_UserConfigSetTDRemoteFlag>("UserConfigSetTDRemoteFlag")(1);
    Entry<PFN_EquipListCopyMulti>("EquipListCopyMulti")(0);
    Entry<PFN_UserConfigSetExpertMode>("UserConfigSetExpertMode")(TRUE);
    Entry<PFN_EquipListSetProtocol>("EquipListSetProtocol")(156);
    // Nothing to save without the load and save rules.
    EXPECT_FALSE(Entry<PFN_UserConfigSave>("UserConfigSave")());
    Entry<PFN_NetConfigGetNetwork>("NetConfigGetNetwork")(0);
    // The file copy message, the two network detection lines and the final FATAL.
    EXPECT_EQ(m_output.lines.size(), 4u);
    // The index checks run only on the right count, so a wrong count fails once without reading
    // past the vector.
    if (m_output.lines.size() == 4) {
        // A file that cannot be copied into the library is said, and adds nothing.
        EXPECT_EQ(m_output.lines[0].second, 0);
        EXPECT_NE(m_output.lines[0].first.find("/no/such/file.eds could not be copied"), std::string::npos);
        EXPECT_EQ(m_output.lines[1], Line("Network detection started.", 2));
        EXPECT_EQ(m_output.lines[2], Line("Network detection finished.", 2));
        // No network tree yet: the refresh at the end fails.
        EXPECT_EQ(m_output.lines[3], Line(kFatalInternal, 0));
    }
}

} // namespace
