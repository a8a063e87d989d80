#include "platform/Time.h"

#include <gtest/gtest.h>

TEST(TimeTest, FormatsWithEnglishNamesWhateverTheLocale)
{
    CTime t(2026, 12, 11, 3, 51, 9);
    EXPECT_EQ(t.Format("%A, %B %d, %Y At %H:%M"), "Friday, December 11, 2026 At 03:51");
    EXPECT_EQ(t.Format("%a %b %y %j %I%p %S %% %Q"), "Fri Dec 26 345 03AM 09 % %Q");
    EXPECT_EQ(t.GetDayOfWeek(), 6);
    EXPECT_EQ(t.GetMonth(), 12);
}

TEST(TimeTest, PerformanceCounterNeverGoesBack)
{
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_GT(f.QuadPart, 0);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_GE(b.QuadPart, a.QuadPart);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}
