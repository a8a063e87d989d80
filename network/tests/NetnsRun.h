// Re-executes the running program inside `unshare -rn` with lo up. Returns true in the
// namespace (go on); false when the caller must return nResult (the child's exit code,
// or 1 when no namespace could be made: the program never runs outside one).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline bool EnterTestNamespace(int argc, char** argv, int& nResult)
{
    if (std::getenv("TARVIC_IN_NETNS") != nullptr) {
        return true;
    }
    ::setenv("TARVIC_IN_NETNS", "1", 1);
    std::vector<std::string> args = {"unshare", "-rn", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\""};
    char szSelf[4096] = {};
    ssize_t n = ::readlink("/proc/self/exe", szSelf, sizeof szSelf - 1);
    args.push_back(n > 0 ? std::string(szSelf, static_cast<std::size_t>(n)) : std::string(argv[0]));
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    std::vector<char*> cargs;
    for (auto& a : args) {
        cargs.push_back(a.data());
    }
    cargs.push_back(nullptr);
    std::fflush(nullptr);
    ::execvp("unshare", cargs.data());
    std::perror("cannot enter a network namespace (unshare -rn)");
    nResult = 1;
    return false;
}
