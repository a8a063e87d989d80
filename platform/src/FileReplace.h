// Small file and name helpers shared by the registry store and the profile files.
// Internal to the platform library.
#pragma once

#include <string>
#include <string_view>

namespace tarvic::detail {

// Section, key and value names compare without regard to ASCII case only.
inline char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

// Reads a whole file as bytes. Returns false (errno kept) when it cannot be read.
bool ReadWholeFile(const std::string& strPath, std::string& strData);

// Writes the file under a temporary name in the same folder and renames it over
// the old one, so a failed write leaves the previous file as it was. The folder
// must exist. A private file is readable by its owner only, whatever it was
// before (it may hold secrets). Returns false (errno kept) on failure.
bool ReplaceFileContents(const std::string& strPath, const std::string& strData, bool bPrivate = false);

// Holds an exclusive advisory lock on "<path>.lock" for read-modify-write cycles
// shared between processes. A lock that cannot be taken is skipped (best effort).
class FileLock
{
public:
    explicit FileLock(const std::string& strPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_nFd = -1;
};

}
