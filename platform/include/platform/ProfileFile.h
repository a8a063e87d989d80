// Private profile files ("configuration.ini", "DescCnf.ini", "configpath.ini" ...)
// with the Windows call shapes and semantics: sections and keys compare without
// regard to case, the first section of a name wins, values are trimmed and lose
// one pair of surrounding quotes, results are cut to the caller's buffer. Files
// are bytes; lines end in CRLF when written. A write replaces the file through a
// temporary name, so a failed write keeps the old file; folders are never created.
#pragma once

#include "platform/Types.h"

// Copies a value (or its default, trailing blanks removed) into the buffer and
// returns its length. A value that does not fit is cut to nSize-1 characters.
// With lpAppName null: the section names; with lpKeyName null: the keys of the
// section; each name ends in a zero and the list in a second one; a list that
// does not fit is cut and the result is nSize-2.
TARVIC_EXPORT DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                            LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// The value read as a decimal number (leading blanks and a sign allowed, reading
// stops at the first other character, 0 without digits); nDefault when missing.
TARVIC_EXPORT UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
// The "key=value" lines of a section, each ending in a zero, the list in a second one.
TARVIC_EXPORT DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                             LPCSTR lpFileName);
TARVIC_EXPORT DWORD GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
// Writes key=value, creating the file and the section when needed. lpString null
// deletes the key; lpKeyName null deletes the section; all three null only
// flushes (there is no cache here) and returns FALSE as on Windows. A section,
// key or value holding a line end is refused (FALSE), as it would add lines.
TARVIC_EXPORT BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                             LPCSTR lpFileName);
// Replaces the keys of a section by the "key=value" list (each ending in a zero, the list in a second one).
TARVIC_EXPORT BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);
