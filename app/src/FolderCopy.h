// CFolderCopy: the file operations of the host round trip. Copies take the
// regular files directly in a folder (links, sockets, devices and subfolders
// are left out); our own folder's contents are replaced through a staging
// folder beside it that is swapped in only once every file was copied, so a
// failure leaves the previous contents whole. A host's folder is written file
// by file and loses only what an earlier copy of ours put there.
#pragma once

#include "platform/String.h"

#include <functional>
#include <vector>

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
    // TRUE when strParent is an existing folder and strFolder, with every link
    // resolved (its last parts may not exist yet), lies strictly inside it. A
    // link loop or a name that cannot be resolved gives FALSE.
    static BOOL IsInsideFolder(const CString& strFolder, const CString& strParent);
    // Removes everything in the folder, permanently; links are removed, never
    // what they point to. TRUE when nothing was left (a missing folder included).
    static BOOL DeleteContents(const CString& strFolder);
    // TRUE when the folder cannot be opened or holds no entry.
    static BOOL IsEmpty(const CString& strFolder);
    // Creates the folder and its parents; TRUE when it exists as a folder afterwards.
    static BOOL CreateFolder(const CString& strFolder);
    static BOOL IsFolder(const CString& strPath);

    // The same from a folder open as nSourceFd (its files opened with no link followed).
    static EN_RESULT ReplaceWithFiles(int nSourceFd, const CString& strDestination);
    // The host's save: copies the regular files directly in strSource into the
    // folder open as nDestinationFd (each written beside and renamed in place, no
    // link followed), then removes there only the files that the previous copy
    // wrote (listed in COPY_LIST_NAME) and this one did not; the list is renewed.
    // Every other entry stays; with bNameOthers their names go to pKept.
    static EN_RESULT CopyIntoHostFolder(const CString& strSource, int nDestinationFd, bool bNameOthers,
                                        std::vector<CString>* pKept);
    // Copies one regular file into the folder open as nFolderFd (written beside, renamed in place).
    static BOOL CopyFileToFolder(const CString& strFile, int nFolderFd);
    // The list of what the program copied into a host folder, kept there.
    static constexpr const char* COPY_LIST_NAME = ".tarvic-copied";

    // Tests make a copy fail halfway: the hook is asked before each file and
    // a FALSE answer fails that file's copy.
    using FileHook = std::function<BOOL(const CString& strFile)>;
    static FileHook SetFileHook(FileHook pfn);
};

// CHostFolder: the host's project folder, fixed once by an open descriptor.
// Every folder of the host's is reached from it part by part with no link
// followed, so a folder swapped for a link, or the project folder replaced,
// is refused instead of written through.
class CHostFolder
{
public:
    CHostFolder() = default;
    ~CHostFolder();
    CHostFolder(const CHostFolder&) = delete;
    CHostFolder& operator=(const CHostFolder&) = delete;

    // Opens the project folder (links up to it followed, as the host named it).
    BOOL Fix(const CString& strProject);
    BOOL IsFixed() const { return m_nFd >= 0; }
    // Opens strFolder, the project folder or a folder below it, with no link
    // followed below the project; bCreate makes the missing parts. Returns the
    // descriptor or -1 with errno: EXDEV outside the project, ESTALE when the
    // project's name no longer leads to the folder fixed, ELOOP for a link on
    // the way, ENOTDIR for a file there, ENOENT for a missing part.
    int Open(const CString& strFolder, bool bCreate) const;

private:
    int m_nFd = -1;
    CString m_strProject;
};
