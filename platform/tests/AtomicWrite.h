// A file written whole through the atomic mode of CFile, as a save writes its files.
#pragma once

#include "platform/File.h"

#include <string>

inline void WriteAtomic(const std::string& strPath, const std::string& strText)
{
    CFile f(strPath.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic);
    f.Write(strText.data(), static_cast<UINT>(strText.size()));
    f.Close();
}
