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

// Finds an existing path whose components match without regard to case; the path itself when none.
std::string ResolvePathNoCase(const std::string& strPath);
