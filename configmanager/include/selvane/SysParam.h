// Shared settings helpers: the installation's system parameters by number, read
// from the registry store and from "configpath.ini", the module's language and
// the texts of their failures in English or French.
//
// Link the static library tarvic_sysparam: every deliverable keeps its own copy
// and so its own language state. Nothing here shows a message: every function
// returns 1 on success and 0 on failure with the text in the caller's error
// buffer (at least SYS_ERROR_SIZE bytes; a null buffer gets no text).
#pragma once

#include "platform/Registry.h"

#include <cstddef>
#include <initializer_list>

// Parameter numbers.
enum EN_SYS_PARAM : int {
    SYS_PARAM_BASE_KEY = 0,
    SYS_PARAM_VERSION_KEY = 1, // only checks that the installed version's key can be formed
    SYS_PARAM_PATH = 2,
    SYS_PARAM_HELP_PATH = 3,
    SYS_PARAM_CONFIG_PATH = 4, // the active configuration's folder, from "configpath.ini"
    SYS_PARAM_STORED_DATA = 5,
    SYS_PARAM_LANGUAGE = 6,
    SYS_PARAM_SERVICE_PACK = 7,
    SYS_PARAM_MAJOR_VERSION = 8,
    SYS_PARAM_MINOR_VERSION = 9,
    SYS_PARAM_REVISION = 10,
    SYS_PARAM_NO_SPLASHSCREEN = 11, // from "configpath.ini"
    SYS_PARAM_COUNT = 12,
};

// The device library's EDS folder below the stored-data directory (the program
// and the plug-in both name it: a save's journal names it by its role).
inline constexpr const char SYS_EDS_LIBRARY_FOLDER[] = "Device Library/ETHERNET_IP_EDS";

// Language codes, as callers ask for them as a number.
enum : int { SYS_LANGUAGE_FRENCH = 0, SYS_LANGUAGE_ENGLISH = 4 };

// Error codes of SysGetErrorText / SysReadRegValue.
enum : int {
    SYS_ERR_NONE = 0,
    SYS_ERR_READ_PARAM = 6,
    SYS_ERR_OPEN_KEY = 7,
    SYS_ERR_OPEN_REGISTRY = 8,
    SYS_ERR_MISSING_INI = 13,
    SYS_ERR_WRITE_REGISTRY = 15,
};

constexpr size_t SYS_VALUE_SIZE = 512; // value buffers
constexpr size_t SYS_ERROR_SIZE = 256; // error buffers
constexpr size_t SYS_REG_LIMIT = 250;  // bytes read from one registry value

struct ST_SYS_PARAM
{
    char szSubKey[512];
    char szValueName[512];
    char cKind;   // 'c' text, 'l' number (informative)
    int nFromIni; // 1 "configpath.ini", 0 registry
};
extern const ST_SYS_PARAM SysParamTable[SYS_PARAM_COUNT];

// The one rule for a configuration name, wherever it comes from (an argument,
// "configpath.ini", a backup): a single folder name inside the configuration
// root. False for "", ".", "..", "DEFAULT", a name made only of blanks, and a
// name holding one of \ / : * ? " < > | or a control character (below 0x20, 0x7F).
bool SysIsConfigName(const char* name);
// Notes on standard error that a stored configuration name was refused (its
// control characters shown as \xNN); the caller then treats it as absent.
void SysLogRefusedConfigName(const char* source, const char* name);

extern "C" {
// Reads parameter id into value (SYS_VALUE_SIZE bytes). An unknown id leaves value untouched.
int SysGetParam(int id, char* value, char* error);
// Reads parameter id as a number: for 6, 0 when "FRA" (any case) else 4; otherwise decimal text.
int SysGetParamInt(int id, int* number, char* error);
// Writes a file-backed parameter (4: the folder name behind the last separator,
// empty or else passing SysIsConfigName; 11: as it stands).
int SysSetParam(int id, const char* value, char* error);
// Writes key=value into [SYSTEM] of "configpath.ini".
int SysWriteIniParam(const char* key, const char* value, char* error);
// Notes in "configpath.ini", before the active configuration's folder is renamed, the
// name it gets (null or empty removes the note). While the note is there and the folder
// "ConfigPath" names is gone, parameter 4 is the folder the note names: a rename cut
// short between the folder and the pointer still opens the configuration. Writing
// parameter 4 removes the note.
int SysNoteConfigRename(const char* newName, char* error);
// Writes the active configuration that parameter 4 reads back into "ConfigPath" when a
// rename's note is still there (a rename cut short), removing the note. 1 when nothing was left to do.
int SysSettleConfigPath(char* error);
int SysGetIniParam(int id, char* value, char* error);
int SysGetRegParam(int id, char* value, char* error);
// Reads one registry value as text (numbers as signed decimal); code 0, 7 (key not opened) or 6 (value not read).
int SysReadRegValue(HKEY root, const char* subkey, const char* valueName, char* value, int* code);
// Builds "SOFTWARE\Tarvic\<LastInstalledVersion>" into key (SYS_VALUE_SIZE bytes).
int SysGetVersionKey(char* key, char* error);
// Sets the module's language from parameter 6 (unchanged when it cannot be read).
void SysInitLanguage(void);
// The module's language code: 0 French, 4 English.
int SysGetLanguage(void);
// Writes the text of an error code (SYS_ERROR_SIZE bytes) with name where the text has a place for it.
void SysGetErrorText(int code, const char* name, char* text);
// Opens HelpPath + relativePath with the desktop's opener.
int SysOpenHelpFile(const char* relativePath, char* error);
}

// One argument of the checked formatter: a number or a text.
struct SysFormatArg
{
    enum EN_KIND { KIND_INT, KIND_TEXT } eKind;
    long long nValue = 0;
    const char* pszValue = nullptr;
    SysFormatArg(int n) : eKind(KIND_INT), nValue(n) {}
    SysFormatArg(long n) : eKind(KIND_INT), nValue(n) {}
    SysFormatArg(unsigned n) : eKind(KIND_INT), nValue(n) {}
    SysFormatArg(const char* psz) : eKind(KIND_TEXT), pszValue(psz) {}
};

// printf-style formatting into buffer (size bytes, always terminated, cut when
// longer). Only %d, %i, %u, %s and %% are understood, each checked against the
// kind of its argument; any other or unmatched conversion is copied as it stands.
// Returns the length written.
size_t SysFormatText(char* buffer, size_t size, const char* format, std::initializer_list<SysFormatArg> args = {});
