/*
 * Prints a file through a handler set with SetPrintFileHandler or, when none is set, by starting
 * lp with the path.
 */
#include "platform/Print.h"

#include "platform/DesktopOpen.h"

#include <mutex>

namespace {
std::mutex g_printHandlerMutex;
PrintFileHandler g_printHandler;
}

PrintFileHandler SetPrintFileHandler(PrintFileHandler handler)
{
    std::lock_guard<std::mutex> lock(g_printHandlerMutex);
    PrintFileHandler previous = std::move(g_printHandler);
    g_printHandler = std::move(handler);
    return previous;
}

BOOL AfxPrintFile(const CString& strPath)
{
    if (strPath.IsEmpty() || strPath[0] == '-')
        return FALSE;
    PrintFileHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_printHandlerMutex);
        // The handler is copied under the lock and called outside it, so a handler may replace
        // itself without deadlock.
        handler = g_printHandler;
    }
    if (handler)
        return handler(strPath);
    CStringArray args;
    args.Add(strPath);
    return AfxStartProgram("lp", args);
}
