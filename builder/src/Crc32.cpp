/*
 * Computes the reflected CRC-32 byte by byte through a 256-entry lookup table, which is rebuilt on
 * every call before the data is scanned.
 */
#include "Crc32.h"

#include <array>

DWORD Crc32(const BYTE* pbyData, size_t nLength)
{
    std::array<DWORD, 256> table {};
    for (DWORD n = 0; n < 256; ++n) {
        DWORD c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    DWORD dwCrc = 0xFFFFFFFFu;
    for (size_t i = 0; i < nLength; ++i)
        dwCrc = table[(dwCrc ^ pbyData[i]) & 0xFF] ^ (dwCrc >> 8);
    return dwCrc ^ 0xFFFFFFFFu;
}
