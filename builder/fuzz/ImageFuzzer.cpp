// libFuzzer entry for the image builder over a channel's block files. The input
// is the master, the I/O and the explicit-message block file of board 1 channel
// 0, each but the last behind its length (4 bytes, little-endian).
#include "dravo/Dravo.h"

#include "tarvic/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    static const char* const kFiles[] = {"CNFMAST.001", "CNFEIPIO.101", "CNFEIPEM.101"};
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        std::size_t nPart = nSize;
        if (i + 1 < std::size(kFiles)) {
            std::uint32_t nLength = 0;
            if (nSize >= 4) {
                std::memcpy(&nLength, pData, 4);
                pData += 4;
                nSize -= 4;
            }
            nPart = nLength < nSize ? nLength : nSize;
        }
        tarvic::fuzz::WriteInput(kFiles[i], pData, nPart);
        pData += nPart;
        nSize -= nPart;
    }
    DWORD dwError = 0;
    EIP_CreateConfFile(tarvic::fuzz::Folder().File("").c_str(), "Dravo.BIN", &dwError, 1, 0);
    return 0;
}
