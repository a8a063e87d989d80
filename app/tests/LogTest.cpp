// The log of the configuration and the start-up trace, with their roll-overs.
#include "AppFixture.h"

#include "LogFile.h"

#include <fstream>
#include <sys/stat.h>


namespace {

// The text is strPrefix + a "%c" time taken between the two given + strRest.
bool TimedIs(const std::string& strText, const std::string& strBefore, const std::string& strAfter,
             const std::string& strPrefix, const std::string& strRest)
{
    // Both times are read around the write; the line holds one of them, the later one if the clock
    // ticked in between.
    return strText == strPrefix + strBefore + strRest || strText == strPrefix + strAfter + strRest;
}

}

// Fixture whose log lives at cfg/Tarvic.log under the test root; OpenLogger makes that folder
// first, since the logger is given only the folder.
class LogTest : public AppFixture
{
protected:
    std::filesystem::path LogPath() const { return m_pathRoot / "cfg" / "Tarvic.log"; }
    void OpenLogger(COutputLogger& logger)
    {
        std::filesystem::create_directories(m_pathRoot / "cfg");
        logger.OpenLog((m_pathRoot / "cfg").string());
    }
};

TEST_F(LogTest, LinesByPrefixes)
{
    // bDate adds the time and three spaces, bLevel adds the level label padded to 13 characters:
    // levels 2 and 7 read Information, 0 Error, 1 Warning; trailing newlines are dropped, so
    // "two\nlines\n\n" is written as "two\nlines\r\n".
    struct Case {
        BOOL bDate, bLevel;
        int nLevel;
        const char* pszText;
        bool bTimed;
        std::string strLine; // after the time when timed
    };
    const Case kCases[] = {
        {1, 1, 2, "Configuration saved.", true, "   Information  Configuration saved.\r\n"},
        {1, 1, 7, "Level seven", true, "   Information  Level seven\r\n"},
        {0, 1, 0, "Bad", false, "Error        Bad\r\n"},
        {0, 0, 1, "Bare", false, "Bare\r\n"},
        {1, 0, 3, "Dated", true, "   Dated\r\n"},
        {0, 1, 1, "two\nlines\n\n", false, "Warning      two\nlines\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszText);
        // Removing the log each round makes the open banner its first line, so the message is
        // whatever follows the banner.
        std::filesystem::remove(LogPath());
        COutputLogger logger;
        logger.SetAddDate(c.bDate);
        logger.SetAddLevel(c.bLevel);
        std::string strBefore = LocalTimeText();
        OpenLogger(logger);
        std::string strBanner = ReadFile(LogPath());
        EXPECT_TRUE(TimedIs(strBanner, strBefore, LocalTimeText(), "--- LOGGER > File Tarvic.log Open AT ", " ---\r\n"))
            << strBanner;
        strBefore = LocalTimeText();
        logger.WriteMessage(c.pszText, c.nLevel);
        std::string strLine = ReadFile(LogPath()).substr(strBanner.size());
        if (c.bTimed)
            EXPECT_TRUE(TimedIs(strLine, strBefore, LocalTimeText(), "", c.strLine)) << strLine;
        else
            EXPECT_EQ(strLine, c.strLine);
    }
}

// In the record each newline becomes two spaces, trailing ones included, so "a\nb\n" reads "a  b
// "; Write, unlike WriteMessage, leaves the level empty.
TEST_F(LogTest, RecordJoinsLinesAndLevelSevenIsInformation)
{
    COutputLogger logger;
    logger.WriteMessage("a\nb\n", 7);
    ASSERT_EQ(logger.GetRecords().size(), 1u);
    EXPECT_EQ(logger.GetRecords()[0].strText.str(), "a  b  ");
    EXPECT_EQ(logger.GetRecords()[0].strLevel.str(), "Information  ");
    logger.Write("direct", 7);
    EXPECT_TRUE(logger.GetRecords()[1].strLevel.IsEmpty());
}

// 402 messages, m0 to m401, leave 401 records with m0 dropped; the view gets all 401 when
// attached, and each new message then pushes out its oldest row.
TEST_F(LogTest, MessagesBeforeAViewAreKeptUpTo401AndShownOnceItComes)
{
    struct CView : COutputView {
        std::vector<std::string> rows;
        void ShowRecord(const ST_MESSAGE_RECORD& r) override { rows.push_back(r.strText.str()); }
        void RemoveOldestRow() override { rows.erase(rows.begin()); }
        void RemoveAllRows() override { rows.clear(); }
    } view;
    COutputLogger logger;
    OpenLogger(logger);
    for (int i = 0; i < 402; ++i)
        logger.WriteMessage(("m" + std::to_string(i)).c_str(), 2);
    ASSERT_EQ(logger.GetRecords().size(), 401u);
    EXPECT_EQ(logger.GetRecords().front().strText.str(), "m1");
    // All of them reached the file.
    std::string strLog = ReadFile(LogPath());
    EXPECT_NE(strLog.find("Information  m0\r\n"), std::string::npos);
    EXPECT_NE(strLog.find("Information  m401\r\n"), std::string::npos);
    // Attaching the view replays the 401 kept records to it.
    logger.SetView(&view);
    ASSERT_EQ(view.rows.size(), 401u);
    logger.WriteMessage("m402", 2);
    EXPECT_EQ(view.rows.size(), 401u);
    // m402 pushed out m1, so the view now starts at m2.
    EXPECT_EQ(view.rows.front(), "m2");
    EXPECT_EQ(view.rows.back(), "m402");
    CString strAll;
    logger.GetAllText(strAll);
    // One newline per record gives 401.
    EXPECT_EQ(std::count(strAll.str().begin(), strAll.str().end(), '\n'), 401);
    logger.Clear();
    logger.GetAllText(strAll);
    EXPECT_TRUE(strAll.IsEmpty());
    logger.SetView(nullptr);
}

TEST_F(LogTest, RollOverKeepsTheLimitAndCutsOneByteMore)
{
    const std::string strPath = (m_pathRoot / "roll.log").string();
    const std::string strTemp = (m_pathRoot / "roll.tmp").string();
    const std::uint64_t nLimit = 3000;
    // At exactly 3000 bytes the line is appended as is; at 3001 the first 3001/3 = 1000 bytes are
    // cut, and a newline is put between the kept 2001 bytes and the new line.
    for (std::uint64_t nLength : {nLimit, nLimit + 1}) {
        SCOPED_TRACE(nLength);
        std::string strOld;
        for (std::uint64_t i = 0; i < nLength; ++i)
            strOld += static_cast<char>('a' + i % 26);
        WriteFile(strPath, strOld);
        bool bRolled = false;
        ASSERT_TRUE(AppendLogLine(strPath, strTemp, nLimit, "new line\r\n", &bRolled));
        std::string strNow = ReadFile(strPath);
        if (nLength == nLimit) {
            EXPECT_FALSE(bRolled);
            EXPECT_EQ(strNow, strOld + "new line\r\n");
        } else {
            EXPECT_TRUE(bRolled);
            EXPECT_EQ(strNow, strOld.substr(nLength / 3) + "\n" + "new line\r\n");
        }
        // The temporary file is gone in both cases.
        EXPECT_FALSE(std::filesystem::exists(strTemp));
    }
}

TEST_F(LogTest, AFileFarOverItsLimitRollsOverOnceToABoundedTail)
{
    // A sparse log of 3 GB ending in a known line: one roll-over keeps two thirds of the
    // limit, and the lines after it append without rolling again.
    const std::string strPath = (m_pathRoot / "huge.log").string();
    const std::string strTemp = (m_pathRoot / "huge.tmp").string();
    const std::uint64_t nLimit = 3000;
    const std::string strEnd = "the last line\r\n";
    WriteFile(strPath, "");
    // resize_file extends the empty file with zero bytes, so the 3 GiB (3 << 30 bytes) need not be
    // written before the known last line is appended.
    std::filesystem::resize_file(strPath, (std::uint64_t{3} << 30) - strEnd.size());
    std::ofstream(strPath, std::ios::binary | std::ios::app) << strEnd;
    bool bRolled = false;
    ASSERT_TRUE(AppendLogLine(strPath, strTemp, nLimit, "first\r\n", &bRolled));
    EXPECT_TRUE(bRolled);
    std::string strNow = ReadFile(strPath);
    // The kept tail is 2000 bytes, two thirds of the 3000 limit rather than of the file, followed
    // by the newline and the 7 bytes of "first\r\n".
    ASSERT_EQ(strNow.size(), 2000 + 1 + 7u);
    EXPECT_EQ(strNow.substr(2000 - strEnd.size()), strEnd + "\nfirst\r\n");
    // 2008 bytes plus three lines of 6 stay under 3000, so none of these appends rolls over.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(AppendLogLine(strPath, strTemp, nLimit, "next\r\n", &bRolled));
        EXPECT_FALSE(bRolled) << i;
    }
    EXPECT_FALSE(std::filesystem::exists(strTemp));
}

// The configuration's log is never written through a link: a symbolic link (or a FIFO) under its
// name is removed, what it points to stays as it was, and the new log says so first, as a warning.
TEST_F(LogTest, ALinkUnderTheLogsNameIsRemovedNotFollowed)
{
    const std::filesystem::path other = m_pathRoot / "users-file.txt";
    // Each round puts a link or a FIFO under the log's name; the other file must keep its
    // contents, and the log must become a regular file whose first record is the warning.
    for (bool bFifo : {false, true}) {
        SCOPED_TRACE(bFifo ? "a FIFO" : "a link");
        std::filesystem::create_directories(m_pathRoot / "cfg");
        std::filesystem::remove(LogPath());
        WriteFile(other, "the user's 7");
        if (bFifo)
            ASSERT_EQ(::mkfifo(LogPath().c_str(), 0600), 0);
        else
            std::filesystem::create_symlink(other, LogPath());
        COutputLogger logger;
        OpenLogger(logger);
        logger.WriteMessage("Configuration saved.", 2);
        EXPECT_EQ(ReadFile(other), "the user's 7");
        // symlink_status looks at the entry itself, so a link left in place would not pass as a
        // regular file.
        ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(LogPath())));
        const std::string strLog = ReadFile(LogPath());
        const std::string strSaid = "Warning      The log " + LogPath().string() + " was a link or another entry that is no file";
        EXPECT_NE(strLog.find(strSaid), std::string::npos) << strLog;
        EXPECT_NE(strLog.find("Configuration saved."), std::string::npos) << strLog;
        ASSERT_EQ(logger.GetRecords().size(), 2u);
        EXPECT_EQ(logger.GetRecords()[0].strLevel.str(), "Warning      ");
    }
    // The same for the start-up trace and any file appended to.
    const std::string strTrace = (m_pathRoot / "trace.log").string();
    std::filesystem::create_symlink(other, strTrace);
    bool bRefused = false;
    // The trailing flags are bRolled, not asked for here, and bRefused, which is set because the
    // link was replaced; the new file holds only the line.
    ASSERT_TRUE(AppendLogLine(strTrace, (m_pathRoot / "trace.tmp").string(), 1000, "line\r\n", nullptr, &bRefused));
    EXPECT_TRUE(bRefused);
    EXPECT_EQ(ReadFile(other), "the user's 7");
    EXPECT_EQ(ReadFile(strTrace), "line\r\n");
    // The new one is appended to from then on, without a word.
    ASSERT_TRUE(AppendLogLine(strTrace, (m_pathRoot / "trace.tmp").string(), 1000, "next\r\n", nullptr, &bRefused));
    EXPECT_FALSE(bRefused);
    EXPECT_EQ(ReadFile(strTrace), "line\r\nnext\r\n");
    // The trace itself says so in its next line.
    CTraceLog trace;
    trace.SetEnabled(true);
    trace.SetDirectory(m_pathState.string());
    std::filesystem::remove(m_pathState / "Tarvic.log");
    // The trace in the state folder is named Tarvic.log too, and the link is put under that name.
    std::filesystem::create_symlink(other, m_pathState / "Tarvic.log");
    trace.Write("Tarvic started");
    EXPECT_EQ(ReadFile(other), "the user's 7");
    EXPECT_NE(TraceText().find("was a link: it was removed, not followed"), std::string::npos) << TraceText();
}

// A log with other names too (a configuration snapshotted by hard links, cp -al) keeps its history: it is
// copied to a file of one link under its name, with its mode, and written there; the other name keeps
// what it held, and the log's warning says what happened.
TEST_F(LogTest, HardLinkedLogKeepsItsHistory)
{
    const std::filesystem::path snapshot = m_pathRoot / "snapshot";
    std::filesystem::create_directories(snapshot);
    std::filesystem::create_directories(m_pathRoot / "cfg");
    const std::string strHistory = "--- LOGGER > File Tarvic.log Open AT then ---\r\nInformation  Configuration saved.\r\n";
    WriteFile(LogPath(), strHistory);
    // The mode 0640 is set so that the copy can be shown to keep it.
    ASSERT_EQ(::chmod(LogPath().c_str(), 0640), 0);
    std::filesystem::create_hard_link(LogPath(), snapshot / "Tarvic.log");
    {
        COutputLogger logger;
        OpenLogger(logger);
        logger.WriteMessage("After the snapshot.", 2);
        ASSERT_EQ(logger.GetRecords().size(), 2u);
        EXPECT_EQ(logger.GetRecords()[0].strLevel.str(), "Warning      ");
        EXPECT_NE(logger.GetRecords()[0].strText.str().find("had another name too (a hard link"), std::string::npos)
            << logger.GetRecords()[0].strText.str();
    }
    // The snapshot's name still holds only the old history.
    EXPECT_EQ(ReadFile(snapshot / "Tarvic.log"), strHistory);
    struct stat st {};
    ASSERT_EQ(::lstat(LogPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // After the copy the log has a single link, is a regular file and keeps mode 0640.
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const std::string strLog = ReadFile(LogPath());
    // rfind from position 0 checks that the log still starts with its history.
    EXPECT_EQ(strLog.rfind(strHistory, 0), 0u) << strLog;
    const std::string strSaid = "Warning      The log " + LogPath().string() + " had another name too (a hard link";
    EXPECT_NE(strLog.find(strSaid), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("After the snapshot."), std::string::npos) << strLog;
    EXPECT_FALSE(std::filesystem::exists(m_pathRoot / "cfg" / COutputLogger::TEMP_FILE_NAME));

    // The start-up trace (any file appended to) the same way, said in its next line.
    CTraceLog trace;
    trace.SetEnabled(true);
    trace.SetDirectory(m_pathState.string());
    const std::filesystem::path pathTrace = m_pathState / "Tarvic.log";
    WriteFile(pathTrace, "Tarvic started before\r\n");
    std::filesystem::remove(snapshot / "trace.log");
    std::filesystem::create_hard_link(pathTrace, snapshot / "trace.log");
    // The first Write copies the hard-linked trace to a file of its own, keeping its earlier line,
    // and notes this; "Tarvic ended" follows.
    trace.Write("Tarvic started");
    trace.Write("Tarvic ended");
    EXPECT_EQ(ReadFile(snapshot / "trace.log"), "Tarvic started before\r\n");
    ASSERT_EQ(::lstat(pathTrace.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    const std::string strTraceText = TraceText();
    EXPECT_EQ(strTraceText.rfind("Tarvic started before\r\n", 0), 0u) << strTraceText;
    EXPECT_NE(strTraceText.find("had another name too (a hard link): it was copied to a file of its own"), std::string::npos)
        << strTraceText;
    EXPECT_NE(strTraceText.find("Tarvic ended"), std::string::npos) << strTraceText;
    // Both flags start true, so a call that clears them can be told apart from one that leaves
    // them alone.
    bool bRefused = true;
    bool bCopied = true;
    ASSERT_TRUE(AppendLogLine(pathTrace.string(), (m_pathState / "t.tmp").string(), 1000000, "x\r\n", nullptr, &bRefused,
                              &bCopied));
    // The trace was already copied to a file of one link by its Write calls, so this append
    // neither refuses nor copies.
    EXPECT_FALSE(bRefused);
    EXPECT_FALSE(bCopied);
}

TEST_F(LogTest, FailedRollOverKeepsTheOldLog)
{
    const std::filesystem::path path = m_pathRoot / "keep.log";
    WriteFile(path, std::string(100, 'x'));
    // The temporary file cannot be made: its folder does not exist.
    EXPECT_FALSE(AppendLogLine(path.string(), (m_pathRoot / "nowhere" / "t.log").string(), 10, "y\r\n"));
    EXPECT_EQ(ReadFile(path), std::string(100, 'x'));
}

TEST_F(LogTest, LoggerRollsOverWithItsOwnTemporaryFile)
{
    COutputLogger logger;
    // A maximum of 1 is below the 1025 bytes written under the log's name after opening, so the
    // next message rolls over, cutting 1025/3 = 341 bytes.
    logger.SetMaxLogSize(1);
    OpenLogger(logger);
    std::string strOld(1025, 'o');
    WriteFile(LogPath(), strOld);
    // Without the time the new line can be compared exactly.
    logger.SetAddDate(0);
    logger.WriteMessage("after", 2);
    EXPECT_EQ(ReadFile(LogPath()), strOld.substr(1025 / 3) + "\nInformation  after\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_pathRoot / "cfg" / "consoletemp.log"));
    // The roll-over shows no message box.
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(LogTest, TraceLinesAndRollOver)
{
    CTraceLog trace;
    // While off, Write does nothing and SetDirectory leaves the file name as it is.
    trace.Write("off");
    trace.SetDirectory(m_pathState.string());
    EXPECT_EQ(trace.GetFileName().str(), "Tarvic.log"); // unchanged while off
    trace.SetEnabled(true);
    trace.SetDirectory(m_pathState.string());
    ASSERT_EQ(trace.GetFileName().str(), (m_pathState / "Tarvic.log").string());
    std::string strBefore = LocalTimeText();
    trace.Write("Tarvic started");
    EXPECT_TRUE(TimedIs(TraceText(), strBefore, LocalTimeText(), "", "   Tarvic started\r\n")) << TraceText();

    std::string strFull(1024 * 1024, 't');
    WriteFile(m_pathState / "Tarvic.log", strFull);
    trace.Write("kept");
    std::string strText = TraceText();
    // A file of exactly 1 MiB is not rolled over; the line is appended after it.
    EXPECT_EQ(strText.substr(0, strFull.size()), strFull); // exactly the limit: no roll-over
    WriteFile(m_pathState / "Tarvic.log", strFull + "!");
    strBefore = LocalTimeText();
    trace.Write("rolled");
    strText = TraceText();
    // One byte more rolls over: 1048577 / 3 = 349525 bytes are cut, and a newline joins the kept
    // rest to the timed line.
    const size_t nCut = (strFull.size() + 1) / 3;
    EXPECT_EQ(strText.substr(0, strFull.size() + 1 - nCut), (strFull + "!").substr(nCut));
    EXPECT_TRUE(TimedIs(strText.substr(strFull.size() + 1 - nCut), strBefore, LocalTimeText(), "\n",
                        "   rolled\r\n"));
    EXPECT_FALSE(std::filesystem::exists(m_pathState / CTraceLog::TEMP_FILE_NAME));
}

TEST_F(LogTest, TraceIntoAFolderThatCannotBeWrittenIsDropped)
{
    WriteFile(m_pathRoot / "file", "x");
    CTraceLog trace;
    trace.SetEnabled(true);
    // The folder lies under a regular file, so it cannot be made; the line is dropped without an
    // error box.
    trace.SetDirectory((m_pathRoot / "file" / "sub").string());
    trace.Write("lost"); // no file, no crash, no box
    EXPECT_TRUE(m_boxes.empty());
}
