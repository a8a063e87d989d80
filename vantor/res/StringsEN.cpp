// The English edition's string table.
#include "FrenchTable.h"

#include <iterator>

namespace {
// Each entry pairs an id with its English text. The %s, %lu and %d markers are format
// placeholders, so an edited text must keep them in the same number, order and kind. Entries need
// not follow id order: IDS_APP_DEFAULT_LOOP sits between IDS_APP_INVALID_INDEX and
// IDS_APP_BIT_SIZE.
const ST_STRING_RESOURCE kStrings[] = {
    {IDS_APP_ENUM_DEFAULT_NOT_IN, "The default value %lu cannot be set in %s (%s) because this value is not in the enumeration."},
    {IDS_APP_ENUM_VALUE_NOT_IN, "The value %lu cannot be set in %s (%s) because this value is not in the enumeration."},
    {IDS_APP_ENUM_TEXT_INDEX, "The text %s cannot be set at the index %lu in %s (%s)."},
    {IDS_APP_ENUM_NO_ENTRY, "The value corresponding to the entry %lu does not exist in %s (%s)."},
    {IDS_APP_DATA_SIZE, "Data size mismatch in SetData for the parameter %s (%s)."},
    {IDS_APP_SETDATA_INDEX, "Invalid index (%lu) entered in SetData for the parameter %s (%s)."},
    {IDS_APP_INVALID_INDEX, "Invalid index (%lu) entered for the parameter %s (%s)."},
    {IDS_APP_DEFAULT_LOOP, "The default profiles of %s lead back to %s."},
    {IDS_APP_BIT_SIZE, "Bit size error in param %s."},
    {IDS_APP_KEY_EMPTY, "Trying to get a param from %s (%s) but the key is empty."},
    {IDS_APP_PARAM_NOT_FOUND, "Trying to get the param %s from %s (%s) but the param is not found."},
    {IDS_APP_BAD_BASE, "Bad base %lu entered in %s."},
    {IDS_APP_EMPTY_DWORD, "Trying to convert empty string in a dword."},
    {IDS_APP_CHANGE_TYPE, "Error changing type of a variant."},
    {IDS_APP_ERROR, "Error: "},
    {IDS_APP_ERROR_FILE, "File %s. "},
    {IDS_APP_ERROR_PARENT, "%s. "},
    {IDS_APP_ADDR_INVALID, "%d is not a valid entry.  Please specify a value between 0 and %s for this field."},
    {IDS_APP_ADDR_MISSING, "A value is missing in the address."},
    {IDS_APP_ADDR_TOO_MANY, "The address has more than %d parts."},
    {IDS_APP_LIST_PROPERTIES, "&Properties\tSpace"},
    {IDS_APP_LIST_EDIT, "&Edit\tF2"},
    {IDS_APP_OK, "&OK"},
    {IDS_APP_CANCEL, "&Cancel"},
    {IDS_APP_HELP, "&Help"},
    {IDS_APP_PREVIOUS, "&Previous"},
    {IDS_APP_NEXT, "&Next"},
    {IDS_APP_VALUE, "Value"},
    {IDS_APP_INTERVAL, "The value must be included in the [%s,%s] interval"},
    {IDS_APP_NAME, "Name"},
    {IDS_APP_UNIT, "Unit"},
    {IDS_APP_PARAM_NOT_IN_GROUP, "Param %s not found in group %s (%s)."},
    {IDS_APP_CANNOT_OPEN, "Impossible to open %s."},
    {IDS_APP_CLOSE, "&Close"},
    {IDS_APP_DUMP_BINARY, "&Binary"},
    {IDS_APP_DUMP_HEXADECIMAL, "&Hexadecimal"},
    {IDS_APP_DUMP_DECIMAL, "&Decimal"},
    {IDS_APP_DUMP_INTEL, "&Intel"},
    {IDS_APP_DUMP_MOTOROLA, "&Motorola"},
    {IDS_APP_DUMP_SIGNED, "&Signed integer"},
    {IDS_APP_DUMP_UNSIGNED, "&Unsigned integer"},
    {IDS_APP_DUMP_8BITS, "&8 bits"},
    {IDS_APP_DUMP_16BITS, "&16 bits"},
    {IDS_APP_DUMP_32BITS, "&32 bits"},
    {IDS_APP_DUMP_1BIT, "1 &bit"},
    {IDS_APP_DUMP_ONE_BY_ONE, "&One by one"},
    {IDS_APP_DUMP_COLS_1, "&1"},
    {IDS_APP_DUMP_COLS_2, "&2"},
    {IDS_APP_DUMP_COLS_4, "&4"},
    {IDS_APP_DUMP_COLS_8, "&8"},
    {IDS_APP_DUMP_COLS_16, "1&6"},
    {IDS_APP_DUMP_ADDRESS, "Add&ress"},
    {IDS_APP_DUMP_DATA, "&Data"},
    {IDS_APP_DUMP_ASCII, "A&scii"},
    {IDS_APP_DUMP_48, "&4/8"},
    {IDS_APP_DUMP_BASE, "&Base"},
    {IDS_APP_DUMP_FORMAT, "&Format"},
    {IDS_APP_DUMP_NB_COLUMNS, "&Nb Columns"},
    {IDS_APP_DUMP_UNDO, "&Undo"},
    {IDS_APP_DUMP_CUT, "Cu&t"},
    {IDS_APP_DUMP_COPY, "&Copy"},
    {IDS_APP_DUMP_PASTE, "&Paste"},
    {IDS_APP_DUMP_DELETE, "De&lete"},
    {IDS_APP_DUMP_SELECT_ALL, "Select &All"},
    {IDS_APP_TIP_OPTIONS, "Click on it to open the option menu."},
    {IDS_APP_TIP_ADD, "Adds a new element in the list."},
    {IDS_APP_TIP_REMOVE, "Deletes the selected element from the list."},
    {IDS_APP_TIP_UP, "Moves up the selected element."},
    {IDS_APP_TIP_DOWN, "Moves down the selected element."},
    {IDS_APP_TIP_AVAILABLE, "List of available parameters."},
    {IDS_APP_TIP_CONFIGURED, "List of configured parameters."},
    {IDS_APP_TIP_LIST, "Simple click to edit in place. Double click to display a box to edit it. "},
    {IDS_APP_OFFSET, "Offset"},
    {IDS_APP_TIP_FILTER, "Allows you to display different categories of parameters."},
    {IDS_APP_TIP_NAME, "Parameter's name."},
    {IDS_APP_TIP_DESCRIPTION, "Parameter's description."},
    {IDS_APP_TIP_DEFAULT, "Click here to set the parameter to its default value."},
    {IDS_APP_TIP_ADDRESS, "TCP/IP address value."},
    {IDS_APP_TIP_DUMP_MENU, "Click on right mouse button to open the menu."},
    {IDS_APP_TIP_ENUM_SINGLE, "Click on a value to select it among the list of available chooses."},
    {IDS_APP_TIP_ENUM_MULTI, "Click on one or several values to select them among the list of available chooses."},
    {IDS_APP_TIP_MAIL_DATA, "Data area of the mailbox."},
    {IDS_APP_TIP_MAXIMUM, "Maximum authorized value."},
    {IDS_APP_TIP_MINIMUM, "Minimum authorized value."},
    {IDS_APP_TIP_NUMERIC, "Enter a numeric value to change the parameter's value."},
    {IDS_APP_TIP_STRING, "Enter a string value to change the parameter's value."},
};

// The bundle built by the English edition. It is named "Vantor", the same name VantorEditionName
// returns, and it carries two tables in one object, which the French edition does not: kStrings
// for English and the shared French table for French.
struct CEditionBundle : CResourceBundle
{
    // In French the program reads the French texts, as the French edition's.
    CEditionBundle() : CResourceBundle("Vantor")
    {
        // std::size gives the array's element count at compile time, so adding or removing an
        // entry above needs no count kept by hand.
        AddStringTable(LANGUAGE_ENGLISH, kStrings, std::size(kStrings));
        // VantorFrenchTable hands back the table pointer and writes the table's length into this
        // out-parameter.
        size_t nCount = 0;
        const ST_STRING_RESOURCE* pTable = VantorFrenchTable(nCount);
        // This is the same table StringsFR.cpp registers under LANGUAGE_NEUTRAL, so a French user
        // sees identical texts in either edition.
        AddStringTable(LANGUAGE_FRENCH, pTable, nCount);
    }
};
}

// A function-local static: the bundle is built once, on the first call, under C++'s thread-safe
// static initialization, and it lives to the end of the program. StringsFR.cpp defines the same
// three functions, so a build links exactly one of the two files.
const CResourceBundle& VantorResources()
{
    // The tables are added in the constructor, so every caller sees the English and French tables
    // already in place.
    static const CEditionBundle s_bundle;
    return s_bundle;
}

// Matches the name passed to CResourceBundle above; the French edition returns "VantorFR".
const char* VantorEditionName()
{
    return "Vantor";
}

// This edition's window class for the address entry control; the French edition returns
// "MaskAddr16FR", so each edition uses its own class name.
const char* VantorMaskAddrClassName()
{
    return "MaskAddr16";
}

// Joins the module chain while the library loads.
static const CResourceBundle& s_bundleAtLoad = VantorResources();
