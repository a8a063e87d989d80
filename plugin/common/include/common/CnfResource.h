// String-table ids of the configuration-file writer; texts in CnfStrings.cpp
// (English and French). Formats among them are filled with the checked formatter.
#pragma once

#include "platform/Resource.h"
#include "platform/String.h"

enum : UINT {
    IDS_CNF_ERROR_CODE = 11171,       // "Error %s: %d"
    IDS_CNF_TIME_TICK = 11478,        // "Error in Priority Time_tick calcul. ..."
    IDS_CNF_FILE_TOO_BIG = 11499,     // "Error during the saving of the configuration. ..."
};

// The text of an id in the current language; empty when there is none.
CString LoadCnfString(UINT nId);
