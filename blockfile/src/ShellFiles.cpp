// File set operations with std::filesystem: no shell and no command line is involved, so no
// name can change what is done.
#include "blockfile/ShellFiles.h"

#include <filesystem>
#include <fnmatch.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Only * and ? make a name a pattern, so a name such as "[x].eds" is looked up as it stands.
bool HasWildcards(const std::string& strName) { return strName.find_first_of("*?") != std::string::npos; }

// Matches case-insensitively through fnmatch with FNM_CASEFOLD, so "*.EDS" matches "a.eds".
bool MatchName(const std::string& strPattern, const std::string& strName)
{
    // "*.*" matches every name, including one without a dot such as the folder "sub", which
    // fnmatch alone would not match.
    if (strPattern == "*.*" || strPattern == "*")
        return true;
    // Brackets are ordinary characters in these names.
    std::string strEscaped;
    // Escaping [, ] and backslash makes fnmatch take them literally: "[x].eds" becomes "\[x\].eds"
    // and matches only that name, not "x.eds".
    for (char ch : strPattern) {
        if (ch == '[' || ch == ']' || ch == '\\')
            strEscaped += '\\';
        strEscaped += ch;
    }
    return fnmatch(strEscaped.c_str(), strName.c_str(), FNM_CASEFOLD) == 0;
}

// The entries a file pattern names; bFilesOnly leaves out folders matched by a wildcard.
std::vector<fs::path> Expand(const std::string& strFiles, bool bFilesOnly)
{
    std::vector<fs::path> paths;
    std::error_code ec;
    fs::path files(strFiles);
    // Only the last path component is a pattern; wildcards in folder components are passed on
    // literally.
    std::string strPattern = files.filename().string();
    if (!HasWildcards(strPattern)) {
        // symlink_status counts a link as present even when its target is gone. A name given
        // without wildcards is returned without checking bFilesOnly.
        if (fs::exists(fs::symlink_status(files, ec)))
            paths.push_back(files);
        return paths;
    }
    // A bare pattern such as "*.eds" is searched in the current folder.
    fs::path folder = files.parent_path().empty() ? fs::path(".") : files.parent_path();
    // A missing or unreadable folder, or an error partway through, ends the scan quietly with what
    // was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // is_directory follows links, so a link to a folder is left out as well.
        if (bFilesOnly && it->is_directory(ec))
            continue;
        if (MatchName(strPattern, it->path().filename().string()))
            paths.push_back(it->path());
    }
    return paths;
}

// Returns target itself when that name is free. Otherwise it returns the first free name in the
// series "a - Copy.eds", "a - Copy (2).eds", "a - Copy (3).eds"; the loop has no upper bound.
fs::path FreeName(const fs::path& target)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(target, ec)))
        return target;
    const fs::path folder = target.parent_path();
    const std::string strStem = target.stem().string();
    const std::string strExtension = target.extension().string();
    for (int n = 1;; ++n) {
        std::string strName = strStem + " - Copy" + (n == 1 ? "" : " (" + std::to_string(n) + ")") + strExtension;
        fs::path candidate = folder / strName;
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return candidate;
    }
}

}  // namespace

BOOL ShellCopyFiles(const char* pszSource, const char* pszDestination)
{
    // Null or empty arguments fail. A source that matches nothing succeeds below without touching
    // the destination.
    if (pszSource == nullptr || pszDestination == nullptr || *pszSource == '\0' || *pszDestination == '\0')
        return 0;
    // Folders matched by a wildcard are skipped, while a folder named without wildcards is copied
    // recursively below.
    const std::vector<fs::path> sources = Expand(pszSource, true);
    if (sources.empty())
        return 1;

    std::error_code ec;
    const std::string strDestination = pszDestination;
    fs::path destination(strDestination);
    const bool bIntoFolder = fs::is_directory(destination, ec) || sources.size() > 1 ||
                             HasWildcards(fs::path(pszSource).filename().string()) || strDestination.back() == '/';
    if (bIntoFolder && !fs::is_directory(destination, ec)) {
        fs::create_directories(destination, ec);
        if (ec)
            return 0;
    }
    for (const fs::path& source : sources) {
        fs::path target = bIntoFolder ? destination / source.filename() : destination;
        // equivalent catches copying a file onto itself; a target name already in use gets a free
        // "- Copy" name instead of being overwritten.
        if (fs::equivalent(source, target, ec) || fs::exists(fs::symlink_status(target, ec)))
            target = FreeName(target);
        ec.clear();
        if (fs::is_directory(source, ec))
            fs::copy(source, target, fs::copy_options::recursive, ec);
        else
            fs::copy_file(source, target, fs::copy_options::none, ec);
        // The first failure stops the loop and returns 0; files copied before it remain.
        if (ec)
            return 0;
    }
    return 1;
}

// Unlike ShellCopyFiles, a name or pattern that matches nothing returns 0.
BOOL ShellDeleteFiles(const char* pszFiles)
{
    if (pszFiles == nullptr || *pszFiles == '\0')
        return 0;
    // Folders matched by a wildcard are included here and are removed with all their contents.
    const std::vector<fs::path> paths = Expand(pszFiles, false);
    if (paths.empty())
        return 0;
    for (const fs::path& path : paths) {
        std::error_code ec;
        fs::remove_all(path, ec);
        if (ec)
            return 0;
    }
    return 1;
}
