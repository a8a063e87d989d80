// One service that hands a document, a help page or a link to the desktop's
// viewer, so tests can record what would open. The window layer installs a
// Qt handler at start; without one, `xdg-open` is started with the target as
// its only argument (never through a shell).
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

#include <functional>

// Returns TRUE when the viewer was started (not whether it showed anything).
using DesktopOpenHandler = std::function<BOOL(const CString& strTarget)>;

// Installs the handler for every later open; returns the previous one.
TARVIC_EXPORT DesktopOpenHandler SetDesktopOpenHandler(DesktopOpenHandler handler);

// Opens a local file (an absolute path, optionally with "#anchor") or a URL
// ("file:", "http:", "https:", "mailto:") through the current handler.
// An empty target or one that starts with "-" is refused with FALSE.
TARVIC_EXPORT BOOL AfxDesktopOpen(const CString& strTarget);

// Starts a program found by name on PATH with an argument list, not waiting
// for it; TRUE when it was started. Used for the default handler and for
// programs the system starts itself (a text viewer for a listing).
TARVIC_EXPORT BOOL AfxStartProgram(const CString& strProgram, const CStringArray& arguments);
