// Configuration names compare blind to the case of a to z (the folders keep the case they were given).
#pragma once

#include <string>

inline std::string UpperAscii(std::string s)
{
    for (char& c : s)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return s;
}
