// Replacing files safely, alone or as one save of several files.
//
// Every writer of the configuration writes a temporary beside its target
// (CreateTempBeside) and puts it in place with PutTempInPlace. While a
// CSaveTransaction is open on the thread, each target replaced keeps a link to
// its old contents; Rollback puts every old file back and removes the new ones,
// so a save that fails half-way leaves the configuration as it was.
// Temporaries carry TEMP_FILE_MARK in their names: a later start removes the
// ones a crash left, and copies of a configuration leave them out.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr const char* TEMP_FILE_MARK = ".tarvic-tmp";

namespace tarvic {

enum class EN_FILE_OP { Write, Rename };
// A test hook: called before each write and each put-in-place of the file
// layer; a non-zero errno makes that operation fail with it.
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
// True for a name (or path) a temporary of ours carries.
TARVIC_EXPORT bool IsTempFileName(std::string_view strName);
// Removes the temporaries left in a folder (not below it); returns how many.
TARVIC_EXPORT int RemoveStaleTempFiles(const std::string& strFolder);

}

class TARVIC_EXPORT CSaveTransaction
{
public:
    // Opens on this thread; inside another one it joins it (the outer one decides).
    CSaveTransaction();
    // Not committed: rolled back.
    ~CSaveTransaction();
    CSaveTransaction(const CSaveTransaction&) = delete;
    CSaveTransaction& operator=(const CSaveTransaction&) = delete;

    // Keeps every file put in place; FALSE (and rolled back) when a part failed.
    BOOL Commit();
    // Puts every replaced file back as it was and removes the new ones.
    void Rollback();
    // Marks the save failed: Commit then rolls back.
    void SetFailed() { m_bFailed = true; }

    static CSaveTransaction* Current();
    // Called before a target is replaced; FALSE when its old contents cannot be kept.
    BOOL KeepOld(const std::string& strTarget);

private:
    struct ST_REPLACED {
        std::string strTarget;
        std::string strBackup; // empty: the target did not exist
    };
    CSaveTransaction* m_pOuter = nullptr;
    std::vector<ST_REPLACED> m_replaced;
    bool m_bFailed = false;
    bool m_bDone = false;
};
