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
    // The EDS wizard's own buttons and the online port page's title.
    IDS_PAGES_WIZARD_BACK = 13520,
    IDS_PAGES_WIZARD_NEXT = 13521,
    IDS_PAGES_WIZARD_FINISH = 13522,
    IDS_PAGES_PORT_PAGE_TITLE = 13523,
    // The module's address modes in its TCP/IP window.
    IDS_PAGES_MODE_STATIC = 13524,
    IDS_PAGES_MODE_FLASH = 13525,
    IDS_PAGES_MODE_BOOTP = 13526,
    // The chassis page's column heads.
    IDS_PAGES_COLUMN_MODULE = 13527,
    IDS_PAGES_COLUMN_SLOT = 13528,
    IDS_PAGES_INTERVAL = 13510,      // "The value must be included in the [%s,%s] interval"
    IDS_PAGES_WHOLE_NUMBER = 13511,
    IDS_PAGES_TEXT_TOO_LONG = 13512, // "Please enter no more than %d characters."  // "%s is not a whole number. ..." (%s the text, then the interval)
    IDS_PAGES_ADDRESS_INVALID = 13602, // "%d is not a valid entry. ..." (%d the entry, %s the largest value)
    IDS_PAGES_ADDRESS_MISSING = 13603,
    IDS_PAGES_ADDRESS_TOO_MANY = 13604, // "The address has more than %d parts."
    IDS_PAGES_EDS_BASE_EMPTY = 11126,    // "Error. The EDS base is empty or access to the EDS base returns an error.\n"
    IDS_PAGES_EDS_NOT_IN_LIBRARY = 11127, // "The EDS %s is not found in the device library.\n"
    IDS_PAGES_COLUMN_DEVICE = 11136,
    IDS_PAGES_CHASSIS_DELETES = 11138,   // "This chassis will delete modules in the configuration. ..."
    IDS_PAGES_SELECT_MODULE = 11248,     // "You must select an available module in the list."
    IDS_PAGES_NO_LEGAL_SLOT = 11250,     // "There is not legal slot for this module."
    IDS_PAGES_CANNOT_MOVE_MODULE = 11252, // "Impossible to move module."
    IDS_PAGES_CANNOT_MOVE = 11298,       // "This element can not be moved."
    IDS_PAGES_DHCP_DISABLED = 11488,     // "Disabled"
    IDS_PAGES_PING_RESULT = 11460,       // "Ping Result"
    IDS_PAGES_CHANGE_EDS_ASK = 11359,    // "Select an EDS corresponding to the device. ..."
    IDS_PAGES_NO_SLOT_NUMBER = 11426,    // "Impossible to get slot number."
    IDS_PAGES_RESET_MODULE_ASK = 11572,  // "This action will reset the module. Do you want to continue?"
    // The device page's ping result lines (our ids).
    IDS_PAGES_PING_FAST = 11800,
    IDS_PAGES_PING_SLOW = 11801,
    IDS_PAGES_PING_TIMEOUT = 11802,
};

// The text of the id in the current language; empty when the bundle lacks it.
CString LoadPagesString(UINT nId);
// Registers the pages' dialog templates (written in English), with their texts in French when that is
// the language (CDialogTemplates::LoadJson otherwise).
BOOL LoadPagesTemplates(const char* pszJson, CString* pError);
// Registers the document's templates unless the one of nIDD is registered already; a document that does
// not load throws its error from the source and line given.
void EnsurePagesTemplate(UINT nIDD, const char* pszJson, const char* pszSource, int nLine);
