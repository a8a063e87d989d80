// Test entry: the test binary re-executes itself inside a network namespace of its own
// (a new user and network namespace with only "lo", brought up), so a stack started by
// a test never reaches the machine's real interfaces.
#include "NetnsRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    int nResult = 0;
    if (!EnterTestNamespace(argc, argv, nResult)) {
        return nResult;
    }
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
