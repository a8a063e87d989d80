// The command-line driver over the shared library, end to end.
#include "SettingsFixture.h"

#include <array>
#include <cstdio>
#include <dlfcn.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

class SelvaneCtlTest : public SettingsFixture
{
protected:
    // Runs the driver with the arguments (each quoted) and returns its exit code and output.
    int Run(const std::vector<std::string>& args, std::string* out = nullptr)
    {
        std::string cmd = std::string("'") + SELVANECTL_PATH + "'";
        for (const auto& a : args)
            cmd += " '" + a + "'";
        cmd += " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p)
            return -1;
        std::string text;
        std::array<char, 512> buf {};
        while (size_t n = std::fread(buf.data(), 1, buf.size(), p))
            text.append(buf.data(), n);
        int status = ::pclose(p);
        if (out)
            *out = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(SelvaneCtlTest, RegisterWritesTheInstallersValues)
{
    fs::remove(m_pathDir / "registry.ini");
    fs::path stored = m_pathDir / "data";
    std::string out;
    ASSERT_EQ(Run({"register", "--prefix", "/opt/tarvic", "--version", "1.0", "--major", "1", "--minor", "2",
                   "--revision", "3", "--stored-data", stored.string()}, &out), 0) << out;
    EXPECT_TRUE(fs::is_directory(stored / "Config"));
    const struct { const char* id; const char* value; } cases[] = {
        {"2", "/opt/tarvic/share/tarvic"}, {"3", "/opt/tarvic/share/tarvic/help/"}, {"6", "ENG"},
        {"7", "0"}, {"8", "1"}, {"9", "2"}, {"10", "3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({"get", c.id}, &out), 0);
        EXPECT_EQ(out, std::string(c.value) + "\n") << c.id;
    }
    EXPECT_EQ(Run({"get", "5"}, &out), 0);
    EXPECT_EQ(out, stored.string() + "\n");
    // A second install keeps the user's language and data folder.
    SetSystem("sLanguage", "FRA");
    ASSERT_EQ(Run({"register", "--prefix", "/usr"}, &out), 0) << out;
    EXPECT_EQ(Run({"get", "6"}, &out), 0);
    EXPECT_EQ(out, "FRA\n");
    EXPECT_EQ(Run({"get", "5"}, &out), 0);
    EXPECT_EQ(out, stored.string() + "\n");
    EXPECT_EQ(Run({"get", "12"}, &out), 1);
    EXPECT_EQ(out, "selvanectl: L'ID 12 n'est pas supporté.\n");
}

// A text value of HKEY_LOCAL_MACHINE\<key>; empty when missing.
std::string RegText(const char* pszKey, const char* pszName)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return {};
    char buf[256] = {};
    DWORD cb = sizeof buf - 1, type = 0;
    const LONG rc = RegQueryValueEx(h, pszName, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : std::string();
}

TEST_F(SelvaneCtlTest, RegisterWritesTheDriversFtpAccountWhenAbsent)
{
    const char* const pszKey = "SOFTWARE\\Tarvic\\1.0\\Nethra";
    fs::remove(m_pathDir / "registry.ini");
    std::string out;
    // Whatever version is installed, the account goes where the driver reads it.
    ASSERT_EQ(Run({"register", "--prefix", "/usr", "--version", "2.0"}, &out), 0) << out;
    EXPECT_EQ(RegText(pszKey, "FtpUser"), "hzk42938");
    EXPECT_EQ(RegText(pszKey, "FtpPassword"), "tomwerlu");
    EXPECT_EQ(out.find("tomwerlu"), std::string::npos) << out;
    // A site's own account survives a new install; a missing half is filled in.
    SetRegString(pszKey, "FtpPassword", "site-secret");
    DeleteRegValue(pszKey, "FtpUser");
    ASSERT_EQ(Run({"register", "--prefix", "/usr"}, &out), 0) << out;
    EXPECT_EQ(RegText(pszKey, "FtpUser"), "hzk42938");
    EXPECT_EQ(RegText(pszKey, "FtpPassword"), "site-secret");
    EXPECT_EQ(out.find("site-secret"), std::string::npos) << out;
}

TEST_F(SelvaneCtlTest, RegisterWritesTheDriversWaitsWhenAbsent)
{
    const char* const pszKey = "SOFTWARE\\Tarvic\\1.0\\Nethra";
    auto number = [&](const char* pszName) {
        HKEY h = nullptr;
        DWORD dw = 0, cb = sizeof dw, type = 0;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, &h) != ERROR_SUCCESS)
            return DWORD{0};
        const LONG rc = RegQueryValueEx(h, pszName, nullptr, &type, reinterpret_cast<LPBYTE>(&dw), &cb);
        RegCloseKey(h);
        return rc == ERROR_SUCCESS && type == REG_DWORD ? dw : DWORD{0};
    };
    fs::remove(m_pathDir / "registry.ini");
    std::string out;
    ASSERT_EQ(Run({"register", "--prefix", "/usr"}, &out), 0) << out;
    EXPECT_EQ(number("Class3Rpi"), 30000000u);
    EXPECT_EQ(number("ForwardOpenTimeout"), 4960u);
    // A site's own value survives a new install.
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    const DWORD dwOwn = 250000;
    RegSetValueEx(h, "Class3Rpi", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOwn), sizeof dwOwn);
    RegCloseKey(h);
    ASSERT_EQ(Run({"register", "--prefix", "/usr"}, &out), 0) << out;
    EXPECT_EQ(number("Class3Rpi"), 250000u);
}

TEST_F(SelvaneCtlTest, ManagesConfigurationsThroughTheLibrary)
{
    std::string out;
    ASSERT_EQ(Run({"create", "Conf1", "First"}), 0);
    ASSERT_EQ(Run({"create", "conf1"}, &out), 1); // exists, in any case
    ASSERT_EQ(Run({"create", "default"}, &out), 1);
    ASSERT_EQ(Run({"activate", "CONF1"}), 0);
    ASSERT_EQ(Run({"duplicate", "Conf1", "Conf2"}), 0);
    ASSERT_EQ(Run({"rename", "Conf1", "Main"}), 0); // the active one: stays active
    EXPECT_EQ(Run({"get", "4"}, &out), 0);
    EXPECT_EQ(out, (m_pathRoot / "Main").string() + "\n");
    ASSERT_EQ(Run({"stamp"}), 0);
    std::string backup = (m_pathDir / "main.apa").string();
    ASSERT_EQ(Run({"backup", "Main", backup}, &out), 0) << out;
    ASSERT_EQ(Run({"restore", backup, "Copy"}, &out), 0) << out;
    ASSERT_EQ(Run({"delete", "Main"}), 0);
    ASSERT_EQ(Run({"restore", backup}, &out), 0) << out; // under the name it carries
    ASSERT_TRUE(fs::is_directory(m_pathRoot / "Main"));
    ASSERT_EQ(Run({"activate", "Main"}), 0);
    EXPECT_EQ(Run({"describe", "copy"}, &out), 0);
    EXPECT_EQ(out, "First\n");
    ASSERT_EQ(Run({"delete", "Main"}), 0); // the first remaining one becomes active
    EXPECT_EQ(Run({"list"}, &out), 0);
    EXPECT_EQ(out.substr(0, 7), "* Conf2");
    EXPECT_NE(out.find("  Copy\t"), std::string::npos);
    EXPECT_EQ(Run({"restore", backup, "DEFAULT"}, &out), 1);
    EXPECT_NE(out.find("error 10026"), std::string::npos) << out;
    EXPECT_EQ(Run({"bogus"}), 2);
}

TEST(SelvaneLibraryTest, ExportsTheLibraryInterface)
{
    void* lib = ::dlopen(SELVANE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    for (const char* name : {"UpdateConfigDLL", "BackupConfigChoice", "RestoreConfigChoice", "BakupFile",
                             "RestoreFiles", "ConfigManagerGetLastError"})
        EXPECT_NE(::dlsym(lib, name), nullptr) << name;
    // Each deliverable keeps its own settings helpers: the library does not export them.
    EXPECT_EQ(::dlsym(lib, "SysGetParam"), nullptr);
    ::dlclose(lib);
}

}
