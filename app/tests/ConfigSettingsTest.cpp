// The configuration's settings file and its version check.
#include "AppFixture.h"

#include "Resource.h"

#include "platform/ProfileFile.h"

namespace {
// The version of the program under test, so that no version warning interferes.
const std::string kCurrent = "[Version]\r\nVersion=1.10\r\nService_pack=33\r\n";
}

// Fixture for the settings file: each test gets a fresh application whose configuration folder is
// "config01" under the fixture's configuration root. The select dialog is replaced by a recorder
// that answers 0, and the program version comes from system numbers, so stored versions are
// compared against 1.10 service pack 33.
class ConfigSettingsTest : public AppFixture
{
protected:
    // Order matters here. The system numbers are set before SetProgramVersion reads them at the
    // end. The shipped catalogue is installed before the application info is loaded from the
    // install folder.
    void SetUp() override
    {
        AppFixture::SetUp();
        // Program 1.10, service pack 1, revision 2: service pack number 33.
        SetSystemNumber("MINOR VERSION", 10);
        SetSystemNumber("Service Pack", 1);
        SetSystemNumber("REVISION", 2);
        // The fixture's configuration folder. Tests that need another folder reach it through
        // "configpath.ini" or SetConfigDirectory.
        m_pathConfig = m_pathConfigRoot / "config01";
        std::filesystem::create_directories(m_pathConfig);
        InstallShippedCatalogue();
        m_pApp = NewApp();
        m_pApp->SetConfigDirectory(m_pathConfig.string());
        // Each call to the select dialog is recorded with its mode. Only a configuration newer
        // than the program is expected to reach it, with mode 0.
        m_pApp->SetSelectDlgFunction([this](int nMode) {
            m_selectCalls.push_back(nMode);
            return 0;
        });
        CConsoleXmlDocument doc;
        // The ASSERT stops the test in SetUp if the application info fails to load, before any
        // version is set.
        ASSERT_TRUE(m_pApp->GetAppInfo().Load(m_pathInstall.string(), 4, doc));
        Settings().SetProgramVersion();
    }
    CConfigSettings& Settings() { return m_pApp->GetSettings(); }
    void WriteIni(const std::string& strText) { WriteFile(m_pathConfig / "configuration.ini", strText); }
    // The level text is padded with spaces to a fixed width, so the comparison needs the trailing
    // spaces exactly as written.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> v;
        for (const ST_MESSAGE_RECORD& r : m_pApp->GetLogger().GetRecords())
            if (r.strLevel == "Warning      ")
                v.push_back(r.strText.str());
        return v;
    }
    // The default "<absent>" tells a missing key apart from an empty value. Values are read
    // through a 128-byte buffer, so longer ones come back cut short.
    std::string IniValue(const char* pszSection, const char* pszKey, const char* pszFile = "configuration.ini")
    {
        char sz[128] = {};
        GetPrivateProfileString(pszSection, pszKey, "<absent>", sz, sizeof sz, (m_pathConfig / pszFile).c_str());
        return sz;
    }

    std::filesystem::path m_pathConfig;
    std::unique_ptr<CConsoleApp> m_pApp;
    // Cleared by each case that checks it, so the vector holds only the calls of that case.
    std::vector<int> m_selectCalls;
};

TEST_F(ConfigSettingsTest, ProgramVersionFromTheSharedSettings)
{
    EXPECT_EQ(Settings().GetProgramVersion().str(), "1.10");
    EXPECT_EQ(Settings().GetProgramServicePack(), 33);
}

// Each stored version is read in turn. An older one is read and converted, which also marks it
// modified so it is written back, and one warning is logged. An equal one is read silently. A
// newer one fails the read, logs a warning, shows one warning box and asks the select dialog.
// Warnings are matched as substrings, so the short entries "older" and "newer" check only that
// word.
TEST_F(ConfigSettingsTest, StoredVersions)
{
    struct Case {
        const char* pszVersion;
        int nServicePack;
        BOOL bRead;
        bool bConverted;
        const char* pszWarning;
    };
    const Case kCases[] = {
        {"1.2", 0, TRUE, true, "The configuration file has a version (version 1.2 service pack 0) older than the "
                               "current version (version 1.10 service pack 33)."},
        {"2", 90, TRUE, true, "older"},
        {"1.10", 32, TRUE, true, "older"},
        {"1.10", 33, TRUE, false, nullptr},
        {"1.10", 34, FALSE, false, "The configuration file has a version (version 1.10 service pack 34) newer than "
                                   "the current version (version 1.10 service pack 33)."},
        {"1.11", 0, FALSE, false, "newer"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.pszVersion) + " sp " + std::to_string(c.nServicePack));
        // The logger, the boxes and the recorded dialog calls are cleared so that each case counts
        // only what it caused.
        m_pApp->GetLogger().Clear();
        m_boxes.clear();
        m_selectCalls.clear();
        WriteIni("[Version]\r\nVersion=" + std::string(c.pszVersion) +
                 "\r\nService_pack=" + std::to_string(c.nServicePack) + "\r\n");
        EXPECT_EQ(Settings().Read(), c.bRead);
        EXPECT_EQ(Settings().IsConverted() != 0, c.bConverted);
        EXPECT_EQ(Settings().IsModified() != 0, c.bConverted);
        std::vector<std::string> warnings = Warnings();
        if (!c.pszWarning) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        // The warning only has to contain the expected text, which lets the cases that give just
        // one word still pass.
        EXPECT_NE(warnings[0].find(c.pszWarning), std::string::npos) << warnings[0];
        if (c.bRead) {
            EXPECT_TRUE(m_boxes.empty());
            EXPECT_TRUE(m_selectCalls.empty());
        } else {
            ASSERT_EQ(m_boxes.size(), 1u);
            // An rfind at position 0 that returns 0 is a prefix test: the box text only has to
            // begin with this sentence.
            EXPECT_EQ(m_boxes[0].strText.rfind("The configuration has been created with a more recent version", 0),
                      0u);
            // Masking with 0xF0 keeps only the icon bits of the message box type, so the buttons
            // and other flags do not affect the comparison.
            EXPECT_EQ(m_boxes[0].nType & 0xF0, static_cast<UINT>(MB_ICONWARNING));
            EXPECT_EQ(m_selectCalls, std::vector<int> {0});
        }
    }
}

// A start whose configuration is newer than the program must fail before any main window exists.
// The select dialog is still offered once, with mode 0.
TEST_F(ConfigSettingsTest, NewerConfigurationEndsTheStart)
{
    WriteIni("[Version]\r\nVersion=1.10\r\nService_pack=34\r\n");
    auto pApp = NewApp();
    pApp->SetSelectDlgFunction([this](int nMode) {
        m_selectCalls.push_back(nMode);
        return 0;
    });
    ConfigSettingsTest::m_pApp.reset(); // one application object at a time
    // ConfigPath is relative to the configuration root, so the start reads "config01", which holds
    // the newer file written above.
    WriteFile(m_pathConfigRoot / "configpath.ini", "[SYSTEM]\r\nConfigPath=config01\r\n");
    EXPECT_FALSE(pApp->InitInstance());
    EXPECT_EQ(m_selectCalls, std::vector<int> {0});
    EXPECT_EQ(pApp->GetMainWindow(), nullptr);
    // The warning was written before any message view existed, and is in the log.
    std::string strLog = ReadFile(m_pathConfig / "Tarvic.log");
    EXPECT_NE(strLog.find("Warning      The configuration file has a version (version 1.10 service pack 34) newer"),
              std::string::npos)
        << strLog;
}

// Keys present in the file override the defaults, and absent ones keep them. Add-level and
// show-message-view are not in the file and read as 1. The log size and add-date settings are
// passed on to the logger, and a module type, protocol and IP address make the configuration count
// as configured.
TEST_F(ConfigSettingsTest, ValuesAndTheirDefaults)
{
    WriteIni(kCurrent + "[General_parameters]\r\nExpert_mode=1\r\nMaximum_log_file_size=77\r\nAdd_date_to_messages=0\r\n"
             "Show_workspace=0\r\n[Configuration]\r\nModule_type=1\r\nProtocol=156\r\nIP_address=10.1.2.3\r\n");
    ASSERT_TRUE(Settings().Read());
    EXPECT_EQ(Settings().GetExpertMode(), 1);
    EXPECT_EQ(m_pApp->GetLogger().GetMaxLogSize(), 77);
    EXPECT_EQ(m_pApp->GetLogger().GetAddDate(), 0);
    EXPECT_EQ(m_pApp->GetLogger().GetAddLevel(), 1);
    EXPECT_EQ(Settings().GetShowWorkspace(), 0);
    EXPECT_EQ(Settings().GetShowMessageView(), 1);
    EXPECT_EQ(Settings().GetModuleType(), 1);
    EXPECT_EQ(Settings().GetProtocol(), 156);
    EXPECT_TRUE(Settings().IsConfigured());
    // No PLC family from a host: nothing is compared, nothing is warned.
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ConfigSettingsTest, IpAddresses)
{
    struct Case {
        const char* pszText;
        BYTE by[4];
    };
    const Case kCases[] = {
        {"192.168.300.1", {192, 168, 0, 1}},
        {"10.0.0", {0, 0, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {"a.b.c.d", {0, 0, 0, 0}},
        {"255.255.255.255", {255, 255, 255, 255}},
        {"-1.2.3.99999999999999999999", {0, 2, 3, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszText);
        WriteIni(std::string("[Configuration]\r\nIP_address=") + c.pszText + "\r\n");
        // None of these files has a version section, and the read still succeeds.
        ASSERT_TRUE(Settings().Read());
        const BYTE* pby = Settings().GetIpAddress();
        EXPECT_EQ(std::vector<int>(pby, pby + 4), std::vector<int>(c.by, c.by + 4));
    }
}

// In host launch mode the host's PLC family decides the module type over the file. A family that
// matches a board gives that board's type, 2 here. A family that matches none keeps the file's 1
// and logs one warning, with no box.
TEST_F(ConfigSettingsTest, HostFamilyDecidesTheModuleType)
{
    m_pApp->SetLaunchMode(LAUNCH_TPF_IN);
    ST_TPF_IN_PARAM& host = m_pApp->GetTpfIn().GetParams();
    host.PLC_PlateformFamily = "Corvel";
    WriteIni(kCurrent + "[Configuration]\r\nModule_type=1\r\n");
    ASSERT_TRUE(Settings().Read());
    EXPECT_EQ(Settings().GetModuleType(), 2);
    EXPECT_EQ(Settings().GetProtocol(), 156); // none in the file
    EXPECT_TRUE(Warnings().empty());          // board 2 is "Corvel"

    host.PLC_PlateformFamily = "Other";
    // The file is not rewritten, so Module_type is still 1. Only the host's family has changed.
    ASSERT_TRUE(Settings().Read());
    EXPECT_EQ(Settings().GetModuleType(), 1);
    EXPECT_EQ(Warnings(), std::vector<std::string> {
                              "PLC type found the configuration and PLC type from Merin are different."});
    EXPECT_TRUE(m_boxes.empty());

    host.ProjectOpeningMode = "New";
    // Version 9.9 would be newer than 1.10 and fail the read if the version were checked.
    WriteIni("[Version]\r\nVersion=9.9\r\n");
    EXPECT_TRUE(Settings().Read()); // a new configuration skips the version check
    EXPECT_TRUE(Settings().IsNewConfiguration());
}

// With nothing read into the configuration section, a write puts the version and the general
// defaults, such as log size 1024. It writes none of the board keys, neither in the settings file
// nor as the board number in the description file.
TEST_F(ConfigSettingsTest, WriteWithoutBoardWritesNoBoardKeys)
{
    ASSERT_TRUE(Settings().Read());
    EXPECT_TRUE(Settings().Write());
    EXPECT_EQ(IniValue("Version", "Version"), "1.10");
    EXPECT_EQ(IniValue("Version", "Service_pack"), "33");
    EXPECT_EQ(IniValue("General_parameters", "Maximum_log_file_size"), "1024");
    EXPECT_EQ(IniValue("General_parameters", "Show_message_view"), "1");
    EXPECT_EQ(IniValue("Configuration", "Module_type"), "<absent>");
    EXPECT_EQ(IniValue("Configuration", "Protocol"), "<absent>");
    EXPECT_EQ(IniValue("Configuration", "IP_address"), "<absent>");
    EXPECT_EQ(IniValue("desccnf", "Board Number", "DescCnf.ini"), "<absent>");
}

// After a successful write the modified flag is cleared and the board keys reach both files. After
// a failed one the flag stays set, so the data is still marked as needing a save.
TEST_F(ConfigSettingsTest, WriteWithBoardAndFailedWrite)
{
    WriteIni("[Configuration]\r\nModule_type=2\r\nProtocol=156\r\nIP_address=192.168.1.7\r\n");
    ASSERT_TRUE(Settings().Read());
    Settings().SetModified(1);
    EXPECT_TRUE(Settings().Write());
    EXPECT_FALSE(Settings().IsModified());
    EXPECT_EQ(IniValue("Configuration", "Module_type"), "2");
    EXPECT_EQ(IniValue("Configuration", "Protocol"), "156");
    EXPECT_EQ(IniValue("Configuration", "IP_address"), "192.168.1.7");
    EXPECT_EQ(IniValue("desccnf", "Board Number", "DescCnf.ini"), "1");

    // A folder that is gone: the first key fails, the box is shown once, the flag stays.
    Settings().SetModified(1);
    m_pApp->SetConfigDirectory((m_pathRoot / "gone").string());
    EXPECT_FALSE(Settings().Write());
    EXPECT_TRUE(Settings().IsModified());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "Error writing configuration.ini.");
}

// The description is made of a fixed prefix and the given name. The creation date is 10 characters
// long and the modification date starts equal to it. Once a description exists, later calls leave
// it as it is.
TEST_F(ConfigSettingsTest, DescriptionIsCompletedOnce)
{
    Settings().EnsureDescription("Plant A");
    EXPECT_EQ(IniValue("desccnf", "Description", "DescCnf.ini"), "Description Configuration Plant A");
    std::string strCreate = IniValue("desccnf", "Create", "DescCnf.ini");
    EXPECT_EQ(strCreate.size(), 10u);
    EXPECT_EQ(IniValue("desccnf", "Modif", "DescCnf.ini"), strCreate);
    WritePrivateProfileString("desccnf", "Description", "Mine", (m_pathConfig / "DescCnf.ini").c_str());
    Settings().EnsureDescription("Plant B");
    EXPECT_EQ(IniValue("desccnf", "Description", "DescCnf.ini"), "Mine");
}

// Reload reads "configpath.ini" again, switches the configuration folder, rereads its settings and
// opens the log there. The flag starts at 7 so that the expected 0 shows it was written.
TEST_F(ConfigSettingsTest, ReloadTakesTheNewFolder)
{
    std::filesystem::create_directories(m_pathConfigRoot / "other");
    WriteFile(m_pathConfigRoot / "configpath.ini", "[SYSTEM]\r\nConfigPath=other\r\n");
    WriteFile(m_pathConfigRoot / "other" / "configuration.ini", "[General_parameters]\r\nExpert_mode=1\r\n");
    int nFlag = 7;
    Settings().Reload(&nFlag);
    EXPECT_EQ(nFlag, 0);
    EXPECT_EQ(std::string(m_pApp->GetConfigDirectory()), (m_pathConfigRoot / "other").string());
    EXPECT_EQ(Settings().GetExpertMode(), 1);
    EXPECT_TRUE(std::filesystem::exists(m_pathConfigRoot / "other" / "Tarvic.log"));
}

// This test passes only by returning. The results of Read are ignored because these inputs have no
// defined meaning.
TEST_F(ConfigSettingsTest, MalformedFilesNeverCrash)
{
    const std::string kInputs[] = {
        std::string("\0\0\0[Version\r\nVersion", 20),
        "[Version]\r\nVersion=" + std::string(5000, '9') + "\r\n[Configuration]\r\nModule_type=-5\r\n",
        "[Configuration]\r\nIP_address=" + std::string(300, '.') + "\r\nProtocol=99999999999\r\n",
        "[General_parameters]\r\nMaximum_log_file_size=-1\r\nExpert_mode=abc\r\n",
        "[Version]\r\nVersion=.\r\nService_pack=65536\r\n",
    };
    for (const std::string& s : kInputs) {
        WriteIni(s);
        Settings().Read();
    }
    SUCCEED();
}

TEST_F(ConfigSettingsTest, HtmlResources)
{
    CString strText;
    // An identifier with no resource gives false rather than an empty text.
    EXPECT_FALSE(CConfigSettings::LoadHtmlResource(9999, strText));
    ASSERT_TRUE(CConfigSettings::LoadHtmlResource(IDR_HTML_TPF_OUT_SHORT, strText));
    EXPECT_NE(strText.Find("<InvocationInterface"), -1);
}
