/*
 * Tests CAppException's message building and location fields, the CAppDebug logger, and the
 * CAppDebugTime probe table. The logger counts each message once per source location, pads
 * messages to 75 columns before the count and location, and writes Log.txt when it ends; the timer
 * writes Time.txt only if it holds a probe. The end-of-process test forks, so the global logger's
 * final write happens in a child whose file the parent can then read.
 */
#include "vantor/AppDebug.h"
#include "vantor/AppException.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// '#' stands for a digit, '~' for a run of letters; everything else is itself.
bool LooksLike(const std::string& s, const char* pszPattern)
{
    size_t i = 0;
    for (const char* p = pszPattern; *p; ++p) {
        if (*p == '#') {
            if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i++])))
                return false;
        } else if (*p == '~') {
            // Remembering where the run began makes "~" fail when it matches no letter at all.
            const size_t n = i;
            while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
                ++i;
            if (i == n)
                return false;
        } else if (i >= s.size() || s[i++] != *p) {
            return false;
        }
    }
    // The match succeeds only if the string is used up exactly when the pattern ends, so trailing
    // text fails.
    return i == s.size();
}

std::string TrimRight(std::string s)
{
    // Only spaces are removed; this strips the padding of the 75-column message field.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
}

TEST(ExceptionTest, BuildsTheMessageFromFileLineAndFormat)
{
    // The text after "Exception >" comes from the format, and the file path is kept whole.
    CAppException e("/src/vantor/AppParam.cpp", 42, "a%20b");
    EXPECT_EQ(e.GetMessageA(), "Exception >a b");
    EXPECT_EQ(e.GetPrgLine(), 42u);
    EXPECT_EQ(e.GetPrgFile(), "/src/vantor/AppParam.cpp");

    CAppException check("f.cpp", 7, "Check Error : %s=%s < Min(%s)", "KEY", "3", "5");
    EXPECT_EQ(check.GetMessageA(), "Exception >Check Error : KEY=3 < Min(5)");
    // A copy keeps both the message and the line.
    CAppException copy(check);
    EXPECT_EQ(copy.GetMessageA(), check.GetMessageA());
    EXPECT_EQ(copy.GetPrgLine(), 7u);
}

TEST(ExceptionTest, DefaultOneIsAnInternalErrorAndLogsNothing)
{
    // The logger count is taken before and after, to show that neither the default constructor nor
    // the setters add a log entry.
    const INT_PTR nBefore = CAppDebug::GetLogger()->GetCount();
    CAppException e;
    EXPECT_EQ(e.GetMessageA(), "Internal Error");
    EXPECT_EQ(e.GetPrgLine(), 0u);
    EXPECT_EQ(e.GetPrgFile(), "");
    e.SetMessage("m");
    e.SetPrgLine(3);
    EXPECT_EQ(CAppDebug::GetLogger()->GetCount(), nBefore);
}

TEST(ExceptionTest, FormatFromDataNeverReachesPrintf)
{
    // A text that arrived from a file, used as the format without arguments.
    CString strFromFile("bad %s %n %d 100%");
    // With no arguments, the text is kept as it stands, so its "%" directives are neither expanded
    // nor read.
    CAppException e("f.cpp", 1, strFromFile);
    EXPECT_EQ(e.GetMessageA(), "Exception >bad %s %n %d 100%");
    // A percent sign in an argument is recorded as it stands.
    CAppException p("f.cpp", 2, "rate %s", "50%d");
    // The argument's "%d" is copied as text, and building the exception logs its message as the
    // newest entry.
    EXPECT_EQ(p.GetMessageA(), "Exception >rate 50%d");
    CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
    EXPECT_EQ(pLogger->GetMessageAt(pLogger->GetCount() - 1), "Exception >rate 50%d");
}

TEST(ExceptionTest, LoggerCountsEachMessageAndLocationOnce)
{
    CTempDir dir;
    std::string text;
    {
        // A local logger writes Log.txt when it is destroyed at the end of this block, which is
        // why the file is read after the block.
        CAppDebug::Logger logger;
        logger.SetPath(CString(dir.File("")));
        for (int i = 0; i < 3; ++i) {
            logger.Info("C:\\src\\Tool.cpp", 42);
            logger.Trace("Bad value %d", 5);
        }
        logger.Info("/src/Other.cpp", 7);
        logger.Trace("Bad value %d", 5);
        logger.Trace(CString('x', 74));           // no Info before: empty location
        logger.Warning("%s", CString('y', 66)); // "WARNING: " + 66 = 75 characters
        text = logger.GetLogText().str();
        // The repeated trace is counted 3 times at this index.
        EXPECT_EQ(logger.GetCountAt(1), 3u);
    }
    const std::string written = CTempDir::ReadText(dir.File("Log.txt"));
    EXPECT_EQ(written.substr(0, text.size()), text);
    EXPECT_NE(written.find("End Logger", text.size()), std::string::npos);
    // "Bad value 5" padded to 75 columns, then the four-digit count, then the line and the file
    // name only, with the directories removed whether they use backslashes or slashes.
    const std::string pad = [](std::string s) { s.resize(75, ' '); return s; }("Bad value 5");
    EXPECT_NE(text.find(pad + " ** count:0003  @ line:0042 file:Tool.cpp \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(pad + " ** count:0001  @ line:0007 file:Other.cpp \r\n"), std::string::npos);
    // 74 characters plus one padding space, then " ** count", gives two spaces. With no Info
    // before it, the entry has no "@ line" part.
    EXPECT_NE(text.find(std::string(74, 'x') + "  ** count:0001  \r\n"), std::string::npos);
    // 75 characters fill the column, so the count moves to its own line after 75 spaces.
    EXPECT_NE(text.find("WARNING: " + std::string(66, 'y') + " \r\n" + std::string(75, ' ') + " ** count:0001  \r\n"),
        std::string::npos);
}

TEST(ExceptionTest, ProcessEndWritesLogTxtAndNoTimeTxt)
{
    CTempDir dir;
    // The child uses the global logger, throws the same exception three times from the same
    // location, and exits so the logger's end-of-process write runs; the parent waits for it
    // before reading.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        CAppDebug::GetLogger()->SetPath(CString(dir.File("")));
        for (int i = 0; i < 3; ++i) {
            try {
                throw CAppException("/src/vantor/AppParamNumeric.cpp", 42, "Check Error : %s", "PORT");
            } catch (...) {
            }
        }
        std::exit(0); // the logger is written while the process ends
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string log = CTempDir::ReadText(dir.File("Log.txt"));
    // The first line is the logger's start entry, with a day name, date and time, counted once at
    // a location in AppDebug.cpp.
    const std::string first = log.substr(0, log.find('\n') + 1);
    ASSERT_GT(first.size(), 75u) << log;
    EXPECT_TRUE(LooksLike(TrimRight(first.substr(0, 75)), "Start Logger ~, ~ ##, #### At ##:##")) << first;
    EXPECT_TRUE(LooksLike(first.substr(75), " ** count:0001  @ line:#### file:AppDebug.cpp \r\n")) << first;
    EXPECT_NE(first.find("day, "), std::string::npos); // English day names
    std::string entry = "Exception >Check Error : PORT";
    entry.resize(75, ' ');
    EXPECT_NE(log.find("\r\n" + entry + " ** count:0003  @ line:0042 file:AppParamNumeric.cpp \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nEnd Logger "), std::string::npos);
    // Exceptions alone add no timing probes, so no Time.txt is written.
    EXPECT_FALSE(std::filesystem::exists(dir.File("Time.txt")));
}

TEST(ExceptionTest, TimingTableKeepsItsLastProbeWhenFull)
{
    CTempDir dir;
    {
        // A timer that never started a probe writes no file when it is destroyed.
        CAppDebugTime empty;
        empty.SetPath(CString(dir.File("")));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("Time.txt"))); // no probe, no file
    {
        CAppDebugTime times;
        times.SetPath(CString(dir.File("")));
        // Begin returns consecutive indexes from 0. The name is cut to 49 characters, and the
        // second argument appears after "L" in the file.
        EXPECT_EQ(times.Begin("a name that is much longer than forty-nine characters in all", 12), 0u);
        for (DWORD i = 1; i < CAppDebugTime::MAX_PROBES; ++i)
            ASSERT_EQ(times.Begin("probe", i), i);
        times.End(2999);
        const auto before = times.GetProbe(2999);
        // Once MAX_PROBES are taken, Begin returns NO_PROBE, and End(NO_PROBE) leaves the last
        // probe's start and duration unchanged.
        const DWORD nFull = times.Begin("one too many", 1);
        EXPECT_EQ(nFull, CAppDebugTime::NO_PROBE);
        times.End(nFull);
        EXPECT_EQ(times.GetProbe(2999).nStart, before.nStart);
        EXPECT_EQ(times.GetProbe(2999).nDuration, before.nDuration);
        EXPECT_EQ(times.GetProbeCount(), 3000u);
        EXPECT_EQ(std::string(times.GetProbe(0).szName).size(), 49u);
        // 2,000,000,000 ticks convert to 2,000,000 microseconds, a factor of 1000.
        EXPECT_EQ(times.TickToMicro(2000000000), 2000000u);
    }
    const std::string text = CTempDir::ReadText(dir.File("Time.txt"));
    const std::string first = text.substr(0, text.find('\n') + 1);
    // Each line is the name and argument, then " D:", a 10-column number of microseconds and "
    // us\r\n"; there is one line per probe, so 3000 lines.
    const size_t nD = first.find(" D:");
    ASSERT_NE(nD, std::string::npos);
    EXPECT_EQ(first.substr(0, nD), "a name that is much longer than forty-nine charac  L  12");
    ASSERT_GE(first.size(), nD + 3 + 10 + 5);
    const std::string micro = TrimRight(first.substr(nD + 3, 10));
    EXPECT_FALSE(micro.empty());
    EXPECT_TRUE(std::all_of(micro.begin(), micro.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
    EXPECT_EQ(first.substr(nD + 13), " us\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3000);
}
