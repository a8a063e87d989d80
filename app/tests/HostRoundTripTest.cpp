// The host round trip: opening the tool's folder of a host project, the save
// with its report to the host, the listing and the exit.
#include "PluginFixture.h"

#include "DocChan.h"
#include "FolderCopy.h"
#include "ProtocolListing.h"

#include "selvane/SysParam.h"

#include "platform/File.h"
#include "platform/Resource.h"
#include "platform/SaveTransaction.h"
#include "platform/Time.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Name of the host's project lock. It is written into the host input as the semaphore name, held
// by the fixture for the whole test, and checked to be free again after the exit.
constexpr const char* kLockName = "HostProject";

// The names directly in a folder, folders marked with a trailing "/".
std::set<std::string> Entries(const fs::path& folder)
{
    // Errors are collected in ec, so a missing folder gives an empty set instead of throwing. A
    // link to a folder gets no "/", because links are excluded from the folder mark.
    std::set<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        names.insert(e.path().filename().string() + (e.is_directory() && !e.is_symlink() ? "/" : ""));
    return names;
}

// Writes the file, making its folders.
void Put(const fs::path& path, const std::string& strText)
{
    fs::create_directories(path.parent_path());
    CTempDir::WriteText(path, strText);
}

std::string Today()
{
    // Day, month and year with dots, the form of the modification date in "DescCnf.ini".
    return CTime::GetCurrentTime().Format("%d.%m.%Y").str();
}

// Everything under the folder, by relative name: a file's bytes, "/" for a
// folder, "-> target" for a link (links are not followed).
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    // Iteration stops at the first error rather than throwing. symlink_status keeps links from
    // being followed, so a link to somewhere outside shows only its target. Files over 64 << 20 =
    // 67108864 bytes are recorded by their size instead of their bytes.
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        std::string strValue = fs::is_symlink(st)      ? "-> " + fs::read_symlink(it->path(), ec).string()
                               : fs::is_directory(st)  ? "/"
                               : !fs::is_regular_file(st) ? "(special)"
                               // A file of gigabytes (a sparse one of a test) is known by its size.
                               : fs::file_size(it->path(), ec) > (std::uintmax_t{64} << 20)
                                   ? "(" + std::to_string(fs::file_size(it->path(), ec)) + " bytes)"
                                   : CTempDir::ReadText(it->path());
        // Keys are relative to the root, so snapshots of one folder taken at different times
        // compare directly.
        entries[it->path().lexically_relative(root).string()] = strValue;
    }
    return entries;
}

// The snapshot without the entries under the given relative names.
std::map<std::string, std::string> Without(std::map<std::string, std::string> entries,
                                           const std::vector<std::string>& allowed)
{
    // An entry is dropped when it is an allowed name or lies under one, tested as a prefix with
    // "/". So "run" removes "run/x" but keeps "run2".
    std::erase_if(entries, [&allowed](const auto& entry) {
        for (const std::string& strAllowed : allowed)
            if (entry.first == strAllowed || entry.first.rfind(strAllowed + "/", 0) == 0)
                return true;
        return false;
    });
    return entries;
}

}

// Fixture for host starts. The host's input goes in "exchange", the host project is "project", and
// the tool's save folder is "project/Tools/Eip". The local configuration folder is named from the
// device "PLC_1" and project "P-0042". The fixture holds the host's named lock, as the host would
// while the tool runs.
class HostRoundTripTest : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        // The fixture's own start was in the development mode: each test starts its own.
        m_pApp.reset();
        m_boxes.clear();
        m_pathHost = m_pathRoot / "exchange";
        m_pathProject = m_pathRoot / "project";
        m_pathTool = m_pathProject / "Tools" / "Eip";
        m_pathLocal = m_pathConfigRoot / "PLC_1_P-0042";
        fs::create_directories(m_pathHost);
        fs::create_directories(m_pathProject);
        // Taken after the folders exist and held for the whole test, as the host holds it while
        // its project is open.
        m_pHostLock = std::make_unique<CNamedMutex>(kLockName);
    }
    void TearDown() override
    {
        // The application is destroyed before the lock is released. The folder copy hook is
        // cleared, because hooks capture locals of the test that set them.
        m_pApp.reset();
        m_pHostLock.reset();
        CFolderCopy::SetFileHook(nullptr);
        PluginFixture::TearDown();
    }

    // Writes the stamp file with its one key, followed by any extra lines such as
    // DontUseTimeStamp.
    static void WriteStamp(const fs::path& folder, const std::string& strStamp, const char* pszExtra = "")
    {
        Put(folder / "Synchro.ini", "[Synchro]\r\nProjectTimeStamp=" + strStamp + "\r\n" + pszExtra);
    }
    // Returns the text after "ProjectTimeStamp=" up to the line end, or an empty string when the
    // key is absent.
    static std::string Stamp(const fs::path& folder)
    {
        std::smatch m;
        std::string s = ReadFile(folder / "Synchro.ini");
        return std::regex_search(s, m, std::regex("ProjectTimeStamp=([^\r\n]*)")) ? m[1].str() : "";
    }
    // The host's input file for the next start (a start deletes it).
    void WriteTpfIn(const std::string& strMode, const std::string& strId = "P-0042")
    {
        // Starts from the valid parameter set. The save folder is replaced when m_strSaveDir is
        // set and removed when m_bNoSaveFolder is set. The mode, project identifier and lock name
        // are then filled in.
        std::vector<TpfParam> params = ValidTpfParams();
        if (!m_strSaveDir.empty())
            for (TpfParam& p : params)
                if (p.first == "ProjectFilesRelatedSaveDir")
                    p.second = m_strSaveDir;
        if (m_bNoSaveFolder)
            std::erase_if(params, [](const TpfParam& p) { return p.first == "ProjectFilesRelatedSaveDir"; });
        for (TpfParam& p : params) {
            if (p.first == "ProjectOpeningMode")
                p.second = strMode;
            if (p.first == "ProjectUniqueID")
                p.second = strId;
            if (p.first == "ProjectExistanceSemaphoreName")
                p.second = kLockName;
        }
        // An XML parser turns a literal tab in an attribute value into a space. The tab of an
        // identifier such as "a\tb" therefore only survives as the reference "&#9;".
        std::string strXml = TpfInXml(m_pathProject.c_str(), "PLC_1", params);
        // A control character reaches a value only as a character reference.
        for (size_t n = strXml.find('\t'); n != std::string::npos; n = strXml.find('\t', n))
            strXml.replace(n, 1, "&#9;");
        WriteFile(m_pathHost / "TPF_IN.XML", strXml);
    }
    // A host start in the mode; the start's result.
    BOOL StartHost(const std::string& strMode, const std::string& strId = "P-0042")
    {
        // The input file is written first, because each start deletes the one it read.
        WriteTpfIn(strMode, strId);
        m_pApp = NewApp(("/TPF_IN:" + m_pathHost.string()).c_str());
        return m_pApp->InitInstance();
    }
    // Opens the channel of the configuration, as the main frame does.
    CDocChan* OpenChannel()
    {
        // Returns the one channel document, or null when the template does not hold exactly one,
        // so callers can assert on it.
        m_pApp->GetSettings().SetProtocol(PROTO_A);
        // The configuration tree shows the protocol the settings now hold.
        if (CConfigTreeLink* pTree = m_pApp->GetConfigView())
            pTree->RebuildFromSettings();
        m_pApp->SetCurrentChannel(1, 0, PROTO_A);
        m_pApp->OpenProtocolConfiguration();
        CMultiDocTemplate* pTemplate = m_pApp->GetDocTemplate();
        return pTemplate->GetDocumentCount() == 1 ? dynamic_cast<CDocChan*>(pTemplate->GetDocument(0)) : nullptr;
    }
    std::string TpfOutStatus() const
    {
        // The ProjectStatus value from the project's report, or an empty string when the report or
        // the parameter is missing.
        std::smatch m;
        std::string s = ReadFile(m_pathProject / "TPF_OUT.XML");
        return std::regex_search(s, m, std::regex("Name=\"ProjectStatus\" Value=\"([^\"]*)\"")) ? m[1].str() : "";
    }
    std::string TpfOutStamp() const
    {
        std::smatch m;
        std::string s = ReadFile(m_pathProject / "TPF_OUT.XML");
        return std::regex_search(s, m, std::regex("Name=\"ProjectTimeStamp\" Value=\"([^\"]*)\"")) ? m[1].str() : "";
    }
    bool LastMessage(const std::string& strText, const char* pszLevel) const
    {
        // Searches from the newest record back and judges the level of the most recent record with
        // that text only. It gives false when the text was never logged.
        const auto& records = m_pApp->GetLogger().GetRecords();
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            if (it->strText.str() == strText)
                return it->strLevel.str() == pszLevel;
        return false;
    }
    static std::string CurrentConfig()
    {
        // The configuration path from the system parameters, or an empty string when it cannot be
        // read.
        char sz[SYS_VALUE_SIZE] = {};
        return SysGetParam(SYS_PARAM_CONFIG_PATH, sz, nullptr) ? sz : "";
    }

    fs::path m_pathHost, m_pathProject, m_pathTool, m_pathLocal;
    // What may change in the test's home in a run that gives the host nothing.
    std::map<std::string, std::string> Untouchable() const
    {
        // A snapshot of the whole test home without what any host run may write there: state,
        // runtime folder, host input, registry, configuration, the local folder and its lock file,
        // "configpath.ini" and the report.
        return Without(Snapshot(m_pathRoot), {"state", "run", "exchange", "registry.ini", "config",
                                              m_pathLocal.lexically_relative(m_pathRoot).string(),
                                              LockFile().lexically_relative(m_pathRoot).string(),
                                              "stored/Config/configpath.ini", "project/TPF_OUT.XML"});
    }

    // A program started from another session: a runtime folder of its own, where the host made its lock too.
    std::vector<std::string> SecondSessionEnvironment() const
    {
        // The runtime folder is made owner-only, as a user runtime folder is, and holds a file
        // named after the host's lock. The child then finds a lock of its own session, so only the
        // configuration's own lock can stop it.
        const fs::path run2 = m_pathRoot / "run2";
        fs::create_directories(run2);
        fs::permissions(run2, fs::perms::owner_all);
        Put(run2 / (std::string(kLockName) + ".lock"), "");
        std::vector<std::string> env = ChildEnvironment();
        std::erase_if(env, [](const std::string& s) { return s.rfind("XDG_RUNTIME_DIR=", 0) == 0; });
        env.push_back("XDG_RUNTIME_DIR=" + run2.string());
        env.push_back("TARVIC_SCREENSHOT=1");
        return env;
    }
    // The lock file beside the configuration folder.
    fs::path LockFile() const { return m_pathLocal.parent_path() / ("." + m_pathLocal.filename().string() + ".lock"); }

    std::unique_ptr<CNamedMutex> m_pHostLock;
    // When true, the save folder parameter is removed from the host input, so the project folder
    // itself receives the tool's files.
    bool m_bNoSaveFolder = false;
    std::string m_strSaveDir; // the save folder parameter as written; empty: the usual one
};

// ---- Opening ----

TEST_F(HostRoundTripTest, OpenWithEqualStampsAsksNothingAndCopiesNothing)
{
    // Equal stamps on both sides mean nothing is asked and nothing is copied. The local "own.txt"
    // stays and the host's "host.txt" does not arrive.
    WriteStamp(m_pathLocal, "46000.500000000000");
    Put(m_pathLocal / "own.txt", "ours");
    WriteStamp(m_pathTool, "46000.500000000000");
    Put(m_pathTool / "host.txt", "theirs");
    ASSERT_TRUE(StartHost("Open"));
    // The streamed box text is evaluated only when the expectation fails, that is, when at least
    // one box exists.
    EXPECT_TRUE(m_boxes.empty()) << m_boxes[0].strText;
    EXPECT_EQ(Entries(m_pathLocal).count("host.txt"), 0u);
    EXPECT_EQ(ReadFile(m_pathLocal / "own.txt"), "ours");
    std::string strTrace = TraceText();
    EXPECT_NE(strTrace.find("TimeStamp in Merin Pro directory 46000.500000000000"), std::string::npos);
    EXPECT_EQ(strTrace.find("Start to copy config"), std::string::npos);
    EXPECT_EQ(std::string(m_pApp->GetConfigDirectory()), m_pathLocal.string());
    EXPECT_EQ(CurrentConfig(), m_pathLocal.string());
}

// With different stamps the user is asked once. Yes copies the host folder over the local one and
// No keeps it. DontUseTimeStamp in the local stamp file copies without asking. The answer is
// chosen by message box type.
TEST_F(HostRoundTripTest, OpenWithDifferentStampsAsksAndFollowsTheAnswer)
{
    struct Case {
        const char* pszName;
        const char* pszOwnExtra; // more of the tool's "Synchro.ini"
        int nAnswer;
        bool bAsked, bCopied;
    };
    const Case cases[] = {
        {"Yes copies", "", IDYES, true, true},
        {"No keeps ours", "", IDNO, true, false},
        {"DontUseTimeStamp copies unasked", "DontUseTimeStamp=1\r\n", IDYES, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_pApp.reset();
        m_boxes.clear();
        // Both folders are removed so that each case starts from only the files it writes.
        fs::remove_all(m_pathLocal);
        fs::remove_all(m_pathTool);
        WriteStamp(m_pathLocal, "46000.1", c.pszOwnExtra);
        Put(m_pathLocal / "own.txt", "ours");
        WriteStamp(m_pathTool, "46000.2");
        Put(m_pathTool / "host.txt", "theirs");
        Put(m_pathTool / "EDS" / "dev.eds", "eds");
        // The answer table is keyed by box type, so this sets the answer to the Yes/No question
        // only.
        m_answers[MB_YESNO | MB_ICONQUESTION] = c.nAnswer;
        ASSERT_TRUE(StartHost("Open"));
        const std::string strQuestion =
            "Do you want to update The Tarvic directory with the last EtherNet/IP configuration from Merin Pro?";
        ASSERT_EQ(m_boxes.size(), c.bAsked ? 1u : 0u);
        if (c.bAsked) {
            EXPECT_EQ(m_boxes[0].strText, strQuestion);
            EXPECT_EQ(m_boxes[0].nType, UINT(MB_YESNO | MB_ICONQUESTION));
        }
        if (c.bCopied) {
            std::set<std::string> entries = Entries(m_pathLocal);
            entries.erase("Tarvic.log");
            entries.erase("DescCnf.ini"); // completed by the configuration tree
            EXPECT_EQ(entries, (std::set<std::string> {"EDS/", "Synchro.ini", "host.txt"}));
            EXPECT_EQ(Stamp(m_pathLocal), "46000.2");
        } else {
            EXPECT_EQ(ReadFile(m_pathLocal / "own.txt"), "ours");
            EXPECT_EQ(Entries(m_pathLocal).count("host.txt"), 0u);
        }
        // Ours kept: the next save writes the settings though nothing else changed.
        EXPECT_EQ(m_pApp->GetSettings().IsModified(), c.bCopied ? 0 : 1);
        // Removing the settings file shows that the following save writes it again, because
        // keeping the local folder marked the settings modified.
        if (!c.bCopied) {
            fs::remove(m_pathLocal / "configuration.ini");
            m_answers[MB_YESNOCANCEL | MB_ICONQUESTION] = IDYES;
            EXPECT_TRUE(m_pApp->SaveAllModified());
            EXPECT_TRUE(fs::exists(m_pathLocal / "configuration.ini"));
        }
    }
}

// With no local folder, the host folder's regular files and its EDS subfolder are copied. The
// "Backup" folder, the link and the socket are not. One box explains where the configuration came
// from.
TEST_F(HostRoundTripTest, OpenWithoutLocalFolderTakesTheHostFilesAndEdsOnly)
{
    Put(m_pathTool / "configuration.ini", "[Version]\r\nVersion=1.0\r\n");
    Put(m_pathTool / "C1C0.xml", "<x/>");
    Put(m_pathTool / "EDS" / "dev.eds", "eds");
    Put(m_pathTool / "Backup" / "old.ini", "old");
    Put(m_pathRoot / "outside.txt", "outside");
    fs::create_symlink(m_pathRoot / "outside.txt", m_pathTool / "link.txt");
    // A socket in the host's folder is no file to copy.
    int nSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::string strSocket = (m_pathTool / "s").string();
    // The path has to fit in sun_path, or bind would fail for a reason that has nothing to do with
    // the copy.
    ASSERT_LT(strSocket.size(), sizeof addr.sun_path) << "scratch path too long for a socket";
    std::strcpy(addr.sun_path, strSocket.c_str());
    // Binding creates the socket file in the folder. Closing the descriptor leaves that file in
    // place.
    ASSERT_EQ(::bind(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(nSocket);

    ASSERT_TRUE(StartHost("Open"));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "The EtherNet/IP configuration is not found in local configuration directory. The "
                                  "configuration is taken from Merin Pro directory.");
    std::set<std::string> entries = Entries(m_pathLocal);
    entries.erase("Tarvic.log"); // the message log opens there once the folder is chosen
    entries.erase("DescCnf.ini"); // and the configuration tree completes the description
    EXPECT_EQ(entries, (std::set<std::string> {"C1C0.xml", "EDS/", "configuration.ini"}));
    EXPECT_EQ(Entries(m_pathLocal / "EDS"), (std::set<std::string> {"dev.eds"}));
    EXPECT_EQ(CurrentConfig(), m_pathLocal.string());
    EXPECT_NE(TraceText().find("Start to copy config from " + m_pathTool.string() + " to " + m_pathLocal.string()),
              std::string::npos);
    EXPECT_TRUE(fs::is_symlink(m_pathTool / "link.txt")); // the host's own stays as it was

    // A second project of the same device name gets a folder of its own.
    m_pApp.reset();
    m_boxes.clear();
    ASSERT_TRUE(StartHost("Open", "P-0043"));
    EXPECT_TRUE(fs::exists(m_pathConfigRoot / "PLC_1_P-0043" / "C1C0.xml"));
    EXPECT_TRUE(fs::exists(m_pathLocal / "C1C0.xml"));
    EXPECT_EQ(CurrentConfig(), (m_pathConfigRoot / "PLC_1_P-0043").string());
}

TEST_F(HostRoundTripTest, MissingHostFolderEndsTheStartMissingEdsDoesNot)
{
    // Without the host's tool folder the start fails and shows a box, and nothing is written into
    // the local folder.
    ASSERT_FALSE(StartHost("Open"));
    EXPECT_TRUE(BoxShown("Error, the directory " + m_pathTool.string() +
                         " is absent or not accessible. This Tarvic could not continue its opening process"));
    EXPECT_FALSE(fs::exists(m_pathLocal / "DescCnf.ini"));

    m_pApp.reset();
    m_boxes.clear();
    Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\n");
    // With a tool folder holding only "DescCnf.ini" the start succeeds, and no EDS folder is made
    // locally.
    ASSERT_TRUE(StartHost("Open"));
    EXPECT_TRUE(fs::exists(m_pathLocal / "DescCnf.ini"));
    EXPECT_FALSE(fs::exists(m_pathLocal / "EDS"));
}

// A "New" start empties the local folder except for the files the start writes itself. Links are
// removed, never what they point to. A "Recovery" start then makes a missing folder and shows one
// box.
TEST_F(HostRoundTripTest, NewEmptiesTheFolderAndRecoveryMakesAMissingOne)
{
    Put(m_pathLocal / "a.ini", "a");
    Put(m_pathLocal / "Sub" / "b.ini", "b");
    Put(m_pathRoot / "target" / "keep.txt", "keep");
    fs::create_directory_symlink(m_pathRoot / "target", m_pathLocal / "dirlink");
    fs::create_symlink(m_pathRoot / "target" / "keep.txt", m_pathLocal / "filelink");
    ASSERT_TRUE(StartHost("New"));
    std::set<std::string> entries = Entries(m_pathLocal);
    entries.erase("Tarvic.log");
    entries.erase("configuration.ini");
    entries.erase("DescCnf.ini");
    EXPECT_TRUE(entries.empty()) << ::testing::PrintToString(entries);
    // Links went, never what they pointed to.
    EXPECT_EQ(ReadFile(m_pathRoot / "target" / "keep.txt"), "keep");
    EXPECT_TRUE(m_boxes.empty());

    m_pApp.reset();
    fs::remove_all(m_pathLocal);
    ASSERT_TRUE(StartHost("Recovery"));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "The EtherNet/IP configuration is not found in local configuration directory.");
    EXPECT_TRUE(fs::is_directory(m_pathLocal));
    EXPECT_EQ(CurrentConfig(), m_pathLocal.string());
}

TEST_F(HostRoundTripTest, ProjectIdThatIsNoFolderNameIsRefused)
{
    const std::set<std::string> before = Entries(m_pathConfigRoot);
    // Names with separators, the dot names and a control character are refused by the identifier
    // check. The configuration root keeps exactly its earlier entries.
    for (const char* pszId : {"a/b", "a\\b", ".", "..", "a\tb"}) {
        SCOPED_TRACE(pszId);
        m_pApp.reset();
        m_boxes.clear();
        EXPECT_FALSE(StartHost("New", pszId));
        EXPECT_TRUE(BoxShown("Parameter ProjectUniqueID was empty or not found or out of range"));
    }
    EXPECT_EQ(Entries(m_pathConfigRoot), before);
    // A name the configuration folders cannot hold ends the opening before anything is touched.
    m_pApp.reset();
    m_boxes.clear();
    // "a:b" passes the identifier check, but the folder cannot be made, so the start fails with
    // the creation box and leaves no folder.
    EXPECT_FALSE(StartHost("New", "a:b"));
    EXPECT_TRUE(BoxShown("Error, impossible to create " + (m_pathConfigRoot / "PLC_1_a:b").string()));
    EXPECT_FALSE(fs::exists(m_pathConfigRoot / "PLC_1_a:b"));
}

// A stamp is read only with the section, the key and a value other than "Empty", and without
// DontUseTimeStamp. A truncated value such as "460" still counts. Stamps are capped at 99
// characters, and the string never exceeds 100 even when the read fails.
TEST_F(HostRoundTripTest, SynchroFileIsReadWhateverItHolds)
{
    m_pApp = NewApp();
    const std::string strLong(10000, '7');
    struct Case {
        const char* pszName;
        std::string strFile;
        BOOL bResult;
        std::string strStamp;
    };
    const Case cases[] = {
        {"plain", "[Synchro]\r\nProjectTimeStamp=46000.25\r\n", TRUE, "46000.25"},
        {"truncated key", "[Synchro]\r\nProjectTime", FALSE, ""},
        {"truncated value", "[Synchro]\r\nProjectTimeStamp=460", TRUE, "460"},
        {"no section", "ProjectTimeStamp=46000.25\r\n", FALSE, ""},
        {"empty file", "", FALSE, ""},
        {"binary", std::string("\0\xff[Synchro\x01\n\x80=\0", 13), FALSE, ""},
        {"Empty means none", "[Synchro]\r\nProjectTimeStamp=Empty\r\n", FALSE, ""},
        {"stamp too long", "[Synchro]\r\nProjectTimeStamp=" + strLong + "\r\n", TRUE, strLong.substr(0, 99)},
        {"switched off", "[Synchro]\r\nProjectTimeStamp=1\r\nDontUseTimeStamp=1\r\n", FALSE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Put(m_pathLocal / "Synchro.ini", c.strFile);
        CString strStamp;
        EXPECT_EQ(m_pApp->ReadSynchroTimeStamp(m_pathLocal.string(), strStamp), c.bResult);
        // The length limit is checked for every case, including the failed reads.
        EXPECT_LE(strStamp.GetLength(), 100);
        if (c.bResult) {
            EXPECT_EQ(strStamp.str(), c.strStamp);
        }
    }
    CString strStamp;
    // A folder without a stamp file gives false.
    EXPECT_FALSE(m_pApp->ReadSynchroTimeStamp((m_pathRoot / "none").string(), strStamp));
}

// ---- Saving in the development mode ----

class DevSaveTest : public PluginFixture
{
protected:
    // Saves everything modified; steps gets the files renamed into place, then "<commit>".
    BOOL SaveAllRecordingSteps(std::vector<std::string>& steps)
    {
        // Records the file name of each rename and "<commit>" at the commit. Returning 0 injects
        // no fault. The hook is cleared right after the save so that it does not reach later code.
        tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
            if (enOp == tarvic::EN_FILE_OP::Rename || enOp == tarvic::EN_FILE_OP::Commit)
                steps.push_back(enOp == tarvic::EN_FILE_OP::Commit ? "<commit>" : fs::path(strPath).filename().string());
            return 0;
        });
        const BOOL bSaved = m_pApp->SaveAllModified();
        tarvic::SetFileFaultHook({});
        return bSaved;
    }
    void SetUp() override
    {
        PluginFixture::SetUp();
        // An old modification date, so a save shows up as today's date and its absence as this
        // one.
        Put(Config() / "DescCnf.ini", "[desccnf]\r\nModif=01.01.2000\r\n");
    }
    CDocChan* OpenChannel()
    {
        m_pApp->GetSettings().SetProtocol(PROTO_A);
        // The configuration tree shows the protocol the settings now hold.
        if (CConfigTreeLink* pTree = m_pApp->GetConfigView())
            pTree->RebuildFromSettings();
        m_pApp->SetCurrentChannel(1, 0, PROTO_A);
        m_pApp->OpenProtocolConfiguration();
        CMultiDocTemplate* pTemplate = m_pApp->GetDocTemplate();
        return pTemplate->GetDocumentCount() == 1 ? dynamic_cast<CDocChan*>(pTemplate->GetDocument(0)) : nullptr;
    }
    // The folder the application was started on, which may differ from the active configuration.
    fs::path Config() const { return m_pApp->GetConfigDirectory(); }
    // What a save leaves: the settings, the listing and the stamp of the day.
    void ExpectNothingSaved()
    {
        EXPECT_FALSE(fs::exists(Config() / "configuration.ini"));
        EXPECT_FALSE(fs::exists(Config() / CProtocolListing::FILE_NAME));
        EXPECT_NE(ReadFile(Config() / "DescCnf.ini").find("Modif=01.01.2000"), std::string::npos);
    }
};

// No and Cancel each ask once and write nothing. No returns TRUE, so the caller may go on, and
// Cancel returns FALSE. The plug-in's save is not called in either case.
TEST_F(DevSaveTest, AnswersNoAndCancelSaveNothing)
{
    ASSERT_NE(OpenChannel(), nullptr);
    ClearCalls();
    for (const auto& [nAnswer, bResult] : {std::pair {IDNO, TRUE}, std::pair {IDCANCEL, FALSE}}) {
        SCOPED_TRACE(nAnswer);
        m_boxes.clear();
        m_answers[MB_YESNOCANCEL | MB_ICONQUESTION] = nAnswer;
        EXPECT_EQ(m_pApp->SaveAllModified(), bResult);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].strText, "Save modifications ?");
        ExpectNothingSaved();
        EXPECT_FALSE(Called("A UserConfigSave"));
    }
    // The prompt a caller chose is the one asked.
    m_boxes.clear();
    // A chosen prompt replaces the default question, as the box text shows.
    m_pApp->SetSavePrompt(32089);
    m_pApp->SaveAllModified();
    EXPECT_EQ(m_boxes.at(0).strText, "The configuration must be saved in order to generate the corresponding "
                                      "listing. Do you want to save?");
    // Suppressed: nothing asked, nothing saved, success.
    m_boxes.clear();
    m_pApp->SetSaveSuppressed(1);
    EXPECT_TRUE(m_pApp->SaveAllModified());
    EXPECT_TRUE(m_boxes.empty());
    ExpectNothingSaved();
}

// Yes writes the settings, the listing and today's date, and calls the plug-in's save. No host
// report is written, and the without-prompt flag is reset to 0.
TEST_F(DevSaveTest, YesSavesSettingsListingAndDateButNoHostFile)
{
    ASSERT_NE(OpenChannel(), nullptr);
    m_answers[MB_YESNOCANCEL | MB_ICONQUESTION] = IDYES;
    std::vector<std::string> steps;
    const BOOL bSaved = SaveAllRecordingSteps(steps);
    ASSERT_TRUE(bSaved);
    // The date is part of the save: a crash leaves it with the files it dates.
    const auto itCommit = std::find(steps.begin(), steps.end(), "<commit>");
    EXPECT_NE(itCommit, steps.end());
    // Counting from the commit onward shows that no rename of the description happens after it.
    // The date is therefore committed together with the files.
    EXPECT_EQ(std::count(itCommit, steps.end(), "DescCnf.ini"), 0) << ::testing::PrintToString(steps);
    EXPECT_TRUE(Called("A UserConfigSave"));
    EXPECT_TRUE(fs::exists(Config() / "configuration.ini"));
    const auto& records = m_pApp->GetLogger().GetRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().strText.str().rfind("Configuration saved.", 0), 0u);
    EXPECT_EQ(records.back().strLevel.str(), "Information  ");
    EXPECT_TRUE(fs::exists(Config() / CProtocolListing::FILE_NAME));
    EXPECT_NE(ReadFile(Config() / "DescCnf.ini").find("Modif=" + Today()), std::string::npos);
    EXPECT_NE(TraceText().find("configuration saved in Kestrane config directory"), std::string::npos);
    EXPECT_EQ(m_pApp->GetSaveWithoutPrompt(), 0);
    // No host: nothing written for one anywhere.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(m_pathRoot))
        EXPECT_NE(e.path().filename(), "TPF_OUT.XML");
    EXPECT_EQ(m_pApp->GetHostStatus().str(), "CONSOLE NOT READY");
}

// A configuration that is not the active one: its own date is written, inside its save; the active
// configuration, which the save did not change, keeps its date.
TEST_F(DevSaveTest, TheDateOfAConfigurationNotActiveIsPartOfItsSave)
{
    // "configpath.ini" names "other" as active, while the application keeps the fixture's folder.
    // The save must date the folder it saved and leave the active one's date alone.
    const fs::path active = m_pathConfigRoot / "other";
    Put(active / "DescCnf.ini", "[desccnf]\r\nModif=01.01.2000\r\n");
    Put(m_pathConfigRoot / "configpath.ini", "[SYSTEM]\r\nConfigPath=other\r\n");
    ASSERT_NE(OpenChannel(), nullptr);
    m_pApp->SetSaveWithoutPrompt(1);
    std::vector<std::string> steps;
    const BOOL bSaved = SaveAllRecordingSteps(steps);
    ASSERT_TRUE(bSaved);
    const auto itCommit = std::find(steps.begin(), steps.end(), "<commit>");
    ASSERT_NE(itCommit, steps.end());
    // The description rename appears before the commit, inside the same save.
    EXPECT_GE(std::count(steps.begin(), itCommit, "DescCnf.ini"), 1) << ::testing::PrintToString(steps);
    EXPECT_EQ(std::count(itCommit, steps.end(), "DescCnf.ini"), 0) << ::testing::PrintToString(steps);
    EXPECT_NE(ReadFile(Config() / "DescCnf.ini").find("Modif=" + Today()), std::string::npos);
    EXPECT_EQ(ReadFile(active / "DescCnf.ini"), "[desccnf]\r\nModif=01.01.2000\r\n");
}

// Errors written while the channels save: the files are written, and the last line says how many
// errors there were, never plainly "saved"; the next clean save says "saved" again.
TEST_F(DevSaveTest, ASaveThatWroteErrorsDoesNotSayPlainlySaved)
{
    ASSERT_NE(OpenChannel(), nullptr);
    // Captured by reference, so each case sets the number of errors the channel save writes.
    int nErrors = 2;
    CDocTag::SetSaveConfTagFunction([&](CDocTag&) {
        for (int i = 0; i < nErrors; ++i)
            m_pApp->GetLogger().WriteMessage("File a.eds. Module. Error. Rack Optimization on device 4.\n", 0);
        m_pApp->GetLogger().WriteMessage("A warning of the save.\n", 1);
        return TRUE;
    });
    const struct
    {
        int nErrors;
        const char* pszLast;
        const char* pszLevel;
    } cases[] = {
        {2, "Configuration saved with 2 error(s): the saved files lack what the messages above name.  ", "Warning      "},
        {0, "Configuration saved.  ", "Information  "},
    };
    for (const auto& c : cases) {
        nErrors = c.nErrors;
        // This error is logged before the save and is not counted. In the first case the count of
        // 2 comes from the channel save's messages only, and its warning is not counted either.
        m_pApp->GetLogger().WriteMessage("An error before the save.\n", 0);
        m_pApp->SetSaveWithoutPrompt(1);
        EXPECT_TRUE(m_pApp->SaveAllModified());
        EXPECT_TRUE(fs::exists(Config() / "configuration.ini"));
        const auto& records = m_pApp->GetLogger().GetRecords();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().strText.str(), c.pszLast);
        EXPECT_EQ(records.back().strLevel.str(), c.pszLevel);
        fs::remove(Config() / "configuration.ini");
    }
    CDocTag::SetSaveConfTagFunction(nullptr);
}

// In both cases a failure, either of the plug-in or of the settings write, stops everything after
// it. The channel's item file goes back to "old", and no settings file, listing or new date
// remains.
TEST_F(DevSaveTest, FailedChannelOrSettingsSaveStopsEverythingAfter)
{
    struct Case {
        const char* pszName;
        bool bPluginFails;
    };
    // The channel's item files are written before the settings: one save with them, put back when they fail.
    const fs::path item = Config() / "ConfTag1_0.Bin";
    CDocTag::SetSaveConfTagFunction([&](CDocTag&) {
        CFile file(item.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic);
        file.Write("new", 3);
        file.Close();
        return TRUE;
    });
    for (const Case& c : {Case {"plug-in refuses", true}, Case {"settings not writable", false}}) {
        SCOPED_TRACE(c.pszName);
        CTempDir::WriteText(item, "old");
        // remove_all because the previous case may have left a folder under this name.
        fs::remove_all(Config() / "configuration.ini");
        m_boxes.clear();
        Request(c.bPluginFails ? "fail UserConfigSave\n" : "");
        if (!c.bPluginFails)
            fs::create_directories(Config() / "configuration.ini"); // a folder where the file goes
        // The channel is opened only once. The second case reuses the document the first opened.
        if (m_pApp->GetDocTemplate()->GetDocumentCount() == 0) {
            ASSERT_NE(OpenChannel(), nullptr);
        }
        m_pApp->SetSaveWithoutPrompt(1);
        EXPECT_FALSE(m_pApp->SaveAllModified());
        const auto& records = m_pApp->GetLogger().GetRecords();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().strText.str().rfind("An error occurs during saving. The configuration is not saved.", 0),
                  0u);
        EXPECT_FALSE(fs::is_regular_file(Config() / "configuration.ini"));
        EXPECT_FALSE(fs::exists(Config() / CProtocolListing::FILE_NAME));
        EXPECT_NE(ReadFile(Config() / "DescCnf.ini").find("Modif=01.01.2000"), std::string::npos);
        EXPECT_EQ(m_pApp->GetSaveWithoutPrompt(), 0);
        if (!c.bPluginFails) {
            EXPECT_TRUE(BoxShown("Error writing configuration.ini."));
        }
        EXPECT_EQ(ReadFile(item), "old");
    }
    CDocTag::SetSaveConfTagFunction(nullptr);
}

// A save a full disk stops says so, naming the file it struck, and leaves the files as they were; the
// question at exit, answered Yes, fails the same way and says it again.
TEST_F(DevSaveTest, AFullDiskIsSaidWithTheFileItStruckEachTime)
{
    // A write to the item file fails with ENOSPC. The channel's save catches the file exception
    // and returns FALSE. The message names the item file, and the file keeps its old contents.
    const fs::path item = Config() / "ConfTag1_0.Bin";
    CDocTag::SetSaveConfTagFunction([&](CDocTag&) {
        try {
            CFile file(item.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic);
            file.Write("new", 3);
            file.Close();
            return TRUE;
        } catch (const CFileException&) {
            return FALSE;
        }
    });
    CTempDir::WriteText(item, "old");
    tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
        return enOp == tarvic::EN_FILE_OP::Write && strPath == item.string() ? ENOSPC : 0;
    });
    ASSERT_NE(OpenChannel(), nullptr);
    const std::string strSaid = "An error occurs during saving: the disk is full (no space left to write " +
                                item.string() + "). The configuration is not saved: free some space on that disk, "
                                                "then save again.  ";
    // The first pass saves without asking. The second answers Yes to the question, and must fail
    // and report the same way.
    for (bool bAtExit : {false, true}) {
        SCOPED_TRACE(bAtExit ? "Yes to the question at exit" : "saved");
        m_answers[MB_YESNOCANCEL | MB_ICONQUESTION] = IDYES;
        m_pApp->SetSaveWithoutPrompt(bAtExit ? 0 : 1);
        const size_t nBefore = m_pApp->GetLogger().GetRecords().size();
        EXPECT_FALSE(m_pApp->SaveAllModified());
        const auto& records = m_pApp->GetLogger().GetRecords();
        ASSERT_GT(records.size(), nBefore);
        EXPECT_EQ(records.back().strText.str(), strSaid);
        EXPECT_EQ(records.back().strLevel.str(), "Error        ");
        EXPECT_EQ(ReadFile(item), "old");
        ExpectNothingSaved();
    }
    tarvic::SetFileFaultHook({});
    CDocTag::SetSaveConfTagFunction(nullptr);
}

// ---- The listing ----

TEST_F(DevSaveTest, ListingHasItsHeaderThenTheChannel)
{
    // The listing starts with a framed header naming module 1, the date, the version and the
    // configuration folder's name, followed by the plug-in's text.
    ASSERT_NE(OpenChannel(), nullptr);
    m_pApp->WriteProtocolListing();
    const std::string strText = ReadFile(Config() / CProtocolListing::FILE_NAME);
    const std::string strRule = "\\+---------------------------------------------------------------\\+\r\n";
    const std::regex expected(strRule + "\\| Configuration listing for module 1                  \\|\r\n" + strRule +
                              "\\| DATE    = (Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), "
                              "[A-Z][a-z]+ \\d\\d, \\d{4} At \\d\\d:\\d\\d\r\n"
                              "\\| VERSION = 1\\.0 SERVICE PACK = 0\r\n"
                              "\\| CONFIGURATION NAME = config01\r\n" +
                              strRule + "Stub A channel listing\r\n");
    EXPECT_TRUE(std::regex_match(strText, expected)) << strText;
    // ConfigName keeps the last path component and gives an empty string for a bare name.
    EXPECT_EQ(CProtocolListing::ConfigName("/x/CONFIG01").str(), "CONFIG01");
    EXPECT_EQ(CProtocolListing::ConfigName("CONFIG01").str(), "");
    // Nothing beside it is left from the write.
    for (const std::string& strName : Entries(Config()))
        EXPECT_EQ(strName.find("tarvic"), std::string::npos) << strName;
}

// The earlier listing stays when no channel is open, and also when the channel's protocol (999) is
// not one the catalogue configures through a plug-in.
TEST_F(DevSaveTest, NoListingForAnotherModeOrAClosedChannel)
{
    Put(Config() / CProtocolListing::FILE_NAME, "earlier");
    // No channel open.
    m_pApp->GetSettings().SetProtocol(PROTO_A);
    m_pApp->WriteProtocolListing();
    EXPECT_EQ(ReadFile(Config() / CProtocolListing::FILE_NAME), "earlier");
    // Open, but the configuration's channel has a protocol the catalogue does not configure by plug-in.
    ASSERT_NE(OpenChannel(), nullptr);
    m_pApp->GetSettings().SetProtocol(999);
    if (CConfigTreeLink* pTree = m_pApp->GetConfigView())
        pTree->RebuildFromSettings();
    m_pApp->WriteProtocolListing();
    EXPECT_EQ(ReadFile(Config() / CProtocolListing::FILE_NAME), "earlier");
}

// A listing that throws keeps the earlier file and shows a box. The rest of the save still
// succeeds, the date included.
TEST_F(DevSaveTest, FailedListingKeepsTheEarlierFileAndTheSaveGoesOn)
{
    ASSERT_NE(OpenChannel(), nullptr);
    Put(Config() / CProtocolListing::FILE_NAME, "earlier");
    Request("throw listing\n");
    m_pApp->SetSaveWithoutPrompt(1);
    EXPECT_TRUE(m_pApp->SaveAllModified());
    EXPECT_TRUE(BoxShown("LOGGER File Error : Listing File closed"));
    EXPECT_EQ(ReadFile(Config() / CProtocolListing::FILE_NAME), "earlier");
    EXPECT_NE(ReadFile(Config() / "DescCnf.ini").find("Modif=" + Today()), std::string::npos);
    for (const std::string& strName : Entries(Config()))
        EXPECT_EQ(strName.find("tarvic"), std::string::npos) << strName;
}

// With the plug-in reporting nothing modified, the save command still writes the listing but calls
// no save and writes no settings. Once it reports modified again, the same command saves.
TEST_F(DevSaveTest, SaveCommandWritesTheListingEvenWithNothingToSave)
{
    CDocChan* pDoc = OpenChannel();
    ASSERT_NE(pDoc, nullptr);
    Request("modified 0\n");
    ClearCalls();
    pDoc->OnFileSave();
    EXPECT_FALSE(Called("A UserConfigSave"));
    EXPECT_NE(ReadFile(Config() / CProtocolListing::FILE_NAME).find("Stub A channel listing"), std::string::npos);
    EXPECT_FALSE(fs::exists(Config() / "configuration.ini"));

    Request("");
    fs::remove(Config() / CProtocolListing::FILE_NAME);
    pDoc->OnFileSave();
    EXPECT_TRUE(Called("A UserConfigSave"));
    EXPECT_TRUE(fs::exists(Config() / CProtocolListing::FILE_NAME));
}

// ---- Saving for the host ----

TEST_F(HostRoundTripTest, SaveReportsToTheHost)
{
    // Files left in the tool folder by an earlier save must not survive the report.
    Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\n");
    Put(m_pathTool / "stale.txt", "from an earlier save");
    Put(m_pathTool / "EDS" / "stale.eds", "old");
    ASSERT_TRUE(StartHost("Open"));
    ASSERT_NE(OpenChannel(), nullptr);
    // What the builder leaves in the configuration folder; the save writes the XSY itself.
    Put(m_pathLocal / "PLC_1.BIN", "bin");
    Put(m_pathLocal / "EDS" / "dev.eds", "eds");
    // Dated 30 hours back, so a copy made with the current time would differ from it.
    fs::last_write_time(m_pathLocal / "EDS" / "dev.eds", fs::last_write_time(m_pathLocal / "EDS" / "dev.eds") - std::chrono::hours(30));
    Put(m_pathLocal / "Work" / "tmp.txt", "not for the host");
    // The tool folder is removed after the start, so the save has to make it again.
    fs::remove_all(m_pathTool); // created again by the report
    fs::remove(m_pathLocal / "stale.txt");
    m_boxes.clear();
    m_answers[MB_YESNOCANCEL | MB_ICONQUESTION] = IDYES;
    ASSERT_TRUE(m_pApp->SaveAllModified());
    EXPECT_TRUE(m_boxes.size() == 1) << m_boxes.back().strText;

    // After the save the report says ToBeSynchronized. The same stamp is in the report and in both
    // stamp files.
    EXPECT_EQ(TpfOutStatus(), "ToBeSynchronized");
    const std::string strStamp = TpfOutStamp();
    EXPECT_FALSE(strStamp.empty());
    EXPECT_EQ(Stamp(m_pathLocal), strStamp);
    EXPECT_EQ(Stamp(m_pathTool), strStamp);
    const std::string strXsy = ReadFile(m_pathLocal / "PLC_1.XSY");
    EXPECT_NE(strXsy.find("<VariablesExchangeFile"), std::string::npos) << "written by the channel's save";
    EXPECT_EQ(ReadFile(m_pathProject / "PLC_1.XSY"), strXsy);
    EXPECT_EQ(ReadFile(m_pathProject / "PLC_1.BIN"), "bin");
    // Beside the files, the list of what the copy wrote.
    std::set<std::string> expected {CFolderCopy::COPY_LIST_NAME};
    for (const std::string& strName : Entries(m_pathLocal))
        if (strName != "Work/")
            expected.insert(strName);
    EXPECT_EQ(Entries(m_pathTool), expected);
    std::set<std::string> expectedEds = Entries(m_pathLocal / "EDS");
    expectedEds.insert(CFolderCopy::COPY_LIST_NAME);
    EXPECT_EQ(Entries(m_pathTool / "EDS"), expectedEds);
    EXPECT_EQ(Entries(m_pathTool / "EDS").count("dev.eds"), 1u);
    // With its date: a description copied back is not taken for another one.
    EXPECT_EQ(fs::last_write_time(m_pathTool / "EDS" / "dev.eds"), fs::last_write_time(m_pathLocal / "EDS" / "dev.eds"));
    EXPECT_EQ(m_pApp->GetHostStatus().str(), "ToBeSynchronized");
    // Nothing staged is left beside the folders.
    for (const std::string& strName : Entries(m_pathTool.parent_path()))
        EXPECT_EQ(strName.find("tarvic"), std::string::npos) << strName;

    // The exit adds nothing to what the save reported.
    const std::string strReport = ReadFile(m_pathProject / "TPF_OUT.XML");
    // The exit must leave the report written by the save as it is.
    m_pApp->ExitInstance();
    EXPECT_EQ(ReadFile(m_pathProject / "TPF_OUT.XML"), strReport);
}

// Without a save folder parameter the files go into the project folder itself. The host's own
// files there stay. Files of the same name as the tool's, such as "DescCnf.ini", take the local
// content.
TEST_F(HostRoundTripTest, SaveIntoTheProjectFolderKeepsTheHostsFiles)
{
    // No save folder of the tool's own: the project folder receives the files.
    m_bNoSaveFolder = true;
    Put(m_pathProject / "plant.prj", "the host's project");
    Put(m_pathProject / "Data" / "units.dat", "host data");
    Put(m_pathProject / "EDS" / "host.eds", "host eds");
    Put(m_pathProject / "DescCnf.ini", "older copy");
    ASSERT_TRUE(StartHost("Open"));
    ASSERT_NE(OpenChannel(), nullptr);
    Put(m_pathLocal / "EDS" / "dev.eds", "eds");
    m_pApp->SetSaveWithoutPrompt(1);
    ASSERT_TRUE(m_pApp->SaveAllModified());
    EXPECT_EQ(TpfOutStatus(), "ToBeSynchronized");
    EXPECT_EQ(ReadFile(m_pathProject / "plant.prj"), "the host's project");
    EXPECT_EQ(ReadFile(m_pathProject / "Data" / "units.dat"), "host data");
    EXPECT_EQ(ReadFile(m_pathProject / "EDS" / "host.eds"), "host eds");
    EXPECT_EQ(ReadFile(m_pathProject / "EDS" / "dev.eds"), "eds");
    EXPECT_EQ(ReadFile(m_pathProject / "DescCnf.ini"), ReadFile(m_pathLocal / "DescCnf.ini"));
    EXPECT_EQ(Stamp(m_pathProject), TpfOutStamp());
}

// A plain file named "Tools" stops the tool folder from being made. The save still returns TRUE,
// but the status stays "InProgess" (spelled as the code writes it) and no exchange file reaches
// the project.
TEST_F(HostRoundTripTest, UncreatableHostFolderStopsTheReportInProgress)
{
    ASSERT_TRUE(StartHost("New"));
    ASSERT_NE(OpenChannel(), nullptr);
    Put(m_pathProject / "Tools", "a plain file where the folder should be");
    m_pApp->SetSaveWithoutPrompt(1);
    EXPECT_TRUE(m_pApp->SaveAllModified());
    EXPECT_TRUE(BoxShown("Impossible to create " + m_pathTool.string() + " directory."));
    EXPECT_EQ(TpfOutStatus(), "InProgess");
    EXPECT_EQ(m_pApp->GetHostStatus().str(), "InProgess");
    EXPECT_FALSE(fs::exists(m_pathProject / "PLC_1.XSY"));
    const std::string strReport = ReadFile(m_pathProject / "TPF_OUT.XML");
    m_pApp->ExitInstance();
    EXPECT_EQ(ReadFile(m_pathProject / "TPF_OUT.XML"), strReport);
}

// The hook refuses the tenth file, and the copy into the tool folder fails. The folder keeps
// exactly its previous contents, and nothing staged is left beside it.
TEST_F(HostRoundTripTest, FailedCopyLeavesThePreviousContentsWhole)
{
    Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\nhost=1\r\n");
    Put(m_pathTool / "C1C0.xml", "host copy");
    Put(m_pathTool / "EDS" / "host.eds", "host eds");
    ASSERT_TRUE(StartHost("Open"));
    for (int i = 0; i < 20; ++i)
        Put(m_pathLocal / ("f" + std::to_string(i) + ".txt"), "new");
    // The tenth file cannot be copied.
    int nCount = 0;
    CFolderCopy::SetFileHook([&nCount](const CString&) { return ++nCount != 10; });
    m_boxes.clear();
    m_pApp->SetSaveWithoutPrompt(1);
    EXPECT_TRUE(m_pApp->SaveAllModified());
    EXPECT_TRUE(BoxShown("Error, Impossible to copy file from " + m_pathLocal.string() + " to " + m_pathTool.string()));
    EXPECT_EQ(TpfOutStatus(), "InProgess");
    EXPECT_EQ(Entries(m_pathTool), (std::set<std::string> {"C1C0.xml", "DescCnf.ini", "EDS/"}));
    EXPECT_EQ(ReadFile(m_pathTool / "C1C0.xml"), "host copy");
    EXPECT_EQ(ReadFile(m_pathTool / "EDS" / "host.eds"), "host eds");
    for (const std::string& strName : Entries(m_pathTool.parent_path()))
        EXPECT_EQ(strName.find("tarvic"), std::string::npos) << strName;

    // The same from the host: our folder stays as it was and the start ends.
    m_pApp.reset();
    m_boxes.clear();
    const std::set<std::string> before = Entries(m_pathLocal);
    WriteStamp(m_pathTool, "2");
    WriteStamp(m_pathLocal, "1");
    nCount = 0;
    // At the start the copy from the host fails at its second file. The start ends, and the local
    // folder keeps its entries and stamp "1".
    CFolderCopy::SetFileHook([&nCount](const CString&) { return ++nCount != 2; });
    m_answers[MB_YESNO | MB_ICONQUESTION] = IDYES;
    EXPECT_FALSE(StartHost("Open"));
    EXPECT_TRUE(BoxShown("Error, Impossible to copy file from " + m_pathTool.string() + " to " + m_pathLocal.string()));
    EXPECT_EQ(Entries(m_pathLocal), before);
    EXPECT_EQ(Stamp(m_pathLocal), "1");
}

// Each case aims the tool's folder somewhere outside the project, either before the start (refused
// at once) or between the start and the save (the save refuses the hand-over). Nothing outside the
// tool's own folder may change.
TEST_F(HostRoundTripTest, SaveFolderOutsideTheProjectIsNeverEmptied)
{
    // Someone's folder that a host file could aim the save at.
    const fs::path docs = m_pathRoot / "Documents";
    Put(docs / "letter.txt", "dear host");
    Put(docs / "Photos" / "cat.jpg", "cat");
    Put(docs / "Eip" / "notes.txt", "not the tool's");
    const std::string strSaveDirBox = "Error, the file " + (m_pathHost / "TPF_IN.XML").string() +
                                      " generated by Merin Pro is invalid. Parameter ProjectFilesRelatedSaveDir";
    const std::string strReplaced = " is a link or is no longer the directory it was when Tarvic started.";
    const std::string strReplacedBox = "Error, the directory " + m_pathTool.string() + strReplaced;
    const std::string strProjectReplacedBox = "Error, the directory " + m_pathProject.string() + strReplaced;
    struct Case {
        const char* pszName;
        std::function<void()> beforeStart;
        std::function<void()> beforeSave; // null: the start is refused
        std::string strBox;
    };
    const Case cases[] = {
        {"absolute save folder", [&] { m_strSaveDir = docs.string(); }, nullptr, strSaveDirBox},
        {"save folder linked out",
         [&] {
             fs::create_directories(m_pathTool.parent_path());
             fs::create_directory_symlink(docs, m_pathTool);
         },
         nullptr, strSaveDirBox},
        {"folder above linked out", [&] { fs::create_directory_symlink(docs, m_pathProject / "Tools"); }, nullptr,
         strSaveDirBox},
        {"link loop",
         [&] {
             fs::create_directories(m_pathTool.parent_path());
             fs::create_directory_symlink(m_pathTool, m_pathTool);
         },
         nullptr, strSaveDirBox},
        {"dangling link", [&] { fs::create_directory_symlink(m_pathRoot / "Elsewhere", m_pathProject / "Tools"); },
         nullptr, strSaveDirBox},
        {"missing project folder", [&] { fs::remove_all(m_pathProject); }, nullptr,
         "Error, the file " + (m_pathHost / "TPF_IN.XML").string() +
             " generated by Merin Pro is invalid. Parameter ProjectRelatedPath"},
        {"linked out after the start", [&] { Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\n"); },
         [&] {
             fs::remove_all(m_pathTool);
             fs::create_directory_symlink(docs, m_pathTool);
         },
         strReplacedBox},
        {"folder above linked out after the start", [&] { Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\n"); },
         [&] {
             fs::remove_all(m_pathProject / "Tools");
             fs::create_directory_symlink(docs, m_pathProject / "Tools");
         },
         strReplacedBox},
        {"project folder gone after the start", [&] { Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\n"); },
         [&] { fs::remove_all(m_pathProject); }, strProjectReplacedBox},
        {"project folder replaced by a link after the start", [&] { Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\n"); },
         [&] {
             fs::remove_all(m_pathProject);
             fs::create_directory_symlink(docs, m_pathProject);
         },
         strProjectReplacedBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_pApp.reset();
        m_boxes.clear();
        m_strSaveDir.clear();
        // Each case rebuilds the project folder and drops the local one, so no case inherits
        // another's links.
        fs::remove_all(m_pathProject);
        fs::remove_all(m_pathLocal);
        fs::create_directories(m_pathProject);
        c.beforeStart();
        const std::map<std::string, std::string> before = Untouchable();
        if (!c.beforeSave) {
            EXPECT_FALSE(StartHost("Open"));
        } else {
            ASSERT_TRUE(StartHost("Open")) << (m_boxes.empty() ? "" : m_boxes.back().strText);
            c.beforeSave();
            m_boxes.clear();
            m_pApp->SetSaveWithoutPrompt(1);
            EXPECT_TRUE(m_pApp->SaveAllModified());
            EXPECT_EQ(m_pApp->GetHostStatus().str(), "InProgess");
        }
        ASSERT_FALSE(m_boxes.empty());
        EXPECT_EQ(m_boxes.back().strText.rfind(c.strBox, 0), 0u) << m_boxes.back().strText;
        // Nothing outside the tool's own folder changed: the host's project neither.
        const std::vector<std::string> changed = c.beforeSave ? std::vector<std::string> {"project"}
                                                              : std::vector<std::string> {};
        EXPECT_EQ(Without(Untouchable(), changed), Without(before, changed));
        EXPECT_EQ(ReadFile(docs / "letter.txt"), "dear host");
        EXPECT_EQ(ReadFile(docs / "Eip" / "notes.txt"), "not the tool's");
        EXPECT_FALSE(fs::exists(m_pathRoot / "Elsewhere"));
        EXPECT_EQ(Entries(docs), (std::set<std::string> {"Eip/", "Photos/", "letter.txt"}));
        // A project folder that went away is not made again.
        if (std::string(c.pszName) == "project folder gone after the start")
            EXPECT_FALSE(fs::exists(fs::symlink_status(m_pathProject)));
    }
}

// A project folder that is the user's own, with a save folder that holds the
// user's files: only what the previous copy wrote is ever removed.
TEST_F(HostRoundTripTest, SaveFolderKeepsWhatTheProgramDidNotWrite)
{
    // A relative save folder "Documents" under a user's own project folder. Files the tool did not
    // write are kept, and each one is named in a warning.
    m_pathProject = m_pathRoot / "home";
    m_pathTool = m_pathProject / "Documents";
    m_strSaveDir = "Documents";
    Put(m_pathProject / "letter.txt", "dear host");
    Put(m_pathTool / "notes.txt", "the user's");
    Put(m_pathTool / "Photos" / "cat.jpg", "cat");
    ASSERT_TRUE(StartHost("New"));
    ASSERT_NE(OpenChannel(), nullptr);
    Put(m_pathLocal / "extra.txt", "ours, for now");
    m_pApp->SetSaveWithoutPrompt(1);
    ASSERT_TRUE(m_pApp->SaveAllModified());
    ASSERT_EQ(TpfOutStatus(), "ToBeSynchronized");
    EXPECT_EQ(ReadFile(m_pathTool / "extra.txt"), "ours, for now");
    const std::string strKept = "The file notes.txt was not written by Tarvic and is kept in " + m_pathTool.string() + ".";
    EXPECT_TRUE(LastMessage(strKept, "Warning      ")) << strKept;
    EXPECT_TRUE(LastMessage("The file Photos was not written by Tarvic and is kept in " + m_pathTool.string() + ".",
                            "Warning      "));

    // Gone from the configuration: the next save removes our copy, and nothing of the user's.
    fs::remove(m_pathLocal / "extra.txt");
    const std::map<std::string, std::string> before = Snapshot(m_pathProject);
    m_pApp->SetSaveWithoutPrompt(1);
    ASSERT_TRUE(m_pApp->SaveAllModified());
    EXPECT_FALSE(fs::exists(m_pathTool / "extra.txt"));
    EXPECT_EQ(ReadFile(m_pathTool / "notes.txt"), "the user's");
    EXPECT_EQ(ReadFile(m_pathTool / "Photos" / "cat.jpg"), "cat");
    EXPECT_EQ(ReadFile(m_pathProject / "letter.txt"), "dear host");
    // The user's entries are all there, unchanged (the rest is ours: copies, their list, stamps, host files).
    auto usersOwn = [](std::map<std::string, std::string> entries) {
        static const std::set<std::string> kUsers {"letter.txt", "Documents/notes.txt", "Documents/Photos",
                                                   "Documents/Photos/cat.jpg"};
        std::erase_if(entries, [](const auto& e) { return kUsers.count(e.first) == 0; });
        return entries;
    };
    EXPECT_EQ(usersOwn(Snapshot(m_pathProject)), usersOwn(before));
    EXPECT_EQ(usersOwn(before).size(), 4u);
}


// A list of copies the program did not write (planted, or come with the folder) removes nothing: a
// file it names that is not the very file a copy of the program's wrote stays, and is named. So does
// a file the user put in place of one of ours; the copy of ours that this copy no longer has goes.
TEST_F(HostRoundTripTest, ACopyRemovesOnlyTheFilesItWrote)
{
    // The planted list names the user's files, but they were not written by the tool, so they stay
    // and each is named in a warning.
    Put(m_pathTool / "thesis.txt", "the user's thesis");
    Put(m_pathTool / "draft.txt", "the user's draft");
    // The list as the program wrote it before, and as it writes it now with another file's identity.
    Put(m_pathTool / ".tarvic-copied", "thesis.txt\n1 16 0 draft.txt\n");
    ASSERT_TRUE(StartHost("New"));
    ASSERT_NE(OpenChannel(), nullptr);
    Put(m_pathLocal / "extra.txt", "ours");
    Put(m_pathLocal / "swapped.txt", "ours");
    m_pApp->SetSaveWithoutPrompt(1);
    ASSERT_TRUE(m_pApp->SaveAllModified());
    for (const char* pszName : {"thesis.txt", "draft.txt"})
        EXPECT_TRUE(LastMessage(std::string("The file ") + pszName + " was not written by Tarvic and is kept in " +
                                    m_pathTool.string() + ".", "Warning      ")) << pszName;
    EXPECT_EQ(ReadFile(m_pathTool / "thesis.txt"), "the user's thesis");
    EXPECT_EQ(ReadFile(m_pathTool / "draft.txt"), "the user's draft");
    ASSERT_EQ(ReadFile(m_pathTool / "extra.txt"), "ours");
    // The user replaces the tool's copy with a file of their own under the same name. It then
    // counts as the user's and stays, while "extra.txt", still the tool's own, goes.
    fs::remove(m_pathTool / "swapped.txt");
    Put(m_pathTool / "swapped.txt", "the user's now");
    fs::remove(m_pathLocal / "extra.txt");
    fs::remove(m_pathLocal / "swapped.txt");
    m_pApp->SetSaveWithoutPrompt(1);
    ASSERT_TRUE(m_pApp->SaveAllModified());
    EXPECT_FALSE(fs::exists(m_pathTool / "extra.txt"));
    EXPECT_EQ(ReadFile(m_pathTool / "swapped.txt"), "the user's now");
    EXPECT_TRUE(LastMessage("The file swapped.txt was not written by Tarvic and is kept in " + m_pathTool.string() + ".",
                            "Warning      "));
    EXPECT_EQ(ReadFile(m_pathTool / "thesis.txt"), "the user's thesis");
}

// A folder in the project under the exchange file's name blocks that file's copy. A box and an
// error are shown, the status stays "InProgess" and the stamps stay those of the start of the
// report.
TEST_F(HostRoundTripTest, ExchangeFileNotCopiedIsReportedAndNotSynchronized)
{
    for (const char* pszName : {"PLC_1.XSY", "PLC_1.BIN"}) {
        SCOPED_TRACE(pszName);
        m_pApp.reset();
        fs::remove_all(m_pathProject);
        Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\n");
        ASSERT_TRUE(StartHost("Open"));
        ASSERT_NE(OpenChannel(), nullptr);
        Put(m_pathLocal / "PLC_1.BIN", "bin");
        // A folder of that name in the project cannot be replaced by the file.
        Put(m_pathProject / pszName / "in the way", "");
        m_boxes.clear();
        m_pApp->SetSaveWithoutPrompt(1);
        EXPECT_TRUE(m_pApp->SaveAllModified());
        const std::string strBox = "Error, impossible to copy the file " + (m_pathLocal / pszName).string() + " to " +
                                   m_pathProject.string() + ".";
        EXPECT_TRUE(BoxShown(strBox));
        EXPECT_TRUE(LastMessage(strBox + " The configuration is not handed over to Merin Pro.", "Error        "));
        // The host hears of no finished save, and the stamps stay those of the start of the report.
        EXPECT_EQ(TpfOutStatus(), "InProgess");
        EXPECT_EQ(m_pApp->GetHostStatus().str(), "InProgess");
        EXPECT_FALSE(Stamp(m_pathLocal).empty());
        EXPECT_EQ(Stamp(m_pathTool), Stamp(m_pathLocal));
        // No trace line reports the finished status.
        EXPECT_EQ(TraceText().find("with status ToBeSynchronized"), std::string::npos);
        const std::string strReport = ReadFile(m_pathProject / "TPF_OUT.XML");
        m_pApp->ExitInstance();
        EXPECT_EQ(ReadFile(m_pathProject / "TPF_OUT.XML"), strReport);
    }
}

// A full disk at the hand-over is said with the file it struck, in the user's language: at "TPF_OUT.XML",
// at the copy of the configuration into the tool's folder and at the copy of the exchange file into the
// project, each of them a failure of the hand-over only (the configuration itself was saved).
TEST_F(HostRoundTripTest, AFullDiskAtTheHandOverIsNamed)
{
    const std::string strTpfOut = (m_pathProject / "TPF_OUT.XML").string();
    const std::string strXsy = (m_pathLocal / "PLC_1.XSY").string();
    // The copies write by descriptor, with no path: the folder copy's hook says which source is being copied,
    // and the file struck is named as the system knows it.
    std::string strCopying;
    int nXsyCopies = 0;
    // Arms a write fault of ENOSPC for the paths the given test picks. Copies write by descriptor
    // with an empty path, so those tests use the file the folder copy hook last reported.
    const auto fullAt = [&](std::function<bool(const std::string& strPath)> isFull) {
        tarvic::SetFileFaultHook([isFull](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
            return enOp == tarvic::EN_FILE_OP::Write && isFull(strPath) ? ENOSPC : 0;
        });
    };
    const auto tpfOutFull = [&] { fullAt([=](const std::string& p) { return p == strTpfOut; }); };
    const auto xsyFull = [&] {
        // The exchange file passes the folder copy hook twice. The fault is set on the second
        // pass, whose message names the copy into the project.
        fullAt([&](const std::string& p) { return p.empty() && strCopying == strXsy && nXsyCopies == 2; });
    };
    // The parent is resolved to its canonical form, so the expected name matches the path as the
    // system reports it.
    const auto real = [](const fs::path& path) { return (fs::canonical(path.parent_path()) / path.filename()).string(); };
    const struct
    {
        const char* pszWhat;
        EN_LANGUAGE enLanguage;
        std::function<void()> arm;
        std::function<std::string()> said; // once the save is done
    } cases[] = {
        {"TPF_OUT.XML", LANGUAGE_ENGLISH, tpfOutFull,
         [&] {
             return "Error writing " + strTpfOut + " file: the disk is full (no space left to write " + strTpfOut +
                    "). Free some space on that disk: until then Merin Pro is not told of this configuration.";
         }},
        {"TPF_OUT.XML", LANGUAGE_FRENCH, tpfOutFull,
         [&] {
             return "Erreur d'écriture du fichier " + strTpfOut + " : le disque est plein (plus de place pour écrire " +
                    strTpfOut + "). Libérez de la place sur ce disque : d'ici là, Merin Pro n'est pas informé de "
                                "cette configuration.";
         }},
        {"the tool's folder", LANGUAGE_ENGLISH,
         [&] { fullAt([&](const std::string& p) { return p.empty() && fs::path(strCopying).filename() == "DescCnf.ini"; }); },
         [&] {
             return "Error, impossible to copy " + m_pathLocal.string() + " to " + m_pathTool.string() +
                    ": the disk is full (no space left to write " + real(m_pathTool / "DescCnf.ini") +
                    "). The configuration is not handed over to Merin Pro: free some space on that disk, then "
                    "save again.";
         }},
        {"the exchange file", LANGUAGE_ENGLISH, xsyFull,
         [&] {
             return "Error, impossible to copy " + strXsy + " to " + m_pathProject.string() +
                    ": the disk is full (no space left to write " + real(m_pathProject / "PLC_1.XSY") +
                    "). The configuration is not handed over to Merin Pro: free some space on that disk, then "
                    "save again.";
         }},
        {"the exchange file", LANGUAGE_FRENCH, xsyFull,
         [&] {
             return "Erreur, impossible de copier " + strXsy + " vers " + m_pathProject.string() +
                    " : le disque est plein (plus de place pour écrire " + real(m_pathProject / "PLC_1.XSY") +
                    "). La configuration n'est pas transmise à Merin Pro : libérez de la place sur ce disque, puis "
                    "enregistrez de nouveau.";
         }},
    };
    // The hook only records which source is being copied and how often the exchange file was, and
    // lets every copy go ahead.
    CFolderCopy::SetFileHook([&](const CString& strFile) {
        strCopying = strFile.str();
        nXsyCopies += strCopying == strXsy ? 1 : 0;
        return true;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pszWhat) + (c.enLanguage == LANGUAGE_FRENCH ? " in French" : ""));
        m_pApp.reset();
        fs::remove_all(m_pathProject);
        Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\n");
        ASSERT_TRUE(StartHost("Open"));
        ASSERT_NE(OpenChannel(), nullptr);
        // The language is switched after the start, so only the save's messages are in the case's
        // language. It is set back to English before the next case.
        SetResourceLanguage(c.enLanguage);
        strCopying.clear();
        nXsyCopies = 0;
        m_boxes.clear();
        c.arm();
        m_pApp->SetSaveWithoutPrompt(1);
        EXPECT_TRUE(m_pApp->SaveAllModified());
        tarvic::SetFileFaultHook({});
        SetResourceLanguage(LANGUAGE_ENGLISH);
        const std::string strSaid = c.said();
        EXPECT_TRUE(BoxShown(strSaid)) << (m_boxes.empty() ? "" : m_boxes.back().strText);
        // The French log level word is padded to the same width as the English one.
        EXPECT_TRUE(LastMessage(strSaid, c.enLanguage == LANGUAGE_FRENCH ? "Erreur       " : "Error        "));
    }
}

// ---- Exit ----

TEST_F(HostRoundTripTest, ExitWithoutSaveTellsTheHostAndReleasesItsLock)
{
    // An exit without a save reports UpToDate, unless the previous report already said
    // ToBeSynchronized. In that case the report keeps that status and the host's stamp. In both
    // cases the lock is released last.
    struct Case {
        const char* pszName;
        bool bPreviousSaidSo;
        const char* pszStatus;
    };
    for (const Case& c : {Case {"up to date", false, "UpToDate"}, Case {"still waiting", true, "ToBeSynchronized"}}) {
        SCOPED_TRACE(c.pszName);
        m_pApp.reset();
        // The log and the earlier report are removed so that each case reads only its own trace
        // and status.
        fs::remove(m_pathState / "Tarvic.log");
        fs::remove(m_pathProject / "TPF_OUT.XML");
        if (c.bPreviousSaidSo)
            Put(m_pathProject / "TPF_OUT.XML",
                  "<R><SubsystemList><SubsystemItem><DeviceList><DeviceItem><ParameterList>"
                  "<ParameterItem Name=\"ProjectStatus\" Value=\"ToBeSynchronized\"/>"
                  "</ParameterList></DeviceItem></DeviceList></SubsystemItem></SubsystemList></R>");
        ASSERT_TRUE(StartHost("New"));
        m_pApp->ExitInstance();
        EXPECT_EQ(TpfOutStatus(), c.pszStatus);
        if (c.bPreviousSaidSo) {
            EXPECT_EQ(TpfOutStamp(), "46000.25"); // the host's own
        }
        std::string strTrace = TraceText();
        while (!strTrace.empty() && (strTrace.back() == '\n' || strTrace.back() == '\r'))
            strTrace.pop_back();
        // 17 is the length of "   Mutex released", so the trace must end with the release line.
        EXPECT_EQ(strTrace.substr(strTrace.size() - 17), "   Mutex released");
        CNamedMutex other(kLockName);
        // A zero timeout succeeds only if the exit really released the lock.
        EXPECT_EQ(other.Lock(0), WAIT_OBJECT_0);
        other.Unlock();
    }
}

// A development-mode exit writes no report anywhere and releases no host lock.
TEST_F(DevSaveTest, ExitInTheDevelopmentModeWritesNoHostFile)
{
    m_pApp->ExitInstance();
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(m_pathRoot))
        EXPECT_NE(e.path().filename(), "TPF_OUT.XML");
    EXPECT_EQ(TraceText().find("Mutex released"), std::string::npos);
}

// ---- The program itself ----

class HostProgramTest : public HostRoundTripTest
{
protected:
    // Runs the built program as a child, with the host input folder and the test's environment.
    ST_RUN_RESULT Run()
    {
        std::vector<std::string> env = ChildEnvironment();
        env.push_back("TARVIC_SCREENSHOT=1");
        return RunProgram({TARVIC_PROGRAM_PATH, "/TPF_IN:" + m_pathHost.string()}, env);
    }
};

TEST_F(HostProgramTest, OpensFromTheHostRunsAndReportsAtExit)
{
    Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\n");
    Put(m_pathTool / "EDS" / "dev.eds", "eds");
    WriteTpfIn("Open");
    // Without a display, boxes go to standard error, where the test reads them.
    ST_RUN_RESULT r = Run();
    ASSERT_EQ(r.nExit, 0) << r.strErr;
    // Without a display the box goes to standard error.
    EXPECT_NE(r.strErr.find("The configuration is taken from Merin Pro directory."), std::string::npos);
    EXPECT_EQ(Entries(m_pathLocal).count("EDS/"), 1u);
    // After a start that did not save, the exit reports UpToDate and releases the host's lock.
    EXPECT_EQ(TpfOutStatus(), "UpToDate");
    EXPECT_NE(TraceText().find("Mutex released"), std::string::npos);
    EXPECT_EQ(m_pHostLock->Lock(0), WAIT_OBJECT_0);
    m_pHostLock->Unlock();
}

// The start fails after the host checks passed, so the exit still reports UpToDate.
TEST_F(HostProgramTest, MissingHostFolderEndsTheProgram)
{
    WriteTpfIn("Open");
    ST_RUN_RESULT r = Run();
    EXPECT_NE(r.nExit, 0);
    EXPECT_NE(r.strErr.find("Error, the directory " + m_pathTool.string() + " is absent or not accessible."),
              std::string::npos)
        << r.strErr;
    // The host checks passed: the host still hears that nothing new waits.
    EXPECT_EQ(TpfOutStatus(), "UpToDate");
}

// A host input that is a FIFO, a link to a device or a folder is refused as not regular. The 6 GB
// sparse file (6 << 30 bytes) is refused by its size before reading. The 60 MB file (60 << 20
// bytes, under the 64 << 20 limit) is read and refused as no document. The file is left in place
// each time.
TEST_F(HostProgramTest, HostFileThatIsNoPlainFileIsRefusedAtOnce)
{
    const fs::path tpfIn = m_pathHost / "TPF_IN.XML";
    const std::string strNotRegular = "The file " + tpfIn.string() + " is not a regular file";
    struct Case {
        const char* pszName;
        std::function<void()> make;
        std::string strErr;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(tpfIn.c_str(), 0600), 0); }, strNotRegular},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", tpfIn); }, strNotRegular},
        {"folder", [&] { fs::create_directory(tpfIn); }, strNotRegular},
        // Refused from its size, before a byte is read.
        {"sparse 6 GB file",
         [&] {
             Put(tpfIn, "");
             fs::resize_file(tpfIn, std::uintmax_t{6} << 30);
         },
         "The file " + tpfIn.string() + " is larger than 64 MB and is not read."},
        // Read to its end (zeros, no document) and refused; never more than its size.
        {"60 MB file",
         [&] {
             Put(tpfIn, "");
             fs::resize_file(tpfIn, 60u << 20);
         },
         "The file " + tpfIn.string() + " was not found or can not be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        fs::remove_all(tpfIn);
        c.make();
        const std::map<std::string, std::string> before = Untouchable();
        ST_RUN_RESULT r = Run();
        EXPECT_NE(r.nExit, 0);
        EXPECT_NE(r.strErr.find(c.strErr), std::string::npos) << r.strErr;
        // Not the host's file: left where it is, and nothing else changed.
        EXPECT_TRUE(fs::exists(fs::symlink_status(tpfIn)));
        EXPECT_EQ(Untouchable(), before);
    }
    fs::remove_all(tpfIn);
    // No start held the 6 GB in memory: every child of this test stayed far below it.
    struct rusage usage {};
    // On this platform ru_maxrss is in kilobytes, so 2L << 20 is 2 GiB, well below the 6 GB a full
    // read would need.
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 2L << 20) << "kB";
}

// A second program, even with a runtime folder of its own, is stopped by the lock beside the
// configuration folder, whatever its mode. The local folder stays unchanged. After the first
// instance exits, a "Recovery" start succeeds.
TEST_F(HostProgramTest, SecondInstanceOnTheSameConfigurationIsToldWhateverItsRuntimeFolder)
{
    // The first instance: a host start in this process, with the fixture's runtime folder.
    Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\n");
    ASSERT_TRUE(StartHost("Open"));
    const std::map<std::string, std::string> before = Snapshot(m_pathLocal);
    const std::vector<std::string> env = SecondSessionEnvironment();
    // "New" would empty the folder, "Open" take the host's copy over it; /STEP_DEV opens it as the current one.
    for (const char* pszMode : {"New", "Open", ""}) {
        SCOPED_TRACE(*pszMode ? pszMode : "/STEP_DEV");
        if (*pszMode)
            WriteTpfIn(pszMode);
        ST_RUN_RESULT r = RunProgram({TARVIC_PROGRAM_PATH, *pszMode ? "/TPF_IN:" + m_pathHost.string() : "/STEP_DEV"},
                                     env);
        EXPECT_NE(r.nExit, 0);
        EXPECT_NE(r.strErr.find("The previous instance of the Tarvic must be closed"), std::string::npos) << r.strErr;
        EXPECT_EQ(Snapshot(m_pathLocal), before);
    }
    // Once the first has ended, the folder is free.
    m_pApp->ExitInstance();
    m_pApp.reset();
    WriteTpfIn("Recovery");
    ST_RUN_RESULT r = RunProgram({TARVIC_PROGRAM_PATH, "/TPF_IN:" + m_pathHost.string()}, env);
    EXPECT_EQ(r.nExit, 0) << r.strErr;
}

// Two host starts on one configuration at once: the second one is told, even
// while the first one's "Open" copy replaces the folder.
TEST_F(HostProgramTest, SecondHostStartDuringTheFirstOnesCopyIsTold)
{
    // The second start runs from inside the first start's copy hook, at the first EDS file, after
    // the configuration folder was swapped for the host's copy. It must still be refused, and the
    // first copy must end whole.
    Put(m_pathTool / "DescCnf.ini", "[desccnf]\r\n");
    Put(m_pathTool / "EDS" / "dev.eds", "eds");
    WriteStamp(m_pathTool, "2");
    Put(m_pathLocal / "DescCnf.ini", "[desccnf]\r\nours=1\r\n");
    WriteStamp(m_pathLocal, "1");
    m_answers[MB_YESNO | MB_ICONQUESTION] = IDYES;
    // The second start runs from another session while the first copies the EDS folder,
    // after its configuration folder was swapped for the host's copy.
    const std::vector<std::string> env = SecondSessionEnvironment();
    std::optional<ST_RUN_RESULT> second;
    CFolderCopy::SetFileHook([&](const CString& strFile) {
        if (!second && strFile.str().find("/EDS/") != std::string::npos) {
            WriteTpfIn("Open");
            second = RunProgram({TARVIC_PROGRAM_PATH, "/TPF_IN:" + m_pathHost.string()}, env);
        }
        return TRUE;
    });
    ASSERT_TRUE(StartHost("Open"));
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->nExit, 0);
    EXPECT_NE(second->strErr.find("The previous instance of the Tarvic must be closed"), std::string::npos)
        << second->strErr;
    // The first start's copy is whole: the host's files, not the ones it replaced.
    EXPECT_EQ(ReadFile(m_pathLocal / "DescCnf.ini").find("ours=1"), std::string::npos);
    EXPECT_EQ(ReadFile(m_pathLocal / "EDS" / "dev.eds"), "eds");
}
