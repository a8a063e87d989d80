// Test entry: the test binary re-executes itself inside a network namespace of its own
// (a new user and network namespace with only "lo", brought up), so a stack started by
// a test never reaches the machine's real interfaces.
#include "NetnsRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    int nResult = 0;
    if (!EnterTestNamespace(argc, argv, nResult)) {
        return nResult;
    }
    // The stack's named mutexes are lock files shared by every process of the user, as a named
    // mutex is on the machine: tests running side by side would queue on one another's stacks.
    // Each test process gets lock files of its own (the folder goes at exit).
    static std::string s_strLocks;
    char szTemplate[] = "/tmp/nethra-test-locks-XXXXXX";
    if (::mkdtemp(szTemplate) != nullptr) {
        s_strLocks = szTemplate;
        ::setenv("XDG_RUNTIME_DIR", s_strLocks.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(s_strLocks, ec);
        });
    }
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
