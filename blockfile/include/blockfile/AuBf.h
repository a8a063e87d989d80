// Sectioned block files ("APPBF"): the container of a channel's configuration records.
//
// Free functions over a handle that the caller owns; the library keeps no state. Every
// operation except AuBfBlockOffset and AuBfStrCopy writes a status through its last argument
// (0 on success) and returns 1 on success, 0 on failure.
#pragma once

#include "blockfile/ByteOrder.h"

// Status codes.
enum EN_AUBF_STATUS : DWORD
{
    AUBF_OK = 0,
    AUBF_ERR_STATE = 4,      // no file open, or a file already open
    AUBF_ERR_ARG = 32,       // bad argument, record or item number, item state, name
    AUBF_ERR_BLOCK = 46,     // block number out of range, or block without an item index
    AUBF_ERR_FULL = 52,      // item store full
    AUBF_ERR_FILE = 66,      // file error, not a block file, or too many blocks
    AUBF_ERR_TOO_BIG = 134,  // the file would be 65,535 bytes or longer
};

constexpr DWORD AUBF_VERSION = 0x19980601;
constexpr WORD AUBF_MAX_BLOCKS = 15;
constexpr DWORD AUBF_MAX_FILE_END = 65535;  // exclusive
constexpr BYTE AUBF_KIND_BLOCK = 1;
constexpr BYTE AUBF_KIND_ITEM_STORE = 2;
constexpr BYTE AUBF_FILL = 0xCD;
constexpr DWORD AUBF_NO_ITEM_OFFSET = 0xCDCDCDCD;
constexpr WORD AUBF_NO_ITEM_SIZE = 0xCDCD;
constexpr size_t AUBF_NAME_SIZE = 16;

struct AUBF_HEADER
{
    char szMagic[6];  // "APPBF" and a NUL
    LEDWORD dwVersion;
    BYTE byBlockCount;
    LEWORD wFileInfoSize;
    LEWORD wItemStoreSize;  // total, as declared before creation
    BYTE byReserved;
};

// A block descriptor; the descriptor after the last block describes the item store
// (data offset = next free byte, record count = free bytes left).
struct AUBF_BLOCK
{
    BYTE byKind;
    LEDWORD dwDataOffset;
    LEWORD wRecordCount;
    LEWORD wRecordSize;
    LEDWORD dwItemIndex;
    BYTE abyReserved[3];
};

struct AUBF_ITEM_INDEX
{
    LEDWORD dwOffset;
    LEWORD wSize;
};

struct AUBF_HANDLE
{
    AUBF_HEADER stHeader;
    AUBF_BLOCK astBlock[AUBF_MAX_BLOCKS + 1];
    std::int32_t iFile;  // -1 when no file is open
    DWORD dwReserved;
};

static_assert(sizeof(AUBF_HEADER) == 16);
static_assert(sizeof(AUBF_BLOCK) == 16);
static_assert(sizeof(AUBF_ITEM_INDEX) == 6);
static_assert(sizeof(AUBF_HANDLE) == 16 + 16 * 16 + 8);

// Names: the template's last character becomes the board digit, the one before it the channel digit.
BOOL AuBfFileNameSet(const char* pszTemplate, WORD wBoard, WORD wChannel, char* pszName, DWORD* pdwStatus);

// Writing side.
BOOL AuBfHeaderPrepare(WORD wFileInfoSize, WORD wItemStoreSize, AUBF_HANDLE* pHandle, DWORD* pdwStatus);
BOOL AuBfHeaderAddBlock(AUBF_HANDLE* pHandle, WORD wRecordCount, WORD wRecordSize, DWORD dwItemIndex,
                        DWORD* pdwStatus);
BOOL AuBfFileCreate(AUBF_HANDLE* pHandle, const char* pszPath, DWORD* pdwStatus);
BOOL AuBfFileInfoWrite(AUBF_HANDLE* pHandle, const void* pBuffer, DWORD* pdwStatus);
BOOL AuBfItemWrite(AUBF_HANDLE* pHandle, WORD wBlock, WORD wRecord, const void* pBuffer, DWORD* pdwStatus);
BOOL AuBfItemExAdd(AUBF_HANDLE* pHandle, WORD wBlock, WORD wItem, WORD wSize, DWORD* pdwStatus);
BOOL AuBfItemExWrite(AUBF_HANDLE* pHandle, WORD wBlock, WORD wItem, const void* pBuffer, DWORD* pdwStatus);
BOOL AuBfFileClose(AUBF_HANDLE* pHandle, DWORD* pdwStatus);
// A whole block at once, for writers that hold it in memory. AuBfBlockWrite writes every record
// (record count x record size bytes, record after record). AuBfItemExWriteAll gives the block's
// items the place and bytes that AuBfItemExAdd and AuBfItemExWrite called for items 0, 1, ... in
// turn would: item i takes pwSizes[i] bytes from ppItems[i]; a size of 0 leaves item i without
// an entry. It checks every item first (32 for an item already reserved or without bytes, 52 when
// they do not fit the store together) and then writes nothing on failure.
BOOL AuBfBlockWrite(AUBF_HANDLE* pHandle, WORD wBlock, const void* pBuffer, DWORD* pdwStatus);
BOOL AuBfItemExWriteAll(AUBF_HANDLE* pHandle, WORD wBlock, const WORD* pwSizes, const void* const* ppItems,
                        DWORD* pdwStatus);

// Reading side. AuBfFileOpen refuses (66) a file whose header, descriptors or file-info area
// do not lie inside it, whose blocks overlap one another or the item store, or whose items lie
// outside the item store.
BOOL AuBfFileOpen(const char* pszPath, AUBF_HANDLE* pHandle, DWORD* pdwStatus);
BOOL AuBfFileInfoRead(AUBF_HANDLE* pHandle, void* pBuffer, DWORD* pdwStatus);
BOOL AuBfItemRead(AUBF_HANDLE* pHandle, WORD wBlock, WORD wRecord, void* pBuffer, DWORD* pdwStatus);
BOOL AuBfItemExSize(AUBF_HANDLE* pHandle, WORD wBlock, WORD wItem, WORD* pwSize, DWORD* pdwStatus);
BOOL AuBfItemExRead(AUBF_HANDLE* pHandle, WORD wBlock, WORD wItem, void* pBuffer, DWORD* pdwStatus);

// Helpers.
DWORD AuBfBlockOffset(const AUBF_HANDLE* pHandle, BYTE byBlock);  // b = n gives the item store's start
BOOL AuBfWriteAt(AUBF_HANDLE* pHandle, DWORD dwOffset, WORD wLength, const void* pBuffer, DWORD* pdwStatus);
BOOL AuBfReadAt(AUBF_HANDLE* pHandle, DWORD dwOffset, WORD wLength, void* pBuffer, DWORD* pdwStatus);
WORD AuBfStrCopy(char* pszDest, const char* pszSource, WORD wMax);
