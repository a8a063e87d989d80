// COutputLogger: the program's output interface. Every message becomes a
// record (kept, at most 401), a row of the message view once one exists, and
// a line of the configuration's log "Tarvic.log", rolled over past its limit.
#pragma once

#include "vantor/OutputInfoInterface.h"

#include <deque>

struct ST_MESSAGE_RECORD
{
    CString strDate;  // "%c" time and three blanks
    CString strLevel; // the 13-character level word; empty above level 3
    CString strText;  // line feeds turned into two blanks
};

// What the logger needs of the message view (the view comes with the output bar).
class COutputView
{
public:
    virtual void ShowRecord(const ST_MESSAGE_RECORD& record) = 0;
    virtual void RemoveOldestRow() = 0;
    virtual void RemoveAllRows() = 0;

protected:
    ~COutputView() = default;
};

class COutputLogger : public COutputInfoInterface
{
public:
    static constexpr size_t MAX_RECORDS = 401;
    static constexpr const char* LOG_FILE_NAME = "Tarvic.log";
    static constexpr const char* TEMP_FILE_NAME = "consoletemp.log";

    COutputLogger() = default;
    virtual ~COutputLogger(); // appends the close banner
    COutputLogger(const COutputLogger&) = delete;
    COutputLogger& operator=(const COutputLogger&) = delete;

    void WriteMessage(CString strText, int nLevel) override;
    // Traces are off and no setting turns them on.
    void WriteTrace(CString, int, int) override {}
    void Write(const CString& strText, int nLevel);

    // The log becomes <directory>/Tarvic.log, with an open banner.
    void OpenLog(const CString& strDirectory);
    void Clear();
    // Shows every kept record again in the view, oldest first.
    void Redisplay();
    // Every kept record as the view shows it, each ending in CR LF.
    void GetAllText(CString& strText) const;

    void SetView(COutputView* pView);
    COutputView* GetView() const { return m_pView; }
    void SetAddDate(BOOL b) { m_bAddDate = b; }
    BOOL GetAddDate() const { return m_bAddDate; }
    void SetAddLevel(BOOL b) { m_bAddLevel = b; }
    BOOL GetAddLevel() const { return m_bAddLevel; }
    void SetMaxLogSize(int nKb) { m_nMaxLogSize = nKb; }
    int GetMaxLogSize() const { return m_nMaxLogSize; }
    const std::deque<ST_MESSAGE_RECORD>& GetRecords() const { return m_listMessages; }
    // Error messages (level 0) written since the start, kept or not: a save compares two counts.
    unsigned GetErrorCount() const { return m_nErrorCount; }

    // The level word (13 characters) of levels 0 to 3; empty otherwise.
    static CString LevelWord(int nLevel);

private:
    void AppendBanner(const char* pszWhat);
    // Says in the log that a link under its name was removed, not followed.
    void ReportRefusedLink(bool bRefusedLink, bool bCopiedLink);

    COutputView* m_pView = nullptr;
    BOOL m_bAddDate = 1;
    BOOL m_bAddLevel = 1;
    CString m_strLogPath;
    bool m_bReportingLink = false;
    int m_nMaxLogSize = 1024;
    std::deque<ST_MESSAGE_RECORD> m_listMessages;
    unsigned m_nErrorCount = 0;
};

// The program's one output object, for code that writes messages.
extern COutputInfoInterface* g_pOutputInfo;
