// The debug logger ("Log.txt": every distinct failure with its count, written
// once when the process ends) and the timing probes ("Time.txt").
#pragma once

#include "platform/Collections.h"
#include "platform/Format.h"
#include "platform/String.h"

#include <cstdint>
#include <memory>

class CAppException;

class TARVIC_EXPORT CAppDebug
{
public:
    class TARVIC_EXPORT Logger
    {
    public:
        // Records the start line.
        Logger();
        // Records the end line and writes path + "Log.txt"; a file that cannot
        // be written is skipped silently.
        virtual ~Logger();
        Logger(const Logger&) = delete;
        Logger& operator=(const Logger&) = delete;

        // Sets the location of the next record: " @ line:%04u file:<name>".
        void Info(const CString& strFile, UINT nLine);
        // Records the filled format (checked formatter).
        template <class... Args>
        void Trace(const CString& strFormat, const Args&... args)
        {
            Record(CheckedFormat(strFormat, args...));
        }
        template <class... Args>
        void Warning(const CString& strFormat, const Args&... args)
        {
            Record("WARNING: " + CheckedFormat(strFormat, args...));
        }
        // The folder of "Log.txt", with its trailing slash; the name is appended unchanged.
        void SetPath(const CString& strPath) { m_strPath = strPath; }
        CString GetPath() const { return m_strPath; }

        // Read access for tools and tests.
        INT_PTR GetCount() const { return m_strMessages.GetSize(); }
        CString GetMessageAt(INT_PTR n) const { return m_strMessages.GetAt(n); }
        DWORD GetCountAt(INT_PTR n) const { return m_dwCounts.GetAt(n); }
        // The text of "Log.txt" as it would be written now.
        CString GetLogText() const;

    protected:
        void Record(const CString& strText);
        friend class CAppException;

    private:
        CMapStringToPtr m_mapIndex{10};
        CStringArray m_strMessages;
        CStringArray m_strLocations;
        CDWordArray m_dwCounts;
        CString m_strPending;
        CString m_strPath;
    };

    // The process-wide logger, built on first use and written when the library unloads.
    static Logger* GetLogger();
    // Bytes in use on the heap.
    static UINT GetMemoryUsed();

    CAppDebug& operator=(const CAppDebug&) { return *this; }
};

class TARVIC_EXPORT CAppDebugTime
{
public:
    static constexpr DWORD MAX_PROBES = 3000;
    // What Begin returns when the table is full; End ignores it.
    static constexpr DWORD NO_PROBE = MAX_PROBES;

    struct ST_PROBE
    {
        char szName[50];
        DWORD nLine;
        std::uint64_t nStart;
        std::uint64_t nDuration;
    };

    CAppDebugTime();
    CAppDebugTime(const CAppDebugTime& other);
    CAppDebugTime& operator=(const CAppDebugTime& other);
    // Writes "Time.txt" (DisplayResult).
    ~CAppDebugTime();

    static CAppDebugTime* GetLog();

    // Opens a probe and returns its index; NO_PROBE when all 3000 are in use.
    DWORD Begin(const char* pszName, DWORD nLine);
    // Closes the probe of that index; an index that Begin did not give is ignored.
    void End(DWORD nIndex);
    // Writes path + "Time.txt" when at least one probe was opened.
    void DisplayResult();
    std::uint64_t GetTick() const;
    std::uint64_t TickToMicro(std::uint64_t nTicks) const;
    void SetPath(const CString& strPath) { m_strPath = strPath; }

    DWORD GetProbeCount() const { return m_nCount; }
    const ST_PROBE& GetProbe(DWORD nIndex) const { return m_pProbes[nIndex]; }

private:
    std::int64_t m_nFrequency;
    std::unique_ptr<ST_PROBE[]> m_pProbes;
    DWORD m_nCount = 0;
    CString m_strPath;
};
