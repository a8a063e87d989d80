// One service that prints a text file, so tests can record what would be
// printed. Without a handler the file goes to the desktop's print spooler
// ("lp" with the path as its only argument, never through a shell).
#pragma once

#include "platform/String.h"

#include <functional>

// Returns TRUE when the print was handed on (not whether paper came out).
using PrintFileHandler = std::function<BOOL(const CString& strPath)>;

// Installs the handler for every later print; returns the previous one.
TARVIC_EXPORT PrintFileHandler SetPrintFileHandler(PrintFileHandler handler);

// Prints a local text file (an absolute path) through the current handler.
// An empty path or one that starts with "-" is refused with FALSE.
TARVIC_EXPORT BOOL AfxPrintFile(const CString& strPath);
