// CConfigLock: the lock that keeps a configuration folder to one running
// program. It is taken on the folder through its own handle, so the folder
// renamed or reached through another path (a link, a bind mount) is the same
// lock, and on a lock file beside it (".NAME.lock" in its parent, NAME the
// folder's name as it is now): a host's "Open" replaces the folder, while the
// file beside it stays. Two programs meet there whatever their runtime folders,
// and no file is added to what is copied to the host or into backups. Released
// when the object goes or another folder is taken.
#pragma once

#include "platform/String.h"

class CConfigLock
{
public:
    enum EN_RESULT {
        LOCK_TAKEN = 0,  // held now (also when it was already held on that folder)
        LOCK_HELD_ELSEWHERE, // another program holds it
        LOCK_NOT_POSSIBLE,   // the lock file cannot be made or its file system has no locks
        LOCK_NOT_A_FILE,     // a folder (or another entry that cannot be removed) has the lock file's name
    };

    CConfigLock() = default;
    ~CConfigLock();
    CConfigLock(const CConfigLock&) = delete;
    CConfigLock& operator=(const CConfigLock&) = delete;

    // The lock file of a configuration folder.
    static CString LockFilePath(const CString& strFolder);
    // Takes the folder's lock without waiting; the previous folder's lock is
    // kept until the new one is held, and given up then.
    EN_RESULT Take(const CString& strFolder);
    void Release();

private:
    int m_nFd = -1;       // the lock file beside the folder
    int m_nFolderFd = -1; // the folder itself
};
