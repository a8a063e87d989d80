#include "FolderCopy.h"

#include "platform/SaveTransaction.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> g_nStaging {0};

CFolderCopy::FileHook& Hook()
{
    static CFolderCopy::FileHook s_pfn;
    return s_pfn;
}

// A fresh name beside the folder, hidden, that no other run uses.
fs::path BesideName(const fs::path& folder, const char* pszKind)
{
    std::string strName = "." + folder.filename().string() + ".tarvic-" + pszKind + "-" +
                          std::to_string(::getpid()) + "-" + std::to_string(g_nStaging++);
    return folder.parent_path() / strName;
}

// A file of the configuration: a regular file, not a temporary of an unfinished save.
bool IsRegularFile(const fs::directory_entry& entry)
{
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::regular && !ec &&
           !tarvic::IsTempFileName(entry.path().filename().string());
}

// Copies the file's bytes and permissions; a partial copy is removed.
bool CopyOneFile(const fs::path& from, const fs::path& to)
{
    if (Hook() && !Hook()(CString(from.string())))
        return false;
    std::error_code ec;
    if (fs::copy_file(from, to, fs::copy_options::none, ec) && !ec)
        return true;
    fs::remove(to, ec);
    return false;
}

// Puts the staged folder in the destination's place, in one step where the file
// system can exchange them, else by two renames undone when the second fails.
// old receives where the previous contents now are (empty when there were none).
bool SwapIn(const fs::path& staged, const fs::path& destination, bool bDestinationExists, fs::path& old)
{
    old.clear();
    if (!bDestinationExists)
        return ::rename(staged.c_str(), destination.c_str()) == 0;
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) == 0) {
        old = staged;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    const fs::path aside = BesideName(destination, "old");
    if (::rename(destination.c_str(), aside.c_str()) != 0)
        return false;
    if (::rename(staged.c_str(), destination.c_str()) != 0) {
        ::rename(aside.c_str(), destination.c_str());
        return false;
    }
    old = aside;
    return true;
}
}

CFolderCopy::FileHook CFolderCopy::SetFileHook(FileHook pfn)
{
    FileHook previous = std::move(Hook());
    Hook() = std::move(pfn);
    return previous;
}

BOOL CFolderCopy::IsFolder(const CString& strPath)
{
    std::error_code ec;
    return fs::is_directory(strPath.GetString(), ec) ? TRUE : FALSE;
}

BOOL CFolderCopy::CreateFolder(const CString& strFolder)
{
    std::error_code ec;
    fs::create_directories(strFolder.GetString(), ec);
    return IsFolder(strFolder);
}

BOOL CFolderCopy::IsEmpty(const CString& strFolder)
{
    DIR* pDir = ::opendir(strFolder.GetString());
    if (!pDir)
        return TRUE;
    BOOL bEmpty = TRUE;
    while (dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != "..") {
            bEmpty = FALSE;
            break;
        }
    }
    ::closedir(pDir);
    return bEmpty;
}

BOOL CFolderCopy::DeleteContents(const CString& strFolder)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(strFolder.GetString(), ec)))
        return TRUE;
    bool bOk = true;
    fs::directory_iterator it(strFolder.GetString(), ec), end;
    if (ec)
        return FALSE;
    for (; it != end; it.increment(ec)) {
        if (ec)
            return FALSE;
        std::error_code ecEntry;
        // remove_all takes a link itself away, never what it points to.
        fs::remove_all(it->path(), ecEntry);
        if (ecEntry)
            bOk = false;
    }
    return bOk && !ec ? TRUE : FALSE;
}

BOOL CFolderCopy::CopyFileToFolder(const CString& strFile, const CString& strFolder)
{
    const fs::path from(strFile.GetString());
    std::error_code ec;
    if (fs::symlink_status(from, ec).type() != fs::file_type::regular || !IsFolder(strFolder))
        return FALSE;
    const fs::path to = fs::path(strFolder.GetString()) / from.filename();
    const fs::path staged = BesideName(to, "new");
    if (!CopyOneFile(from, staged))
        return FALSE;
    fs::rename(staged, to, ec);
    if (ec) {
        fs::remove(staged, ec);
        return FALSE;
    }
    return TRUE;
}

CFolderCopy::EN_RESULT CFolderCopy::ReplaceWithFiles(const CString& strSource, const CString& strDestination)
{
    if (!IsFolder(strSource))
        return COPY_SOURCE_MISSING;
    std::error_code ec;
    fs::path destination(strDestination.GetString());
    while (!destination.empty() && !destination.has_filename())
        destination = destination.parent_path();
    // A destination reached through a link keeps its link: the folder it names is replaced.
    if (fs::is_symlink(destination, ec))
        destination = fs::canonical(destination, ec);
    if (ec || destination.empty())
        return COPY_NOT_CREATED;
    const auto status = fs::symlink_status(destination, ec);
    const bool bExists = fs::exists(status);
    if (bExists && !fs::is_directory(status))
        return COPY_NOT_CREATED;
    ec.clear();
    if (!destination.parent_path().empty())
        fs::create_directories(destination.parent_path(), ec);
    const fs::path staged = BesideName(destination, "new");
    if (ec || !fs::create_directory(staged, ec) || ec)
        return COPY_NOT_CREATED;
    // The folder keeps the access it had.
    if (bExists)
        fs::permissions(staged, status.permissions(), ec);
    ec.clear();

    bool bCopied = true;
    fs::directory_iterator it(strSource.GetString(), ec), end;
    for (; !ec && bCopied && it != end; it.increment(ec))
        if (IsRegularFile(*it))
            bCopied = CopyOneFile(it->path(), staged / it->path().filename());
    fs::path old;
    if (ec || !bCopied || !SwapIn(staged, destination, bExists, old)) {
        fs::remove_all(staged, ec);
        return COPY_FAILED;
    }
    if (!old.empty())
        fs::remove_all(old, ec);
    return COPY_OK;
}

CFolderCopy::EN_RESULT CFolderCopy::CopyFilesInto(const CString& strSource, const CString& strDestination)
{
    if (!IsFolder(strSource))
        return COPY_SOURCE_MISSING;
    if (!CreateFolder(strDestination))
        return COPY_NOT_CREATED;
    std::error_code ec;
    fs::directory_iterator it(strSource.GetString(), ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (IsRegularFile(*it) && !CopyFileToFolder(CString(it->path().string()), strDestination))
            return COPY_FAILED;
    return ec ? COPY_FAILED : COPY_OK;
}

BOOL CFolderCopy::IsSameFolder(const CString& strFirst, const CString& strSecond)
{
    std::error_code ec;
    return IsFolder(strFirst) && IsFolder(strSecond) &&
                   fs::equivalent(strFirst.GetString(), strSecond.GetString(), ec) && !ec
               ? TRUE
               : FALSE;
}

BOOL CFolderCopy::IsInsideFolder(const CString& strFolder, const CString& strParent)
{
    std::error_code ec;
    const fs::path parent = fs::canonical(strParent.GetString(), ec);
    if (ec || !fs::is_directory(parent, ec) || ec)
        return FALSE;
    fs::path existing = fs::absolute(strFolder.GetString(), ec);
    if (ec)
        return FALSE;
    while (!existing.has_filename() && existing.has_relative_path())
        existing = existing.parent_path();
    // The part that exists is resolved (a dangling link or a loop fails there);
    // the rest will be made as plain folders.
    fs::path rest;
    while (!fs::exists(fs::symlink_status(existing, ec)) && existing.has_relative_path()) {
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
    fs::path folder = fs::canonical(existing, ec);
    if (ec)
        return FALSE;
    for (const fs::path& part : rest) {
        if (part == "." || part == "..")
            return FALSE;
        folder /= part;
    }
    // Whole components only: "/p/ab" is not inside "/p/a".
    auto itFolder = folder.begin();
    for (const fs::path& part : parent) {
        if (itFolder == folder.end() || *itFolder != part)
            return FALSE;
        ++itFolder;
    }
    return itFolder != folder.end() ? TRUE : FALSE;
}
