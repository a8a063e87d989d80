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

    // Readers of sections, values and parameters.
    IDS_EDS_SYNTAX = 11062,             // "Syntax Error"
    IDS_EDS_MEMORY = 11064,             // "Memory error."
    IDS_EDS_NO_ENUMPAR_PARAM = 11069,   // "No Param associated to %s could be found in the EDS %s."
    IDS_EDS_ENUMPAR_NO_PARAMS = 11086,  // "The section EnumPar exists but the section Params is not found."
    IDS_EDS_ANGLE_BRACKETS = 11422,     // "The characters > and < are not supported ..."

    // EDS parameter classes and the [Params] builder.
    IDS_PARAM_FORMAT_NOT_SUPPORTED = 11076, // "Param: %s. Variable format not supported."
    IDS_PARAM_LINK_PATH_SIZE = 11078,   // "\n Warning : %s :  \"LinkPath Size\" does not match ..."
    IDS_PARAM_FIELD_MISSING = 11088,    // "Field %d is missing.\n"
    IDS_PARAM_NOT_A_DWORD = 11177,      // "Param %s: cannot convert field %s in a DWORD."
    IDS_PARAM_NO_SIZE = 11294,          // "Cannot get size from parameter %s.\n"
    IDS_PARAM_CHECK_FAILED = 11299,     // "The check of the parameter %s returns an error. ..."
    IDS_PARAM_NO_DEFAULT_FIELD = 11396, // "Error. The number of fields of %s does not contain default value. "
    IDS_PARAM_NO_DATA_TYPE = 11397,     // "The required data type of the param %s is not specified. ..."
    IDS_PARAM_DATA_TYPE_NOT_NUMBER = 11398, // "The required data type of the param %s \"%s\" is not a numeric value. ..."
    IDS_PARAM_FALSE = 11399,            // "FALSE"
    IDS_PARAM_TRUE = 11400,             // "TRUE"
    IDS_PARAM_KEPT_AS_BYTES = 11423,    // a data type kept as a byte string
    IDS_PARAM_BAD_HEX_PATH = 11501,     // "The path %s has an unexpected format. ..."
    IDS_PARAM_DESCRIPTOR_BIT = 11502,   // "The field %s of the descriptor of the %s is not supported."
    IDS_PARAM_DESCRIPTOR_BIT0 = 11503,  // names of the descriptor bits 0 to 13: 11503 + bit
    IDS_PARAM_ERROR_PREFIX = 11552,     // "File %s. %s. %s"
    IDS_PARAM_DEFAULT_ABOVE_TYPE = 11565,
    IDS_PARAM_DEFAULT_BELOW_TYPE = 11566,
    IDS_PARAM_MIN_ABOVE_TYPE = 11567,
    IDS_PARAM_MIN_BELOW_TYPE = 11568,
    IDS_PARAM_MAX_ABOVE_TYPE = 11569,
    IDS_PARAM_MAX_BELOW_TYPE = 11570,
};

// The bundle of these texts (its own tables, whatever else is loaded).
const CResourceBundle& UserResources();
// The text of the id; empty when the bundle lacks it.
CString LoadUserString(UINT nId);
