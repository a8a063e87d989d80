// libFuzzer entry for block files: AuBfFileOpen on the bytes, then every read the file's own
// descriptors allow (file info, each record of each block, each item). Nothing may read or write
// outside the file.
#include "blockfile/AuBf.h"

#include "tarvic/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strPath = tarvic::fuzz::WriteInput("CNFFUZZ.001", pData, nSize);
    AUBF_HANDLE h;
    DWORD dwStatus = 0;
    if (!AuBfFileOpen(strPath.c_str(), &h, &dwStatus))
        return 0;
    std::vector<BYTE> buffer(WORD(h.stHeader.wFileInfoSize) + 1u);
    AuBfFileInfoRead(&h, buffer.data(), &dwStatus);
    for (WORD b = 0; b < h.stHeader.byBlockCount && b < AUBF_MAX_BLOCKS; ++b) {
        const WORD wCount = h.astBlock[b].wRecordCount;
        buffer.assign(WORD(h.astBlock[b].wRecordSize) + 1u, 0);
        for (WORD r = 0; r < wCount && r < 256; ++r) {
            AuBfItemRead(&h, b, r, buffer.data(), &dwStatus);
            WORD wSize = 0;
            if (AuBfItemExSize(&h, b, r, &wSize, &dwStatus)) {
                std::vector<BYTE> item(wSize + 1u);
                AuBfItemExRead(&h, b, r, item.data(), &dwStatus);
                AuBfItemExWrite(&h, b, r, item.data(), &dwStatus);
            } else if (dwStatus == AUBF_ERR_ARG) {
                AuBfItemExAdd(&h, b, r, 1, &dwStatus);
            }
        }
    }
    AuBfFileClose(&h, &dwStatus);
    return 0;
}
