// Sectioned block files ("APPBF"). Every offset and size taken from a file is checked against
// the file's real size, at open and before every write, so a damaged or hostile file gives a
// status, never a read or write outside it; a read past the end fails by itself.
#include "blockfile/AuBf.h"

#include "platform/DiskFull.h"
#include "platform/NewFile.h"
#include "platform/SaveTransaction.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Six bytes including the terminating NUL: HasMagic compares all six, so a header whose sixth byte
// is not 0 is refused.
constexpr char kMagic[6] = {'A', 'P', 'P', 'B', 'F', '\0'};
constexpr DWORD kHeaderSize = sizeof(AUBF_HEADER);
constexpr DWORD kDescriptorSize = sizeof(AUBF_BLOCK);
constexpr DWORD kIndexEntrySize = sizeof(AUBF_ITEM_INDEX);

// Sets the status and returns 0, so a check can end its caller in one return; Succeed is the
// counterpart, giving AUBF_OK and 1.
BOOL Fail(DWORD* pdwStatus, DWORD dwStatus)
{
    *pdwStatus = dwStatus;
    return 0;
}

BOOL Succeed(DWORD* pdwStatus)
{
    *pdwStatus = AUBF_OK;
    return 1;
}

// A closed handle holds -1; AuBfHeaderPrepare, AuBfFileOpen, CloseFile and AuBfFileClose all set
// it.
bool IsOpen(const AUBF_HANDLE* pHandle) { return pHandle->iFile >= 0; }

bool HasMagic(const AUBF_HANDLE* pHandle) { return std::memcmp(pHandle->stHeader.szMagic, kMagic, 6) == 0; }

// byBlockCount comes from the file on open and is capped at AUBF_MAX_BLOCKS there and in
// AuBfHeaderAddBlock.
WORD BlockCount(const AUBF_HANDLE* pHandle) { return pHandle->stHeader.byBlockCount; }

ULONGLONG FileInfoOffset(const AUBF_HANDLE* pHandle)
{
    // There is one more descriptor than there are blocks, the last being the item store's. With 3
    // blocks, the file-info area starts at kHeaderSize + 4 × kDescriptorSize.
    return kHeaderSize + kDescriptorSize * (ULONGLONG(BlockCount(pHandle)) + 1);
}

// Bytes a block takes in the file: its records and, when it has one, its item index.
ULONGLONG BlockExtent(const AUBF_BLOCK& stBlock)
{
    ULONGLONG ullCount = WORD(stBlock.wRecordCount);
    // Both factors are words, so the product fits. For example, 10 records of 24 bytes with an
    // index take 240 + 10 × kIndexEntrySize bytes, one index entry per record.
    ULONGLONG ullExtent = ullCount * WORD(stBlock.wRecordSize);
    if (DWORD(stBlock.dwItemIndex) != 0)
        ullExtent += ullCount * kIndexEntrySize;
    return ullExtent;
}

// The layout rule: block 0 right after the file-info area, every block right after the one before.
ULONGLONG LayoutOffset(const AUBF_HANDLE* pHandle, BYTE byBlock)
{
    ULONGLONG ullOffset = FileInfoOffset(pHandle) + WORD(pHandle->stHeader.wFileInfoSize);
    // The loop stops at the block count, so any byBlock at or past it gives the end of the last
    // block, which is where AuBfFileCreate puts the item store.
    for (BYTE b = 0; b < byBlock && b < BlockCount(pHandle) && b < AUBF_MAX_BLOCKS; ++b)
        ullOffset += BlockExtent(pHandle->astBlock[b]);
    return ullOffset;
}

bool FileSize(const AUBF_HANDLE* pHandle, ULONGLONG* pullSize)
{
    struct stat st {};
    // A negative size counts as a failure, so callers never see it turned into a huge unsigned
    // size.
    if (fstat(pHandle->iFile, &st) != 0 || st.st_size < 0)
        return false;
    *pullSize = static_cast<ULONGLONG>(st.st_size);
    return true;
}

bool InsideFile(const AUBF_HANDLE* pHandle, ULONGLONG ullOffset, ULONGLONG ullLength)
{
    ULONGLONG ullSize = 0;
    // The length is compared with what lies after the offset, never added to it, so no sum can
    // wrap. With a 100-byte file, offset 90 and length 20 fail because 20 > 100 − 90.
    return FileSize(pHandle, &ullSize) && ullOffset <= ullSize && ullLength <= ullSize - ullOffset;
}

// The file layer's test hook and a full disk's watch know the file by its path (a block file is written
// as a temporary beside its target).
bool WriteAll(int iFile, ULONGLONG ullOffset, const BYTE* pby, size_t nLength)
{
    // A fault from the file layer's hook fails the write before any byte is written; errno takes
    // the value NoteFileErrorAt returns.
    if (int nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Write, tarvic::DescriptorPath(iFile))) {
        errno = tarvic::NoteFileErrorAt(nErr, iFile);
        return false;
    }
    while (nLength > 0) {
        // pwrite may write less than asked; the loop resumes after the written bytes and retries
        // an interrupted call.
        ssize_t n = pwrite(iFile, pby, nLength, static_cast<off_t>(ullOffset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            errno = tarvic::NoteFileErrorAt(errno, iFile);
        // A return of 0 ends the loop as a failure, so a write that makes no progress cannot spin.
        if (n <= 0)
            return false;
        pby += n;
        ullOffset += static_cast<ULONGLONG>(n);
        nLength -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int iFile, ULONGLONG ullOffset, BYTE* pby, size_t nLength)
{
    while (nLength > 0) {
        ssize_t n = pread(iFile, pby, nLength, static_cast<off_t>(ullOffset));
        if (n < 0 && errno == EINTR)
            continue;
        // pread returns 0 at the end of the file, which fails the read; this is what lets a read
        // past the end fail without a size check.
        if (n <= 0)
            return false;
        pby += n;
        ullOffset += static_cast<ULONGLONG>(n);
        nLength -= static_cast<size_t>(n);
    }
    return true;
}

void CloseFile(AUBF_HANDLE* pHandle)
{
    // Unlike AuBfFileClose, this keeps the header and descriptors and only drops the descriptor
    // and marks the handle closed.
    if (pHandle->iFile >= 0)
        ::close(pHandle->iFile);
    pHandle->iFile = -1;
    pHandle->dwReserved = 0;
}

// Common checks of the record and item operations; gives the block's descriptor.
BOOL CheckBlockAccess(AUBF_HANDLE* pHandle, WORD wBlock, WORD wNumber, DWORD* pdwStatus)
{
    // The checks run in this order, so a closed handle gives AUBF_ERR_STATE even when the block
    // number is also wrong.
    if (!IsOpen(pHandle))
        return Fail(pdwStatus, AUBF_ERR_STATE);
    if (wBlock >= BlockCount(pHandle) || wBlock >= AUBF_MAX_BLOCKS)
        return Fail(pdwStatus, AUBF_ERR_BLOCK);
    // wNumber is a record or an item number: a block's index has one entry per record, so both
    // share wRecordCount as their bound.
    if (wNumber >= WORD(pHandle->astBlock[wBlock].wRecordCount))
        return Fail(pdwStatus, AUBF_ERR_ARG);
    return Succeed(pdwStatus);
}

// Common checks of the operations that reserve items: an open file, a block with an item index.
BOOL CheckItemBlock(const AUBF_HANDLE* pHandle, WORD wBlock, DWORD* pdwStatus)
{
    if (!IsOpen(pHandle))
        return Fail(pdwStatus, AUBF_ERR_STATE);
    if (wBlock >= BlockCount(pHandle) || wBlock >= AUBF_MAX_BLOCKS ||
        DWORD(pHandle->astBlock[wBlock].dwItemIndex) == 0)
        return Fail(pdwStatus, AUBF_ERR_BLOCK);
    return Succeed(pdwStatus);
}

// Checks a record's place in its block and gives where the record starts in the file.
BOOL RecordOffset(AUBF_HANDLE* pHandle, WORD wBlock, WORD wRecord, DWORD* pdwOffset, DWORD* pdwStatus)
{
    if (!CheckBlockAccess(pHandle, wBlock, wRecord, pdwStatus))
        return 0;
    const AUBF_BLOCK& stBlock = pHandle->astBlock[wBlock];
    // Computed in 64 bits; an offset beyond 32 bits fails as AUBF_ERR_FILE, since the writes take
    // a DWORD offset.
    ULONGLONG ullOffset = DWORD(stBlock.dwDataOffset) + ULONGLONG(wRecord) * WORD(stBlock.wRecordSize);
    if (ullOffset > 0xFFFFFFFFull)
        return Fail(pdwStatus, AUBF_ERR_FILE);
    *pdwOffset = static_cast<DWORD>(ullOffset);
    return 1;
}

ULONGLONG IndexEntryOffset(const AUBF_BLOCK& stBlock, WORD wItem)
{
    // The index follows the block's records. A block at 1000 with 4 records of 20 bytes has its
    // index at 1080, and item 2's entry at 1080 + 2 × kIndexEntrySize.
    return ULONGLONG(DWORD(stBlock.dwDataOffset)) +
           ULONGLONG(WORD(stBlock.wRecordCount)) * WORD(stBlock.wRecordSize) + ULONGLONG(wItem) * kIndexEntrySize;
}

bool IsEmptyEntry(const AUBF_ITEM_INDEX& stEntry)
{
    // Only an entry with both sentinels counts as empty; one with a single sentinel is treated as
    // reserved and must then pass InsideStore.
    return DWORD(stEntry.dwOffset) == AUBF_NO_ITEM_OFFSET && WORD(stEntry.wSize) == AUBF_NO_ITEM_SIZE;
}

// The item store: the bytes the header declared for it, ending where its free bytes end. Items
// are handed out from its start, so the used part lies before the next free byte.
bool StoreRange(const AUBF_HANDLE* pHandle, ULONGLONG* pullStart, ULONGLONG* pullEnd)
{
    // The store's descriptor holds the next free byte in dwDataOffset and the free byte count in
    // wRecordCount, while the header keeps the total. A total of 500, 300 free and next byte 1200
    // give a store from 1000 to 1500.
    const AUBF_BLOCK& stStore = pHandle->astBlock[BlockCount(pHandle)];
    const ULONGLONG ullNext = DWORD(stStore.dwDataOffset);
    const ULONGLONG ullFree = WORD(stStore.wRecordCount);
    const ULONGLONG ullTotal = WORD(pHandle->stHeader.wItemStoreSize);
    // A free count above the total, or a used part longer than the offset itself, refuses the
    // range instead of computing it with a wrapped subtraction.
    if (ullFree > ullTotal || ullTotal - ullFree > ullNext)
        return false;
    *pullStart = ullNext - (ullTotal - ullFree);
    *pullEnd = ullNext + ullFree;
    return true;
}

// An item's bytes lie in the item store, never in a header, a descriptor or a block.
bool InsideStore(const AUBF_HANDLE* pHandle, const AUBF_ITEM_INDEX& stEntry)
{
    ULONGLONG ullStart = 0, ullEnd = 0;
    const ULONGLONG ullOffset = DWORD(stEntry.dwOffset);
    // An item ending exactly at the store's end passes, and a 0-byte item may sit at the end
    // itself.
    return StoreRange(pHandle, &ullStart, &ullEnd) && ullOffset >= ullStart && ullOffset <= ullEnd &&
           WORD(stEntry.wSize) <= ullEnd - ullOffset;
}

// Reads a reserved item's index entry and checks that the bytes it names lie inside the file.
BOOL ReadReservedEntry(AUBF_HANDLE* pHandle, WORD wBlock, WORD wItem, AUBF_ITEM_INDEX* pstEntry,
                       DWORD* pdwStatus)
{
    if (!CheckBlockAccess(pHandle, wBlock, wItem, pdwStatus))
        return 0;
    const AUBF_BLOCK& stBlock = pHandle->astBlock[wBlock];
    if (DWORD(stBlock.dwItemIndex) == 0)
        return Fail(pdwStatus, AUBF_ERR_BLOCK);
    // The index lies in its block and the store in the file, as the open or the creation made
    // sure: a read past the end (a file cut since) fails by itself.
    ULONGLONG ullEntry = IndexEntryOffset(stBlock, wItem);
    if (!ReadAll(pHandle->iFile, ullEntry, reinterpret_cast<BYTE*>(pstEntry), kIndexEntrySize))
        return Fail(pdwStatus, AUBF_ERR_FILE);
    // An empty entry is an item not yet reserved and gives AUBF_ERR_ARG; an entry pointing outside
    // the store gives AUBF_ERR_FILE.
    if (IsEmptyEntry(*pstEntry))
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (!InsideStore(pHandle, *pstEntry))
        return Fail(pdwStatus, AUBF_ERR_FILE);
    return Succeed(pdwStatus);
}

// The descriptors read from a file must describe blocks that lie inside it, after its file-info area.
bool LayoutInsideFile(const AUBF_HANDLE* pHandle)
{
    ULONGLONG ullSize = 0;
    if (!FileSize(pHandle, &ullSize))
        return false;
    // No block and no store may start before the end of the file-info area, so a record write
    // cannot reach the header, the descriptors or the file-info bytes.
    ULONGLONG ullFirst = FileInfoOffset(pHandle) + WORD(pHandle->stHeader.wFileInfoSize);
    if (ullFirst > ullSize)
        return false;
    WORD n = BlockCount(pHandle);
    for (WORD b = 0; b < n; ++b) {
        const AUBF_BLOCK& stBlock = pHandle->astBlock[b];
        ULONGLONG ullOffset = DWORD(stBlock.dwDataOffset);
        // Blocks need not follow LayoutOffset's order; each must only lie inside the file, after
        // the file-info area.
        if (ullOffset < ullFirst || ullOffset > ullSize || BlockExtent(stBlock) > ullSize - ullOffset)
            return false;
    }
    const AUBF_BLOCK& stStore = pHandle->astBlock[n];
    ULONGLONG ullNext = DWORD(stStore.dwDataOffset);
    // The store's free part must lie in the file too, so an item reserved later can be written.
    if (ullNext > ullSize || WORD(stStore.wRecordCount) > ullSize - ullNext)
        return false;
    // No two of the blocks and the item store share a byte: a record written to one must never
    // change another.
    ULONGLONG aullStart[AUBF_MAX_BLOCKS + 1] = {}, aullEnd[AUBF_MAX_BLOCKS + 1] = {};
    if (!StoreRange(pHandle, &aullStart[n], &aullEnd[n]) || aullStart[n] < ullFirst)
        return false;
    for (WORD b = 0; b < n; ++b) {
        aullStart[b] = DWORD(pHandle->astBlock[b].dwDataOffset);
        aullEnd[b] = aullStart[b] + BlockExtent(pHandle->astBlock[b]);
    }
    // Ranges are half-open: two overlap only when each starts before the other ends, so a 0-byte
    // block overlaps nothing and touching blocks pass. The store sits at index n and is compared
    // with every block.
    for (WORD a = 0; a <= n; ++a)
        for (WORD b = 0; b < a; ++b)
            if (aullStart[a] < aullEnd[b] && aullStart[b] < aullEnd[a])
                return false;
    return true;
}

// Every item a block's index names lies in the item store.
bool ItemsInsideStore(const AUBF_HANDLE* pHandle)
{
    for (WORD b = 0; b < BlockCount(pHandle); ++b) {
        const AUBF_BLOCK& stBlock = pHandle->astBlock[b];
        const WORD wCount = stBlock.wRecordCount;
        if (DWORD(stBlock.dwItemIndex) == 0 || wCount == 0)
            continue;
        // One read takes the whole index; an index cut short by the file's end makes the read fail
        // and the open refuse the file.
        std::vector<AUBF_ITEM_INDEX> vecIndex(wCount);
        if (!ReadAll(pHandle->iFile, IndexEntryOffset(stBlock, 0), reinterpret_cast<BYTE*>(vecIndex.data()),
                     kIndexEntrySize * wCount))
            return false;
        for (const AUBF_ITEM_INDEX& stEntry : vecIndex)
            if (!IsEmptyEntry(stEntry) && !InsideStore(pHandle, stEntry))
                return false;
    }
    return true;
}

}  // namespace

// Writes the channel character into the template's second-to-last position and the board character
// into the last: "abcXY" with board 2 and channel 1 gives "abc12". Boards 1 to 8 and channels 0 to
// 3 become digits, 15 becomes 'F' for either, and anything else gives AUBF_ERR_ARG.
BOOL AuBfFileNameSet(const char* pszTemplate, WORD wBoard, WORD wChannel, char* pszName, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pszTemplate == nullptr || pszName == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    // strnlen stops at AUBF_NAME_SIZE, so a template with no terminator in that span is refused by
    // the length check instead of being read further.
    size_t nLength = strnlen(pszTemplate, AUBF_NAME_SIZE);
    if (nLength < 3 || nLength >= AUBF_NAME_SIZE)
        return Fail(pdwStatus, AUBF_ERR_ARG);

    char chBoard = 0;
    if (wBoard >= 1 && wBoard <= 8)
        chBoard = static_cast<char>('0' + wBoard);
    else if (wBoard == 15)
        chBoard = 'F';
    char chChannel = 0;
    if (wChannel <= 3)
        chChannel = static_cast<char>('0' + wChannel);
    else if (wChannel == 15)
        chChannel = 'F';
    if (chBoard == 0 || chChannel == 0)
        return Fail(pdwStatus, AUBF_ERR_ARG);

    // The terminator is copied too, so pszName must hold nLength + 1 bytes.
    std::memcpy(pszName, pszTemplate, nLength + 1);
    pszName[nLength - 1] = chBoard;
    pszName[nLength - 2] = chChannel;
    return Succeed(pdwStatus);
}

BOOL AuBfHeaderPrepare(WORD wFileInfoSize, WORD wItemStoreSize, AUBF_HANDLE* pHandle, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    // Every byte starts as AUBF_FILL, including the descriptor offsets that AuBfFileCreate
    // computes later.
    std::memset(pHandle, AUBF_FILL, sizeof(*pHandle));
    std::memcpy(pHandle->stHeader.szMagic, kMagic, sizeof(kMagic));
    pHandle->stHeader.dwVersion = AUBF_VERSION;
    // No blocks yet: AuBfHeaderAddBlock appends them, then AuBfFileCreate lays them out and writes
    // the file.
    pHandle->stHeader.byBlockCount = 0;
    pHandle->stHeader.wFileInfoSize = wFileInfoSize;
    pHandle->stHeader.wItemStoreSize = wItemStoreSize;
    pHandle->iFile = -1;
    pHandle->dwReserved = 0;
    return Succeed(pdwStatus);
}

BOOL AuBfHeaderAddBlock(AUBF_HANDLE* pHandle, WORD wRecordCount, WORD wRecordSize, DWORD dwItemIndex,
                        DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    // The magic tells a prepared handle from other memory, and an open handle gives
    // AUBF_ERR_STATE, so blocks can be added only between AuBfHeaderPrepare and AuBfFileCreate.
    if (pHandle == nullptr || !HasMagic(pHandle))
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (IsOpen(pHandle))
        return Fail(pdwStatus, AUBF_ERR_STATE);
    BYTE n = pHandle->stHeader.byBlockCount;
    // Reaching the limit gives AUBF_ERR_FILE and leaves the handle unchanged.
    if (n >= AUBF_MAX_BLOCKS)
        return Fail(pdwStatus, AUBF_ERR_FILE);
    AUBF_BLOCK& stBlock = pHandle->astBlock[n];
    // dwDataOffset keeps the fill value here; AuBfFileCreate sets it from the layout rule.
    stBlock.byKind = AUBF_KIND_BLOCK;
    stBlock.wRecordCount = wRecordCount;
    stBlock.wRecordSize = wRecordSize;
    stBlock.dwItemIndex = dwItemIndex;
    pHandle->stHeader.byBlockCount = static_cast<BYTE>(n + 1);
    return Succeed(pdwStatus);
}

BOOL AuBfFileCreate(AUBF_HANDLE* pHandle, const char* pszPath, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr || !HasMagic(pHandle) || pHandle->stHeader.byBlockCount > AUBF_MAX_BLOCKS)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (IsOpen(pHandle))
        return Fail(pdwStatus, AUBF_ERR_STATE);
    if (pszPath == nullptr || *pszPath == '\0')
        return Fail(pdwStatus, AUBF_ERR_ARG);

    BYTE n = pHandle->stHeader.byBlockCount;
    // Blocks are placed one after another in the order they were added, and the item store right
    // after the last one.
    for (BYTE b = 0; b < n; ++b)
        pHandle->astBlock[b].dwDataOffset = static_cast<DWORD>(LayoutOffset(pHandle, b));
    ULONGLONG ullStore = LayoutOffset(pHandle, n);
    AUBF_BLOCK& stStore = pHandle->astBlock[n];
    stStore.byKind = AUBF_KIND_ITEM_STORE;
    stStore.dwDataOffset = static_cast<DWORD>(ullStore);
    // The store descriptor reuses the block fields: dwDataOffset is the next free byte and
    // wRecordCount the bytes still free, which start as the whole store.
    stStore.wRecordSize = AUBF_NO_ITEM_SIZE;
    stStore.dwItemIndex = AUBF_NO_ITEM_OFFSET;
    std::memset(stStore.abyReserved, AUBF_FILL, sizeof(stStore.abyReserved));

    WORD wStoreSize = pHandle->stHeader.wItemStoreSize;
    if (wStoreSize == 0xFFFF)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    ULONGLONG ullEnd = ullStore + wStoreSize;
    stStore.wRecordCount = wStoreSize;

    // Made new: a link or a FIFO left under the name is removed, never written through.
    int iFile = tarvic::CreateNewFile(pszPath, O_RDWR, 0666);
    if (iFile < 0) {
        tarvic::NoteFileError(errno, pszPath);
        return Fail(pdwStatus, AUBF_ERR_FILE);
    }
    pHandle->iFile = iFile;
    pHandle->dwReserved = 0;

    if (!WriteAll(iFile, 0, reinterpret_cast<const BYTE*>(&pHandle->stHeader), kHeaderSize)) {
        CloseFile(pHandle);
        return Fail(pdwStatus, AUBF_ERR_FILE);
    }
    // Keeping the end below AUBF_MAX_FILE_END lets the fill below fit in abyFill, which has that
    // many bytes, since the filled span is shorter than the end.
    if (ullEnd >= AUBF_MAX_FILE_END) {
        CloseFile(pHandle);
        return Fail(pdwStatus, AUBF_ERR_TOO_BIG);
    }
    // n + 1 descriptors are written: the blocks' and the item store's.
    if (!WriteAll(iFile, kHeaderSize, reinterpret_cast<const BYTE*>(pHandle->astBlock),
                  kDescriptorSize * (n + 1u))) {
        CloseFile(pHandle);
        return Fail(pdwStatus, AUBF_ERR_FILE);
    }
    // Everything from the file-info area to the end of the store is written as AUBF_FILL, giving
    // the file its final size; AuBfWriteAt relies on this when it refuses anything past the end.
    ULONGLONG ullFill = FileInfoOffset(pHandle);
    if (ullEnd > ullFill) {
        BYTE abyFill[AUBF_MAX_FILE_END];
        std::memset(abyFill, AUBF_FILL, static_cast<size_t>(ullEnd - ullFill));
        if (!WriteAll(iFile, ullFill, abyFill, static_cast<size_t>(ullEnd - ullFill))) {
            CloseFile(pHandle);
            return Fail(pdwStatus, AUBF_ERR_FILE);
        }
    }
    return Succeed(pdwStatus);
}

BOOL AuBfFileInfoWrite(AUBF_HANDLE* pHandle, const void* pBuffer, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (!IsOpen(pHandle))
        return Fail(pdwStatus, AUBF_ERR_STATE);
    // Writes wFileInfoSize bytes from pBuffer, which must hold that many, under AuBfWriteAt's size
    // check.
    return AuBfWriteAt(pHandle, static_cast<DWORD>(FileInfoOffset(pHandle)), pHandle->stHeader.wFileInfoSize,
                       pBuffer, pdwStatus);
}

BOOL AuBfFileInfoRead(AUBF_HANDLE* pHandle, void* pBuffer, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (!IsOpen(pHandle))
        return Fail(pdwStatus, AUBF_ERR_STATE);
    return AuBfReadAt(pHandle, static_cast<DWORD>(FileInfoOffset(pHandle)), pHandle->stHeader.wFileInfoSize,
                      pBuffer, pdwStatus);
}

BOOL AuBfItemWrite(AUBF_HANDLE* pHandle, WORD wBlock, WORD wRecord, const void* pBuffer, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    DWORD dwOffset = 0;
    if (!RecordOffset(pHandle, wBlock, wRecord, &dwOffset, pdwStatus))
        return 0;
    // Takes exactly wRecordSize bytes from pBuffer.
    return AuBfWriteAt(pHandle, dwOffset, pHandle->astBlock[wBlock].wRecordSize, pBuffer, pdwStatus);
}

BOOL AuBfItemRead(AUBF_HANDLE* pHandle, WORD wBlock, WORD wRecord, void* pBuffer, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    DWORD dwOffset = 0;
    if (!RecordOffset(pHandle, wBlock, wRecord, &dwOffset, pdwStatus))
        return 0;
    return AuBfReadAt(pHandle, dwOffset, pHandle->astBlock[wBlock].wRecordSize, pBuffer, pdwStatus);
}

// Reserves wSize bytes of the store for one item, from the next free byte: with next byte 1200 and
// 300 free, a 50-byte item gets offset 1200, leaving 250 free from 1250. An entry whose offset is
// no longer the sentinel gives AUBF_ERR_ARG, so each item is reserved once.
BOOL AuBfItemExAdd(AUBF_HANDLE* pHandle, WORD wBlock, WORD wItem, WORD wSize, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (!CheckItemBlock(pHandle, wBlock, pdwStatus))
        return 0;
    const AUBF_BLOCK& stBlock = pHandle->astBlock[wBlock];
    if (wItem >= WORD(stBlock.wRecordCount))
        return Fail(pdwStatus, AUBF_ERR_ARG);
    AUBF_BLOCK& stStore = pHandle->astBlock[BlockCount(pHandle)];
    // A size above the free count gives AUBF_ERR_FULL before anything is read or written.
    if (wSize > WORD(stStore.wRecordCount))
        return Fail(pdwStatus, AUBF_ERR_FULL);

    AUBF_ITEM_INDEX stEntry {};
    ULONGLONG ullEntry = IndexEntryOffset(stBlock, wItem);
    if (!InsideFile(pHandle, ullEntry, kIndexEntrySize) ||
        !ReadAll(pHandle->iFile, ullEntry, reinterpret_cast<BYTE*>(&stEntry), kIndexEntrySize))
        return Fail(pdwStatus, AUBF_ERR_FILE);
    if (DWORD(stEntry.dwOffset) != AUBF_NO_ITEM_OFFSET)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    DWORD dwNext = stStore.dwDataOffset;
    if (!InsideFile(pHandle, dwNext, wSize))
        return Fail(pdwStatus, AUBF_ERR_FILE);

    stEntry.dwOffset = dwNext;
    stEntry.wSize = wSize;
    // The entry is written before the store descriptor, and the in-memory descriptor changes only
    // after the entry write succeeds.
    if (!WriteAll(pHandle->iFile, ullEntry, reinterpret_cast<const BYTE*>(&stEntry), kIndexEntrySize))
        return Fail(pdwStatus, AUBF_ERR_FILE);
    stStore.wRecordCount = static_cast<WORD>(WORD(stStore.wRecordCount) - wSize);
    stStore.dwDataOffset = dwNext + wSize;
    // The store's descriptor lies after the blocks' descriptors, at kHeaderSize + count ×
    // kDescriptorSize.
    if (!WriteAll(pHandle->iFile, kHeaderSize + kDescriptorSize * ULONGLONG(BlockCount(pHandle)),
                  reinterpret_cast<const BYTE*>(&stStore), kDescriptorSize))
        return Fail(pdwStatus, AUBF_ERR_FILE);
    return Succeed(pdwStatus);
}

BOOL AuBfItemExWrite(AUBF_HANDLE* pHandle, WORD wBlock, WORD wItem, const void* pBuffer, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    AUBF_ITEM_INDEX stEntry {};
    if (!ReadReservedEntry(pHandle, wBlock, wItem, &stEntry, pdwStatus))
        return 0;
    // Writes the item's whole reserved size, so pBuffer must hold that many bytes.
    return AuBfWriteAt(pHandle, stEntry.dwOffset, stEntry.wSize, pBuffer, pdwStatus);
}

BOOL AuBfBlockWrite(AUBF_HANDLE* pHandle, WORD wBlock, const void* pBuffer, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (!IsOpen(pHandle))
        return Fail(pdwStatus, AUBF_ERR_STATE);
    if (wBlock >= BlockCount(pHandle) || wBlock >= AUBF_MAX_BLOCKS)
        return Fail(pdwStatus, AUBF_ERR_BLOCK);
    const AUBF_BLOCK& stBlock = pHandle->astBlock[wBlock];
    // All of the block's records go in one write, without its item index; a block with no records
    // succeeds even with a null buffer.
    const ULONGLONG ullLength = ULONGLONG(WORD(stBlock.wRecordCount)) * WORD(stBlock.wRecordSize);
    if (ullLength == 0)
        return Succeed(pdwStatus);
    if (pBuffer == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (!InsideFile(pHandle, DWORD(stBlock.dwDataOffset), ullLength) ||
        !WriteAll(pHandle->iFile, DWORD(stBlock.dwDataOffset), static_cast<const BYTE*>(pBuffer),
                  static_cast<size_t>(ullLength)))
        return Fail(pdwStatus, AUBF_ERR_FILE);
    return Succeed(pdwStatus);
}

// Reserves and writes every item of a block in one pass; a size of 0 leaves that item empty. Sizes
// {10, 0, 6} with the store's next byte at 1200 place item 0 at 1200 and item 2 at 1210, and move
// the next byte to 1216.
BOOL AuBfItemExWriteAll(AUBF_HANDLE* pHandle, WORD wBlock, const WORD* pwSizes, const void* const* ppItems,
                        DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (!CheckItemBlock(pHandle, wBlock, pdwStatus))
        return 0;
    const AUBF_BLOCK& stBlock = pHandle->astBlock[wBlock];
    const WORD wCount = stBlock.wRecordCount;
    if (wCount == 0)
        return Succeed(pdwStatus);
    if (pwSizes == nullptr || ppItems == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);

    ULONGLONG ullTotal = 0;
    for (WORD i = 0; i < wCount; ++i) {
        if (pwSizes[i] != 0 && ppItems[i] == nullptr)
            return Fail(pdwStatus, AUBF_ERR_ARG);
        // Summed in 64 bits, so large sizes cannot wrap before the comparison with the free count.
        ullTotal += pwSizes[i];
    }
    AUBF_BLOCK& stStore = pHandle->astBlock[BlockCount(pHandle)];
    if (ullTotal > WORD(stStore.wRecordCount))
        return Fail(pdwStatus, AUBF_ERR_FULL);

    std::vector<AUBF_ITEM_INDEX> vecIndex(wCount);
    const ULONGLONG ullIndex = IndexEntryOffset(stBlock, 0);
    const size_t nIndexBytes = kIndexEntrySize * wCount;
    if (!InsideFile(pHandle, ullIndex, nIndexBytes) ||
        !ReadAll(pHandle->iFile, ullIndex, reinterpret_cast<BYTE*>(vecIndex.data()), nIndexBytes))
        return Fail(pdwStatus, AUBF_ERR_FILE);
    const DWORD dwFirst = stStore.dwDataOffset;
    if (!InsideFile(pHandle, dwFirst, ullTotal))
        return Fail(pdwStatus, AUBF_ERR_FILE);

    // The items follow one another in the store, in item order.
    std::vector<BYTE> vecBytes;
    vecBytes.reserve(static_cast<size_t>(ullTotal));
    for (WORD i = 0; i < wCount; ++i) {
        if (pwSizes[i] == 0)
            continue;
        // A reserved item among the non-empty ones stops the call before any byte is written,
        // since writing starts only after this loop.
        if (DWORD(vecIndex[i].dwOffset) != AUBF_NO_ITEM_OFFSET)
            return Fail(pdwStatus, AUBF_ERR_ARG);
        vecIndex[i].dwOffset = static_cast<DWORD>(dwFirst + vecBytes.size());
        vecIndex[i].wSize = pwSizes[i];
        const BYTE* pby = static_cast<const BYTE*>(ppItems[i]);
        vecBytes.insert(vecBytes.end(), pby, pby + pwSizes[i]);
    }

    // Item bytes go first, then the index, then the store descriptor, so the index names bytes
    // already written.
    if (!WriteAll(pHandle->iFile, dwFirst, vecBytes.data(), vecBytes.size()) ||
        !WriteAll(pHandle->iFile, ullIndex, reinterpret_cast<const BYTE*>(vecIndex.data()), nIndexBytes))
        return Fail(pdwStatus, AUBF_ERR_FILE);
    stStore.wRecordCount = static_cast<WORD>(WORD(stStore.wRecordCount) - ullTotal);
    stStore.dwDataOffset = static_cast<DWORD>(dwFirst + ullTotal);
    if (!WriteAll(pHandle->iFile, kHeaderSize + kDescriptorSize * ULONGLONG(BlockCount(pHandle)),
                  reinterpret_cast<const BYTE*>(&stStore), kDescriptorSize))
        return Fail(pdwStatus, AUBF_ERR_FILE);
    return Succeed(pdwStatus);
}

// Gives the size the item was reserved with, which is how many bytes AuBfItemExRead puts into its
// buffer; call it first to size that buffer.
BOOL AuBfItemExSize(AUBF_HANDLE* pHandle, WORD wBlock, WORD wItem, WORD* pwSize, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr || pwSize == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    AUBF_ITEM_INDEX stEntry {};
    if (!ReadReservedEntry(pHandle, wBlock, wItem, &stEntry, pdwStatus))
        return 0;
    *pwSize = stEntry.wSize;
    return 1;
}

BOOL AuBfItemExRead(AUBF_HANDLE* pHandle, WORD wBlock, WORD wItem, void* pBuffer, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    AUBF_ITEM_INDEX stEntry {};
    if (!ReadReservedEntry(pHandle, wBlock, wItem, &stEntry, pdwStatus))
        return 0;
    return AuBfReadAt(pHandle, stEntry.dwOffset, stEntry.wSize, pBuffer, pdwStatus);
}

BOOL AuBfFileClose(AUBF_HANDLE* pHandle, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr)
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (pHandle->iFile >= 0)
        ::close(pHandle->iFile);
    // 0xDD differs from the magic's first byte, so a closed handle fails the HasMagic checks of
    // AuBfHeaderAddBlock and AuBfFileCreate. A handle that was never open also closes with
    // success.
    std::memset(pHandle, 0xDD, sizeof(*pHandle));
    pHandle->iFile = -1;
    pHandle->dwReserved = 0;
    return Succeed(pdwStatus);
}

BOOL AuBfFileOpen(const char* pszPath, AUBF_HANDLE* pHandle, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr || pszPath == nullptr || *pszPath == '\0')
        return Fail(pdwStatus, AUBF_ERR_ARG);
    std::memset(pHandle, AUBF_FILL, sizeof(*pHandle));
    pHandle->iFile = -1;
    pHandle->dwReserved = 0;

    // O_NOFOLLOW makes a link fail with ELOOP, which the retry below opens read-only.
    int iFile = ::open(pszPath, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // Readers need no write access; a file is never written through a link, only read.
    if (iFile < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ELOOP))
        iFile = ::open(pszPath, O_RDONLY | O_CLOEXEC);
    if (iFile < 0)
        return Fail(pdwStatus, AUBF_ERR_FILE);
    pHandle->iFile = iFile;

    // A short header, a wrong magic or more than AUBF_MAX_BLOCKS blocks refuse the file before any
    // descriptor is read.
    if (!ReadAll(iFile, 0, reinterpret_cast<BYTE*>(&pHandle->stHeader), kHeaderSize) || !HasMagic(pHandle) ||
        pHandle->stHeader.byBlockCount > AUBF_MAX_BLOCKS) {
        CloseFile(pHandle);
        return Fail(pdwStatus, AUBF_ERR_FILE);
    }
    BYTE n = pHandle->stHeader.byBlockCount;
    // b runs up to n inclusive, because the last descriptor is the item store's.
    for (BYTE b = 0; b <= n; ++b) {
        if (!ReadAll(iFile, kHeaderSize + kDescriptorSize * b, reinterpret_cast<BYTE*>(&pHandle->astBlock[b]),
                     kDescriptorSize)) {
            CloseFile(pHandle);
            return Fail(pdwStatus, AUBF_ERR_FILE);
        }
    }
    // Only a layout whose blocks and items lie in the file is kept; otherwise the handle is closed
    // again.
    if (!LayoutInsideFile(pHandle) || !ItemsInsideStore(pHandle)) {
        CloseFile(pHandle);
        return Fail(pdwStatus, AUBF_ERR_FILE);
    }
    return Succeed(pdwStatus);
}

// Gives the layout rule's offset, not the descriptor stored in the file. A block number at or past
// the count gives the item store's position, and a null handle gives 0.
DWORD AuBfBlockOffset(const AUBF_HANDLE* pHandle, BYTE byBlock)
{
    if (pHandle == nullptr)
        return 0;
    return static_cast<DWORD>(LayoutOffset(pHandle, byBlock));
}

BOOL AuBfWriteAt(AUBF_HANDLE* pHandle, DWORD dwOffset, WORD wLength, const void* pBuffer, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    // A 0-length write with a null buffer is allowed and writes nothing.
    if (pHandle == nullptr || (pBuffer == nullptr && wLength > 0))
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (!IsOpen(pHandle))
        return Fail(pdwStatus, AUBF_ERR_STATE);
    // The file has its final size from creation on: nothing is written past its end.
    if (!InsideFile(pHandle, dwOffset, wLength) ||
        !WriteAll(pHandle->iFile, dwOffset, static_cast<const BYTE*>(pBuffer), wLength))
        return Fail(pdwStatus, AUBF_ERR_FILE);
    return Succeed(pdwStatus);
}

BOOL AuBfReadAt(AUBF_HANDLE* pHandle, DWORD dwOffset, WORD wLength, void* pBuffer, DWORD* pdwStatus)
{
    DWORD dwIgnored = 0;
    if (pdwStatus == nullptr)
        pdwStatus = &dwIgnored;
    if (pHandle == nullptr || (pBuffer == nullptr && wLength > 0))
        return Fail(pdwStatus, AUBF_ERR_ARG);
    if (!IsOpen(pHandle))
        return Fail(pdwStatus, AUBF_ERR_STATE);
    // Nothing past the end can be read: no size check is needed first.
    if (!ReadAll(pHandle->iFile, dwOffset, static_cast<BYTE*>(pBuffer), wLength))
        return Fail(pdwStatus, AUBF_ERR_FILE);
    return Succeed(pdwStatus);
}

// Copies up to wMax characters, the terminator included, and returns the source's length when the
// terminator is among them: "ab" with wMax 5 copies three bytes and gives 2. With no terminator in
// the first wMax bytes it gives 0, as an empty source does, and pszDest then holds no terminator.
WORD AuBfStrCopy(char* pszDest, const char* pszSource, WORD wMax)
{
    if (pszDest == nullptr || pszSource == nullptr)
        return 0;
    for (WORD i = 0; i < wMax; ++i) {
        pszDest[i] = pszSource[i];
        if (pszSource[i] == '\0')
            return i;
    }
    return 0;
}
