// The library's application object: its language and its string table.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

#include <string>

// String ids of the library.
enum : UINT {
    IDS_BAD_CONFIG_NAME = 1,
    IDS_DELETE_CONFIG = 2,
    IDS_CONFIG_EXISTS = 3,
    IDS_COL_AVAILABLE = 9,
    IDS_COL_CREATED = 10,
    IDS_COL_MODIFIED = 11,
    IDS_COL_BOARDS = 13,
    IDS_TITLE_NEW = 17,
    IDS_TITLE_PROPERTIES = 18,
    IDS_NAME_TOO_LONG = 47,
    IDS_BACKUP_OPEN_FAILED = 48,
    IDS_CREATE_FAILED = 53,
    IDS_BACKUP_UNREADABLE = 100,
    IDS_BACKUP_DAMAGED = 101,
    IDS_BACKUP_BAD_RECORD = 102,
    IDS_FILE_NOT_WRITTEN = 103,
    IDS_CONFIG_NAME_REFUSED = 104,
    IDS_FOLDER_NOT_CREATED = 105,
    IDS_BACKUP_TEMP_RECORD = 106,
    IDS_COPY_SAVE_CUT = 107,
    IDS_COPY_DISK_FULL = 108,
    IDS_RENAME_DISK_FULL = 109,
    IDS_BACKUP_DISK_FULL = 110,
    IDS_BACKUP_NOT_WRITTEN = 111,
    IDS_RESTORE_DISK_FULL = 112,
    IDS_FILE_NOT_WRITTEN_WHY = 113,
    IDS_RESTORE_SAVE_CUT = 114,
    IDS_RESTORE_CUT_REMOVED = 115,
    IDS_TEXT_TOO_LONG = 120,
    IDS_CONFIG_NAME_EMPTY = 121,
    IDS_CONFIG_NAME_RULES = 122,
};

class CConfigManagerApp
{
public:
    // Sets the helpers' language and the library's own code from "sLanguage".
    BOOL InitInstance();
    int ExitInstance() { return 0; }

    int GetLanguage() const { return m_nLanguage; }
    // The text of a string id in the library's language (empty for an unknown id).
    CString LoadString(UINT nID) const;
    // A string id's text with one or two texts put in its %s places (checked formatting).
    CString FormatString(UINT nID, const char* psz1, const char* psz2 = nullptr) const;

private:
    int m_nLanguage = 4; // 0 French, 4 English
};

CConfigManagerApp& GetConfigManagerApp();

// The last failure text of this thread, for ConfigManagerGetLastError.
void SetConfigLastError(const CString& strText);
