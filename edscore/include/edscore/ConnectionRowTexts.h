// The rows the analyser adds to a configured connection with texts of its own string table (the
// modes, types, priorities, trigger, transfer formats and sizes), by key: a channel saved in one
// language finds by them the texts its rows have in the other.
#pragma once

#include "platform/String.h"

// The string ids of the row's name, help and unit (0 where it has none); FALSE when the key is none of
// those rows.
BOOL GetConnectionRowIds(const CString& strKey, UINT& nName, UINT& nHelp, UINT& nUnit);

// The string id of the text the row gives that value; 0 when it gives none.
UINT GetConnectionRowEntryId(const CString& strKey, DWORD dwValue);
