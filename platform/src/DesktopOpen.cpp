/*
 * Starts external programs without a shell, and opens a target with the desktop's viewer, either
 * through a handler the program installs or by running xdg-open. The handler is shared under a
 * mutex. AfxDesktopOpen copies it out before calling it, so the lock is not held while the handler
 * runs, and a handler may call SetDesktopOpenHandler itself.
 */
#include "platform/DesktopOpen.h"

#include <mutex>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {
std::mutex g_mutex;
DesktopOpenHandler g_handler;
}

// Returns the previous handler so a caller can put it back; an empty handler brings back the
// xdg-open path.
DesktopOpenHandler SetDesktopOpenHandler(DesktopOpenHandler handler)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::swap(g_handler, handler);
    return handler;
}

BOOL AfxStartProgram(const CString& strProgram, const CStringArray& arguments)
{
    if (strProgram.IsEmpty())
        return FALSE;
    std::vector<std::string> args;
    args.emplace_back(strProgram.GetString());
    for (INT_PTR i = 0; i < arguments.GetSize(); ++i)
        args.emplace_back(arguments[i].GetString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0], and each argument reaches the program as one word,
    // with no shell to split or expand it.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return FALSE;
    // Reap the child when it ends so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return TRUE;
}

BOOL AfxDesktopOpen(const CString& strTarget)
{
    // A leading "-" would read as an option to the viewer.
    if (strTarget.IsEmpty() || strTarget[0] == '-')
        return FALSE;
    DesktopOpenHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_handler;
    }
    if (handler)
        return handler(strTarget);
    CStringArray args;
    args.Add(strTarget);
    return AfxStartProgram("xdg-open", args);
}
