// File set operations of the plug-in: copying and deleting the files that a file pattern
// names. A file pattern is a path whose last component may hold the wildcards '*' and '?'
// (matched without regard to case, "*.*" matching every name).
#pragma once

#include "platform/Types.h"

// Copies the matching files (not sub-folders) into pszDestination: into it when it is a folder,
// which is created when several files are copied or its name ends with '/'; as that file when
// one file is copied to a name that is no folder. A file that already exists is kept and the
// copy gets a new name ("name - Copy.ext"). Returns 1 when nothing matches or every copy
// succeeded, 0 when a copy failed.
BOOL ShellCopyFiles(const char* pszSource, const char* pszDestination);

// Deletes the matching files and folders (folders with their contents). Returns 1 when
// something was deleted and nothing failed, 0 otherwise.
BOOL ShellDeleteFiles(const char* pszFiles);
