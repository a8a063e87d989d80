// The lines of a text that are not empty, in their order: a command's output, a decoded capture.
#pragma once

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> vec;
    std::istringstream in(strText);
    for (std::string strLine; std::getline(in, strLine);)
        if (!strLine.empty())
            vec.push_back(strLine);
    return vec;
}
