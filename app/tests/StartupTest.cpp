// The start as a whole: command line, locks, rights, configuration folder.
#include "AppFixture.h"

#include "platform/ProfileFile.h"

#include <QWidget>

#include <atomic>
#include <barrier>
#include <sys/stat.h>
#include <thread>

namespace {

// Both texts are matched as substrings, the first in the trace and the second in the message box.
constexpr const char* kUnknownLine = "unknown command line. Supported command line: /STEP_DEV and /TPF_IN";
constexpr const char* kNotStandAlone = "This tool is not a stand alone tool.";

}

class StartupTest : public AppFixture
{
};

TEST_F(StartupTest, CommandLines)
{
    struct Case {
        const char* pszLine;
        BOOL bOk;
        int nMode;
        const char* pszDirectory;
        const char* pszTrace; // a trace line it must leave
    };
    // The cases show the parsing rules: case and surrounding spaces are ignored, a word after
    // /STEP_DEV fails, and /TPF_IN needs a colon and a directory. Spaces right after the colon are
    // dropped, while spaces inside the path are kept.
    const Case kCases[] = {
        {"", FALSE, 0, "", kUnknownLine},
        {"/STEP_DEV", TRUE, LAUNCH_STEP_DEV, "", "Step Dev"},
        {"  /step_dev ", TRUE, LAUNCH_STEP_DEV, "", "Step Dev"},
        {"/STEP_DEV extra", FALSE, 0, "", kUnknownLine},
        {"/TPF_IN", FALSE, 0, "", kUnknownLine},
        {"x /TPF_IN:d", FALSE, 0, "", kUnknownLine},
        {"/TPF_IN:  Dir/Ab", TRUE, LAUNCH_TPF_IN, "Dir/Ab", "Step Final"},
        {"/tpf_in:/home/Host Project", TRUE, LAUNCH_TPF_IN, "/home/Host Project", "Step Final"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszLine);
        // The old trace file is removed, so TraceText sees only the lines of this case.
        std::filesystem::remove(m_pathState / "Tarvic.log");
        m_boxes.clear();
        auto pApp = NewApp(c.pszLine);
        // Tracing is switched on and pointed at the state folder whose log was just removed, so
        // each case writes a fresh file.
        pApp->GetTraceLog().SetEnabled(true);
        pApp->GetTraceLog().SetDirectory(m_pathState.string());
        CString strDirectory;
        EXPECT_EQ(pApp->ParseCommandLine(strDirectory), c.bOk);
        std::string strTrace = TraceText();
        EXPECT_NE(strTrace.find(c.pszTrace), std::string::npos) << strTrace;
        // A good line shows no box; a bad line shows exactly one box, and it says the tool is not
        // stand-alone.
        if (c.bOk) {
            EXPECT_EQ(pApp->GetLaunchMode(), c.nMode);
            EXPECT_EQ(strDirectory.str(), c.pszDirectory);
            EXPECT_TRUE(m_boxes.empty());
        } else {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_NE(m_boxes[0].strText.find(kNotStandAlone), std::string::npos);
        }
    }
}

// An empty command line makes InitInstance fail before any window is made, but only after the
// start line has already been traced.
TEST_F(StartupTest, EmptyCommandLineEndsTheStartWithoutWindow)
{
    auto pApp = NewApp("");
    EXPECT_FALSE(pApp->InitInstance());
    EXPECT_EQ(pApp->GetMainWindow(), nullptr);
    EXPECT_TRUE(BoxShown(kNotStandAlone));
    std::string strTrace = TraceText();
    EXPECT_NE(strTrace.find("Tarvic started"), std::string::npos);
    EXPECT_NE(strTrace.find(kUnknownLine), std::string::npos);
}

TEST_F(StartupTest, TraceOffWritesNoFile)
{
    // Setting the system value Log to 0 turns tracing off, so even a failed start leaves no
    // Tarvic.log.
    SetSystemNumber("Log", 0);
    auto pApp = NewApp("");
    EXPECT_FALSE(pApp->InitInstance());
    EXPECT_FALSE(pApp->IsTraceLogOn());
    EXPECT_FALSE(std::filesystem::exists(m_pathState / "Tarvic.log"));
}

TEST_F(StartupTest, NormalStartShowsTheWindowAndLogsTheMode)
{
    InstallShippedCatalogue();
    // NewApp with no argument starts as /STEP_DEV, as the traced command line below confirms.
    auto pApp = NewApp();
    ASSERT_TRUE(pApp->InitInstance());
    ASSERT_NE(pApp->GetMainWindow(), nullptr);
    EXPECT_TRUE(pApp->GetMainWindow()->isVisible());
    EXPECT_EQ(pApp->GetMainWindow()->windowTitle().toStdString(), "Tarvic");
    EXPECT_TRUE(m_boxes.empty()) << m_boxes[0].strText;
    std::string strLog = ReadFile(m_pathConfigRoot / "config01" / "Tarvic.log");
    // rfind at position 0 returns 0 only when the log starts with the header, so this checks the
    // header is the first thing written.
    EXPECT_EQ(strLog.rfind("--- LOGGER > File Tarvic.log Open AT ", 0), 0u) << strLog;
    EXPECT_NE(strLog.find("Information  Normal mode\r\n"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("Information  Configuration loaded\r\n"), std::string::npos) << strLog;
    std::string strTrace = TraceText();
    // Each text must appear in the trace word for word. The user line records the group id of the
    // account, here the administrators' 544.
    for (const char* psz : {"Command line: /STEP_DEV", "Step Dev", "User logging Windows 544",
                            "is current configuration directory",
                            "files of the current cofiguration are correclty in read write mode"})
        EXPECT_NE(strTrace.find(psz), std::string::npos) << psz;
    // ExitInstance returns 0 and releases both the main window and the instance mutex.
    EXPECT_EQ(pApp->ExitInstance(), 0);
    EXPECT_EQ(pApp->GetMainWindow(), nullptr);
    EXPECT_EQ(pApp->GetInstanceMutex(), nullptr);
}

TEST_F(StartupTest, MissingConfigPathCreatesConfig01AndRecordsIt)
{
    InstallShippedCatalogue();
    auto pApp = NewApp();
    ASSERT_TRUE(pApp->InitInstance());
    EXPECT_TRUE(std::filesystem::is_directory(m_pathConfigRoot / "config01"));
    EXPECT_EQ(std::string(pApp->GetConfigDirectory()), (m_pathConfigRoot / "config01").string());
    char sz[64] = {};
    // With no "configpath.ini" at the start, the default folder config01 is created and its name
    // is written under SYSTEM/ConfigPath.
    GetPrivateProfileString("SYSTEM", "ConfigPath", "", sz, sizeof sz,
                            (m_pathConfigRoot / "configpath.ini").c_str());
    EXPECT_STREQ(sz, "config01");
}

// A rename of the active configuration cut short between its folder and "configpath.ini": the start opens
// the folder under its new name and the pointer follows; a folder gone without such a rename is made again
// empty, and the start says so.
TEST_F(StartupTest, TheStartFollowsARenameCutShortAndSaysWhenTheFolderIsGone)
{
    InstallShippedCatalogue();
    const std::string strIni = (m_pathConfigRoot / "configpath.ini").string();
    std::filesystem::create_directories(m_pathConfigRoot / "Prod");
    WriteFile(m_pathConfigRoot / "Prod" / "DescCnf.ini", "[desccnf]\r\nDescription=kept\r\n");
    // ConfigPath still names the old folder "Main", and ConfigPathRenaming names "Prod", the only
    // folder that exists; this is the state a rename leaves when it stops between the two steps.
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", "Main", strIni.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPathRenaming", "Prod", strIni.c_str()));
    {
        auto pApp = NewApp();
        ASSERT_TRUE(pApp->InitInstance());
        EXPECT_EQ(std::string(pApp->GetConfigDirectory()), (m_pathConfigRoot / "Prod").string());
        EXPECT_FALSE(std::filesystem::exists(m_pathConfigRoot / "Main"));
        // The pointer ends up naming only "Prod", and the renaming key is dropped from the file.
        EXPECT_EQ(ReadFile(strIni), "[SYSTEM]\r\nConfigPath=Prod\r\n");
        const std::string strLog = ReadFile(m_pathConfigRoot / "Prod" / "Tarvic.log");
        // Following an unfinished rename counts as normal, so nothing is logged as a warning.
        EXPECT_EQ(strLog.find("Warning"), std::string::npos) << strLog;
        EXPECT_EQ(pApp->ExitInstance(), 0);
    }
    // The ini still points to "Prod", but the folder is now gone without any pending rename, so
    // the next start must make it again.
    std::filesystem::rename(m_pathConfigRoot / "Prod", m_pathRoot / "moved away");
    auto pApp = NewApp();
    ASSERT_TRUE(pApp->InitInstance());
    EXPECT_TRUE(std::filesystem::is_directory(m_pathConfigRoot / "Prod"));
    const std::string strLog = ReadFile(m_pathConfigRoot / "Prod" / "Tarvic.log");
    EXPECT_NE(strLog.find("Warning      The folder " + (m_pathConfigRoot / "Prod").string() +
                          " of the current configuration was not found: an empty configuration was created there."),
              std::string::npos) << strLog;
}

TEST_F(StartupTest, UncreatableFolderIsReportedAndTheStartGoesOn)
{
    InstallShippedCatalogue();
    // The stored-data directory lies below a plain file: nothing can be made there.
    WriteFile(m_pathRoot / "plainfile", "x");
    // A path below a plain file cannot be created, and the system reports ENOTDIR.
    SetSystem("StoredDataDirectory", (m_pathRoot / "plainfile" / "stored").string());
    auto pApp = NewApp();
    EXPECT_TRUE(pApp->InitInstance());
    std::string strPath = (m_pathRoot / "plainfile" / "stored" / "Config" / "config01").string();
    // The box and the trace must both carry the full path and the numeric error code.
    std::string strExpected = "Impossible to create configuration directory " + strPath + ". Error " +
                              std::to_string(ENOTDIR) + ".";
    EXPECT_TRUE(BoxShown(strExpected)) << (m_boxes.empty() ? "" : m_boxes[0].strText);
    EXPECT_NE(TraceText().find(strExpected), std::string::npos);
}

TEST_F(StartupTest, FileWithoutWriteBitEndsTheStartOnlyDirectlyInTheFolder)
{
    InstallShippedCatalogue();
    // A read-only file in a subfolder such as EDS does not stop the start, while a read-only file
    // directly in the configuration folder does.
    std::filesystem::path config = m_pathConfigRoot / "config01";
    std::filesystem::create_directories(config / "EDS");
    WriteFile(config / "EDS" / "locked.eds", "x");
    ::chmod((config / "EDS" / "locked.eds").c_str(), 0444);
    {
        // This first app is scoped, so it is destroyed before the second start.
        auto pApp = NewApp();
        EXPECT_TRUE(pApp->InitInstance());
    }
    // locked.ini sits directly in the configuration folder, so this second start is refused.
    WriteFile(config / "locked.ini", "x");
    ::chmod((config / "locked.ini").c_str(), 0444);
    m_boxes.clear();
    auto pApp = NewApp();
    EXPECT_FALSE(pApp->InitInstance());
    std::string strExpected = "The file " + (config / "locked.ini").string() + " is inaccessible.";
    ASSERT_EQ(m_boxes.size(), 1u);
    // rfind at position 0 checks that the box text starts with the expected sentence; more text
    // may follow it.
    EXPECT_EQ(m_boxes[0].strText.rfind(strExpected, 0), 0u) << m_boxes[0].strText;
    EXPECT_NE(TraceText().find(strExpected), std::string::npos);
    EXPECT_EQ(pApp->GetMainWindow(), nullptr);
}

TEST_F(StartupTest, SecondInstanceIsRefused)
{
    // Another holder of the instance mutex stands in for a running copy of the program.
    CNamedMutex other(CConsoleApp::INSTANCE_MUTEX_NAME);
    // Lock(0) does not wait, and WAIT_OBJECT_0 means this test now owns the mutex.
    ASSERT_EQ(other.Lock(0), WAIT_OBJECT_0);
    auto pApp = NewApp();
    EXPECT_FALSE(pApp->InitInstance());
    EXPECT_TRUE(BoxShown("The previous instance of the Tarvic must be closed by user before launching new one."));
    EXPECT_EQ(pApp->GetMainWindow(), nullptr);
    // The mutex is released so later tests can start.
    other.Unlock();
}

TEST_F(StartupTest, OfTenStartedTogetherExactlyOneRuns)
{
    constexpr int kStarts = 10;
    std::vector<std::unique_ptr<CConsoleApp>> apps;
    for (int i = 0; i < kStarts; ++i)
        apps.push_back(NewApp());
    // These counters are atomic because the handler and the winner count are updated from ten
    // threads at once.
    std::atomic<int> nWinners {0}, nBoxes {0};
    MessageBoxHandler previous = SetMessageBoxHandler([&](const CString&, const CString&, UINT) {
        ++nBoxes;
        return IDOK;
    });
    // The barrier releases all ten threads only after every one has arrived, so the instance
    // checks run together.
    std::barrier sync(kStarts);
    std::vector<std::thread> threads;
    for (int i = 0; i < kStarts; ++i)
        threads.emplace_back([&, i] {
            sync.arrive_and_wait();
            if (apps[static_cast<size_t>(i)]->CheckSingleInstance())
                ++nWinners;
        });
    for (std::thread& t : threads)
        t.join();
    // The handler is put back before the checks, so a failing expectation cannot leave the
    // counting handler installed.
    SetMessageBoxHandler(previous);
    EXPECT_EQ(nWinners.load(), 1);
    // Each of the nine losers shows exactly one box.
    EXPECT_EQ(nBoxes.load(), kStarts - 1);
}

TEST_F(StartupTest, RightsByGroup)
{
    const std::string strOwn = OwnGroupName();
    ASSERT_FALSE(strOwn.empty()) << "the user's group has no name";
    struct Case {
        std::string strAdmins;
        std::string strPowerUsers;
        DWORD dwRid;
    };
    // Empty lists give administrator rights. Group lists are comma separated, and an unknown name
    // before the user's own group does not hide it. The administrator list is checked before the
    // power-user list. A user in neither list gets 0.
    const Case kCases[] = {
        {"", "", RID_ADMINISTRATORS},
        {"tarvic-no-such-group, " + strOwn, "", RID_ADMINISTRATORS},
        {"tarvic-no-such-group", strOwn, RID_POWER_USERS},
        {"tarvic-no-such-group", "tarvic-other-group", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.strAdmins + " / " + c.strPowerUsers);
        SetSystem("AdministratorGroups", c.strAdmins);
        SetSystem("PowerUserGroups", c.strPowerUsers);
        EXPECT_EQ(GetUserGroupRid(), c.dwRid);
    }
}

TEST_F(StartupTest, UserInNeitherGroupIsRefusedInBothModes)
{
    SetSystem("AdministratorGroups", "tarvic-no-such-group");
    auto pApp = NewApp();
    EXPECT_FALSE(pApp->InitInstance());
    EXPECT_TRUE(BoxShown("This Tarvic can not access to registry."));
    // The mask 0xF0 keeps the icon bits of the box type, which must be the stop icon.
    EXPECT_EQ(m_boxes.back().nType & 0xF0, static_cast<UINT>(MB_ICONSTOP));
    pApp->ExitInstance(); // gives the instance lock back

    m_boxes.clear();
    std::filesystem::create_directories(m_pathRoot / "host");
    std::filesystem::create_directories(m_pathRoot / "project");
    WriteFile(m_pathRoot / "host" / "TPF_IN.XML",
              TpfInXml((m_pathRoot / "project").c_str(), "PLC_1", ValidTpfParams()));
    // NoErrorMutex set to 1 lets the host start pass the host lock check, so it reaches the rights
    // check, where it must be refused as well.
    SetSystemNumber("NoErrorMutex", 1);
    auto pHostApp = NewApp(("/TPF_IN:" + (m_pathRoot / "host").string()).c_str());
    EXPECT_FALSE(pHostApp->InitInstance());
    EXPECT_TRUE(BoxShown("This Tarvic can not access to registry."));
}

TEST_F(StartupTest, PowerUserStartsAndIsRecorded)
{
    InstallShippedCatalogue();
    SetSystem("AdministratorGroups", "tarvic-no-such-group");
    SetSystem("PowerUserGroups", OwnGroupName());
    auto pApp = NewApp();
    ASSERT_TRUE(pApp->InitInstance());
    EXPECT_TRUE(pApp->IsPowerUser());
    EXPECT_NE(TraceText().find("User logging Windows 547"), std::string::npos);
}

class HostStartTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        m_pathHost = m_pathRoot / "Host" / "Dir";
        m_pathProject = m_pathRoot / "project";
        std::filesystem::create_directories(m_pathProject);
        std::filesystem::create_directories(m_pathHost);
        // The host start takes the host folder after "/TPF_IN:". The folder holds TPF_IN.XML, and
        // WriteTpfIn must rewrite that file before each start.
        m_strCommandLine = "/TPF_IN:" + m_pathHost.string();
    }
    // The host's file for one start (a start deletes it).
    void WriteTpfIn()
    {
        // The semaphore name contains a slash and a space; HostLockFile below turns it into a file
        // name through CNamedMutex::SafeName.
        std::vector<TpfParam> params = ValidTpfParams();
        for (TpfParam& p : params)
            if (p.first == "ProjectExistanceSemaphoreName")
                p.second = "Host Project/1";
        WriteFile(m_pathHost / "TPF_IN.XML", TpfInXml(m_pathProject.c_str(), "PLC_1", params));
    }
    // This is the lock file the runtime folder would hold for the host's semaphore.
    std::filesystem::path HostLockFile() const
    {
        return m_pathRuntime / (CNamedMutex::SafeName("Host Project/1") + ".lock");
    }

    std::filesystem::path m_pathHost, m_pathProject;
    std::string m_strCommandLine;
};

TEST_F(HostStartTest, FailedLoadEndsWithItsTrace)
{
    auto pApp = NewApp(m_strCommandLine.c_str());
    EXPECT_FALSE(pApp->InitInstance());
    EXPECT_TRUE(BoxShown("The file " + (m_pathHost / "TPF_IN.XML").string() + " was not found"));
    EXPECT_NE(TraceText().find("Error: file " + m_pathHost.string() + " not loaded"), std::string::npos);
    // When the host file cannot be loaded, the start leaves the host status at "CONSOLE NOT
    // READY".
    EXPECT_EQ(pApp->GetHostStatus().str(), "CONSOLE NOT READY");
}

TEST_F(HostStartTest, HostLockThatDidNotExistEndsTheStart)
{
    WriteTpfIn();
    // The previous run left files waiting for the host.
    WriteFile(m_pathProject / "TPF_OUT.XML",
              "<R><SubsystemList><SubsystemItem><DeviceList><DeviceItem><ParameterList>"
              "<P Name=\"ProjectStatus\" Value=\"ToBeSynchronized\"/>"
              "</ParameterList></DeviceItem></DeviceList></SubsystemItem></SubsystemList></R>");
    auto pApp = NewApp(m_strCommandLine.c_str());
    EXPECT_FALSE(pApp->InitInstance());
    std::string strExpected = "Error. The semaphore Host Project/1 defined TPL_IN.XML could not be opened.";
    EXPECT_TRUE(BoxShown(strExpected));
    EXPECT_NE(TraceText().find(strExpected), std::string::npos);
    // With NoErrorMutex at its default, a host lock that does not exist ends the start and leaves
    // no host mutex held.
    EXPECT_EQ(pApp->GetHostMutex(), nullptr);
    // Our attempt leaves no lock file that a later start would take for the host's.
    EXPECT_FALSE(std::filesystem::exists(HostLockFile()));
    // The ToBeSynchronized status from the earlier TPF_OUT.XML is still reported, even though the
    // start was refused.
    EXPECT_TRUE(pApp->IsHostSaidToBeSynchronized());
    EXPECT_EQ(pApp->GetHostStatus().str(), "CONSOLE NOT READY");
}

TEST_F(HostStartTest, AcceptedHostLockReachesTheOpeningStep)
{
    struct Case {
        const char* pszName;
        bool bHostMadeLock;
        DWORD dwNoErrorMutex;
    };
    // There are two ways past the host lock: the host holds "Host Project/1", or NoErrorMutex is 1
    // with no lock present.
    for (const Case& c : {Case {"host made its lock", true, 0}, Case {"NoErrorMutex", false, 1}}) {
        SCOPED_TRACE(c.pszName);
        m_boxes.clear();
        // The lock file, the log and the boxes are cleared for each case, so the second case does
        // not inherit the first case's lock or trace.
        std::filesystem::remove(HostLockFile());
        std::filesystem::remove(m_pathState / "Tarvic.log");
        SetSystemNumber("NoErrorMutex", c.dwNoErrorMutex);
        std::unique_ptr<CNamedMutex> pHost;
        // This CNamedMutex stays alive for the whole iteration, so the lock is held while the app
        // starts.
        if (c.bHostMadeLock)
            pHost = std::make_unique<CNamedMutex>("Host Project/1");
        WriteTpfIn();
        auto pApp = NewApp(m_strCommandLine.c_str());
        // The opening step runs; without the host's tool folder it ends the start.
        EXPECT_FALSE(pApp->InitInstance());
        // Exactly two boxes appear: the opening notice, and the error that Tools/Eip is missing.
        ASSERT_EQ(m_boxes.size(), 2u);
        EXPECT_TRUE(BoxShown("The configuration is taken from Merin Pro directory."));
        EXPECT_TRUE(BoxShown("Error, the directory " + (m_pathProject / "Tools/Eip").string() + " is absent"));
        EXPECT_FALSE(pApp->IsHostSaidToBeSynchronized()); // no previous TPF_OUT.XML
        ASSERT_NE(pApp->GetHostMutex(), nullptr);
        EXPECT_NE(pApp->GetInstanceMutex(), nullptr);
        // An empty host status separates a start that reached the opening step from the "CONSOLE
        // NOT READY" of the earlier refusals.
        EXPECT_TRUE(pApp->GetHostStatus().IsEmpty());
        std::string strTrace = TraceText();
        EXPECT_NE(strTrace.find("File " + m_pathHost.string() + " successfully loaded"), std::string::npos);
        EXPECT_NE(strTrace.find("Opening Mode Open"), std::string::npos);
        pApp->ExitInstance();
    }
}

TEST_F(HostStartTest, OpeningStepSetsTheConfigurationAndTheStartGoesOn)
{
    InstallShippedCatalogue();
    CNamedMutex host("Host Project/1");
    // The host start opens the configuration folder PLC_1_P-0042, which holds a copy of
    // DescCnf.ini from the project's Tools/Eip folder.
    std::filesystem::path config = m_pathConfigRoot / "PLC_1_P-0042";
    std::filesystem::create_directories(m_pathProject / "Tools/Eip");
    WriteFile(m_pathProject / "Tools/Eip/DescCnf.ini", "[desccnf]\r\n");
    WriteTpfIn();
    auto pApp = NewApp(m_strCommandLine.c_str());
    ASSERT_TRUE(pApp->InitInstance());
    // DescCnf.ini from Tools/Eip must have been copied into the new configuration folder, and the
    // log must be written there.
    EXPECT_TRUE(std::filesystem::exists(config / "DescCnf.ini"));
    EXPECT_EQ(std::string(pApp->GetConfigDirectory()), config.string());
    EXPECT_TRUE(std::filesystem::exists(config / "Tarvic.log"));
    // A host start gets the EtherNet/IP protocol when the file names none.
    EXPECT_EQ(pApp->GetSettings().GetProtocol(), 156);
}
