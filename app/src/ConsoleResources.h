// The program's own resource bundle: its string tables in English and French.
#pragma once

#include "platform/Resource.h"

#include <cstdint>

// The bundle, joined to the module chain on first use.
CResourceBundle& ConsoleResources();
// A text of the bundle in the current language; empty when it has no such id.
CString LoadConsoleString(UINT nId);
// Why a file was not read: larger than nMaxSize (EFBIG), or no regular file.
CString RefusedFileText(const CString& strPath, int nErrno, std::uint64_t nMaxSize);
