/*
 * Maps a connection parameter key, matched without regard to case, to the resource ids of its
 * name, help and unit texts, and maps a value of that parameter to the id of the text naming it. A
 * fixed table holds one row per key, and both public functions find the row by a linear search. An
 * unknown key gives FALSE or 0.
 */
#include "edscore/ConnectionRowTexts.h"

#include "edscore/EdsKeys.h"
#include "edscore/UserResource.h"

namespace {

// How a row's values find their texts: a bit per text from the first id on, the value itself added to
// the first id, or the one value 1.
enum EN_ENTRIES { EN_ENTRIES_NONE, EN_ENTRIES_BITS, EN_ENTRIES_NUMBERS, EN_ENTRIES_ONE };

struct ST_ROW
{
    const char* pszKey;
    UINT nName;
    UINT nHelp;
    // Zero when the row has no unit text; only the two size rows carry one.
    UINT nUnit;
    EN_ENTRIES enEntries;
    // Used only when enEntries is not EN_ENTRIES_NONE; with EN_ENTRIES_BITS, nEntryCount is the
    // number of low bits that can name a text.
    UINT nFirstEntry;
    UINT nEntryCount;
};

// As UserParamConnection.cpp makes them.
const ST_ROW kRows[] = {
    {KEY_GEN_OUTPUT_MODE, IDS_CONN_OUTPUT_MODE, IDS_CONN_OUTPUT_MODE_HELP, 0, EN_ENTRIES_BITS, IDS_CONN_MODE0, 4},
    {KEY_GEN_INPUT_MODE, IDS_CONN_INPUT_MODE, IDS_CONN_INPUT_MODE_HELP, 0, EN_ENTRIES_BITS, IDS_CONN_MODE0, 4},
    {KEY_GEN_OUTPUT_TYPE, IDS_CONN_OUTPUT_TYPE, IDS_CONN_OUTPUT_TYPE_HELP, 0, EN_ENTRIES_ONE, IDS_CONN_FIXED, 1},
    {KEY_GEN_INPUT_TYPE, IDS_CONN_INPUT_TYPE, IDS_CONN_INPUT_TYPE_HELP, 0, EN_ENTRIES_ONE, IDS_CONN_FIXED, 1},
    {KEY_GEN_OUTPUT_PRIORITY, IDS_CONN_PRIORITY, IDS_CONN_PRIORITY_HELP, 0, EN_ENTRIES_BITS, IDS_CONN_PRIORITY0, 4},
    {KEY_GEN_INPUT_PRIORITY, IDS_CONN_PRIORITY, IDS_CONN_PRIORITY_HELP, 0, EN_ENTRIES_BITS, IDS_CONN_PRIORITY0, 4},
    {KEY_GEN_INPUT_TRIGGER, IDS_CONN_TRIGGER, IDS_CONN_TRIGGER_HELP, 0, EN_ENTRIES_BITS, IDS_CONN_TRIGGER0, 3},
    {KEY_GEN_INPUT_TRANSFERT, IDS_CONN_INPUT_TRANSFER, IDS_CONN_INPUT_TRANSFER_HELP, 0, EN_ENTRIES_NUMBERS,
     IDS_CONN_FORMAT0, 5},
    {KEY_GEN_OUTPUT_TRANSFERT, IDS_CONN_OUTPUT_TRANSFER, IDS_CONN_OUTPUT_TRANSFER_HELP, 0, EN_ENTRIES_NUMBERS,
     IDS_CONN_FORMAT0, 5},
    {KEY_GEN_INPUT_SIZE, IDS_CONN_INPUT_SIZE, IDS_CONN_INPUT_SIZE_HELP, IDS_CONN_BYTES, EN_ENTRIES_NONE, 0, 0},
    {KEY_GEN_OUTPUT_SIZE, IDS_CONN_OUTPUT_SIZE, IDS_CONN_OUTPUT_SIZE_HELP, IDS_CONN_BYTES, EN_ENTRIES_NONE, 0, 0},
};

// Returns the first row whose key matches, or nullptr; the pointer is into the static table, so it
// stays valid.
const ST_ROW* FindRow(const CString& strKey)
{
    for (const ST_ROW& row : kRows)
        if (strKey.CompareNoCase(row.pszKey) == 0)
            return &row;
    return nullptr;
}

} // namespace

BOOL GetConnectionRowIds(const CString& strKey, UINT& nName, UINT& nHelp, UINT& nUnit)
{
    const ST_ROW* pRow = FindRow(strKey);
    if (pRow == nullptr)
        return FALSE;
    nName = pRow->nName;
    nHelp = pRow->nHelp;
    nUnit = pRow->nUnit;
    return TRUE;
}

UINT GetConnectionRowEntryId(const CString& strKey, DWORD dwValue)
{
    const ST_ROW* pRow = FindRow(strKey);
    if (pRow == nullptr)
        return 0;
    switch (pRow->enEntries) {
    case EN_ENTRIES_BITS:
        // Only a value with exactly one bit set matches: with 4 entries, value 4 (1 << 2) gives
        // nFirstEntry + 2, while 0, 3 or 16 give 0.
        for (UINT i = 0; i < pRow->nEntryCount; ++i)
            if (dwValue == (1u << i))
                return pRow->nFirstEntry + i;
        return 0;
    case EN_ENTRIES_NUMBERS:
        // With 5 entries, value 3 gives nFirstEntry + 3 and value 5 gives 0.
        return dwValue < pRow->nEntryCount ? pRow->nFirstEntry + dwValue : 0;
    case EN_ENTRIES_ONE:
        return dwValue == 1 ? pRow->nFirstEntry : 0;
    case EN_ENTRIES_NONE:
        break;
    }
    // 0 means "no text" for every kind of row.
    return 0;
}
