#include "UiTestSupport.h"

#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

TEST(RegisterWindowMessage, SameNameSameNumberWithoutCase)
{
    UINT a = RegisterWindowMessage("wmReadOnly");
    EXPECT_GE(a, kFirstRegisteredMessage);
    EXPECT_EQ(a, RegisterWindowMessage("WMREADONLY"));
    EXPECT_NE(a, RegisterWindowMessage("wmCtrlBeginActivate"));
    EXPECT_EQ(0u, RegisterWindowMessage(""));
}
