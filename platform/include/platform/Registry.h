// The registry: a file-backed store with the Windows call shapes the system uses.
// One text file holds every key: $TARVIC_REGISTRY when set, else
// $XDG_CONFIG_HOME/tarvic/registry.ini (~/.config when that is unset).
// Keys are backslash paths below a root (SOFTWARE\Tarvic\1.0\SYSTEM); key and
// value names compare without regard to case. Values are strings (REG_SZ) or
// 32-bit numbers (REG_DWORD). Every write rewrites the file under a temporary
// name and renames it, under a lock shared between processes.
//
// The file, which people may read and edit:
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Tarvic\1.0\SYSTEM]
//   "HelpPath"="/usr/share/tarvic/help/"      text; \\ \" \n \r escaped
//   "MAJOR VERSION"=dword:00000001             number, eight hex digits
// Lines it does not understand are kept as they are when the file is rewritten.
// Names holding a control character (CR, LF, ...) and key names holding "]"
// are refused with ERROR_INVALID_PARAMETER: the file stays as it was.
#pragma once

#include "platform/Types.h"

#include <string>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// Predefined roots.
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

// Access rights (values as on Windows).
enum : REGSAM {
    KEY_QUERY_VALUE = 0x0001, KEY_SET_VALUE = 0x0002, KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008, KEY_READ = 0x20019, KEY_WRITE = 0x20006, KEY_ALL_ACCESS = 0xF003F,
};
// Value types.
enum : DWORD { REG_NONE = 0, REG_SZ = 1, REG_DWORD = 4 };
// Dispositions of RegCreateKeyEx.
enum : DWORD { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };
enum : DWORD { REG_OPTION_NON_VOLATILE = 0 };

// Result codes (the Windows error numbers the callers test).
#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0L
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2L
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5L
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6L
#endif
#ifndef ERROR_WRITE_FAULT
#define ERROR_WRITE_FAULT 29L
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87L
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif

// Opens an existing key. ERROR_FILE_NOT_FOUND when neither the key nor a key below it exists.
TARVIC_EXPORT LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// Opens a key, creating it (and the keys above it) when missing.
TARVIC_EXPORT LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                                  REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult,
                                  DWORD* lpdwDisposition);
// Reads a value. With lpData null only the size is given. When *lpcbData is too
// small: ERROR_MORE_DATA and *lpcbData set to the size needed. A string's size
// counts its terminating zero. ERROR_FILE_NOT_FOUND when the value is missing.
TARVIC_EXPORT LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, DWORD* lpReserved, DWORD* lpType, LPBYTE lpData,
                                   DWORD* lpcbData);
// Writes a value (REG_SZ: text up to its zero or cbData; REG_DWORD: 4 bytes).
TARVIC_EXPORT LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                 DWORD cbData);
TARVIC_EXPORT LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName);
// Deletes a key that has no subkeys.
TARVIC_EXPORT LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey);
TARVIC_EXPORT LONG RegCloseKey(HKEY hKey);

// The file behind the store, as chosen from the environment at each call.
TARVIC_EXPORT std::string RegistryStorePath();
