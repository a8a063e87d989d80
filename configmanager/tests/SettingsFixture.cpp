/*
 * Gives each test its own directory tree with a "Stored Data/Config" root. It points
 * TARVIC_REGISTRY at a registry.ini in that directory and seeds LastInstalledVersion "1.0" and the
 * SYSTEM values the code under test reads. TearDown clears the variable and gives the owner full
 * rights back on the directory, so the temporary folder can be removed.
 */
#include "SettingsFixture.h"

#include "tarvic/RegistryValues.h"

#include <cstdlib>

void SettingsFixture::SetUp()
{
    // ASSERT_TRUE returns from SetUp on failure, so none of the paths or registry values below are
    // set for a test whose temporary folder could not be made.
    ASSERT_TRUE(m_dir.IsValid());
    m_pathDir = m_dir.Path();
    m_pathStored = m_pathDir / "Stored Data";
    m_pathRoot = m_pathStored / "Config";
    std::filesystem::create_directories(m_pathRoot);
    ::setenv("TARVIC_REGISTRY", (m_pathDir / "registry.ini").c_str(), 1);
    // The version written here picks the key the SYSTEM values are read from, so it must match the
    // "1.0" that SetSystem writes under.
    SetRegString("SOFTWARE\\Tarvic", "LastInstalledVersion", "1.0");
    SetSystem("StoredDataDirectory", m_pathStored.string());
    SetSystem("Path", (m_pathDir / "Install").string());
    SetSystem("HelpPath", (m_pathDir / "Help/").string());
    SetSystem("sLanguage", "ENG");
}

void SettingsFixture::TearDown()
{
    ::unsetenv("TARVIC_REGISTRY");
    // A test may have taken the rights away; the folder goes with the fixture.
    std::error_code ec;
    // The error_code overload keeps TearDown from throwing when the folder is already gone or the
    // rights cannot be changed.
    std::filesystem::permissions(m_pathDir, std::filesystem::perms::owner_all, ec);
}

void SettingsFixture::SetRegString(const std::string& strKey, const std::string& strName, const std::string& strValue)
{
    SetTestRegString(strKey, strName, strValue);
}

void SettingsFixture::SetRegNumber(const std::string& strKey, const std::string& strName, DWORD dwValue)
{
    SetTestRegNumber(strKey, strName, dwValue);
}

void SettingsFixture::DeleteRegValue(const std::string& strKey, const std::string& strName)
{
    HKEY h = nullptr;
    // A missing key stops the helper through the assertion; the result of RegDeleteValue is not
    // checked, so deleting an absent value passes.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    RegDeleteValue(h, strName.c_str());
    RegCloseKey(h);
}

void SettingsFixture::SetSystem(const std::string& strName, const std::string& strValue)
{
    // Always writes under version 1.0, so once a test changes LastInstalledVersion, later
    // SetSystem values sit under a key that is no longer read.
    SetRegString("SOFTWARE\\Tarvic\\1.0\\SYSTEM", strName, strValue);
}
