// Board configuration record library: record defaults, transport parameter areas,
// typed-value lists and byte-order conversions. Works on the caller's memory and keeps no state.
#pragma once

#include "blockfile/CnfRecords.h"

// Record initialisers: each clears the whole record, then sets the record's defaults.
void CnfGeneralDefaults(CNF_GENERAL* pRecord);
void CnfMsgEntryDefaults(CNF_MSG_ENTRY* pRecord);
void CnfEquipmentDefaults(CNF_EQUIPMENT* pRecord);
void CnfServGeneralDefaults(CNF_SERV_GENERAL* pRecord);
void CnfServEntryDefaults(CNF_SERV_ENTRY* pRecord);
void CnfAdmioEntryDefaults(CNF_ADMIO_ENTRY* pRecord);
void CnfAdmioTableDefaults(CNF_ADMIO_TABLE* pRecord);
void CnfMsgEipDefaults(CNF_MSGEIP* pRecord);
void CnfEipemDeviceDefaults(CNF_EIPEM_DEVICE* pRecord);
void CnfEipioSummaryDefaults(CNF_EIPIO_SUMMARY* pRecord);
void CnfEipioDeviceDefaults(CNF_EIPIO_DEVICE* pRecord);
void CnfEipioInstanceDefaults(CNF_EIPIO_INSTANCE* pRecord);
void CnfEipioAssemblyDefaults(CNF_EIPIO_ASSEMBLY* pRecord);
void CnfEipioLocalSlaveDefaults(CNF_EIPIO_LOCAL_SLAVE* pRecord);

// Fills the transport parameter area at the start of a record (at least 30 bytes) by kind;
// kinds 0, 5 and above 7 leave it unchanged.
void CnfTransportDefaults(void* pRecord, WORD wKind, WORD wProtocolCode);

// Typed-value lists: entries of (length = value length + 2, type, value), ended by a 0 byte.
enum EN_AT_VAR_TYPE : BYTE
{
    AT_VAR_BYTE = 1,
    AT_VAR_WORD = 2,
    AT_VAR_DWORD = 3,
    AT_VAR_DWORD2 = 4,
    AT_VAR_STRING = 5,  // at most 128 characters, stored without NUL
};
constexpr WORD AT_VAR_MAX_ENTRIES = 8;
constexpr WORD AT_VAR_MAX_USED = 32;
constexpr WORD AT_VAR_MAX_STRING = 128;
constexpr WORD AT_VAR_REFUSED = 32;

void AtInitVarList(BYTE* pList);
// Appends one entry; 0 when appended, AT_VAR_REFUSED otherwise (the list is then unchanged).
// The caller's area must hold the entries and the final 0 byte.
WORD nAtAppendVar(BYTE* pList, BYTE byType, const void* pValue);

// Byte order and copies.
WORD SwapWord(WORD w);
DWORD SwapDWord(DWORD dw);
void SwapDWordArray(void* pDest, const void* pSource, WORD wCount);
void SwapElements(void* pDest, const void* pSource, WORD wCount, WORD wElementSize);
// With an element size of 0 the count is a number of bits.
void CopyElements(void* pDest, const void* pSource, WORD wCount, WORD wElementSize);
void CopyBytes(void* pDest, const void* pSource, WORD wCount);
