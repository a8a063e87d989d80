// ReadHeaderFromConfFile: the CRC and the EtherNet/IP version of an image.
#include "dravo/Dravo.h"

#include "blockfile/ByteOrder.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr long kCountOffset = 152;
constexpr long kRecordsOffset = 156;
constexpr unsigned long long kExtRecordSize = 32;

bool ReadExactly(std::FILE* pFile, long lOffset, BYTE* pby, size_t n)
{
    return std::fseek(pFile, lOffset, SEEK_SET) == 0 && std::fread(pby, 1, n, pFile) == n;
}

}  // namespace

// Both outputs are set to all ones first, so every early return leaves that value. They are filled
// only after all three reads succeed.
void ReadHeaderFromConfFile(const char* pszPath, DWORD* pdwCrc, WORD* pwVersion)
{
    if (pdwCrc != nullptr)
        *pdwCrc = 0xFFFFFFFFu;
    if (pwVersion != nullptr)
        *pwVersion = 0xFFFF;
    if (pszPath == nullptr)
        return;
    std::FILE* pFile = std::fopen(pszPath, "rb");
    if (pFile == nullptr)
        return;

    BYTE abyGeneral[12];
    BYTE abyCount[4];
    BYTE abyEip[16];
    // The file size bounds the computed offset. A count of 215 puts the header at 156 + 32 * 215 =
    // 7036, so the file must hold at least 7052 bytes.
    struct stat st {};
    bool bOk = fstat(fileno(pFile), &st) == 0 && ReadExactly(pFile, 0, abyGeneral, sizeof(abyGeneral)) &&
               ReadExactly(pFile, kCountOffset, abyCount, sizeof(abyCount));
    if (bOk) {
        // The header lies after N DHCP records; N comes from the file, so the seek is checked first.
        unsigned long long ullEip = kRecordsOffset + kExtRecordSize * GetLeDWord(abyCount);
        bOk = ullEip + sizeof(abyEip) <= static_cast<unsigned long long>(st.st_size) &&
              ReadExactly(pFile, static_cast<long>(ullEip), abyEip, sizeof(abyEip));
    }
    std::fclose(pFile);
    if (!bOk)
        return;
    if (pdwCrc != nullptr)
        *pdwCrc = GetLeDWord(abyGeneral + 8);
    if (pwVersion != nullptr)
        *pwVersion = GetLeWord(abyEip);
}
