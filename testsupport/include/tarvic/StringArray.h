// A string array of the platform as standard strings, in its order, for a test's comparisons.
#pragma once

#include "platform/Collections.h"

#include <string>
#include <vector>

inline std::vector<std::string> Texts(const CStringArray& arr)
{
    std::vector<std::string> out;
    for (const CString& str : arr)
        out.emplace_back(static_cast<const char*>(str));
    return out;
}
