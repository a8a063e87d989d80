// Channel documents: the record handed to the plug-in, its callbacks, save,
// the question before closing, and close.
#include "PluginFixture.h"

#include "AccessDLL.h"
#include "DocChan.h"

#include "platform/File.h"
#include "platform/Resource.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/Document.h"
#include "selvane/SysParam.h"

#include "tarvic/TempDir.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

class ChannelDocumentTest : public PluginFixture
{
protected:
    // Opens board/channel of the protocol as the main frame does.
    CDocChan* Open(int nBoard = 1, WORD wProtocol = PROTO_A)
    {
        m_pApp->SetCurrentChannel(nBoard, 0, wProtocol);
        m_pApp->OpenProtocolConfiguration();
        CMultiDocTemplate* pTemplate = m_pApp->GetDocTemplate();
        return pTemplate->GetDocumentCount() == 1 ? dynamic_cast<CDocChan*>(pTemplate->GetDocument(0)) : nullptr;
    }
    static std::string Ip(const BYTE* pby)
    {
        return std::to_string(pby[0]) + "." + std::to_string(pby[1]) + "." + std::to_string(pby[2]) + "." +
               std::to_string(pby[3]);
    }
};

TEST_F(ChannelDocumentTest, RecordLayoutOnThisMachine)
{
    static_assert(sizeof(void*) == 8, "the layout below is the 64-bit one");
    EXPECT_EQ(sizeof(ST_CONFIG_INFO), 97u);
    const std::pair<size_t, size_t> offsets[] = {
        {offsetof(ST_CONFIG_INFO, dwReserved20), 20}, {offsetof(ST_CONFIG_INFO, wReserved32), 32},
        {offsetof(ST_CONFIG_INFO, dwHostVariant), 34}, {offsetof(ST_CONFIG_INFO, wVersion), 38},
        {offsetof(ST_CONFIG_INFO, dwConverted), 40}, {offsetof(ST_CONFIG_INFO, pModuleIpAddress), 44},
        {offsetof(ST_CONFIG_INFO, pfnSetIpAddress), 52}, {offsetof(ST_CONFIG_INFO, pfnSetOnlineState), 60},
        {offsetof(ST_CONFIG_INFO, pfnSetChannelLimits), 68}, {offsetof(ST_CONFIG_INFO, byAlignment), 76},
        {offsetof(ST_CONFIG_INFO, dwLaunchMode), 77}, {offsetof(ST_CONFIG_INFO, pfnSetChannelStatus), 81},
        {offsetof(ST_CONFIG_INFO, pTpfInParam), 89}};
    for (const auto& [nActual, nExpected] : offsets)
        EXPECT_EQ(nActual, nExpected);
}

TEST_F(ChannelDocumentTest, OpenDescribesTheChannelToThePlugin)
{
    m_pApp->GetSettings().SetExpertMode(1);
    m_pApp->GetTpfIn().GetParams().ProjectOpeningMode = "Open";
    CDocChan* pDoc = Open();
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(pDoc->GetPathName().str(), "DLLCNF");
    EXPECT_EQ(m_pApp->GetCurrentProtocolKey().str(), "PROTOCOL_156");
    std::vector<std::string> calls = Calls();
    const std::string strRecord = "A UserConfigSetInfo size=97 version=1 board=1 type=2 channel=0 protocol=156 "
                                  "expert=1 support=0 r20=0 r32=0 r34=0 converted=0 ip=10.1.2.3 align=2 launch=0 "
                                  "callbacks=set,set,set,set host=set";
    int nRecord = IndexOf(strRecord);
    ASSERT_GE(nRecord, 0) << ::testing::PrintToString(calls);
    // Then the channel tree opens the channel in its own tree control.
    ASSERT_GE(calls.size(), size_t(nRecord) + 5);
    EXPECT_EQ(calls[nRecord + 1], "A EquipListSetProtocol 156");
    EXPECT_EQ(calls[nRecord + 2], "A EquipListSetProtocol 156");
    EXPECT_EQ(calls[nRecord + 3], "A EquipListInit tree=set");
    EXPECT_EQ(calls[nRecord + 4], "A UserConfigOpen 1 0 2 tree=set flag=set tags=set");
    const ST_MESSAGE_RECORD& last = m_pApp->GetLogger().GetRecords().back();
    EXPECT_EQ(last.strText.str(), "Opening mode: Open.");
    EXPECT_EQ(last.strLevel.str(), "Information  ");
    EXPECT_TRUE(m_boxes.empty());
}

// A French user reads the opening mode in French, and the message's date in the French order.
TEST_F(ChannelDocumentTest, InFrenchTheOpeningModeAndTheDateAreFrench)
{
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    SetResourceLanguage(LANGUAGE_FRENCH);
    m_pApp->GetTpfIn().GetParams().ProjectOpeningMode = "Recovery";
    CDocChan* pDoc = Open();
    SetResourceLanguage(enPrevious);
    ASSERT_NE(pDoc, nullptr);
    // The recovery saves at once: the opening mode's message is the one before the save's.
    const ST_MESSAGE_RECORD* pMode = nullptr;
    for (const ST_MESSAGE_RECORD& record : m_pApp->GetLogger().GetRecords())
        if (record.strText.Find("Mode d'ouverture") == 0)
            pMode = &record;
    ASSERT_NE(pMode, nullptr);
    const ST_MESSAGE_RECORD& last = *pMode;
    EXPECT_EQ(last.strText.str(), "Mode d'ouverture : Récupération.");
    // "15/12/2026 17:12:35": the day, the month, the year, the time.
    const QRegularExpression date(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d   $"));
    EXPECT_TRUE(date.match(QString::fromUtf8(last.strDate.GetString())).hasMatch()) << last.strDate.str();
}

TEST_F(ChannelDocumentTest, ConvertedFlagAndHostStartReachTheRecord)
{
    m_pApp->GetSettings().SetConverted(1);
    m_pApp->SetLaunchMode(LAUNCH_TPF_IN);
    m_pApp->SetPlcAlignment(4);
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(Called("A UserConfigSetInfo size=97 version=1 board=1 type=2 channel=0 protocol=156 expert=0 "
                       "support=0 r20=0 r32=0 r34=0 converted=1 ip=10.1.2.3 align=4 launch=1 "
                       "callbacks=set,set,set,set host=set"))
        << ::testing::PrintToString(Calls());
}

TEST_F(ChannelDocumentTest, CallbacksReachTheApplication)
{
    Request("callback\n");
    m_pApp->GetTpfIn().GetParams().DeviceName = "PLC_7";
    m_pApp->GetTpfIn().GetParams().ProjectOpeningMode = "New";
    // A channel of board 2: the address callback still changes board 1's node.
    m_pApp->FindBoardNode(2)->wBoardType = 1;
    BYTE byBoard2[4] = {172, 16, 0, 2};
    m_pApp->SetModuleIpAddress(2, byBoard2);
    ASSERT_NE(Open(2), nullptr);
    EXPECT_TRUE(Called("A UserConfigOpen 2 0 1 tree=set flag=set tags=set")) << ::testing::PrintToString(Calls());
    EXPECT_TRUE(Called("A host DeviceName=PLC_7 ProjectOpeningMode=New OutputDataWordRootString=%MW"));
    EXPECT_EQ(Ip(m_pApp->GetSettings().GetIpAddress()), "192.168.7.9");
    EXPECT_EQ(Ip(m_pApp->FindBoardNode(1)->byIpAddress), "192.168.7.9");
    EXPECT_EQ(Ip(m_pApp->FindBoardNode(2)->byIpAddress), "172.16.0.2");
    EXPECT_EQ(m_pApp->GetCommMode(), 2u);
    EXPECT_EQ(m_pApp->GetModuleState(), 3u);
    EXPECT_EQ(m_pApp->GetDiagFlag(), 1u);
    DWORD dwOut = 0, dwIn = 0;
    BYTE byAlign = 0;
    m_pApp->GetChannelLimits(dwOut, dwIn, byAlign);
    EXPECT_EQ(dwOut, 40u);
    EXPECT_EQ(dwIn, 60u);
    EXPECT_EQ(m_pApp->GetMaxConnections(), 128u);
    EXPECT_EQ(m_pApp->GetModuleName().str(), "Scanner_1"); // the stub freed its text
    const CHostChannelStatus& status = m_pApp->GetChannelStatus();
    EXPECT_EQ(status.strIpAddress.str(), "192.168.7.9");
    EXPECT_EQ(status.strAddressMode.str(), "BOOTP");
    EXPECT_EQ(status.strInputSize.str(), "32");
    EXPECT_EQ(status.strOutputSize.str(), "16");
    EXPECT_EQ(status.dwKind, 2u);
}

TEST_F(ChannelDocumentTest, NoPluginNoDocument)
{
    EXPECT_EQ(Open(1, PROTO_MISSING), nullptr);
    EXPECT_EQ(m_pApp->GetDocTemplate()->GetDocumentCount(), 0);
    EXPECT_TRUE(BoxShown("Can not load libTarvicMissing.so !"));
}

TEST_F(ChannelDocumentTest, RefusedSaveKeepsTheDocumentModified)
{
    CDocChan* pDoc = Open();
    ASSERT_NE(pDoc, nullptr);
    Request("fail UserConfigSave\nmodified 0\n");
    EXPECT_FALSE(pDoc->DoSave(pDoc->GetPathName(), FALSE));
    EXPECT_TRUE(pDoc->IsModified());
    EXPECT_EQ(pDoc->GetTagModified(), 1);
}

TEST_F(ChannelDocumentTest, FailedItemFilesKeepTheItemChangeFlag)
{
    CDocChan* pDoc = Open();
    ASSERT_NE(pDoc, nullptr);
    pDoc->SetTagModified();
    BOOL bWrite = FALSE;
    CDocTag::SetSaveConfTagFunction([&](CDocTag&) { return bWrite; });
    Request("modified 0\n");
    EXPECT_FALSE(pDoc->DoSave(pDoc->GetPathName(), FALSE));
    EXPECT_TRUE(Called("A UserConfigSave"));
    EXPECT_TRUE(pDoc->IsModified());

    bWrite = TRUE;
    EXPECT_TRUE(pDoc->DoSave(pDoc->GetPathName(), FALSE));
    EXPECT_EQ(pDoc->GetTagModified(), 0);
    EXPECT_FALSE(pDoc->IsModified()); // follows the plug-in now
    Request("");
    EXPECT_TRUE(pDoc->IsModified());
}

// File > Save is one whole: when the item files cannot be written, what the
// save had already written is put back; opening removes a crash's temporaries.
TEST_F(ChannelDocumentTest, ASaveFailingHalfWayPutsBackWhatItWrote)
{
    const std::string strFolder = m_pApp->GetConfigDirectory();
    const std::string strStale = strFolder + "/EipIOBin.10" + TEMP_FILE_MARK + "x1Y2z3";
    CTempDir::WriteText(strStale, "cut short");
    CDocChan* pDoc = Open();
    ASSERT_NE(pDoc, nullptr);
    EXPECT_FALSE(std::filesystem::exists(strStale));
    const std::string strFile = strFolder + "/ConfTag1_0.Bin";
    CTempDir::WriteText(strFile, "old");
    BOOL bLast = FALSE;
    CDocTag::SetSaveConfTagFunction([&](CDocTag&) {
        CFile file(strFile.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic);
        file.Write("new", 3);
        file.Close();
        return bLast;
    });
    pDoc->SetTagModified();
    EXPECT_FALSE(pDoc->DoSave(pDoc->GetPathName(), FALSE));
    EXPECT_EQ(CTempDir::ReadText(strFile), "old");
    bLast = TRUE;
    EXPECT_TRUE(pDoc->DoSave(pDoc->GetPathName(), FALSE));
    EXPECT_EQ(CTempDir::ReadText(strFile), "new");
}

namespace {

// A save of "new" over strFile that fails and whose old files cannot be put back: its journal stays, as
// after a crash.
void CutSaveLeavingItsJournal(const std::string& strFolder, const std::string& strFile, bool bRestore = false)
{
    tarvic::SetFileFaultHook([](tarvic::EN_FILE_OP enOp, const std::string&) {
        return enOp == tarvic::EN_FILE_OP::Restore ? EIO : 0;
    });
    CSaveTransaction save(strFolder);
    if (bRestore)
        save.MarkRestore();
    CFile file(strFile.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic);
    file.Write("new", 3);
    file.Close();
    save.SetFailed();
    EXPECT_FALSE(save.Commit());
    EXPECT_FALSE(save.IsRestored());
    tarvic::SetFileFaultHook({});
}

} // namespace

// An import of the device library cut short (its save's journal in the library folder): the start puts
// the library back and leaves the telling to the library's load, which names the import's files; nothing
// speaks of a configuration put back.
TEST_F(ChannelDocumentTest, AStartPutsBackAnImportCutShortInTheLibraryAndLeavesTheTellingToIt)
{
    char szStored[SYS_VALUE_SIZE] = {};
    ASSERT_TRUE(SysGetParam(SYS_PARAM_STORED_DATA, szStored, nullptr));
    std::string strLibrary = szStored;
    while (!strLibrary.empty() && strLibrary.back() == '/')
        strLibrary.pop_back();
    strLibrary += std::string("/") + SYS_EDS_LIBRARY_FOLDER;
    std::filesystem::create_directories(strLibrary);
    const std::string strFile = strLibrary + "/edslist.xml";
    CTempDir::WriteText(strFile, "old");
    CutSaveLeavingItsJournal(strLibrary, strFile);
    ASSERT_EQ(CTempDir::ReadText(strFile), "new");
    const size_t nBefore = m_pApp->GetLogger().GetRecords().size();
    EXPECT_TRUE(m_pApp->RecoverUnfinishedSave());
    EXPECT_EQ(CTempDir::ReadText(strFile), "old");
    EXPECT_FALSE(std::filesystem::exists(strLibrary + "/" + SAVE_JOURNAL_NAME));
    const auto& records = m_pApp->GetLogger().GetRecords();
    for (size_t n = nBefore; n < records.size(); ++n)
        EXPECT_LT(records[n].strText.Find(strLibrary.c_str()), 0) << records[n].strText.str();
}

// A save whose old files could not be put back (as after a crash) left its
// journal: the next opening puts them back before the channel is read, and
// the message view says so; a second opening finds nothing to do.
TEST_F(ChannelDocumentTest, OpeningAfterASaveCutShortPutsTheOldFilesBackAndSaysSo)
{
    const std::string strFolder = m_pApp->GetConfigDirectory();
    const std::string strFile = strFolder + "/ConfTag1_0.Bin";
    CTempDir::WriteText(strFile, "old");
    CutSaveLeavingItsJournal(strFolder, strFile);
    ASSERT_EQ(CTempDir::ReadText(strFile), "new");
    auto Said = [&] {
        int n = 0;
        for (const ST_MESSAGE_RECORD& record : m_pApp->GetLogger().GetRecords())
            n += record.strText.Find("was cut short") >= 0 ? 1 : 0;
        return n;
    };
    CDocChan* pDoc = Open();
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(CTempDir::ReadText(strFile), "old");
    EXPECT_EQ(Said(), 1);
    for (const auto& entry : std::filesystem::directory_iterator(strFolder))
        EXPECT_FALSE(tarvic::IsTempFileName(entry.path().filename().string())) << entry.path();
    pDoc->OnCloseDocument();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Said(), 1);
}

// A restore of a backup cut short the same way: the opening puts the old files back and says it was a
// restore it undid, not a save.
TEST_F(ChannelDocumentTest, OpeningAfterARestoreCutShortSaysItWasARestore)
{
    const std::string strFolder = m_pApp->GetConfigDirectory();
    const std::string strFile = strFolder + "/ConfTag1_0.Bin";
    CTempDir::WriteText(strFile, "old");
    CutSaveLeavingItsJournal(strFolder, strFile, true);
    const size_t nBefore = m_pApp->GetLogger().GetRecords().size();
    CDocChan* pDoc = Open();
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(CTempDir::ReadText(strFile), "old");
    std::vector<std::string> said;
    const auto& records = m_pApp->GetLogger().GetRecords();
    for (size_t i = nBefore; i < records.size(); ++i)
        if (records[i].strText.Find("was cut short") >= 0)
            said.push_back(records[i].strLevel.str() + records[i].strText.str());
    EXPECT_EQ(said, std::vector<std::string>{"Warning      The last restore of a backup into " + strFolder +
                                             " was cut short: the configuration is back as it was before that "
                                             "restore (1 files put back). Restore the backup again."});
}

// A start whose putting back is stopped by a full disk (the folder's changes cannot be made durable) says
// the disk is full, in the user's language, not that the folder is not writable; the next start finishes.
TEST_F(ChannelDocumentTest, ARecoveryStoppedByAFullDiskSaysSo)
{
    const std::string strFolder = m_pApp->GetConfigDirectory();
    const std::string strFile = strFolder + "/ConfTag1_0.Bin";
    const struct
    {
        EN_LANGUAGE enLanguage;
        std::string strSaid;
    } cases[] = {
        {LANGUAGE_ENGLISH, "The last save of " + strFolder + " was cut short and " + strFolder +
                               " could not be put back as it was before that save: the disk is full. The "
                               "configuration may be incomplete: close Tarvic, free some space on that disk and "
                               "start it again to finish."},
        {LANGUAGE_FRENCH, "Le dernier enregistrement de " + strFolder + " a été interrompu et " + strFolder +
                              " n'a pas pu être remis dans son état d'avant cet enregistrement : le disque est "
                              "plein. La configuration est peut-être incomplète : fermez Tarvic, libérez de la "
                              "place sur ce disque et relancez-le pour terminer."},
    };
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const auto& c : cases) {
        CTempDir::WriteText(strFile, "old");
        CutSaveLeavingItsJournal(strFolder, strFile);
        SetResourceLanguage(c.enLanguage);
        tarvic::SetFileFaultHook([strFolder](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
            return enOp == tarvic::EN_FILE_OP::Sync && strPath == strFolder ? ENOSPC : 0;
        });
        const size_t nBefore = m_pApp->GetLogger().GetRecords().size();
        CDocChan* pDoc = Open();
        tarvic::SetFileFaultHook({});
        SetResourceLanguage(enPrevious);
        ASSERT_NE(pDoc, nullptr);
        const auto& records = m_pApp->GetLogger().GetRecords();
        std::vector<std::string> said;
        for (size_t i = nBefore; i < records.size(); ++i)
            if (records[i].strText.Find(strFolder.c_str()) >= 0)
                said.push_back(records[i].strText.str());
        EXPECT_EQ(said, std::vector<std::string>{c.strSaid});
        pDoc->OnCloseDocument();
        // The next start finishes: the old file is back.
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(CTempDir::ReadText(strFile), "old");
        m_pApp->GetDocTemplate()->GetDocument(0)->OnCloseDocument();
    }
}

// The journal of a save cut short in a folder its group can write (as a umask of 002 makes it): followed
// when the group is the user's private group; refused, as an error naming who else could have written
// it and what deleting it loses, when the group holds other accounts, when every user can write the
// folder, or when the journal is another user's.
TEST_F(ChannelDocumentTest, AJournalIsFollowedOrRefusedByWhoElseCouldHaveWrittenIt)
{
    const std::string strFolder = m_pApp->GetConfigDirectory();
    const std::string strFile = strFolder + "/ConfTag1_0.Bin";
    const std::string strJournal = strFolder + "/" + SAVE_JOURNAL_NAME;
    const uid_t nMe = ::geteuid();
    struct stat stFolder {};
    ASSERT_EQ(::stat(strFolder.c_str(), &stFolder), 0);
    const mode_t nMode = stFolder.st_mode & 07777;
    auto group = [](const char* pszName, std::vector<std::pair<uid_t, std::string>> accounts) {
        tarvic::SetGroupAccountsLookup([strName = std::string(pszName), accounts](gid_t) {
            return tarvic::ST_GROUP_ACCOUNTS{strName, accounts};
        });
    };
    struct ST_CASE {
        const char* pszWhat;
        std::function<void()> make;
        std::string strSaid; // empty: the journal is followed
        std::function<void()> undo;
    } const cases[] = {
        {"the user's private group", [&] { ::chmod(strFolder.c_str(), 0775); group("me", {{nMe, "me"}}); }, "", [] {}},
        {"a group with another account", [&] { ::chmod(strFolder.c_str(), 0775); group("plc", {{nMe, "me"}, {nMe + 1, "alice"}}); },
         "the group plc can write " + strFolder + ", and other accounts than yours are in it (alice).",
         [&] { ::chmod(strFolder.c_str(), nMode); }},
        {"every user", [&] { ::chmod(strFolder.c_str(), 0757); group("me", {{nMe, "me"}}); },
         "every user of this computer can write " + strFolder + ".", [&] { ::chmod(strFolder.c_str(), nMode); }},
        {"another user's journal", [&] { tarvic::SetJournalOwner(nMe + 1); }, "it belongs to the user ",
         [] { tarvic::SetJournalOwner(static_cast<uid_t>(-1)); }},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CTempDir::WriteText(strFile, "old");
        CutSaveLeavingItsJournal(strFolder, strFile);
        ASSERT_TRUE(std::filesystem::exists(strJournal));
        c.make();
        const size_t nBefore = m_pApp->GetLogger().GetRecords().size();
        CDocChan* pDoc = Open();
        ASSERT_NE(pDoc, nullptr);
        const auto& records = m_pApp->GetLogger().GetRecords();
        if (c.strSaid.empty()) {
            std::vector<std::string> said;
            for (size_t i = nBefore; i < records.size(); ++i)
                if (records[i].strText.Find("was cut short") >= 0 || records[i].strText.Find(strJournal.c_str()) >= 0)
                    said.push_back(records[i].strText.str());
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].find("The last save of " + strFolder + " was cut short"), 0u) << said[0];
            EXPECT_EQ(CTempDir::ReadText(strFile), "old");
            EXPECT_FALSE(std::filesystem::exists(strJournal));
        } else {
            // The start names a journal once; a save it stops names it again, each time.
            EXPECT_EQ(CTempDir::ReadText(strFile), "new");
            pDoc->SetTagModified();
            const size_t nBeforeSave = records.size();
            EXPECT_FALSE(pDoc->DoSave(pDoc->GetPathName(), FALSE));
            ASSERT_EQ(records.size(), nBeforeSave + 1);
            const std::string strText = records.back().strText.str();
            EXPECT_EQ(records.back().strLevel.str(), "Error        ");
            EXPECT_EQ(strText.find("The file " + strJournal + " is a save journal that another user could have written: " + c.strSaid), 0u)
                << strText;
            EXPECT_NE(strText.find("Deleting the journal, or moving it out of the folder, loses that for good"), std::string::npos)
                << strText;
            EXPECT_EQ(CTempDir::ReadText(strFile), "new");
            c.undo();
            group("me", {{nMe, "me"}});
            EXPECT_TRUE(tarvic::RecoverUnfinishedSave(strFolder).bComplete);
            EXPECT_EQ(CTempDir::ReadText(strFile), "old");
        }
        pDoc->OnCloseDocument();
        ::chmod(strFolder.c_str(), nMode);
    }
    tarvic::SetGroupAccountsLookup({});
}

// A journal no save of this folder wrote (a restored backup's, a copied
// folder's) is not followed: the file it names outside stays, the message view
// names the journal and what to do, and a save that it stops says so again. A
// folder under a temporary's name is named the same way.
TEST_F(ChannelDocumentTest, AJournalOfAnotherOriginIsNamedAndNotFollowed)
{
    const std::string strFolder = m_pApp->GetConfigDirectory();
    CTempDir outside;
    const std::string strVictim = outside.File("victim");
    CTempDir::WriteText(strVictim, "not ours");
    const std::string strJournal = strFolder + "/" + SAVE_JOURNAL_NAME;
    const std::string strText = "tarvic save journal 2\nF 0: " + std::to_string(strVictim.size()) + ":" + strVictim + " 0:\n";
    CTempDir::WriteText(strJournal, strText);
    const std::string strTaken = strFolder + "/CNFMAST.001" + TEMP_FILE_MARK;
    std::filesystem::create_directory(strTaken);
    CTempDir::WriteText(strTaken + "/kept", "kept");
    auto Said = [&](const std::string& strWhat) {
        int n = 0;
        for (const ST_MESSAGE_RECORD& record : m_pApp->GetLogger().GetRecords())
            n += record.strText.Find(strWhat.c_str()) >= 0 ? 1 : 0;
        return n;
    };
    CDocChan* pDoc = Open();
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(CTempDir::ReadText(strVictim), "not ours");
    EXPECT_EQ(CTempDir::ReadText(strJournal), strText);
    EXPECT_EQ(Said("The file " + strJournal + " is not the journal of a save"), 1);
    EXPECT_EQ(Said("was cut short"), 0);
    pDoc->SetTagModified();
    // The journal stops the save before any part of it runs: the one thing said is the journal and what
    // to do, as an error, whether the channel saves alone or with the whole configuration.
    ClearCalls();
    size_t nBefore = m_pApp->GetLogger().GetRecords().size();
    EXPECT_FALSE(pDoc->DoSave(pDoc->GetPathName(), FALSE));
    EXPECT_FALSE(Called("A UserConfigSave"));
    auto OnlyTheJournal = [&] {
        const auto& records = m_pApp->GetLogger().GetRecords();
        ASSERT_EQ(records.size(), nBefore + 1);
        EXPECT_EQ(records.back().strLevel.str(), "Error        ");
        EXPECT_EQ(records.back().strText.Find(("The file " + strJournal + " is not the journal of a save").c_str()), 0);
        EXPECT_TRUE(m_boxes.empty());
    };
    OnlyTheJournal();
    EXPECT_EQ(Said("The file " + strJournal + " is not the journal of a save"), 2);
    nBefore = m_pApp->GetLogger().GetRecords().size();
    m_pApp->SetSaveWithoutPrompt(1);
    EXPECT_FALSE(m_pApp->SaveAllModified());
    EXPECT_FALSE(Called("A UserConfigSave"));
    OnlyTheJournal();
    EXPECT_EQ(CTempDir::ReadText(strVictim), "not ours");
    // Once the user took it away, the configuration saves again; the next
    // opening, with no journal to heed, names the folder it cannot clean.
    std::filesystem::remove(strJournal);
    EXPECT_TRUE(pDoc->DoSave(pDoc->GetPathName(), FALSE));
    pDoc->OnCloseDocument();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Said("The folder " + strTaken + " has the name of a temporary file"), 1);
    EXPECT_EQ(CTempDir::ReadText(strTaken + "/kept"), "kept");
}

TEST_F(ChannelDocumentTest, QuestionBeforeClosing)
{
    CDocChan* pDoc = Open();
    ASSERT_NE(pDoc, nullptr);
    m_answers[MB_YESNOCANCEL] = IDCANCEL;
    ClearCalls();
    EXPECT_FALSE(pDoc->SaveModified());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "Save modifications ?");
    EXPECT_EQ(m_boxes[0].nType, UINT(MB_YESNOCANCEL));
    EXPECT_EQ(m_pApp->GetDocTemplate()->GetDocumentCount(), 1);

    m_answers[MB_YESNOCANCEL] = IDNO;
    EXPECT_TRUE(pDoc->SaveModified());
    EXPECT_FALSE(Called("A UserConfigSave"));

    m_answers[MB_YESNOCANCEL] = IDYES;
    Request("fail UserConfigSave\n");
    EXPECT_FALSE(pDoc->SaveModified());
    Request("");
    EXPECT_TRUE(pDoc->SaveModified());

    m_boxes.clear();
    ClearCalls();
    m_pApp->SetSaveWithoutPrompt(1);
    EXPECT_TRUE(pDoc->SaveModified());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Calls(), std::vector<std::string>{"A UserConfigSave"});
}

TEST_F(ChannelDocumentTest, CloseTellsThePluginFirstAndListingGoesToIt)
{
    CDocChan* pDoc = Open();
    ASSERT_NE(pDoc, nullptr);
    ClearCalls();
    pDoc->WriteChannelListing(nullptr);
    pDoc->OnCloseDocument();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A UserConfigWriteChannelLSTFile file=null", "A UserConfigClose"}));
    EXPECT_EQ(m_pApp->GetDocTemplate()->GetDocumentCount(), 0);
    // The channel tree went with its window: no protocol is current any more.
    EXPECT_TRUE(m_pApp->GetCurrentProtocolKey().IsEmpty());
}
