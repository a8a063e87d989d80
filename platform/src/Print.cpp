#include "platform/Print.h"

#include "platform/DesktopOpen.h"

#include <mutex>

namespace {
std::mutex g_mutex;
PrintFileHandler g_handler;
}

PrintFileHandler SetPrintFileHandler(PrintFileHandler handler)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    PrintFileHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

BOOL AfxPrintFile(const CString& strPath)
{
    if (strPath.IsEmpty() || strPath[0] == '-')
        return FALSE;
    PrintFileHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_handler;
    }
    if (handler)
        return handler(strPath);
    CStringArray args;
    args.Add(strPath);
    return AfxStartProgram("lp", args);
}
