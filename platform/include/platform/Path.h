// Paths: names composed by the system meet files whose case may differ, and
// stored data carries Windows separators.
#pragma once

#include "platform/String.h"

// Windows wildcard rules without regard to case: "*" any run of characters,
// "?" one character; "*.*" also matches a name without a dot.
TARVIC_EXPORT BOOL AfxMatchWildcard(const char* pszPattern, const char* pszName);

// The existing file or folder whose path equals strPath without regard to case,
// component by component (an exact match wins); strPath itself when none exists.
TARVIC_EXPORT CString AfxResolvePathNoCase(const CString& strPath);

// A path from stored data: backslashes become slashes.
TARVIC_EXPORT CString AfxFromStoredPath(const CString& strPath);

// The folder of the program's logs and traces: $XDG_STATE_HOME/tarvic, else
// $HOME/.local/state/tarvic (without a trailing slash; not created here).
TARVIC_EXPORT CString AfxGetStateDirectory();
