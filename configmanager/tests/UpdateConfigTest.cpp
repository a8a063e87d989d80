/*
 * Checks the stamp that sets the Modif date in the active configuration's DescCnf.ini, both
 * through UpdateConfigDLL and through the CMultiConfigMgr object. It also covers how the
 * application object follows the sLanguage setting when it loads and formats its strings. Each
 * test starts from the fixture's private registry and a Conf1 folder whose description file is
 * dated 01.01.2020.
 */
#include "SettingsFixture.h"

#include "ConfigManagerApp.h"
#include "platform/ProfileFile.h"
#include "selvane/ConfigFolders.h"
#include "selvane/Selvane.h"

namespace fs = std::filesystem;

namespace {

class UpdateConfigTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        fs::create_directory(m_pathRoot / "Conf1");
        WriteFile(m_pathRoot / "Conf1" / "DescCnf.ini",
                  "[desccnf]\r\nCreate=01.01.2020\r\nModif=01.01.2020\r\nDescription=Mine\r\nBoard Number=2\r\n");
    }
    std::string Ini() const { return (m_pathRoot / "configpath.ini").string(); }
};

TEST_F(UpdateConfigTest, StampsTheActiveConfigurationOnly)
{
    std::string before = ReadFile(m_pathRoot / "Conf1" / "DescCnf.ini");
    // With no ConfigPath the call still returns 1 and writes nothing, not even a DescCnf.ini in
    // the root.
    EXPECT_EQ(UpdateConfigDLL(), 1); // no "ConfigPath" at all
    EXPECT_EQ(ReadFile(m_pathRoot / "Conf1" / "DescCnf.ini"), before);
    EXPECT_FALSE(fs::exists(m_pathRoot / "DescCnf.ini"));

    // The lower-case "conf1" finds the Conf1 folder. Only the Modif line changes to today's date,
    // and the other lines keep their order and CRLF ends.
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", "conf1", Ini().c_str()));
    EXPECT_EQ(UpdateConfigDLL(), 1);
    std::string today = ConfigDateToday().str();
    EXPECT_EQ(ReadFile(m_pathRoot / "Conf1" / "DescCnf.ini"),
              "[desccnf]\r\nCreate=01.01.2020\r\nModif=" + today + "\r\nDescription=Mine\r\nBoard Number=2\r\n");

    // A stored name whose folder is gone: nothing is made.
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", "Gone", Ini().c_str()));
    // A stored name without a folder still returns 1, and no folder is created for it.
    EXPECT_EQ(UpdateConfigDLL(), 1);
    EXPECT_FALSE(fs::exists(m_pathRoot / "Gone"));
}

TEST_F(UpdateConfigTest, AutomationObjectStampsTheSameWay)
{
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", "Conf1", Ini().c_str()));
    // The object's UpdateConfig stamps the file the same way: its Modif entry equals today's date.
    CMultiConfigMgr mgr;
    mgr.UpdateConfig();
    mgr.DisplaySelectDlgBox();
    std::string file = (m_pathRoot / "Conf1" / "DescCnf.ini").string();
    EXPECT_EQ(ReadDescCnf(file.c_str(), "Modif"), ConfigDateToday());
}

TEST_F(UpdateConfigTest, LibraryLanguageFollowsTheSetting)
{
    CConfigManagerApp& app = GetConfigManagerApp();
    // InitInstance rereads sLanguage: "fra" gives language 0 and French strings, and "ENG" gives
    // 4.
    SetSystem("sLanguage", "fra");
    app.InitInstance();
    EXPECT_EQ(app.GetLanguage(), 0);
    EXPECT_EQ(app.LoadString(IDS_BAD_CONFIG_NAME), "Nom de configuration incorrect.\nRecommencez cette opération !");
    SetSystem("sLanguage", "ENG");
    app.InitInstance();
    EXPECT_EQ(app.GetLanguage(), 4);
    EXPECT_EQ(app.FormatString(IDS_FOLDER_NOT_CREATED, "/x"), "The folder /x can not be created.");
    // An id with no string gives an empty string.
    EXPECT_EQ(app.LoadString(9999), "");
}

}

namespace {

// "configpath.ini" naming a folder outside the root: nothing is stamped anywhere.
TEST_F(UpdateConfigTest, AStoredNameOutsideTheRootStampsNothing)
{
    // A folder outside the root exists, so a name leading there would find a real target.
    fs::create_directories(m_pathDir / "outside");
    // Each name is logged as refused; the call still returns 1, and no DescCnf.ini appears in the
    // stored-data directory, in the outside folder or in the root.
    for (const char* pszName : {"..", "../../outside", "Conf1/..", "Conf1\x01"}) {
        SCOPED_TRACE(pszName);
        ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", pszName, Ini().c_str()));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(UpdateConfigDLL(), 1);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
        EXPECT_FALSE(fs::exists(m_pathStored / "DescCnf.ini"));
        EXPECT_FALSE(fs::exists(m_pathDir / "outside" / "DescCnf.ini"));
        EXPECT_FALSE(fs::exists(m_pathRoot / "DescCnf.ini"));
    }
}

}
