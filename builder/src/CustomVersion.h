// The version overrides of custom.ini and the lookup of the stored-data directory behind them.
#pragma once

#include "platform/Types.h"

#include <string>

// Gives the stored-data directory; false when it cannot be read.
using PFN_STORED_DATA_LOOKUP = bool (*)(std::string& strDirectory);

// Replaces the lookup (tests); null restores the shared settings.
void SetStoredDataDirectoryLookup(PFN_STORED_DATA_LOOKUP pfnLookup);

// Applies the override of pszKey in section "Version" of <stored data>/Config/custom.ini to
// *pwValue: only a text that begins with "0x" and holds a hexadecimal number replaces it,
// with the number's low 16 bits.
void ApplyCustomVersion(const char* pszKey, WORD* pwValue);

// A profile-file read with the rules of private profile files: section and key without regard
// to case, value trimmed, at most nMax - 1 characters. False when the file, section or key is missing.
bool ReadProfileString(const std::string& strPath, const char* pszSection, const char* pszKey, size_t nMax,
                       std::string& strValue);

// Finds an existing path whose components match without regard to case; the path itself when none.
std::string ResolvePathNoCase(const std::string& strPath);
