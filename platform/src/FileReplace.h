// Small file helpers shared by the registry store and the profile files.
// Internal to the platform library.
#pragma once

#include <string>

namespace tarvic::detail {

// Reads a whole file as bytes. Returns false (errno kept) when it cannot be read.
bool ReadWholeFile(const std::string& strPath, std::string& strData);

// Writes the file under a temporary name in the same folder and renames it over
// the old one, so a failed write leaves the previous file as it was. The folder
// must exist. Returns false (errno kept) on failure.
bool ReplaceFileContents(const std::string& strPath, const std::string& strData);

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
