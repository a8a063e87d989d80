// CRC-32 of IEEE 802.3 (reflected polynomial 0x04C11DB7, initial value all ones, final complement).
#pragma once

#include "platform/Types.h"

#include <cstddef>

DWORD Crc32(const BYTE* pbyData, size_t nLength);
