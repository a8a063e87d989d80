// For the libFuzzer targets whose parser reads a file: one scratch folder per fuzzing process
// (removed at exit), and the input written to a file in it.
#pragma once

#include "tarvic/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvic::fuzz {

inline const CTempDir& Folder()
{
    static CTempDir s_dir;
    if (!s_dir.IsValid())
        std::abort();
    return s_dir;
}

// The input as the file strName of the folder; its full path.
inline std::string WriteInput(const std::string& strName, const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strPath = Folder().File(strName);
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr)
        std::abort();
    if (nSize > 0 && std::fwrite(pData, 1, nSize, pFile) != nSize)
        std::abort();
    std::fclose(pFile);
    return strPath;
}

} // namespace tarvic::fuzz
