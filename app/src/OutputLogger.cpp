/*
 * Keeps every message the program writes and sends each one to up to three places. Write counts
 * errors and builds a record for a deque capped at MAX_RECORDS. It mirrors the record to the view
 * when one is set, and appends a formatted line to the log file through AppendLogLine. Nothing
 * reaches the disk until OpenLog sets the path, and banner lines mark the log's opening and the
 * logger's destruction. SetView replays the kept records, so messages written before the view
 * existed still appear there.
 */
#include "OutputLogger.h"

#include "ConsoleResources.h"
#include "LogFile.h"
#include "Resource.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/Time.h"

#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#ifdef TARVIC_MESSAGE_LOG
#include <cstdio>
#include <cstdlib>
#endif

COutputInfoInterface* g_pOutputInfo = nullptr;

namespace {

// The message view's date: the C locale's in English, the French day/month/year order in French (the
// machine's locales may lack French; the numbers need no names and keep the column as narrow).
CString Now()
{
    // Only French gets a hand-built date: day, month and four-digit year with zero-padded fields,
    // then the time. tm_mon is zero-based and tm_year counts from 1900, hence the +1 and +1900.
    if (GetResourceLanguage() != LANGUAGE_FRENCH)
        return CString(LocalTimeText());
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    return CheckedFormat("%02d/%02d/%d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour,
                         tm.tm_min, tm.tm_sec);
}

}

COutputLogger::~COutputLogger()
{
    AppendBanner("Close");
}

// kIds maps levels 0 to 3 to error, warning, information and debug. Any other level, negative ones
// included, yields an empty word, so the record's level column stays blank.
CString COutputLogger::LevelWord(int nLevel)
{
    static const UINT kIds[] = {IDS_LEVEL_ERROR, IDS_LEVEL_WARNING, IDS_LEVEL_INFORMATION, IDS_LEVEL_DEBUG};
    if (nLevel < 0 || nLevel > 3)
        return CString();
    return LoadConsoleString(kIds[nLevel]);
}

// Levels above 3 are shown as level 2. Negative levels pass through unchanged and get no level
// word.
void COutputLogger::WriteMessage(CString strText, int nLevel)
{
    Write(strText, nLevel > 3 ? 2 : nLevel);
}

void COutputLogger::Write(const CString& strText, int nLevel)
{
    // The error count is raised before any output, so errors are counted even when the view and
    // the log are both absent.
    if (nLevel == 0)
        ++m_nErrorCount;
#ifdef TARVIC_MESSAGE_LOG
    // One line a message: its level, a tab, its text on one line.
    if (const char* pszFile = std::getenv("TARVIC_MESSAGE_LOG"); pszFile != nullptr && *pszFile != '\0') {
        // The message is made one line so that every trace entry is exactly one line. O_NOFOLLOW
        // makes open fail when the path is a symbolic link. If fdopen fails, the descriptor is
        // closed here because nothing else owns it.
        CString strOneLine = strText;
        strOneLine.TrimRight('\n');
        strOneLine.Replace("\n", "  ");
        const int fd = ::open(pszFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
        FILE* pFile = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
        if (!pFile && fd >= 0)
            ::close(fd);
        if (pFile) {
            std::fprintf(pFile, "%d\t%s\n", nLevel, strOneLine.GetString());
            std::fclose(pFile);
        }
    }
#endif
    ST_MESSAGE_RECORD record;
    record.strLevel = LevelWord(nLevel);
    // The three blanks separate the date from whatever follows it in the view and in GetAllText.
    record.strDate = Now() + "   ";
    record.strText = strText;
    record.strText.Replace("\n", "  ");

    // The file line uses the date and level flags as they are at write time. GetAllText uses the
    // flags as they are when it is called, so the two can differ.
    CString strLine;
    if (m_bAddDate)
        strLine += record.strDate;
    if (m_bAddLevel)
        strLine += record.strLevel;
    CString strBody = strText;
    // Only trailing line feeds are removed here; inner ones stay in the file line, unlike the
    // record text. For example, "a\nb\n" becomes "a\nb\r\n".
    strBody.TrimRight('\n');
    strLine += strBody + "\r\n";

    // Kept also while no view exists (start-up): they reach the view once it is there.
    m_listMessages.push_back(record);
    // Each record dropped from the front is matched by dropping the view's oldest row, so the
    // view's rows stay in step with the deque. The 402nd message removes the first one from both.
    while (m_listMessages.size() > MAX_RECORDS) {
        m_listMessages.pop_front();
        if (m_pView)
            m_pView->RemoveOldestRow();
    }
    if (m_pView)
        m_pView->ShowRecord(m_listMessages.back());

    // Until OpenLog runs, or with an empty path, messages stay in memory and the view only.
    if (m_strLogPath.IsEmpty())
        return;
    std::string strTemp = m_strLogPath.str();
    // The temp file sits beside the log: "/cfg/Tarvic.log" gives "/cfg/consoletemp.log". This
    // relies on the path ending in LOG_FILE_NAME, which OpenLog guarantees.
    strTemp.replace(strTemp.size() - std::string(LOG_FILE_NAME).size(), std::string::npos, TEMP_FILE_NAME);
    // The limit goes from kilobytes to bytes in 64 bits: 1024 gives 1048576, and the maximum of
    // 2000000 gives 2048000000 without overflow. A negative setting becomes 0.
    std::uint64_t nLimit = static_cast<std::uint64_t>(m_nMaxLogSize < 0 ? 0 : m_nMaxLogSize) * 1024;
    bool bRefusedLink = false;
    bool bCopiedLink = false;
    if (!AppendLogLine(m_strLogPath.str(), strTemp, nLimit, strLine.str(), nullptr, &bRefusedLink, &bCopiedLink)) {
        // Only a file that opened and then failed is reported; one that cannot be opened is skipped.
        if (::access(m_strLogPath.GetString(), W_OK) == 0)
            AfxMessageBox(LoadConsoleString(IDS_LOGGER_FILE_ERROR));
    }
    ReportRefusedLink(bRefusedLink, bCopiedLink);
}

// Reports a link that AppendLogLine refused or copied. The report is written at level 1 through
// WriteMessage, which comes back through Write and AppendLogLine to this method. m_bReportingLink
// makes that inner call return at once, so there is no endless recursion.
void COutputLogger::ReportRefusedLink(bool bRefusedLink, bool bCopiedLink)
{
    // Said once (the message itself goes to the log now written).
    if ((!bRefusedLink && !bCopiedLink) || m_bReportingLink)
        return;
    m_bReportingLink = true;
    WriteMessage(CheckedFormat(LoadConsoleString(bRefusedLink ? IDS_LOG_LINK_REFUSED : IDS_LOG_LINK_COPIED), m_strLogPath),
                 1);
    m_bReportingLink = false;
}

// For example, "/cfg" becomes "/cfg/Tarvic.log". Write and AppendBanner both depend on this name
// being the path's suffix.
void COutputLogger::OpenLog(const CString& strDirectory)
{
    m_strLogPath = strDirectory + "/" + LOG_FILE_NAME;
    AppendBanner("Open");
}

// Without a path this does nothing, so a logger destroyed before OpenLog writes no close banner.
// The banner is passed UINT64_MAX as its limit, so no practical size limit applies to it.
void COutputLogger::AppendBanner(const char* pszWhat)
{
    if (m_strLogPath.IsEmpty())
        return;
    std::string strLine =
        std::string("--- LOGGER > File ") + LOG_FILE_NAME + " " + pszWhat + " AT " + Now().str() + " ---\r\n";
    std::string strTemp = m_strLogPath.str();
    strTemp.replace(strTemp.size() - std::string(LOG_FILE_NAME).size(), std::string::npos, TEMP_FILE_NAME);
    bool bRefusedLink = false;
    bool bCopiedLink = false;
    AppendLogLine(m_strLogPath.str(), strTemp, UINT64_MAX, strLine, nullptr, &bRefusedLink, &bCopiedLink);
    ReportRefusedLink(bRefusedLink, bCopiedLink);
}

// Only the kept records are dropped. The error count and any rows already shown in the view stay.
void COutputLogger::Clear()
{
    m_listMessages.clear();
}

// Records are appended to the view in order; no rows are removed first.
void COutputLogger::Redisplay()
{
    if (!m_pView)
        return;
    for (const ST_MESSAGE_RECORD& record : m_listMessages)
        m_pView->ShowRecord(record);
}

// Rebuilds the text from the records, so the text has its line feeds already turned into blanks.
// Date and level are included by the current flags.
void COutputLogger::GetAllText(CString& strText) const
{
    strText.Empty();
    for (const ST_MESSAGE_RECORD& record : m_listMessages) {
        if (m_bAddDate)
            strText += record.strDate;
        if (m_bAddLevel)
            strText += record.strLevel;
        strText += record.strText + "\r\n";
    }
}

// A null view detaches the logger; a non-null one is filled at once with every kept record.
void COutputLogger::SetView(COutputView* pView)
{
    m_pView = pView;
    Redisplay();
}
