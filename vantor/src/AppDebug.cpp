/*
 * Provides two process-wide diagnostics objects that write their results to text files when
 * destroyed. The logger counts repeated messages keyed by text plus source location. The timer
 * stores named probes whose durations come from the performance counter. Each object is created
 * lazily by its accessor and deleted by a file-scope holder at process exit. Any later request
 * gets a separate, never-deleted object, so late callers do not touch freed memory. Both write
 * through WriteWhole into the state directory unless a path was set.
 */
#include "vantor/AppDebug.h"

#include "platform/Path.h"
#include "platform/Time.h"
#include "vantor/AppToolsBin.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <malloc.h>

namespace {
CString NowText()
{
    // Formats the time as weekday, month name, day and year, then hours and minutes in 24-hour
    // form.
    return CTime::GetCurrentTime().Format("%A, %B %d, %Y At %H:%M");
}

// The folder given, else the one of the program's traces (never the current
// folder, which may be anyone's): made when missing.
CString OutputFolder(const CString& strPath)
{
    // A given path is used as is, and callers append a file name directly. It therefore needs its
    // trailing separator.
    if (!strPath.IsEmpty())
        return strPath;
    const CString strState = AfxGetStateDirectory();
    std::error_code ec;
    // Failure to create the folder is ignored here. The later file open then fails and WriteWhole
    // simply returns.
    std::filesystem::create_directories(strState.GetString(), ec);
    return strState + "/";
}

// Writes a whole text through the library's buffered file stream; the end of
// the process must not be disturbed when that fails.
void WriteWhole(const CString& strFile, const CString& strText)
{
    try {
        CAppToolsBin::File file(4096);
        if (!file.Open(strFile, TRUE))
            return;
        file._Write(strText.GetString(), static_cast<UINT>(strText.GetLength()));
        file.Close();
    } catch (...) {
    }
}

// Once the process-wide object is gone (late in process exit), records go to a
// sink that never writes, instead of to freed memory.
template <class T>
struct CProcessSingleton
{
    T* p = nullptr;
    bool bGone = false;
    // Marks the holder as gone, so the accessors stop handing out the deleted object.
    ~CProcessSingleton()
    {
        delete p;
        p = nullptr;
        bGone = true;
    }
};
CProcessSingleton<CAppDebug::Logger> g_logger;
CProcessSingleton<CAppDebugTime> g_timeLog;
}

// ---------------------------------------------------------------------------
// CAppDebug

CAppDebug::Logger* CAppDebug::GetLogger()
{
    // After the holder's destructor has run, the fallback logger is used. Nothing deletes it, so
    // its destructor never runs and never writes a log file.
    if (g_logger.bGone) {
        static Logger* s_pSink = nullptr;
        if (!s_pSink) {
            s_pSink = new Logger;
            s_pSink->SetPath("/nonexistent/");
        }
        return s_pSink;
    }
    if (!g_logger.p)
        g_logger.p = new Logger;
    return g_logger.p;
}

UINT CAppDebug::GetMemoryUsed()
{
    // Adds the glibc heap bytes in use to the bytes held in mmap-backed blocks, then narrows the
    // total to UINT.
    struct mallinfo2 mi = ::mallinfo2();
    return static_cast<UINT>(mi.uordblks + mi.hblkhd);
}

CAppDebug::Logger::Logger()
{
    // Info sets the location, and the Record after the comma consumes it. The same pairing is how
    // every caller must log.
    Info(__FILE__, __LINE__), Record("Start Logger " + NowText());
}

CAppDebug::Logger::~Logger()
{
    Info(__FILE__, __LINE__), Record("End Logger " + NowText());
    // The log file is written when the logger is destroyed, which for the process-wide one is at
    // exit.
    WriteWhole(OutputFolder(m_strPath) + "Log.txt", GetLogText());
}

void CAppDebug::Logger::Info(const CString& strFile, UINT nLine)
{
    // The file's own name: after the last separator of either kind.
    const char* psz = strFile.GetString();
    const char* pszName = psz;
    for (const char* p = psz; *p; ++p)
        if (*p == '\\' || *p == '/')
            pszName = p + 1;
    // The location text waits in m_strPending until the next Record, which clears it.
    m_strPending.Format(" @ line:%04u file:%s", nLine, pszName);
}

void CAppDebug::Logger::Record(const CString& strText)
{
    // The same text from the same location reuses one entry and increments its count. The same
    // text from elsewhere gets its own entry.
    CString strKey = strText + m_strPending;
    void* pIndex = nullptr;
    INT_PTR nIndex;
    if (m_mapIndex.Lookup(strKey, pIndex)) {
        nIndex = static_cast<INT_PTR>(reinterpret_cast<uintptr_t>(pIndex));
    } else {
        nIndex = m_strMessages.Add(strText);
        m_strLocations.Add(m_strPending);
        m_dwCounts.Add(0);
        m_mapIndex.SetAt(strKey, reinterpret_cast<void*>(static_cast<uintptr_t>(nIndex)));
    }
    m_strPending.Empty();
    m_dwCounts[nIndex] += 1;
}

CString CAppDebug::Logger::GetLogText() const
{
    CString strText;
    for (INT_PTR i = 0; i < m_strMessages.GetSize(); ++i) {
        const CString& strMessage = m_strMessages[i];
        CString strLine;
        // Messages shorter than 75 characters are padded to column 75, followed by the count and
        // location. Longer messages go on their own line, with the count on the next line under a
        // blank column.
        if (strMessage.GetLength() < 75) {
            strLine.Format("%-75s ** count:%04u %s \r\n", strMessage.GetString(), m_dwCounts[i], m_strLocations[i].GetString());
        } else {
            strLine.Format("%s \r\n", strMessage.GetString());
            strLine.AppendFormat("%-75s ** count:%04u %s \r\n", " ", m_dwCounts[i], m_strLocations[i].GetString());
        }
        strText += strLine;
    }
    return strText;
}

// ---------------------------------------------------------------------------
// CAppDebugTime

CAppDebugTime* CAppDebugTime::GetLog()
{
    if (g_timeLog.bGone) {
        static CAppDebugTime* s_pSink = nullptr;
        if (!s_pSink) {
            s_pSink = new CAppDebugTime;
            s_pSink->SetPath("/nonexistent/");
        }
        return s_pSink;
    }
    if (!g_timeLog.p)
        g_timeLog.p = new CAppDebugTime;
    return g_timeLog.p;
}

// The frequency is read once, in counts per second, and TickToMicro divides by it.
CAppDebugTime::CAppDebugTime() : m_pProbes(new ST_PROBE[MAX_PROBES]())
{
    LARGE_INTEGER li;
    QueryPerformanceFrequency(&li);
    m_nFrequency = li.QuadPart;
}

CAppDebugTime::CAppDebugTime(const CAppDebugTime& other)
    : m_nFrequency(other.m_nFrequency), m_pProbes(new ST_PROBE[MAX_PROBES]), m_nCount(other.m_nCount), m_strPath(other.m_strPath)
{
    // Each copy gets its own probe array, so two copies never share one.
    std::memcpy(m_pProbes.get(), other.m_pProbes.get(), sizeof(ST_PROBE) * MAX_PROBES);
}

CAppDebugTime& CAppDebugTime::operator=(const CAppDebugTime& other)
{
    if (this != &other) {
        m_nFrequency = other.m_nFrequency;
        std::memcpy(m_pProbes.get(), other.m_pProbes.get(), sizeof(ST_PROBE) * MAX_PROBES);
        m_nCount = other.m_nCount;
        m_strPath = other.m_strPath;
    }
    return *this;
}

// Destroying a timer object writes Time.txt whenever it holds any probes.
CAppDebugTime::~CAppDebugTime()
{
    DisplayResult();
}

DWORD CAppDebugTime::Begin(const char* pszName, DWORD nLine)
{
    // Once MAX_PROBES probes exist, Begin stores nothing and returns NO_PROBE.
    if (m_nCount >= MAX_PROBES)
        return NO_PROBE;
    ST_PROBE& probe = m_pProbes[m_nCount];
    // The name buffer is zeroed and at most its size minus one is copied, so the name always ends
    // in a terminator.
    std::memset(probe.szName, 0, sizeof probe.szName);
    if (pszName)
        std::strncpy(probe.szName, pszName, sizeof probe.szName - 1);
    probe.nLine = nLine;
    probe.nStart = GetTick();
    probe.nDuration = 0;
    return m_nCount++;
}

void CAppDebugTime::End(DWORD nIndex)
{
    // Indices at or past the current count are ignored.
    if (nIndex >= m_nCount)
        return;
    m_pProbes[nIndex].nDuration = GetTick() - m_pProbes[nIndex].nStart;
}

void CAppDebugTime::DisplayResult()
{
    if (m_nCount == 0)
        return;
    CString strText;
    for (DWORD i = 0; i < m_nCount; ++i) {
        const ST_PROBE& probe = m_pProbes[i];
        strText.AppendFormat("%-50s L%4u D:%-10llu us\r\n", probe.szName, probe.nLine,
            static_cast<unsigned long long>(TickToMicro(probe.nDuration)));
    }
    WriteWhole(OutputFolder(m_strPath) + "Time.txt", strText);
}

std::uint64_t CAppDebugTime::GetTick() const
{
    LARGE_INTEGER li;
    QueryPerformanceCounter(&li);
    return static_cast<std::uint64_t>(li.QuadPart);
}

std::uint64_t CAppDebugTime::TickToMicro(std::uint64_t nTicks) const
{
    if (m_nFrequency <= 0)
        return 0;
    // For example, 25,000 ticks at a frequency of 10,000,000 give 2,500 microseconds. A
    // non-positive frequency yields 0.
    return nTicks * 1000000ULL / static_cast<std::uint64_t>(m_nFrequency);
}
