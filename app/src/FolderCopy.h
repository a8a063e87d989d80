// CFolderCopy: the file operations of the host round trip. Copies take the
// regular files directly in a folder (links, sockets, devices and subfolders
// are left out); a folder's contents are replaced through a staging folder
// beside it that is swapped in only once every file was copied, so a failure
// leaves the previous contents whole.
#pragma once

#include "platform/String.h"

#include <functional>

class CFolderCopy
{
public:
    enum EN_RESULT {
        COPY_OK = 0,
        COPY_SOURCE_MISSING, // the source is no folder
        COPY_NOT_CREATED,    // the destination (or the staging folder beside it) cannot be created
        COPY_FAILED,         // a file could not be copied, or the staging folder not swapped in
    };

    // Replaces the contents of strDestination (created when missing) by the
    // regular files directly in strSource.
    static EN_RESULT ReplaceWithFiles(const CString& strSource, const CString& strDestination);
    // Copies the regular files directly in strSource into strDestination (created
    // when missing), each written beside and renamed in place; nothing else there
    // is touched. For a destination that holds other owners' files.
    static EN_RESULT CopyFilesInto(const CString& strSource, const CString& strDestination);
    // TRUE when both name the same existing folder.
    static BOOL IsSameFolder(const CString& strFirst, const CString& strSecond);
    // TRUE when strParent is an existing folder and strFolder, with every link
    // resolved (its last parts may not exist yet), lies strictly inside it. A
    // link loop or a name that cannot be resolved gives FALSE.
    static BOOL IsInsideFolder(const CString& strFolder, const CString& strParent);
    // Removes everything in the folder, permanently; links are removed, never
    // what they point to. TRUE when nothing was left (a missing folder included).
    static BOOL DeleteContents(const CString& strFolder);
    // Copies one regular file into the folder (written beside, then renamed in place).
    static BOOL CopyFileToFolder(const CString& strFile, const CString& strFolder);
    // TRUE when the folder cannot be opened or holds no entry.
    static BOOL IsEmpty(const CString& strFolder);
    // Creates the folder and its parents; TRUE when it exists as a folder afterwards.
    static BOOL CreateFolder(const CString& strFolder);
    static BOOL IsFolder(const CString& strPath);

    // Tests make a copy fail halfway: the hook is asked before each file and
    // a FALSE answer fails that file's copy.
    using FileHook = std::function<BOOL(const CString& strFile)>;
    static FileHook SetFileHook(FileHook pfn);
};
