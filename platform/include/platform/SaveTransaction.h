// Replacing files safely, alone or as one save of several files.
//
// Every writer of the configuration writes a temporary beside its target
// (CreateTempBeside) and puts it in place with PutTempInPlace. While a
// CSaveTransaction is open on the thread, each target replaced keeps a link to
// its old contents; Rollback puts every old file back and removes the new ones,
// so a save that fails half-way leaves the configuration as it was.
// Before its first rename a save writes a journal (SAVE_JOURNAL_NAME) naming
// each target and its old copy, synced before each rename; Commit removes it
// after the last one. A journal found at a start is a save cut short:
// RecoverUnfinishedSave puts the old files back from it.
// The journal names a target by its path below the journal's folder, or below
// a folder registered by its role (SetSaveRootFolder: the device library), so
// it moves with its folder. A save cannot replace anything else, and recovery
// acts on nothing else: it walks from the folders' handles and never through a link.
// In a folder registered by role a journal may name only the files a save writes
// there (each with its old copy), as a forged journal could name any file of it;
// and a journal another user could have written (not the user's own, or in a
// folder others can write) is not believed at all. A folder its group can write
// is the user's alone when that group holds no other account (the user's private
// group, as a umask of 002 gives every folder the program makes).
// Temporaries carry TEMP_FILE_MARK in their names: a later start removes the
// ones a crash left, and copies of a configuration leave them out.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <sys/types.h>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr const char* TEMP_FILE_MARK = ".tarvic-tmp";
// The record of a save in progress, in the folder the save names (its first target's otherwise).
inline constexpr const char* SAVE_JOURNAL_NAME = "tarvic-save.tarvic-tmp-journal";
// The role under which a save's journal names the device library.
inline constexpr const char* SAVE_ROOT_LIBRARY = "library";
// The one file a save of a configuration replaces in the device library: its catalogue.
inline constexpr const char* SAVE_LIBRARY_CATALOGUE = "edslist.xml";

namespace tarvic {

// Restore: a rename of a roll-back putting an old file back; Commit: the
// journal's commit mark; Link: the hard link that keeps an old file aside
// (failed, the old file is copied instead).
enum class EN_FILE_OP { Write, Rename, Sync, Restore, Commit, Link };
// A test hook: called before each write, sync and rename of the file layer; a
// non-zero errno makes that operation fail with it.
using FileFaultHook = std::function<int(EN_FILE_OP, const std::string& strPath)>;
// Installs the hook (empty removes it) and returns the previous one.
TARVIC_EXPORT FileFaultHook SetFileFaultHook(FileFaultHook fnHook);
// What the hook says of an operation (0: go on); for writers with loops of their own.
TARVIC_EXPORT int InjectedFileFault(EN_FILE_OP enOp, const std::string& strPath);

// Writes all of the bytes, retrying short writes. False with errno set.
TARVIC_EXPORT bool WriteAllBytes(int fd, const void* pData, size_t nSize, const std::string& strPath = {});
// Makes "<target>.tarvic-tmpXXXXXX" with the target's mode, or for a new file
// 0666 under the umask. Returns the descriptor, or -1 with errno set.
TARVIC_EXPORT int CreateTempBeside(const std::string& strTarget, std::string& strTemp);
// Renames the temporary over the target (recorded by an open transaction).
// On failure the temporary is removed and false returned with errno set.
TARVIC_EXPORT bool PutTempInPlace(const std::string& strTemp, const std::string& strTarget);
// Removes a file (true when none is there either); inside a save its old copy
// stays aside until Commit, so a roll-back or the next start puts it back.
// False with errno set.
TARVIC_EXPORT bool RemoveFileInPlace(const std::string& strTarget);
// True for a name (or path) a temporary of ours carries.
TARVIC_EXPORT bool IsTempFileName(std::string_view strName);
// Removes the temporaries left in a folder (not below it), the folders a
// folder replacement left and empty folders under a temporary's name; returns
// how many. Nothing while the folder holds an unfinished save's journal.
TARVIC_EXPORT int RemoveStaleTempFiles(const std::string& strFolder);
// Makes a file or folder durable (the folder after its entries changed).
TARVIC_EXPORT bool SyncPath(const std::string& strPath);

// Registers the folder a role names (empty: none) with the files a save replaces
// in it (names in the folder itself). A save may replace files below its
// journal's folder and these; recovery follows a journal's entries of a role
// only to the folder registered now, and only for these files.
TARVIC_EXPORT void SetSaveRootFolder(const std::string& strRole, const std::string& strFolder,
                                     const std::vector<std::string>& files = {});

// Who besides the user could have written a journal, judged by the accounts
// (owners, groups and their members), not by the mode alone.
enum class EN_JOURNAL_WRITERS {
    Own,         // the user alone (and root): believed
    OtherOwner,  // the journal is another user's
    FolderOwner, // its folder is another user's (not root's)
    Everyone,    // every user can write the journal or its folder
    SharedGroup, // a group that holds other accounts than the user's can write the journal or its folder
};
struct ST_JOURNAL_WRITERS {
    EN_JOURNAL_WRITERS enWho = EN_JOURNAL_WRITERS::Own;
    std::string strPath;             // the journal or the folder the others could write
    std::string strOwner;            // OtherOwner, FolderOwner: that user's name (or number)
    std::string strGroup;            // SharedGroup: the group's name (or number)
    std::vector<std::string> others; // SharedGroup: the other accounts in it
};
// Judges the journal strJournal (Own too when there is none to judge).
TARVIC_EXPORT ST_JOURNAL_WRITERS JournalWriters(const std::string& strJournal);
// True when another user than the one whose journals are believed could have
// written the journal strJournal (JournalWriters says who).
TARVIC_EXPORT bool OthersCouldWriteJournal(const std::string& strJournal);
// The user whose journals are believed: the effective user; a test names another
// to see its own journals refused, (uid_t)-1 puts the effective user back.
TARVIC_EXPORT void SetJournalOwner(uid_t nOwner);
// What the account database says of a group: its name and every account in it, listed
// as a member or having it as its primary group (uid, name; (uid_t)-1 for a listed
// name no account has).
struct ST_GROUP_ACCOUNTS {
    std::string strName;
    std::vector<std::pair<uid_t, std::string>> accounts;
};
using GroupAccountsLookup = std::function<ST_GROUP_ACCOUNTS(gid_t)>;
// Installs the lookup (empty: the system's, getgrgid and the password entries) and returns the previous one.
TARVIC_EXPORT GroupAccountsLookup SetGroupAccountsLookup(GroupAccountsLookup fnLookup);

// The name a replacement of strFolder is built under before PutFolderInPlace.
TARVIC_EXPORT std::string BuildingFolderName(const std::string& strFolder);
// Puts the folder built under BuildingFolderName in place of strFolder, its
// files synced first; an empty strBuilt removes strFolder. The new folder takes
// the old one's mode, and each of its files the mode of the old file of its name. Inside a save the
// old folder stays aside until Commit. False with errno set.
TARVIC_EXPORT bool PutFolderInPlace(const std::string& strBuilt, const std::string& strFolder);

struct ST_SAVE_RECOVERY {
    bool bFound = false;    // a journal was there
    bool bCommitted = false; // its save was decided: finished to the new files, not undone
    bool bRestore = false;   // the save was a restore of a backup (CSaveTransaction::MarkRestore)
    bool bComplete = true;  // every old file is back and the journal gone
    int nRestored = 0;      // files and folders put back
    std::string strFailed;  // the first one that could not be (when not complete)
    // The journal is none a save of this folder wrote (unreadable, too big, of
    // another version, or naming something outside): nothing was done on its
    // word and it stays for the user; strJournal names it.
    bool bRefused = false;
    // Refused because another user could have written it (OthersCouldWriteJournal), whatever it says.
    bool bOthersCouldWrite = false;
    // A link (or another entry that is no file) had the journal's name: it was removed, not followed.
    bool bRemovedOther = false;
    std::string strJournal;
    // Folders under a temporary's name that no save made: they stop the saves that write that name.
    std::vector<std::string> foreignTemps;
    // Files of the device library changed since the save wrote them (another configuration's save
    // wrote them): left as they are, not put back as they were before the save.
    std::vector<std::string> leftChanged;
};
// Puts back what a save cut short in strFolder had replaced, from its journal,
// then removes the temporaries of every folder it wrote. A failed restore keeps
// the journal (and the old copies) for the next try; a refused journal changes nothing.
TARVIC_EXPORT ST_SAVE_RECOVERY RecoverUnfinishedSave(const std::string& strFolder);

}

class TARVIC_EXPORT CSaveTransaction
{
public:
    // Opens on this thread; inside another one it joins it (the outer one decides).
    // The journal goes to strJournalFolder (the folder a start recovers), else
    // beside the first target.
    explicit CSaveTransaction(std::string strJournalFolder = {});
    // Not committed: rolled back.
    ~CSaveTransaction();
    CSaveTransaction(const CSaveTransaction&) = delete;
    CSaveTransaction& operator=(const CSaveTransaction&) = delete;

    // Before anything is written: FALSE when the journal's folder holds the journal
    // of another save that cannot be finished (GetRefusedJournal names a refused one);
    // the save then stops before its first file, failed.
    BOOL CanBegin();
    // Keeps every file put in place; FALSE (and rolled back) when a part failed.
    BOOL Commit();
    // Puts every replaced file back as it was and removes the new ones.
    void Rollback();
    // Marks the save failed: Commit then rolls back.
    void SetFailed() { m_bFailed = true; }
    // Before the first file: the journal says the save is a restore of a backup, so that a start
    // that finishes or undoes it says what was cut short.
    void MarkRestore() { (m_pOuter ? m_pOuter->m_bRestore : m_bRestore) = true; }

    static CSaveTransaction* Current();
    // Called before strNew (the file that takes its place; empty: none, the
    // target is removed) replaces a target; FALSE when its old contents cannot be kept.
    BOOL KeepOld(const std::string& strTarget, const std::string& strNew);
    // The same for a folder: strRetired receives the name the old one goes to (empty: none).
    BOOL KeepOldFolder(const std::string& strFolder, const std::string& strNew, std::string& strRetired);
    // Names a folder the save makes temporaries in (a start after a crash cleans it).
    bool NoteFolder(const std::string& strFolder);
    // After a roll-back: FALSE when some old file could not be put back (the journal waits for the next start).
    BOOL IsRestored() const { return m_bRestored ? TRUE : FALSE; }
    // The journal of another origin that stopped this save (empty: none).
    const std::string& GetRefusedJournal() const { return m_pOuter ? m_pOuter->GetRefusedJournal() : m_strRefusedJournal; }

    struct ST_REPLACED {
        std::string strTarget;
        std::string strBackup; // empty: the target did not exist
        bool bFolder = false;
        ino_t nNew = 0;    // what takes the target's place (for a noted folder, the folder)
        ino_t nBackup = 0; // the old copy
        unsigned long long nNewSize = 0; // the new file's size and modification time (ns)
        unsigned long long nNewTime = 0;
    };

private:
    bool Record(const ST_REPLACED& replaced, char cKind);
    bool OpenJournal(const std::string& strFolder);
    // The identity of the folder a role's names start from ("" the journal's), or 0.
    ino_t RootIdentity(const std::string& strRole) const;
    void CloseJournal();
    // Leaves the journal and the old copies to the next start, which finishes the save or undoes it.
    void KeepForNextStart();

    CSaveTransaction* m_pOuter = nullptr;
    std::string m_strJournalFolder;
    // Names this save's old copies: in a folder several configurations share, a start
    // removes only the old copies of the journal it recovers.
    std::string m_strToken;
    std::string m_strJournal;
    std::string m_strRefusedJournal;
    int m_nJournal = -1;
    off_t m_nJournalSize = 0;
    bool m_bJournalSynced = false;
    std::set<std::string> m_folders;
    std::vector<ST_REPLACED> m_replaced;
    bool m_bFailed = false;
    bool m_bRestore = false;
    bool m_bDone = false;
    bool m_bRestored = true;
};
