/*
 * Checks the time port. CTime formatting uses English day and month names whatever the locale. The
 * performance counter is checked for positive frequency and order. OLE dates, counted in days
 * since 30 December 1899 with the time of day as a fraction, are checked across their valid range
 * and against rejected inputs. GetSystemTime must give UTC that agrees with time().
 */
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

TEST(TimeTest, FormatsWithEnglishNamesWhateverTheLocale)
{
    CTime t(2026, 12, 11, 3, 51, 9);
    EXPECT_EQ(t.Format("%A, %B %d, %Y At %H:%M"), "Friday, December 11, 2026 At 03:51");
    // %j gives 345 because 11 December 2026 is day 334 + 11. An unknown conversion such as %Q is
    // copied as written.
    EXPECT_EQ(t.Format("%a %b %y %j %I%p %S %% %Q"), "Fri Dec 26 345 03AM 09 % %Q");
    // Days count from Sunday as 1, so Friday is 6.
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
    // A null output pointer is refused with FALSE.
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(TimeTest, OleDatesAroundTheirEpochAndOutOfRange)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double dt; // expected; NAN: invalid
    };
    const Case kCases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1899, 12, 29, 6, 0, 0, -1.25}, // before the epoch the fraction counts back
        {1900, 1, 1, 18, 0, 0, 2.75},
        {2000, 1, 1, 12, 0, 0, 36526.5},
        {2000, 2, 29, 0, 0, 0, 36585.0},
        {100, 1, 1, 0, 0, 0, -657434.0},
        {9999, 12, 31, 23, 59, 59, 2958465.0 + 86399.0 / 86400.0},
        {10000, 1, 1, 0, 0, 0, NAN},
        {99, 12, 31, 0, 0, 0, NAN},
        {2001, 2, 29, 0, 0, 0, NAN},
        {2000, 13, 1, 0, 0, 0, NAN},
        {2000, 1, 1, 24, 0, 0, NAN},
        {2000, 1, 1, 0, 60, 0, NAN},
    };
    // Years 100 through 9999 are accepted. Year 99, year 10000, 29 February in a non-leap year,
    // month 13, hour 24 and minute 60 all give an invalid status.
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi);
        COleDateTime dt(c.y, c.mo, c.d, c.h, c.mi, c.s);
        if (std::isnan(c.dt)) {
            EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
        } else {
            EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
            EXPECT_NEAR(static_cast<double>(dt), c.dt, 1e-10);
        }
    }
}

TEST(TimeTest, SystemTimeIsUtcAndFeedsTheOleDate)
{
    // The system time is read between two time() calls, so its seconds must fall between them,
    // give or take half a second.
    const std::time_t before = std::time(nullptr);
    SYSTEMTIME st {};
    GetSystemTime(&st);
    const std::time_t after = std::time(nullptr);
    const COleDateTime dt(st);
    ASSERT_EQ(dt.GetStatus(), COleDateTime::valid);
    // Seconds since 1970 from the OLE date: 25569 is 1 January 1970.
    const double dSeconds = (dt.m_dt - 25569.0) * 86400.0;
    EXPECT_GE(dSeconds, static_cast<double>(before) - 0.5);
    EXPECT_LE(dSeconds, static_cast<double>(after) + 0.5);
    EXPECT_LE(st.wMilliseconds, 999);
    EXPECT_LE(st.wDayOfWeek, 6);
}
