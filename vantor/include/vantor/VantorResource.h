// String-table ids of the library. Both editions carry every id: English texts
// in Vantor, French in VantorFR.
#pragma once

#include "platform/Resource.h"

#define IDS_APP_ENUM_DEFAULT_NOT_IN 13676 // "The default value %lu cannot be set in %s (%s) because ..."
#define IDS_APP_ENUM_VALUE_NOT_IN 13677   // "The value %lu cannot be set in %s (%s) because ..."
#define IDS_APP_ENUM_TEXT_INDEX 13678     // "The text %s cannot be set at the index %lu in %s (%s)."
#define IDS_APP_ENUM_NO_ENTRY 13679       // "The value corresponding to the entry %lu does not exist in %s (%s)."
#define IDS_APP_DATA_SIZE 13680           // "Data size mismatch in SetData for the parameter %s (%s)."
#define IDS_APP_SETDATA_INDEX 13681       // "Invalid index (%lu) entered in SetData for the parameter %s (%s)."
#define IDS_APP_BIT_SIZE 13683        // "Bit size error in param %s."
#define IDS_APP_INVALID_INDEX 13684     // "Invalid index (%lu) entered for the parameter %s (%s)."
#define IDS_APP_KEY_EMPTY 13685       // "Trying to get a param from %s (%s) but the key is empty."
#define IDS_APP_PARAM_NOT_FOUND 13686 // "Trying to get the param %s from %s (%s) but the param is not found."
#define IDS_APP_BAD_BASE 13687        // "Bad base %lu entered in %s."
#define IDS_APP_EMPTY_DWORD 13688     // "Trying to convert empty string in a dword."
#define IDS_APP_CHANGE_TYPE 13689     // "Error changing type of a variant."
#define IDS_APP_ERROR 13690           // "Error: "
#define IDS_APP_ERROR_FILE 13693      // "File %s. "
#define IDS_APP_ERROR_PARENT 13694    // "%s. "
#define IDS_APP_DEFAULT_LOOP 13695    // "The default profiles of %s lead back to %s."
#define IDS_APP_ADDR_INVALID 13602    // "%d is not a valid entry.  Please specify a value between 0 and %s for this field."
#define IDS_APP_ADDR_MISSING 13603    // "A value is missing in the address."
#define IDS_APP_LIST_PROPERTIES 57728 // "&Properties\tSpace"
#define IDS_APP_LIST_EDIT 57729       // "&Edit\tF2"
#define IDS_APP_OK 13500 // "&OK"
#define IDS_APP_CANCEL 13502 // "&Cancel"
#define IDS_APP_HELP 13504 // "&Help"
#define IDS_APP_PREVIOUS 13505 // "&Previous"
#define IDS_APP_NEXT 13507 // "&Next"
#define IDS_APP_VALUE 13509 // "Value"
#define IDS_APP_INTERVAL 13510 // "The value must be included in the [%s,%s] interval"
#define IDS_APP_NAME 13511 // "Name"
#define IDS_APP_UNIT 13512 // "Unit"
#define IDS_APP_PARAM_NOT_IN_GROUP 13682 // "Param %s not found in group %s (%s)."
#define IDS_APP_CANNOT_OPEN 13691 // "Impossible to open %s."
#define IDS_APP_CLOSE 13692 // "&Close"
#define IDS_APP_TIP_OPTIONS 57730 // "Click on it to open the option menu."
#define IDS_APP_TIP_LIST 57731 // "Simple click to edit in place. Double click to display a box to edit it. "

// The library's own resources (the edition's string table).
TARVIC_EXPORT const CResourceBundle& VantorResources();
// "Vantor" or "VantorFR".
TARVIC_EXPORT const char* VantorEditionName();
// The address entry control's window class: "MaskAddr16" or "MaskAddr16FR".
TARVIC_EXPORT const char* VantorMaskAddrClassName();
// A text of the library's own table; empty when missing.
TARVIC_EXPORT CString VantorLoadString(UINT nId);
