// Dravo: builds the binary configuration image of a channel from its block files, and reads
// an image's header back.
#pragma once

#include "platform/Types.h"

// Error codes of EIP_CreateConfFile.
enum EN_DRAVO_ERROR : DWORD
{
    DRAVO_OK = 0,
    DRAVO_ERR_OPEN_BLOCK_FILE = 1,
    DRAVO_ERR_READ_BLOCK_FILE = 2,
    DRAVO_ERR_INCOHERENT = 3,
    DRAVO_ERR_CREATE_IMAGE = 4,
    DRAVO_ERR_WRITE_IMAGE = 5,
    DRAVO_ERR_READ_IMAGE = 6,
    DRAVO_ERR_TOO_BIG = 7,
};

// Reads CNFMAST, CNFEIPIO and CNFEIPEM of the given board and channel from pszFolder and
// writes the image to pszFolder followed directly by pszFileName. Returns 1 and sets
// *pdwError to 0 when the image is complete; otherwise returns 0 with an error 1 to 7 and
// leaves any previous image as it was.
TARVIC_C_EXPORT BOOL EIP_CreateConfFile(const char* pszFolder, const char* pszFileName, DWORD* pdwError,
                                        WORD wBoard, WORD wChannel);

// Gives the image's CRC-32 and EtherNet/IP header version, or all ones in both when the
// image cannot be read.
TARVIC_C_EXPORT void ReadHeaderFromConfFile(const char* pszPath, DWORD* pdwCrc, WORD* pwVersion);
