#include "platform/Print.h"

#include "platform/DesktopOpen.h"

#include <mutex>

namespace {
std::mutex g_mutexPrint;
PrintFileHandler g_handlerPrint;
}

PrintFileHandler SetPrintFileHandler(PrintFileHandler handler)
{
    std::lock_guard<std::mutex> lock(g_mutexPrint);
    PrintFileHandler previous = std::move(g_handlerPrint);
    g_handlerPrint = std::move(handler);
    return previous;
}

BOOL AfxPrintFile(const CString& strPath)
{
    if (strPath.IsEmpty() || strPath[0] == '-')
        return FALSE;
    PrintFileHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutexPrint);
        handler = g_handlerPrint;
    }
    if (handler)
        return handler(strPath);
    CStringArray args;
    args.Add(strPath);
    return AfxStartProgram("lp", args);
}
