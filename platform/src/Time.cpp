/*
 * Gives Windows-style time calls on the standard clocks: counters and tick counts from
 * steady_clock in nanoseconds, CTime as a time_t read through the C local-time functions, and
 * COleDateTime as a day count from 1899-12-30 with the time of day as a fraction. GetSystemTime
 * reads system_clock, which is UTC. Format handles a fixed set of strftime-like specifiers with
 * English names.
 */
#include "platform/Time.h"

#include <chrono>
#include <cstdio>

namespace {
std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount)
        return FALSE;
    // Nanoseconds, matching the frequency of 10^9 below, so the count divided by the frequency
    // gives seconds.
    lpPerformanceCount->QuadPart = SteadyNanoseconds();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency)
        return FALSE;
    lpFrequency->QuadPart = 1000000000LL;
    return TRUE;
}

ULONGLONG GetTickCount64()
{
    return static_cast<ULONGLONG>(SteadyNanoseconds() / 1000000);
}

DWORD GetTickCount()
{
    // Truncated to 32 bits, so the value wraps every 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(GetTickCount64());
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    std::tm tm{};
    tm.tm_year = nYear - 1900;
    tm.tm_mon = nMonth - 1;
    tm.tm_mday = nDay;
    tm.tm_hour = nHour;
    tm.tm_min = nMin;
    tm.tm_sec = nSec;
    // A negative nDST lets mktime decide whether daylight saving applies; mktime also normalizes
    // fields out of range, so month 13 becomes January of the next year.
    tm.tm_isdst = nDST < 0 ? -1 : (nDST > 0 ? 1 : 0);
    m_time = std::mktime(&tm);
}

CTime CTime::GetCurrentTime()
{
    return CTime(std::time(nullptr));
}

std::tm CTime::Local() const
{
    std::tm tm{};
    localtime_r(&m_time, &tm);
    return tm;
}

CString CTime::Format(const char* pszFormat) const
{
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January", "February", "March", "April", "May", "June", "July", "August",
        "September", "October", "November", "December"};
    const std::tm tm = Local();
    std::string out;
    char buf[16];
    auto two = [&](int v) {
        std::snprintf(buf, sizeof buf, "%02d", v);
        out += buf;
    };
    // A null format acts as empty; a '%' at the very end is copied, and an unknown specifier is
    // copied with its '%', so "%Q" stays "%Q".
    for (const char* p = pszFormat ? pszFormat : ""; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case 'a': out.append(kDays[tm.tm_wday], 3); break;
        case 'A': out += kDays[tm.tm_wday]; break;
        case 'b': out.append(kMonths[tm.tm_mon], 3); break;
        case 'B': out += kMonths[tm.tm_mon]; break;
        case 'd': two(tm.tm_mday); break;
        case 'H': two(tm.tm_hour); break;
        // Hour 0 shows as 12 and hour 13 as 01.
        case 'I': two(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12); break;
        case 'j':
            std::snprintf(buf, sizeof buf, "%03d", tm.tm_yday + 1);
            out += buf;
            break;
        case 'm': two(tm.tm_mon + 1); break;
        case 'M': two(tm.tm_min); break;
        case 'p': out += tm.tm_hour < 12 ? "AM" : "PM"; break;
        case 'S': two(tm.tm_sec); break;
        // tm_year counts from 1900: 2024 is 124, printed as 24.
        case 'y': two(tm.tm_year % 100); break;
        case 'Y':
            std::snprintf(buf, sizeof buf, "%d", tm.tm_year + 1900);
            out += buf;
            break;
        case '%': out += '%'; break;
        default:
            out += '%';
            out += *p;
            break;
        }
    }
    return CString(std::move(out));
}

void GetSystemTime(SYSTEMTIME* lpSystemTime)
{
    if (!lpSystemTime)
        return;
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Flooring to days splits the UTC time point into the date and the time within that day.
    const auto days = floor<std::chrono::days>(now);
    const year_month_day ymd {days};
    const hh_mm_ss hms {floor<milliseconds>(now - days)};
    lpSystemTime->wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
    lpSystemTime->wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
    lpSystemTime->wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
    // c_encoding counts Sunday as 0.
    lpSystemTime->wDayOfWeek = static_cast<WORD>(weekday {days}.c_encoding());
    lpSystemTime->wHour = static_cast<WORD>(hms.hours().count());
    lpSystemTime->wMinute = static_cast<WORD>(hms.minutes().count());
    lpSystemTime->wSecond = static_cast<WORD>(hms.seconds().count());
    lpSystemTime->wMilliseconds = static_cast<WORD>(hms.subseconds().count());
}

COleDateTime::COleDateTime(const SYSTEMTIME& st)
{
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    using namespace std::chrono;
    const year_month_day ymd {year {nYear}, month {static_cast<unsigned>(nMonth)}, day {static_cast<unsigned>(nDay)}};
    // ok() rejects impossible dates such as February 30; years outside 100–9999 and any time field
    // out of range give status invalid and 0.0.
    if (nYear < 100 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 || !ymd.ok() || nHour < 0 ||
        nHour > 23 || nMin < 0 || nMin > 59 || nSec < 0 || nSec > 59) {
        m_dt = 0.0;
        m_status = invalid;
        return 1;
    }
    constexpr sys_days kEpoch = sys_days {year {1899} / December / 30};
    const long long nDays = (sys_days {ymd} - kEpoch).count();
    const double dFraction = (nHour * 3600 + nMin * 60 + nSec) / 86400.0;
    // Day 0 is 1899-12-30 and the time is a fraction of 86400 s: 1900-01-01 12:00 is 2.5; before
    // the epoch the fraction is subtracted, so 1899-12-29 06:00 is -1.25.
    m_dt = nDays >= 0 ? static_cast<double>(nDays) + dFraction : static_cast<double>(nDays) - dFraction;
    m_status = valid;
    return 0;
}

COleDateTime COleDateTime::GetCurrentTime()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm {};
    if (!localtime_r(&t, &tm)) {
        COleDateTime dt;
        dt.m_status = invalid;
        return dt;
    }
    // A leap second (tm_sec 60) is clamped to 59, which SetDateTime would otherwise reject.
    return COleDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec > 59 ? 59 : tm.tm_sec);
}
