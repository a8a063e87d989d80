// Creating a file under a fixed temporary name without trusting what the name
// holds: the file is made new and exclusive, never through a link, so a link
// planted under the name is not written through and a FIFO does not block.
#pragma once

#include "platform/Types.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace tarvic {

// Opens strPath as a new file (O_CREAT | O_EXCL | O_NOFOLLOW) with the access
// nAccess (O_WRONLY or O_RDWR) and the mode under the umask. A leftover under
// the name that is no folder (a crash's file, a link, a FIFO, a socket) is
// removed first, never followed; a folder is refused with EISDIR. Returns the
// descriptor, or -1 with errno set.
TARVIC_EXPORT int CreateNewFile(const std::string& strPath, int nAccess, mode_t mode = 0666);

// The same for a copy: strSource (a regular file, read without blocking) is
// copied into the new file strPath. False with errno set; no partial copy stays.
TARVIC_EXPORT bool CopyToNewFile(const std::string& strSource, const std::string& strPath);

// Keeps a descriptor just opened with O_NONBLOCK (so a FIFO could not block the
// opening) only when it is a regular file: returns it in blocking mode, its
// status in *pStat; otherwise closes it and returns -1 (EISDIR for a folder,
// EINVAL for a FIFO, a socket or a device).
TARVIC_EXPORT int KeepRegularFile(int fd, struct stat* pStat = nullptr);

}
