// String-table ids of the EDS analyser and the number parser. The texts are in
// UserStrings.cpp (English and French); formats among them are filled with the
// checked formatter.
#pragma once

#include "platform/Resource.h"
#include "platform/String.h"

enum : UINT {
    IDS_EDS_WARNING_AT_LINE = 11063,    // "Warning in file %s at line %d : %s \n"
    IDS_NUMBER_EMPTY = 11065,           // "Empty value."
    IDS_NUMBER_FORMAT = 11066,          // "Format error."
    IDS_NUMBER_RANGE = 11067,           // "Range error."
    IDS_EDS_NO_LIBRARY_ROOT = 11070,    // "Error. Root Library not found."
    IDS_EDS_LIST_NOT_FOUND = 11071,     // "\"%s\" not found in lib_tcp.xml. ..."
    IDS_EDS_CANNOT_OPEN = 11072,        // "impossible to open %s file.\n"
    IDS_EDS_ERROR_AT_LINE = 11073,      // "Error during %s file analyze line %d. %s \n"
    IDS_EDS_TOO_FEW_ARGUMENTS = 11074,  // "The key %s has insufficient number of argument."
    IDS_EDS_INIT_FIRST = 11077,         // "The function Init must be called before the function Run."
    IDS_EDS_BAD_MODE = 11111,           // "Error bad analyze type in CAnalyzeEDS::Init."
    IDS_EDS_UNEXPECTED = 11237,         // "Unexpected error with file %s in the function %s."
    IDS_EDS_TYPE_ERROR = 11306,         // "Error during %s file analyze. %s \n"
};

// The bundle of these texts (its own tables, whatever else is loaded).
const CResourceBundle& UserResources();
// The text of the id; empty when the bundle lacks it.
CString LoadUserString(UINT nId);
