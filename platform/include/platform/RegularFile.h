// Reading configuration and description files: only regular files (links
// followed) are opened, without ever blocking on a FIFO or a device, and no
// more than the size found at the opening is read, so a read always ends.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <string>

// Size caps of the files read whole or parsed into memory: far above any real
// file of the kind, far below the memory a reader may take.
inline constexpr std::uint64_t MAX_SETTINGS_FILE_SIZE = std::uint64_t{16} << 20;    // registry store, profiles
inline constexpr std::uint64_t MAX_XML_FILE_SIZE = std::uint64_t{64} << 20;         // host files, catalogue
inline constexpr std::uint64_t MAX_DESCRIPTION_FILE_SIZE = std::uint64_t{64} << 20; // EDS files
inline constexpr std::uint64_t MAX_PARAM_FILE_SIZE = std::uint64_t{64} << 20;       // binary parameter files

// A descriptor open for reading, or -1 with errno set (EISDIR for a folder,
// EINVAL for a FIFO, a socket or a device, EFBIG for a file larger than
// nMaxSize). pnSize receives the size found.
TARVIC_EXPORT int OpenRegularFile(const char* pszPath, std::uint64_t* pnSize = nullptr,
                                  std::uint64_t nMaxSize = UINT64_MAX);

// The whole file, at most the size found at the opening. FALSE with errno set
// when it is no regular file, is larger than nMaxSize (EFBIG) or cannot be read.
TARVIC_EXPORT BOOL ReadRegularFile(const char* pszPath, std::string& strData,
                                   std::uint64_t nMaxSize = MAX_SETTINGS_FILE_SIZE);

// "is not a regular file", "is larger than 64 MB" or the system's text for errno,
// to name why a file was refused.
TARVIC_EXPORT std::string RefusedFileReason(int nErrno, std::uint64_t nMaxSize);
