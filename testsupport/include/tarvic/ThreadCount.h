// The threads of this process, as the kernel lists them: what a test counts to see a thread it made end.
#pragma once

#include <dirent.h>

inline int ThreadCount()
{
    int n = 0;
    DIR* p = ::opendir("/proc/self/task");
    while (dirent* e = p ? ::readdir(p) : nullptr)
        n += e->d_name[0] != '.';
    if (p)
        ::closedir(p);
    return n;
}
