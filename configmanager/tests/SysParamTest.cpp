/*
 * Checks the system-parameter calls against the fixture's private registry and the
 * "configpath.ini" file in the configuration root. SysGetParam and SysGetParamInt read values,
 * SysSetParam writes the few values that are writable, and SysGetErrorText and SysFormatText build
 * the English or French texts. The active configuration comes from the ConfigPath entry of the ini
 * file and may be redirected by a ConfigPathRenaming note until SysSettleConfigPath rewrites the
 * file. The language these calls use is whatever the last SysInitLanguage read, so every test
 * first resets it to English. Output buffers start with sentinel texts, so a test can tell whether
 * a call wrote them.
 */
#include "SettingsFixture.h"

#include "platform/ProfileFile.h"
#include "selvane/SysParam.h"

#include <cstring>
#include <vector>

namespace {

// Adds the language reset and a French switch to the fixture, and gives the configuration pointer
// file its path.
class SysParamTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // SysGetLanguage reports what the last SysInitLanguage read, not the current registry
        // value, so a French test would carry over into later tests without this reset.
        SysInitLanguage(); // back to English for every test
        ASSERT_EQ(SysGetLanguage(), SYS_LANGUAGE_ENGLISH);
    }
    void UseFrench()
    {
        // Stored in lower case on purpose: the language read ignores case, as LanguageSwitch
        // shows.
        SetSystem("sLanguage", "fra");
        SysInitLanguage();
        ASSERT_EQ(SysGetLanguage(), SYS_LANGUAGE_FRENCH);
    }
    std::string Ini() const { return (m_pathRoot / "configpath.ini").string(); }

    // Sentinel values: a call that must not write the value leaves "untouched", and one that
    // clears the error leaves an empty string instead of "old text".
    char m_szValue[SYS_VALUE_SIZE] = "untouched";
    char m_szError[SYS_ERROR_SIZE] = "old text";
};

TEST_F(SysParamTest, UnsupportedIdsLeaveTheValueAndNameTheNumber)
{
    // Covers a gap id, a negative one and a large one; each returns 0, leaves the value alone and
    // puts the number into the message.
    for (int id : {12, -1, 1000}) {
        SCOPED_TRACE(id);
        // Reset on each pass so a write in one iteration cannot hide a write in the next.
        std::strcpy(m_szValue, "untouched");
        EXPECT_EQ(SysGetParam(id, m_szValue, m_szError), 0);
        EXPECT_STREQ(m_szValue, "untouched");
        EXPECT_EQ(std::string(m_szError), "The ID " + std::to_string(id) + " is not supported.");
    }
    EXPECT_EQ(SysGetParam(12, m_szValue, nullptr), 0); // no error buffer is fine
    UseFrench();
    EXPECT_EQ(SysGetParam(12, m_szValue, m_szError), 0);
    EXPECT_STREQ(m_szError, "L'ID 12 n'est pas supporté.");
}

TEST_F(SysParamTest, VersionKeyOnlyChecksThatItCanBeFormed)
{
    // The version key id succeeds without writing the value, and it empties the error buffer.
    EXPECT_EQ(SysGetParam(SYS_PARAM_VERSION_KEY, m_szValue, m_szError), 1);
    EXPECT_STREQ(m_szValue, "untouched");
    EXPECT_STREQ(m_szError, "");
    char key[SYS_VALUE_SIZE];
    // The key is "SOFTWARE\\Tarvic\\" followed by LastInstalledVersion, here the fixture's "1.0".
    EXPECT_EQ(SysGetVersionKey(key, m_szError), 1);
    EXPECT_STREQ(key, "SOFTWARE\\Tarvic\\1.0");
}

TEST_F(SysParamTest, LastInstalledVersionOfTenCharactersFailsEveryRegistryRead)
{
    // Nine characters are the longest version that still works, which is why the register command
    // of selvanectl refuses longer ones.
    SetRegString("SOFTWARE\\Tarvic", "LastInstalledVersion", "123456789"); // nine: still fits
    SetRegString("SOFTWARE\\Tarvic\\123456789\\SYSTEM", "REVISION", "7");
    EXPECT_EQ(SysGetParam(SYS_PARAM_REVISION, m_szValue, m_szError), 1);
    EXPECT_STREQ(m_szValue, "7");
    SetRegString("SOFTWARE\\Tarvic", "LastInstalledVersion", "1234567890");
    // Each of these ids has to build the version key before it reads anything, so all three fail
    // with the same LastInstalledVersion text.
    for (int id : {SYS_PARAM_VERSION_KEY, SYS_PARAM_PATH, SYS_PARAM_CONFIG_PATH}) {
        EXPECT_EQ(SysGetParam(id, m_szValue, m_szError), 0);
        EXPECT_STREQ(m_szError, "Read param failure: LastInstalledVersion failed");
    }
}

TEST_F(SysParamTest, RegistryFailuresGiveTheirTexts)
{
    // A missing value gives "Read param failure:" followed by the value name.
    DeleteRegValue("SOFTWARE\\Tarvic\\1.0\\SYSTEM", "HelpPath");
    EXPECT_EQ(SysGetParam(SYS_PARAM_HELP_PATH, m_szValue, m_szError), 0);
    EXPECT_STREQ(m_szError, "Read param failure: HelpPath failed");

    // SYS_REG_LIMIT characters plus the terminator are one byte over the limit, so the read fails;
    // one character fewer fits and comes back whole.
    std::string strLong(SYS_REG_LIMIT, 'x'); // one byte too many with its terminator
    SetSystem("Path", strLong);
    EXPECT_EQ(SysGetParam(SYS_PARAM_PATH, m_szValue, m_szError), 0);
    EXPECT_STREQ(m_szError, "Read param failure: Path failed");
    SetSystem("Path", strLong.substr(1));
    EXPECT_EQ(SysGetParam(SYS_PARAM_PATH, m_szValue, m_szError), 1);
    EXPECT_EQ(std::strlen(m_szValue), SYS_REG_LIMIT - 1);

    // The version names a key that was never written, which gives the "Can not open registry key"
    // text with the parameter name.
    SetRegString("SOFTWARE\\Tarvic", "LastInstalledVersion", "2.0"); // no key for that version
    EXPECT_EQ(SysGetParam(SYS_PARAM_PATH, m_szValue, m_szError), 0);
    EXPECT_STREQ(m_szError, "Can not open registry key which contains parameter : Path.");

    // Without the store file, even opening the registry fails, and that text carries no parameter
    // name.
    ASSERT_EQ(std::filesystem::remove(m_pathDir / "registry.ini"), true);
    EXPECT_EQ(SysGetParam(SYS_PARAM_PATH, m_szValue, m_szError), 0);
    EXPECT_STREQ(m_szError, "Open registry failed");
}

TEST_F(SysParamTest, FrenchTextsKeepTheValueNames)
{
    UseFrench();
    DeleteRegValue("SOFTWARE\\Tarvic\\1.0\\SYSTEM", "HelpPath");
    EXPECT_EQ(SysGetParam(SYS_PARAM_HELP_PATH, m_szValue, m_szError), 0);
    EXPECT_STREQ(m_szError, "Echec à la lecture du paramètre : HelpPath");
    // Path is read-only, and the refusal text is translated as well.
    EXPECT_EQ(SysSetParam(SYS_PARAM_PATH, "x", m_szError), 0);
    EXPECT_STREQ(m_szError, "L'écriture dans la base de registre n'est pas autorisée.");
    // With no ConfigPath in the ini file the config path read fails, and its text is the "delete
    // the registry key" message in French.
    EXPECT_EQ(SysGetParam(SYS_PARAM_CONFIG_PATH, m_szValue, m_szError), 0);
    EXPECT_STREQ(m_szError, "Impossible de supprimer la clef ConfigPath dans la base de registre.");

    // Code 0 yields an empty text, and a code with no text of its own, such as 99, yields the
    // generic unknown-error text.
    const struct { int code; const char* text; } cases[] = {
        {0, ""},
        {7, "Impossible d'ouvrir la clef de la base de registre qui contient le parametre : N."},
        {8, "Echec à l'ouverture de la registry."},
        {99, "Erreur inconnue."},
    };
    for (const auto& c : cases) {
        SysGetErrorText(c.code, "N", m_szError);
        EXPECT_STREQ(m_szError, c.text) << c.code;
    }
    // With a null buffer the call only has to return without writing.
    SysGetErrorText(6, "N", nullptr); // nothing happens without a buffer
}

// Registry numbers come back as decimal text. A stored 0xFFFFFFFF reads as "-1", so the DWORD is
// formatted as signed.
TEST_F(SysParamTest, NumbersAndSwitchesReadAsText)
{
    SetRegNumber("SOFTWARE\\Tarvic\\1.0\\SYSTEM", "MAJOR VERSION", 1);
    SetRegNumber("SOFTWARE\\Tarvic\\1.0\\SYSTEM", "MINOR VERSION", 300);
    SetRegNumber("SOFTWARE\\Tarvic\\1.0\\SYSTEM", "REVISION", 0xFFFFFFFFu);
    // A text value reads back upper-cased, leading blanks kept, and its integer form takes the
    // leading number after the blanks: "  12abc" gives "  12ABC" and 12.
    SetSystem("Service Pack", "  12abc");
    const struct { int id; const char* text; int number; } cases[] = {
        {SYS_PARAM_MAJOR_VERSION, "1", 1},
        {SYS_PARAM_MINOR_VERSION, "300", 300},
        {SYS_PARAM_REVISION, "-1", -1},
        {SYS_PARAM_SERVICE_PACK, "  12ABC", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SysGetParam(c.id, m_szValue, m_szError), 1);
        EXPECT_STREQ(m_szValue, c.text);
        int n = 77;
        EXPECT_EQ(SysGetParamInt(c.id, &n, m_szError), 1);
        EXPECT_EQ(n, c.number);
    }
    int n = 77;
    // An unsupported id returns 0 and leaves the integer unchanged.
    EXPECT_EQ(SysGetParamInt(12, &n, m_szError), 0);
    EXPECT_EQ(n, 77);
}

TEST_F(SysParamTest, LanguageSwitch)
{
    // Each case gives the stored text, the upper-cased text read back, and the language code. Only
    // "FRA" in any case gives 0, the French code; anything else, including "" and "fr", gives 4.
    const struct { const char* stored; const char* read; int code; } cases[] = {
        {"fra", "FRA", 0}, {"FRA", "FRA", 0}, {"Fra", "FRA", 0}, {"ENG", "ENG", 4}, {"", "", 4}, {"fr", "FR", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SetSystem("sLanguage", c.stored);
        EXPECT_EQ(SysGetParam(SYS_PARAM_LANGUAGE, m_szValue, m_szError), 1);
        EXPECT_STREQ(m_szValue, c.read);
        int n = 77;
        // For the language the integer read returns the language code, not a number parsed from
        // the text.
        EXPECT_EQ(SysGetParamInt(SYS_PARAM_LANGUAGE, &n, m_szError), 1);
        EXPECT_EQ(n, c.code);
        SysInitLanguage();
        EXPECT_EQ(SysGetLanguage(), c.code);
    }
    // An unreadable language keeps the current code.
    UseFrench();
    // With sLanguage gone, SysInitLanguage keeps the French code set by UseFrench instead of
    // falling back.
    DeleteRegValue("SOFTWARE\\Tarvic\\1.0\\SYSTEM", "sLanguage");
    SysInitLanguage();
    EXPECT_EQ(SysGetLanguage(), SYS_LANGUAGE_FRENCH);
}

TEST_F(SysParamTest, PathsKeepTheirCase)
{
    // Paths are not upper-cased the way language and switch values are; they come back exactly as
    // stored.
    EXPECT_EQ(SysGetParam(SYS_PARAM_STORED_DATA, m_szValue, m_szError), 1);
    EXPECT_EQ(std::string(m_szValue), m_pathStored.string());
    EXPECT_EQ(SysGetParam(SYS_PARAM_PATH, m_szValue, m_szError), 1);
    EXPECT_EQ(std::string(m_szValue), (m_pathDir / "Install").string());

    // ConfigPath holds only a folder name, and the read joins it to the configuration root.
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", "Conf2", Ini().c_str()));
    EXPECT_EQ(SysGetParam(SYS_PARAM_CONFIG_PATH, m_szValue, m_szError), 1);
    EXPECT_EQ(std::string(m_szValue), (m_pathRoot / "Conf2").string());
    EXPECT_STREQ(m_szError, "");

    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", "", Ini().c_str()));
    // An empty ConfigPath counts as missing and gives the same "Unable to delete the registry key
    // ConfigPath." text.
    EXPECT_EQ(SysGetParam(SYS_PARAM_CONFIG_PATH, m_szValue, m_szError), 0);
    EXPECT_STREQ(m_szError, "Unable to delete the registry key ConfigPath.");
}

TEST_F(SysParamTest, SplashSwitchComesOnlyFromTheIniFile)
{
    // A NoSplashscreen value in the registry is not read: the read still fails as if absent.
    SetSystem("NoSplashscreen", "1");
    EXPECT_EQ(SysGetParam(SYS_PARAM_NO_SPLASHSCREEN, m_szValue, m_szError), 0);
    EXPECT_STREQ(m_szError, "Unable to delete the registry key NoSplashscreen.");
    // Writing the switch succeeds and goes to the ini file; reading it back gives the value
    // upper-cased.
    EXPECT_EQ(SysSetParam(SYS_PARAM_NO_SPLASHSCREEN, "yes", m_szError), 1);
    EXPECT_EQ(SysGetParam(SYS_PARAM_NO_SPLASHSCREEN, m_szValue, m_szError), 1);
    EXPECT_STREQ(m_szValue, "YES");
    int n = 77;
    EXPECT_EQ(SysGetParamInt(SYS_PARAM_NO_SPLASHSCREEN, &n, m_szError), 1);
    // "YES" has no leading number, so the integer read gives 0.
    EXPECT_EQ(n, 0);
}

TEST_F(SysParamTest, SettingTheActiveConfigurationStoresItsFolderName)
{
    // Only the last folder name is stored. A full path under the root gives "Conf2", a bare name
    // stays as it is, a backslash path gives its last part ("Other"), and the root with a trailing
    // separator gives an empty name.
    const struct { std::string in; const char* stored; } cases[] = {
        {(m_pathRoot / "Conf2").string(), "Conf2"},
        {"MyConf", "MyConf"},
        {"C:\\Data\\Config\\Other", "Other"},
        {(m_pathRoot / "").string(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SysSetParam(SYS_PARAM_CONFIG_PATH, c.in.c_str(), m_szError), 1);
        char buf[SYS_VALUE_SIZE];
        GetPrivateProfileString("SYSTEM", "ConfigPath", "missing", buf, sizeof buf, Ini().c_str());
        EXPECT_STREQ(buf, c.stored);
    }
    // After four writes the file holds one section with one key and CRLF line ends, so each write
    // replaces the entry.
    EXPECT_EQ(ReadFile(Ini()), "[SYSTEM]\r\nConfigPath=\r\n");
}

TEST_F(SysParamTest, WritingRefusals)
{
    // Path is refused with a text, while the version key and unknown ids are refused with the
    // error emptied.
    EXPECT_EQ(SysSetParam(SYS_PARAM_PATH, "/x", m_szError), 0);
    EXPECT_STREQ(m_szError, "Writing in registry is not allowed.");
    for (int id : {static_cast<int>(SYS_PARAM_VERSION_KEY), 12, -1}) {
        std::strcpy(m_szError, "old text");
        EXPECT_EQ(SysSetParam(id, "x", m_szError), 0);
        EXPECT_STREQ(m_szError, "");
    }
    // The configuration root is never created by a profile write.
    std::filesystem::remove_all(m_pathRoot);
    // The write fails with its own text when the root folder is gone, and the folder is not
    // recreated.
    EXPECT_EQ(SysSetParam(SYS_PARAM_CONFIG_PATH, "Conf2", m_szError), 0);
    EXPECT_STREQ(m_szError, "Impossible to write ConfigPath in ini file.");
    EXPECT_FALSE(std::filesystem::exists(m_pathRoot));
}

TEST_F(SysParamTest, HelpFileThatDoesNotExist)
{
    // The error text carries the file name and the failure's number.
    EXPECT_EQ(SysOpenHelpFile("English License.pdf", m_szError), 0);
    EXPECT_STREQ(m_szError, "Impossible to open English License.pdf. Error 2.");
}

TEST(SysFormatTextTest, OnlyCheckedConversionsAreExpanded)
{
    char buf[64];
    const struct { const char* format; std::initializer_list<SysFormatArg> args; const char* out; } cases[] = {
        {"The ID %d is not supported.", {12}, "The ID 12 is not supported."},
        {"%s=%u%%", {"a", 5}, "a=5%"},
        {"%n%x%p %08d", {1, 2}, "%n%x%p %08d"}, // nothing printf could misuse
        {"%s", {3}, "%s"},                    // a number where a text is wanted
        {"%d %d", {3}, "3 %d"},               // too few arguments
        {"end %", {}, "end %"},
    };
    for (const auto& c : cases) {
        SysFormatText(buf, sizeof buf, c.format, c.args);
        EXPECT_STREQ(buf, c.out) << c.format;
    }
    char small[6];
    // Output is cut to the buffer size minus the terminator and the count written is returned: six
    // bytes hold "long " and a terminator, so 5.
    EXPECT_EQ(SysFormatText(small, sizeof small, "%s", {"long text"}), 5u);
    EXPECT_STREQ(small, "long ");
}

}

namespace {

// The stored name is matched to an existing folder without regard to case, and the folder's own
// spelling is returned.
TEST_F(SysParamTest, ActiveConfigurationFindsItsFolderWithoutRegardToCase)
{
    std::filesystem::create_directory(m_pathRoot / "Conf2");
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", "CONF2", Ini().c_str()));
    EXPECT_EQ(SysGetParam(SYS_PARAM_CONFIG_PATH, m_szValue, m_szError), 1);
    EXPECT_EQ(std::string(m_szValue), (m_pathRoot / "Conf2").string());
    // A folder that does not exist is named as stored.
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", "New", Ini().c_str()));
    // With no such folder, the stored name is joined to the root as it is.
    EXPECT_EQ(SysGetParam(SYS_PARAM_CONFIG_PATH, m_szValue, m_szError), 1);
    EXPECT_EQ(std::string(m_szValue), (m_pathRoot / "New").string());
}

}

namespace {

// A stored name that would lead out of the configuration root is treated as
// absent (and logged); the active configuration cannot be set to one either.
TEST_F(SysParamTest, ActiveConfigurationNamesStayInsideTheRoot)
{
    // Conf2 exists, so a refused name such as "Conf2/.." cannot pass merely because its target
    // folder is missing.
    std::filesystem::create_directory(m_pathRoot / "Conf2");
    // (A name of blanks reads back empty from a profile file: absent already.)
    const char* const refused[] = {"..", "../..", "../outside", "Conf2/..", "/etc", "a\\b", "a\x01z",
        "tab\tname", "del\x7f", "DEFAULT"};
    // Each refused name reads as missing: return 0, value untouched, the missing-ConfigPath text.
    // The log names the problem and the ini file, and it contains none of the raw control bytes
    // from the name.
    for (const char* pszName : refused) {
        SCOPED_TRACE(pszName);
        ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", pszName, Ini().c_str()));
        std::strcpy(m_szValue, "untouched");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(SysGetParam(SYS_PARAM_CONFIG_PATH, m_szValue, m_szError), 0);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_STREQ(m_szValue, "untouched");
        EXPECT_STREQ(m_szError, "Unable to delete the registry key ConfigPath."); // as when it is missing
        EXPECT_NE(log.find("configuration name"), std::string::npos) << log;
        EXPECT_NE(log.find("configpath.ini"), std::string::npos) << log;
        EXPECT_EQ(log.find_first_of("\x01\t\x7f"), std::string::npos) << log;
    }
    // Setting the pointer to a refused name fails with an "is not allowed" text and leaves the
    // stored "Conf2" active. The refused names include blanks and an embedded newline, which a
    // profile file could not hold intact.
    for (const char* pszName : {"..", "   ", "x\ny", "DEFAULT", "a\x7f"}) {
        SCOPED_TRACE(pszName);
        ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", "Conf2", Ini().c_str()));
        EXPECT_EQ(SysSetParam(SYS_PARAM_CONFIG_PATH, pszName, m_szError), 0);
        EXPECT_NE(std::string(m_szError).find("is not allowed"), std::string::npos) << m_szError;
        EXPECT_EQ(SysGetParam(SYS_PARAM_CONFIG_PATH, m_szValue, m_szError), 1);
        EXPECT_EQ(std::string(m_szValue), (m_pathRoot / "Conf2").string());
    }
}

}

namespace {

// The note a rename of the active configuration leaves until the pointer follows: the active folder is the
// one the note names only while the folder "ConfigPath" names is gone and the note's is there.
TEST_F(SysParamTest, ARenamesNoteNamesTheActiveFolderOnlyWhileThePointersFolderIsGone)
{
    // Each case gives the folders to create, the ConfigPathRenaming note and the expected active
    // folder. ConfigPath is always "Main".
    const struct
    {
        const char* pszCase;
        std::vector<const char*> folders;
        const char* pszNote;
        const char* pszActive;
    } cases[] = {
        {"renamed, pointer not yet written", {"Prod"}, "Prod", "Prod"},
        {"the note in another case", {"Prod"}, "PROD", "Prod"},
        {"not yet renamed", {"Main"}, "Prod", "Main"},
        {"both there: the pointer's", {"Main", "Prod"}, "Prod", "Main"},
        {"neither there: the pointer's, as stored", {}, "Prod", "Main"},
        {"a note that leads out of the root", {"Stray"}, "../Config/Stray", "Main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        // The root is rebuilt empty on each pass, so folders from an earlier case do not change
        // the next.
        std::filesystem::remove_all(m_pathRoot);
        std::filesystem::create_directories(m_pathRoot);
        for (const char* pszFolder : c.folders)
            std::filesystem::create_directory(m_pathRoot / pszFolder);
        ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", "Main", Ini().c_str()));
        ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPathRenaming", c.pszNote, Ini().c_str()));
        // For example, with "both there", Main exists, so the pointer wins over the note; with
        // "neither there", the stored "Main" is used as it is.
        EXPECT_EQ(SysGetParam(SYS_PARAM_CONFIG_PATH, m_szValue, m_szError), 1);
        EXPECT_EQ(std::string(m_szValue), (m_pathRoot / c.pszActive).string());
        // A start settles it: the pointer names that folder and the note is gone.
        EXPECT_EQ(SysSettleConfigPath(m_szError), 1) << m_szError;
        // Settling leaves exactly one key in the file, ConfigPath set to the resolved folder, and
        // drops the note.
        EXPECT_EQ(ReadFile(Ini()), std::string("[SYSTEM]\r\nConfigPath=") + c.pszActive + "\r\n");
    }
    // Writing the pointer removes a note; removing one that is not there writes nothing.
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPathRenaming", "Prod", Ini().c_str()));
    // A pointer write drops any pending note along with it.
    EXPECT_EQ(SysSetParam(SYS_PARAM_CONFIG_PATH, "Other", m_szError), 1);
    EXPECT_EQ(ReadFile(Ini()), "[SYSTEM]\r\nConfigPath=Other\r\n");
    // A note leading out of the root is refused, and the settle that follows, with no note to
    // apply, leaves the file byte for byte as it was.
    EXPECT_EQ(SysNoteConfigRename("../x", m_szError), 0);
    EXPECT_EQ(SysSettleConfigPath(m_szError), 1);
    EXPECT_EQ(ReadFile(Ini()), "[SYSTEM]\r\nConfigPath=Other\r\n");
}

}
