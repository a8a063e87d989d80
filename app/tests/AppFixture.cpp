/*
 * Test fixture that gives each test a scratch root holding the registry file, the XDG folders and
 * the install, help and stored trees, points the environment at them and seeds the system values
 * the program reads. Message boxes and desktop opens are captured into vectors instead of shown,
 * boxes answered from m_answers. TearDown restores the touched variables, handlers and language.
 * Free helpers run the program as a child with captured output and build TPF input XML.
 */
#include "AppFixture.h"

#include "tarvic/RegistryValues.h"

#include <QApplication>

#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The variables SetUp overrides and TearDown restores; ChildEnvironment also passes these on to
// child programs.
const char* const kEnvNames[] = {"TARVIC_REGISTRY", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME",
                                 "XDG_CONFIG_HOME", "TARVIC_SCREENSHOT"};

void EnsureQtApp()
{
    // One QApplication per process, created on first need and kept; argc and argv are static
    // because Qt keeps referring to them for the application's lifetime.
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

}

void AppFixture::SetUp()
{
    ASSERT_TRUE(m_dir.IsValid()) << "no scratch folder";
    EnsureQtApp();
    // Only variables that were set are saved; TearDown unsets those absent from the map.
    for (const char* psz : kEnvNames)
        if (const char* v = std::getenv(psz))
            m_savedEnv[psz] = v;
    m_pathRoot = m_dir.Path();
    m_pathStored = m_pathRoot / "stored";
    m_pathConfigRoot = m_pathStored / "Config";
    m_pathInstall = m_pathRoot / "install";
    m_pathHelp = m_pathRoot / "help";
    m_pathState = m_pathRoot / "state" / "tarvic";
    m_pathRuntime = m_pathRoot / "run";
    for (const auto& p : {m_pathConfigRoot, m_pathInstall, m_pathHelp, m_pathRuntime})
        std::filesystem::create_directories(p);
    // The runtime folder is made owner-only, as the XDG base directory specification requires of
    // it.
    std::filesystem::permissions(m_pathRuntime, std::filesystem::perms::owner_all);
    ::setenv("TARVIC_REGISTRY", (m_pathRoot / "registry.ini").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (m_pathRoot / "state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", m_pathRuntime.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_pathRoot / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_pathRoot / "config").c_str(), 1);
    ::unsetenv("TARVIC_SCREENSHOT");
    SetRegString("SOFTWARE\\Tarvic", "LastInstalledVersion", "1.0");
    SetSystem("Path", m_pathInstall.string());
    // The help path is stored with a trailing slash.
    SetSystem("HelpPath", m_pathHelp.string() + "/");
    SetSystem("StoredDataDirectory", m_pathStored.string());
    SetSystem("sLanguage", "ENG");
    SetSystemNumber("MAJOR VERSION", 1);
    SetSystemNumber("MINOR VERSION", 0);
    SetSystemNumber("Service Pack", 0);
    SetSystemNumber("REVISION", 0);
    SetSystemNumber("Log", 1);
    // Every box is recorded with its text and type; the answer is the one set in m_answers for
    // that type, otherwise the type's default. The previous handler is kept for TearDown.
    m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT nType) {
        m_boxes.push_back({strText.str(), nType});
        auto it = m_answers.find(nType);
        return it != m_answers.end() ? it->second : DefaultMessageBoxAnswer(nType);
    });
    // Open requests are only recorded and reported as succeeded; nothing is opened.
    m_previousOpen = SetDesktopOpenHandler([this](const CString& strTarget) {
        m_opened.push_back(strTarget.str());
        return TRUE;
    });
}

void AppFixture::TearDown()
{
    SetMessageBoxHandler(m_previousBox);
    SetDesktopOpenHandler(m_previousOpen);
    // Resets the resource language in case a test switched it.
    SetResourceLanguage(LANGUAGE_ENGLISH);
    for (const char* psz : kEnvNames) {
        auto it = m_savedEnv.find(psz);
        if (it != m_savedEnv.end())
            ::setenv(psz, it->second.c_str(), 1);
        else
            ::unsetenv(psz);
    }
    std::error_code ec;
    // Gives the owner full rights on every entry under the root again, in case a test took them
    // away; any error ends the walk without failing the test.
    for (auto it = std::filesystem::recursive_directory_iterator(m_pathRoot, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
}

void AppFixture::SetRegString(const std::string& strKey, const std::string& strName, const std::string& strValue)
{
    SetTestRegString(strKey, strName, strValue);
}

void AppFixture::SetRegNumber(const std::string& strKey, const std::string& strName, DWORD dwValue)
{
    SetTestRegNumber(strKey, strName, dwValue);
}

void AppFixture::InstallShippedCatalogue()
{
    // Copies the catalogue from the source tree's data folder, replacing any earlier copy.
    std::filesystem::copy_file(std::filesystem::path(TARVIC_SOURCE_DIR) / "data" / CAppInfo::FILE_NAME,
                               m_pathInstall / CAppInfo::FILE_NAME,
                               std::filesystem::copy_options::overwrite_existing);
}

std::unique_ptr<CConsoleApp> AppFixture::NewApp(const char* pszCommandLine)
{
    // Only the command line is set; InitInstance is left to the test.
    auto pApp = std::make_unique<CConsoleApp>();
    pApp->SetCommandLine(pszCommandLine);
    return pApp;
}

bool AppFixture::BoxShown(const std::string& strPart) const
{
    // True when any recorded box's text contains the part as a substring.
    for (const ST_BOX& box : m_boxes)
        if (box.strText.find(strPart) != std::string::npos)
            return true;
    return false;
}

std::string AppFixture::OwnGroupName()
{
    // Name of the effective group; empty when the lookup fails.
    struct group* g = ::getgrgid(::getegid());
    return g && g->gr_name ? g->gr_name : std::string();
}

std::vector<std::string> AppFixture::ChildEnvironment() const
{
    std::vector<std::string> env;
    // The child gets only these variables and the offscreen platform line; everything else in this
    // process's environment is left out.
    for (const char* psz : kEnvNames)
        if (const char* v = std::getenv(psz))
            env.push_back(std::string(psz) + "=" + v);
    for (const char* psz : {"HOME", "PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(psz))
            env.push_back(std::string(psz) + "=" + v);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    return env;
}

ST_RUN_RESULT RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::string& strDirectory)
{
    ST_RUN_RESULT result;
    CTempDir io;
    // Standard output and error go to files in a temporary folder, read back once the child has
    // ended.
    std::string strOut = io.File("out"), strErr = io.File("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The non-portable chdir action starts the child in that folder; an empty string keeps the
    // current one.
    if (!strDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, strDirectory.c_str());
    std::vector<char*> argv, envp;
    for (const std::string& s : args)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    for (const std::string& s : env)
        envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    // argv[0] is used as the program's path; when the spawn fails nExit stays as ST_RUN_RESULT
    // sets it, but the output files are still read.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal reports 128 plus the signal number, as shells do: signal 9
        // gives 137.
        result.nExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.strOut = CTempDir::ReadText(strOut);
    result.strErr = CTempDir::ReadText(strErr);
    return result;
}

std::vector<TpfParam> ValidTpfParams()
{
    return {
        {"ProjectUniqueID", "P-0042"},
        {"ProjectExistanceSemaphoreName", "HostProject"},
        {"NbMaxPacketPerSecond", "500"},
        {"OutputDataWordStartIndex", "100"},
        {"OutputDataWordRootString", "%QW"},
        {"OutputDataMaxSizeinByte", "256"},
        {"InputDataWordStartIndex", "200"},
        {"InputDataWordRootString", "%IW"},
        {"InputDataMaxSizeinByte", "128"},
        {"PLC_Alignment", "2"},
        {"PLC_PlateformFamily", "Brisant"},
        {"ProjectOpeningMode", "Open"},
        {"ProjectTimeStamp", "46000.25"},
        {"ProjectFilesRelatedSaveDir", "Tools/Eip"},
    };
}

namespace {
// Escapes only &, < and the double quote, which covers the double-quoted attribute values TpfInXml
// writes.
std::string Escaped(const std::string& s)
{
    std::string out;
    for (char ch : s) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}
}

std::string TpfInXml(const char* pszProjectPath, const char* pszDeviceName, const std::vector<TpfParam>& params)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<InvocationInterface>\n";
    // A null project path gives a General element without attribute; likewise a null device name
    // leaves out the Name attribute.
    s += pszProjectPath ? "  <General ProjectRelatedPath=\"" + Escaped(pszProjectPath) + "\"/>\n" : "  <General/>\n";
    s += "  <SubsystemList><SubsystemItem><DeviceList>\n    <DeviceItem";
    if (pszDeviceName)
        s += " Name=\"" + Escaped(pszDeviceName) + "\"";
    s += ">\n      <ParameterList>\n";
    for (const TpfParam& p : params)
        s += "        <ParameterItem Name=\"" + Escaped(p.first) + "\" Value=\"" + Escaped(p.second) + "\"/>\n";
    s += "      </ParameterList>\n    </DeviceItem>\n  </DeviceList></SubsystemItem></SubsystemList>\n"
         "</InvocationInterface>\n";
    return s;
}
