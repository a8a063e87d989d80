// The backup container (".apa"): a plain sequence of records, each a 260-byte
// head (the name, zero-terminated inside 256 bytes, then a little-endian 32-bit
// number) followed, for every record but the first, by that many bytes of the
// file's content. The first record carries the configuration name (or a label)
// and the number 10. The writers and readers are exported in Selvane.h.
#pragma once

#include "platform/Types.h"

#include <string>

// Reads the first record's name: what the restore offers as the target. False
// when the file is not a backup (too short, or a name without its end). A name
// that is not a valid configuration name is logged and given as empty.
TARVIC_EXPORT bool ReadBackupName(const char* backupPath, std::string& name);
