// Time: the performance counter over the steady clock, and a CTime subset over
// <chrono> with the local time zone.
#pragma once

#include "platform/String.h"

#include <ctime>

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};

// Ticks of the steady clock; the frequency is fixed for the run. Both always succeed.
TARVIC_EXPORT BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
TARVIC_EXPORT BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
// Milliseconds of the steady clock (wraps after 49 days, as on Windows).
TARVIC_EXPORT DWORD GetTickCount();
TARVIC_EXPORT ULONGLONG GetTickCount64();

class TARVIC_EXPORT CTime
{
public:
    CTime() = default;
    CTime(std::time_t t) : m_time(t) {}
    // Local date and time; nDST -1 lets the time zone decide.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);

    static CTime GetCurrentTime();

    std::time_t GetTime() const { return m_time; }
    int GetYear() const { return Local().tm_year + 1900; }
    int GetMonth() const { return Local().tm_mon + 1; }
    int GetDay() const { return Local().tm_mday; }
    int GetHour() const { return Local().tm_hour; }
    int GetMinute() const { return Local().tm_min; }
    int GetSecond() const { return Local().tm_sec; }
    int GetDayOfWeek() const { return Local().tm_wday + 1; } // 1 = Sunday

    // strftime-shaped, with English day and month names whatever the locale:
    // %a %A %b %B %d %H %I %j %m %M %p %S %y %Y %% (other text copied).
    CString Format(const char* pszFormat) const;

    friend bool operator==(const CTime& a, const CTime& b) { return a.m_time == b.m_time; }
    friend bool operator!=(const CTime& a, const CTime& b) { return a.m_time != b.m_time; }
    friend bool operator<(const CTime& a, const CTime& b) { return a.m_time < b.m_time; }
    friend bool operator>(const CTime& a, const CTime& b) { return a.m_time > b.m_time; }
    friend bool operator<=(const CTime& a, const CTime& b) { return a.m_time <= b.m_time; }
    friend bool operator>=(const CTime& a, const CTime& b) { return a.m_time >= b.m_time; }

private:
    std::tm Local() const;
    std::time_t m_time = 0;
};

// The Win32 calendar record; GetSystemTime fills it with the current UTC time.
struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
TARVIC_EXPORT void GetSystemTime(SYSTEMTIME* lpSystemTime);

// The OLE Automation date: days since 30 December 1899 as a double, the
// fraction being the time of day (before that day the fraction counts back
// from the whole day, as OLE has it: -1.25 is 29 December 1899, 06:00).
// Years 100 to 9999 are valid; any other date leaves the object invalid.
class TARVIC_EXPORT COleDateTime
{
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    COleDateTime(double dtSrc) : m_dt(dtSrc) {}
    // Seconds only: the milliseconds of the record are not kept (as OLE does).
    COleDateTime(const SYSTEMTIME& st);
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);

    // The current local time, as the MFC call gives it.
    static COleDateTime GetCurrentTime();

    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    DateTimeStatus GetStatus() const { return m_status; }
    operator double() const { return m_dt; }

    double m_dt = 0.0;
    DateTimeStatus m_status = valid;
};
