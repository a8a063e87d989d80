// Loading the protocol plug-in, its guarded entry points and the choice of
// one plug-in at a time.
#include "PluginFixture.h"

#include "AccessDLL.h"
#include "DocChan.h"

#include "platform/ui/Document.h"

#include <array>
#include <functional>

using PluginAccessTest = PluginFixture;

TEST_F(PluginAccessTest, MissingRequiredEntryFailsTheLoadAndUnloads)
{
    // DeleteChannelConfig is missing, so the load fails before InitDLL. Only the unload is logged,
    // and the application keeps no library.
    EXPECT_EQ(Access(PROTO_NO_DELETE), nullptr);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "The function DeleteChannelConfig is not found in libTarvicStubNoDelete.so !");
    EXPECT_EQ(m_boxes[0].nType, UINT(MB_ICONSTOP));
    EXPECT_EQ(Calls(), std::vector<std::string>{"NoDelete unload"});
    EXPECT_EQ(m_pApp->GetAccessDLL(), nullptr);

    // The channel of that protocol does not open.
    m_pApp->SetCurrentChannel(1, 0, PROTO_NO_DELETE);
    // Opening the channel of that protocol creates no document.
    m_pApp->OpenProtocolConfiguration();
    EXPECT_EQ(m_pApp->GetDocTemplate()->GetDocumentCount(), 0);
}

TEST_F(PluginAccessTest, NamesThatAreNoPlainFileOrDoNotLoadLoadNothing)
{
    const std::pair<WORD, std::string> cases[] = {{PROTO_UP, "../stubplugins/Pellory.dll"},
                                                  {PROTO_SUB, "stubplugins/Pellory.dll"},
                                                  {PROTO_MISSING, "libTarvicMissing.so"}};
    // A name with a parent or sub-folder part fails like a file that does not exist. Each one
    // gives one stop box naming the file.
    for (const auto& [wProtocol, strName] : cases) {
        SCOPED_TRACE(strName);
        m_boxes.clear();
        EXPECT_EQ(Access(wProtocol), nullptr);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].strText, "Can not load " + strName + " !");
        EXPECT_EQ(m_boxes[0].nType, UINT(MB_ICONSTOP));
    }
    // Nothing was ever loaded, so no stub logged anything, not even an unload.
    EXPECT_TRUE(Calls().empty());

    // Without a test folder, plug-ins come from lib/tarvic beside the program's folder.
    CDllModule::SetFolder("");
    std::string strFolder = CDllModule::GetFolder().str();
    std::string strExe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/../";
    // rfind(..., 0) == 0 is a prefix test: the folder starts with the program's folder followed by
    // "/../".
    EXPECT_EQ(strFolder.rfind(strExe, 0), 0u) << strFolder;
    EXPECT_EQ(strFolder.substr(strFolder.size() - 8), "/tarvic/");
    // Restores the stub folder so later tests load the stub plug-ins.
    CDllModule::SetFolder(TARVIC_STUB_PLUGIN_DIR);
}

TEST_F(PluginAccessTest, InitDllFailureIsABoxAndUnloads)
{
    // Tells the stub to make InitDLL fail. The log shows InitDLL was called and the library was
    // then unloaded.
    Request("fail InitDLL\n");
    EXPECT_EQ(Access(PROTO_A), nullptr);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "Error InitDLL!");
    EXPECT_EQ(m_boxes[0].nType, UINT(MB_ICONSTOP));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A InitDLL output=set mode=0", "A unload"}));
}

TEST_F(PluginAccessTest, CallOnAFreedLibraryIsRefused)
{
    CAccessDLL access;
    access.SetName("libTarvicStubA.so");
    ASSERT_TRUE(access.LoadPlugin(TRUE));
    // After Free, each guarded call returns FALSE without reaching the stub and shows its own
    // MB_OK box, so two calls give two boxes.
    access.Free();
    ClearCalls();
    EXPECT_FALSE(access.UserConfigSave());
    EXPECT_FALSE(access.EquipListRefresh());
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].strText, "Error: libTarvicStubA.so is not loaded!");
    EXPECT_EQ(m_boxes[0].nType, UINT(MB_OK));
    EXPECT_FALSE(access.CheckFunction(ENTRY_COUNT));
    EXPECT_EQ(Calls(), std::vector<std::string>{});
}

TEST_F(PluginAccessTest, OptionalEntriesAndNeverFetchedOnesAreSilent)
{
    CAccessDLL* pAccess = Access(PROTO_NO_DIAG);
    ASSERT_NE(pAccess, nullptr);
    // Optional entries missing from this library return FALSE without a box.
    EXPECT_FALSE(pAccess->UserConfigOnDiag(1));
    EXPECT_FALSE(pAccess->EquipListCopyMulti(5));
    EXPECT_TRUE(pAccess->UserConfigUpdateIP(std::array<BYTE, 4>{1, 2, 3, 4}.data()));
    EXPECT_TRUE(m_boxes.empty());

    CAccessDLL* pFull = Access(PROTO_A);
    ASSERT_NE(pFull, nullptr);
    // EquipListCopyMulti returns FALSE even on the full stub, and the stub never logs it. The same
    // holds for UserConfigSetInterfaceApParam.
    EXPECT_FALSE(pFull->EquipListCopyMulti(5));
    EXPECT_TRUE(pFull->UserConfigOnDiag(1));
    for (const std::string& strLine : Calls()) {
        EXPECT_EQ(strLine.find("EquipListCopyMulti"), std::string::npos);
        EXPECT_EQ(strLine.find("UserConfigSetInterfaceApParam"), std::string::npos);
    }
    EXPECT_TRUE(Called("A UserConfigOnDiag 1"));
}

TEST_F(PluginAccessTest, FileFilterCarriesTheBufferSize)
{
    CAccessDLL* pAccess = Access(PROTO_A);
    ASSERT_NE(pAccess, nullptr);
    char szFilter[4];
    // "EDS" plus its terminator fills the 4-byte buffer exactly. The size reaches the stub, as its
    // log line shows.
    EXPECT_TRUE(pAccess->EquipListGetFileFilterBoxString(szFilter, sizeof(szFilter)));
    EXPECT_STREQ(szFilter, "EDS");
    EXPECT_TRUE(Called("A EquipListGetFileFilterBoxString 4"));
}

TEST_F(PluginAccessTest, StartCallsInitThenExpertModeThenProtocol)
{
    int nCleared = 0;
    // Counts how often the device library is cleared during a start.
    m_pApp->SetClearDeviceLibraryFunction([&] { ++nCleared; });
    m_pApp->GetSettings().SetExpertMode(1);
    ASSERT_NE(Access(PROTO_A), nullptr);
    // Start order: InitDLL, then expert mode, then the protocol.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A InitDLL output=set mode=0", "A UserConfigSetExpertMode 1",
                                                 "A EquipListSetProtocol 156"}));
    EXPECT_EQ(nCleared, 1);
    EXPECT_NE(ReadFile(std::filesystem::path(m_pApp->GetConfigDirectory()) / "Tarvic.log")
                  .find("Stub plug-in A started."),
              std::string::npos);

    // While the configuration waits for its conversion, no protocol is set.
    m_pApp->GetSettings().SetConverted(1);
    m_pApp->GetSettings().SetExpertMode(0);
    ClearCalls();
    ASSERT_NE(Access(PROTO_B), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A unload", "B InitDLL output=set mode=0",
                                                 "B UserConfigSetExpertMode 0"}));
    EXPECT_EQ(nCleared, 1);
}

TEST_F(PluginAccessTest, OnePluginAtATime)
{
    CAccessDLL* pA = Access(PROTO_A);
    ASSERT_NE(pA, nullptr);
    // Asking for the loaded protocol again returns the same object without restarting it.
    EXPECT_EQ(Access(PROTO_A), pA);
    ASSERT_NE(Access(PROTO_B), nullptr);
    ASSERT_NE(Access(PROTO_A), nullptr);
    std::vector<std::string> calls = Calls();
    // Each switch unloads the old library before the new one starts. Each start logs three lines,
    // so A's second InitDLL is the third line from the end.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "A InitDLL output=set mode=0"), 2);
    EXPECT_LT(IndexOf("A unload"), IndexOf("B InitDLL output=set mode=0"));
    EXPECT_LT(IndexOf("B unload"), static_cast<int>(calls.size()) - 3); // before A's second start
    EXPECT_EQ(calls[calls.size() - 3], "A InitDLL output=set mode=0");

    // An empty protocol key unloads the library without a box.
    m_pApp->SetCurrentProtocolKey("");
    EXPECT_EQ(m_pApp->GetAccessDLL(), nullptr);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PluginAccessTest, DeleteChannelConfigChoosesTheLibrary)
{
    // Nothing loaded: a temporary copy, never started.
    m_pApp->DeleteChannelConfig(Key(PROTO_A), 1, 0, 2);
    // With nothing loaded, a temporary copy runs the deletion without InitDLL and is then
    // unloaded.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A DeleteChannelConfig 1 0 2", "A unload"}));

    // The same library loaded: that one, which stays.
    ASSERT_NE(Access(PROTO_A), nullptr);
    ClearCalls();
    m_pApp->DeleteChannelConfig(Key(PROTO_A), 2, 0, 1);
    // When the same library is loaded, that instance is used and stays loaded.
    EXPECT_EQ(Calls(), std::vector<std::string>{"A DeleteChannelConfig 2 0 1"});

    // Another, non-default plug-in loaded: nothing happens.
    ClearCalls();
    // A different, non-default plug-in is loaded, so the call is dropped.
    m_pApp->DeleteChannelConfig(Key(PROTO_B), 1, 0, 2);
    EXPECT_TRUE(Calls().empty());

    // The default plug-in loaded: a temporary copy of the wanted one.
    ASSERT_NE(Access(PROTO_DEFAULT), nullptr);
    ClearCalls();
    m_pApp->DeleteChannelConfig(Key(PROTO_B), 1, 0, 2);
    // With the default plug-in loaded, a temporary copy of B does the work and is unloaded. The
    // default stays.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"B DeleteChannelConfig 1 0 2", "B unload"}));

    // No key: nothing; a library without the entry: its box, and it is freed.
    ClearCalls();
    m_pApp->DeleteChannelConfig("", 1, 0, 2);
    m_pApp->DeleteChannelConfig(Key(PROTO_NO_DELETE), 1, 0, 2);
    // An empty key does nothing. A library without the entry is freed after its box, while the
    // loaded library stays in place.
    EXPECT_EQ(Calls(), std::vector<std::string>{"NoDelete unload"});
    EXPECT_TRUE(BoxShown("The function DeleteChannelConfig is not found in libTarvicStubNoDelete.so !"));
    EXPECT_NE(m_pApp->GetAccessDLL(), nullptr);
}

TEST_F(PluginAccessTest, MultiConfigurationPrefixesBoardAndChannel)
{
    struct ST_CASE
    {
        const char* pszLine; // the stub's line without "board=.. channel=.."
        std::function<BOOL(CAccessDLL&)> call;
    };
    // These are static so the captureless lambdas below can reach them.
    static BYTE byAddress[4] = {9, 8, 7, 6};
    static DWORD dw = 0;
    static DWORD dwSlots[5] = {};
    static char szText[300];
    const ST_CASE cases[] = {
        {"UserConfigSave", [](CAccessDLL& a) { return a.UserConfigSave(); }},
        {"UserConfigClose", [](CAccessDLL& a) { return a.UserConfigClose(); }},
        {"UserConfigIsModified", [](CAccessDLL& a) { return a.UserConfigIsModified(); }},
        {"UserConfigOnCommand 20001", [](CAccessDLL& a) { return a.UserConfigOnCommand(20001); }},
        {"UserConfigOnSupportedCommand 20002", [](CAccessDLL& a) { return a.UserConfigOnSupportedCommand(20002, &dw); }},
        {"UserConfigGetTreeImage 11", [](CAccessDLL& a) { return a.UserConfigGetTreeImage(11, &dw); }},
        {"UserConfigGetTreeString 12", [](CAccessDLL& a) { return a.UserConfigGetTreeString(12, szText); }},
        {"UserConfigDropFromEquipList 13", [](CAccessDLL& a) { return a.UserConfigDropFromEquipList(13); }},
        {"UserConfigDropFromOnLineList 14", [](CAccessDLL& a) { return a.UserConfigDropFromOnLineList(14); }},
        {"UserConfigWriteChannelLSTFile file=null", [](CAccessDLL& a) { return a.UserConfigWriteChannelLSTFile(nullptr); }},
        {"UserConfigOnDiag 1", [](CAccessDLL& a) { return a.UserConfigOnDiag(1); }},
        {"UserConfigUpdateIP 9.6", [](CAccessDLL& a) { return a.UserConfigUpdateIP(byAddress); }},
        {"EquipListCopy 15", [](CAccessDLL& a) { return a.EquipListCopy(15); }},
        {"NetConfigGetNetwork 0", [](CAccessDLL& a) { return a.NetConfigGetNetwork(0); }},
        {"NetConfigInit tree=null", [](CAccessDLL& a) { return a.NetConfigInit(nullptr); }},
        {"NetConfigRefresh", [](CAccessDLL& a) { return a.NetConfigRefresh(); }},
        {"NetConfigSupportedCommand", [](CAccessDLL& a) { return a.NetConfigSupportedCommand(dwSlots); }},
        {"NetConfigImport", [](CAccessDLL& a) { return a.NetConfigImport(); }},
        {"NetConfigOnProperty", [](CAccessDLL& a) { return a.NetConfigOnProperty(); }},
        {"NetConfigCopy 16", [](CAccessDLL& a) { return a.NetConfigCopy(16); }},
        {"NetConfigOnLine", [](CAccessDLL& a) { return a.NetConfigOnLine(); }},
    };
    // Guards against dropping a case from the table.
    ASSERT_EQ(std::size(cases), 21u);
    for (const auto& [wProtocol, strPrefix] :
         {std::pair<WORD, std::string>{PROTO_MULTI, "Multi "}, std::pair<WORD, std::string>{PROTO_A, "A "}}) {
        CAccessDLL* pAccess = Access(wProtocol);
        ASSERT_NE(pAccess, nullptr);
        ST_CONFIG_INFO info {};
        info.dwSize = sizeof info;
        info.wVersion = 1;
        // Board 1 and channel 0 are handed to the library before the calls.
        info.dwBoard = 1;
        info.dwChannel = 0;
        pAccess->UserConfigSetInfo(&info);
        EXPECT_EQ(pAccess->GetBoard(), 1u);
        for (const ST_CASE& c : cases) {
            SCOPED_TRACE(strPrefix + c.pszLine);
            ClearCalls();
            // Every call reaches the stub and returns nonzero.
            EXPECT_NE(c.call(*pAccess), 0);
            std::string strLine = c.pszLine;
            std::string strExpected = strPrefix;
            if (wProtocol == PROTO_MULTI) {
                size_t n = strLine.find(' ');
                // For the multi plug-in, " board=1 channel=0" follows the function name. For
                // example, "UserConfigOnCommand 20001" becomes "Multi UserConfigOnCommand board=1
                // channel=0 20001", and "NetConfigRefresh" becomes "Multi NetConfigRefresh board=1
                // channel=0".
                strExpected += strLine.substr(0, n) + " board=1 channel=0" + (n == std::string::npos ? "" : strLine.substr(n));
            } else {
                strExpected += strLine;
            }
            EXPECT_EQ(Calls(), std::vector<std::string>{strExpected});
        }
    }
    // No call in either pass showed a box.
    EXPECT_TRUE(m_boxes.empty());
}
