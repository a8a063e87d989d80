// Selvane: the configuration manager library. Its functions return 1 on success
// and 0 on failure; those that back up or restore a configuration also set an
// error code (0 on success). None lets an exception out.
#pragma once

#include "platform/Types.h"

// Error codes.
enum : INT {
    CONFIG_ERR_NONE = 0,
    CONFIG_ERR_BAD_NAME = 10026,
    CONFIG_ERR_EXISTS = 10028,
    CONFIG_ERR_NOT_CREATED = 10029,
    CONFIG_ERR_BACKUP_FILE = 10057,
    CONFIG_ERR_CANCELLED = 10059,
};

// Stamps "Modif" of the active configuration's "DescCnf.ini" with today's date
// (nothing when the active configuration cannot be read). Always 1.
TARVIC_C_EXPORT BOOL UpdateConfigDLL(void);
// Writes the backup of configuration configName into backupPath. A name that is
// not a valid configuration name gives 10026 with nothing written. On a file
// error a message box names the file, *error is 10057 and no backup file is left.
TARVIC_C_EXPORT BOOL BackupConfigChoice(const char* backupPath, const char* configName, INT* error);
// Writes the files of a backup into configuration configName, creating it when
// needed. *error: 10026 name refused, 10029 folder not created, 10057 backup
// unreadable, damaged or not written (nothing of it is left then).
TARVIC_C_EXPORT BOOL RestoreConfigChoice(const char* backupPath, const char* configName, INT* error);
// Writes the backup of any folder under a label (50 characters or more become
// "Config Restore"). 0 when a file cannot be saved; no backup file is left then.
TARVIC_C_EXPORT BOOL BakupFile(const char* label, const char* backupPath, const char* sourceFolder);
// Writes the files of a backup into an existing folder. 0 when the backup cannot
// be read, is damaged or names a file outside the folder, or a file cannot be
// written; the folder is then as before.
TARVIC_C_EXPORT BOOL RestoreFiles(const char* backupPath, const char* destFolder);
// The text of the last failure of the functions above on this thread (empty
// after a success), cut to size bytes. Returns its full length.
TARVIC_C_EXPORT INT ConfigManagerGetLastError(char* text, INT size);

// The library's automation object as a plain class: the same two operations.
class TARVIC_EXPORT CMultiConfigMgr
{
public:
    // Shows the Configuration Manager dialog (with the window layer; until then nothing).
    void DisplaySelectDlgBox();
    // As UpdateConfigDLL.
    void UpdateConfig();
};
