/*
 * Tests the module helpers of platform/Module.h: LoadLibrary accepting only absolute paths,
 * finding a module from an address inside it and reporting its file and folder, resolving symbols,
 * the extension module record, and the running program's own file name. The last test starts this
 * same test binary again through posix_spawn under several start names; the child writes what
 * GetModuleFileName says to a file, and the parent compares that with /proc/self/exe.
 */
#include "platform/Module.h"
#include "platform/Variant.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Declared here so the spawned children can be handed the parent's environment.
extern char** environ;

TEST(ModuleTest, LoadsByFullPathOnly)
{
    // A bare name is refused, and the error text mentions "absolute".
    EXPECT_EQ(LoadLibrary("libtarvicplatform.so"), nullptr);
    EXPECT_NE(GetModuleLoadError().Find("absolute"), -1);
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
    EXPECT_EQ(LoadLibrary("/nonexistent/libnothing.so"), nullptr);

    // The platform library itself, found through one of its own addresses.
    HINSTANCE hInstance = AfxGetModuleInstance(reinterpret_cast<const void*>(&SysAllocString));
    // The instance was found from SysAllocString's address; its file name must be an absolute path
    // naming the platform library.
    CString strPath = GetModuleFileName(hInstance);
    ASSERT_EQ(strPath.GetAt(0), '/');
    EXPECT_NE(strPath.Find("libtarvicplatform"), -1);
    // The folder ends with a slash: folder plus the last component gives back the full path.
    EXPECT_EQ(GetModuleFolder(hInstance) + strPath.Mid(strPath.ReverseFind('/') + 1), strPath);

    // Loading by that full path gives a handle whose symbols are the functions already linked into
    // this program.
    HMODULE h = LoadLibrary(strPath);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(h, "SysAllocString")), reinterpret_cast<void*>(&SysAllocString));
    EXPECT_EQ(GetProcAddress(h, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "SysAllocString"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));
    // Freeing a null handle reports failure.
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(ModuleTest, ExtensionRecordTakesTheFirstInstance)
{
    AFX_EXTENSION_MODULE state;
    // A null instance is refused; the program's own instance is recorded and marks the record
    // initialised.
    EXPECT_FALSE(AfxInitExtensionModule(state, nullptr));
    HINSTANCE h = AfxGetThisInstance();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(AfxInitExtensionModule(state, h));
    EXPECT_TRUE(state.bInitialized);
    EXPECT_EQ(state.hModule, h);
}

TEST(ModuleTest, TheProgramsOwnFileIsAbsoluteHoweverItWasStarted)
{
    // ctest starts this program by a relative path; the loader keeps that name.
    HINSTANCE hInstance = AfxGetThisInstance();
    ASSERT_NE(hInstance, nullptr);
    char szExe[4096] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back keep szExe a C
    // string.
    ASSERT_GT(::readlink("/proc/self/exe", szExe, sizeof szExe - 1), 0);
    EXPECT_EQ(GetModuleFileName(hInstance).str(), std::string(szExe));
}

TEST(ModuleTest, TheProgramIsFoundAtItsOwnFileWhateverNameStartedIt)
{
    // The child's part: report the name and end.
    if (const char* pszReport = std::getenv("TARVIC_MODULE_REPORT")) {
        // The child writes its own file name to the path it was given and ends the test without
        // checks.
        std::ofstream(pszReport) << GetModuleFileName(AfxGetThisInstance()).str();
        return;
    }
    char szExe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", szExe, sizeof szExe - 1), 0);
    CTempDir temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string strDir = temp.Path().string();
    const std::string strLink = strDir + "/bin/program";
    std::filesystem::create_directories(strDir + "/bin");
    std::filesystem::create_symlink(szExe, strLink);
    const std::string strReport = strDir + "/report";
    struct Case {
        const char* pszName;
        std::string strFile;  // what is started
        std::string strArgv0; // the name it is given
    };
    const Case cases[] = {
        {"through a link", strLink, strLink},
        {"under a made-up name", szExe, strDir + "/lib/tarvic/libNothing.so"},
        {"under a bare name", szExe, "program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::filesystem::remove(strReport);
        // The filter makes the child run only this test, so it takes the reporting branch above.
        std::string strFilter = "--gtest_filter=ModuleTest.TheProgramIsFoundAtItsOwnFileWhateverNameStartedIt";
        std::string strEnv = "TARVIC_MODULE_REPORT=" + strReport;
        char* argv[] = {const_cast<char*>(c.strArgv0.c_str()), strFilter.data(), nullptr};
        // The report variable goes first and any inherited one is dropped, so each child writes to
        // this run's report file.
        std::vector<char*> env {strEnv.data()};
        for (char** p = environ; *p; ++p)
            if (std::strncmp(*p, "TARVIC_MODULE_REPORT=", 21) != 0)
                env.push_back(*p);
        env.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn starts strFile but gives the child strArgv0 as its name, so the name and the
        // file differ in the second and third cases.
        ASSERT_EQ(::posix_spawn(&pid, c.strFile.c_str(), nullptr, nullptr, argv, env.data()), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child that crashed or failed stops the case here, before an empty report could be
        // compared.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream in(strReport);
        std::string strName((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // In every case the child reports the real executable, not the link, the made-up path or
        // the bare name.
        EXPECT_EQ(strName, std::string(szExe));
    }
}
