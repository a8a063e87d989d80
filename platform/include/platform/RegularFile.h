// Reading configuration and description files: only regular files (links
// followed) are opened, without ever blocking on a FIFO or a device, and no
// more than the size found at the opening is read, so a read always ends.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <string>

// A descriptor open for reading, or -1 with errno set (EISDIR for a folder,
// EINVAL for a FIFO, a socket or a device). pnSize receives the size found.
TARVIC_EXPORT int OpenRegularFile(const char* pszPath, std::uint64_t* pnSize = nullptr);

// The whole file, at most the size found at the opening. FALSE with errno set
// when it is no regular file or cannot be read.
TARVIC_EXPORT BOOL ReadRegularFile(const char* pszPath, std::string& strData);
