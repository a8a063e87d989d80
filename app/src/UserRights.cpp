// The rights test: a group check against the group names of the registry store.
#include "ConsoleApp.h"

#include "selvane/SysParam.h"

#include <algorithm>
#include <grp.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Names separated by commas, semicolons or blanks.
std::set<std::string> GroupList(const char* pszValueName)
{
    // A value that can't be read gives an empty set.
    std::set<std::string> names;
    char szValue[SYS_VALUE_SIZE] = {};
    int nCode = 0;
    if (!SysReadRegValue(HKEY_LOCAL_MACHINE, CConsoleApp::SYSTEM_KEY, pszValueName, szValue, &nCode))
        return names;
    std::string strName;
    // The terminating '\0' is treated as one more separator, so the last name is stored. For
    // example, "ops, admin;;dev" gives {admin, dev, ops}, and empty pieces are dropped.
    for (const char* p = szValue;; ++p) {
        if (*p == '\0' || *p == ',' || *p == ';' || *p == ' ' || *p == '\t') {
            if (!strName.empty())
                names.insert(strName);
            strName.clear();
            if (*p == '\0')
                break;
        } else {
            strName += *p;
        }
    }
    return names;
}

std::set<std::string> UserGroups()
{
    std::set<std::string> names;
    // getgroups(0, nullptr) returns the count; a failure (-1) becomes 0. The effective and real
    // group ids are added as well, and the set merges any duplicates.
    std::vector<gid_t> gids(static_cast<size_t>(std::max(0, ::getgroups(0, nullptr))));
    int n = gids.empty() ? 0 : ::getgroups(static_cast<int>(gids.size()), gids.data());
    gids.resize(static_cast<size_t>(std::max(0, n)));
    gids.push_back(::getegid());
    gids.push_back(::getgid());
    // One buffer serves every lookup. A group that can't be resolved, or whose entry doesn't fit,
    // is left out.
    std::vector<char> buffer(16384);
    for (gid_t gid : gids) {
        struct group grp {};
        struct group* pResult = nullptr;
        if (::getgrgid_r(gid, &grp, buffer.data(), buffer.size(), &pResult) == 0 && pResult && grp.gr_name)
            names.insert(grp.gr_name);
    }
    return names;
}

bool AnyIn(const std::set<std::string>& a, const std::set<std::string>& b)
{
    for (const std::string& s : a)
        if (b.count(s))
            return true;
    return false;
}

}

DWORD GetUserGroupRid()
{
    std::set<std::string> admins = GroupList("AdministratorGroups");
    // No administrator group named: every user may configure.
    if (admins.empty())
        return RID_ADMINISTRATORS;
    std::set<std::string> mine = UserGroups();
    // Administrators are checked first; no match in either list gives 0.
    if (AnyIn(mine, admins))
        return RID_ADMINISTRATORS;
    if (AnyIn(mine, GroupList("PowerUserGroups")))
        return RID_POWER_USERS;
    return 0;
}
