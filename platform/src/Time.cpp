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
        case 'I': two(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12); break;
        case 'j':
            std::snprintf(buf, sizeof buf, "%03d", tm.tm_yday + 1);
            out += buf;
            break;
        case 'm': two(tm.tm_mon + 1); break;
        case 'M': two(tm.tm_min); break;
        case 'p': out += tm.tm_hour < 12 ? "AM" : "PM"; break;
        case 'S': two(tm.tm_sec); break;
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
