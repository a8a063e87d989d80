// String-table ids of the property sheets, pages and controls. The texts are
// in PagesStrings.cpp, in English and French.
#pragma once

#include "platform/Resource.h"
#include "platform/String.h"

enum : UINT {
    IDS_PAGES_COPY_FAILED = 11097,     // "Impossible to copy file."
    IDS_PAGES_VALUE_RANGE = 11240,     // "This parameter value must between %d and %d."
    IDS_PAGES_MENU_PROPERTIES = 11131, // "&Properties\tSPACE"
    IDS_PAGES_MENU_EDIT = 11132,       // "&Edit\tF2"
    IDS_PAGES_COLUMN_NAME = 11133,
    IDS_PAGES_COLUMN_VALUE = 11134,
    IDS_PAGES_COLUMN_UNIT = 11135,
    IDS_PAGES_CONFIGURE_CHASSIS = 11137, // "You must configure chassis."
    IDS_PAGES_BUTTON_OK = 13500,
    IDS_PAGES_BUTTON_CANCEL = 13502,
    IDS_PAGES_BUTTON_HELP = 13504,
    IDS_PAGES_BUTTON_PREVIOUS = 13505,
    IDS_PAGES_BUTTON_NEXT = 13507,
    IDS_PAGES_INTERVAL = 13510,      // "The value must be included in the [%s,%s] interval"
    IDS_PAGES_ADDRESS_INVALID = 13602, // "%d is not a valid entry. ..." (%d the entry, %s the largest value)
    IDS_PAGES_ADDRESS_MISSING = 13603,
};

// The text of the id in the current language; empty when the bundle lacks it.
CString LoadPagesString(UINT nId);
