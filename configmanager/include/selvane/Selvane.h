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
    CONFIG_NAME_BUFFER = 251, // bytes of the name buffer NewConfig fills
};

// Shows the Configuration Manager dialog (the argument is not used; pass 0).
// 1 when it changed what the caller must reload (the active configuration),
// else 0; 0 too when no dialog can be shown (no QApplication on this thread).
TARVIC_C_EXPORT BOOL DisplaySelectDlgBoxDLL(INT nUnused);
// Asks the name and description of a new configuration and creates it. name
// receives the name: a buffer of at least 251 bytes (names are at most 250).
// *error: 0, 10026 name refused, 10028 exists, 10029 not created, 10059 cancelled.
TARVIC_C_EXPORT BOOL NewConfig(char* name, INT* error);
// Shows and edits the description of configuration name. 1 after OK (*error
// 0), 0 after Cancel (*error 10059).
TARVIC_C_EXPORT BOOL ConfigurationProperties(const char* name, INT* error);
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
    // DisplaySelectDlgBoxDLL(0), the result dropped.
    void DisplaySelectDlgBox();
    // As UpdateConfigDLL.
    void UpdateConfig();
};
