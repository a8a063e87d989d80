// The English edition's string table.
#include "vantor/VantorResource.h"

#include <iterator>

namespace {
const ST_STRING_RESOURCE kStrings[] = {
    {IDS_APP_BIT_SIZE, "Bit size error in param %s."},
    {IDS_APP_KEY_EMPTY, "Trying to get a param from %s (%s) but the key is empty."},
    {IDS_APP_PARAM_NOT_FOUND, "Trying to get the param %s from %s (%s) but the param is not found."},
    {IDS_APP_BAD_BASE, "Bad base %lu entered in %s."},
    {IDS_APP_EMPTY_DWORD, "Trying to convert empty string in a dword."},
    {IDS_APP_CHANGE_TYPE, "Error changing type of a variant."},
    {IDS_APP_ERROR, "Error: "},
    {IDS_APP_ERROR_FILE, "File %s. "},
    {IDS_APP_ERROR_PARENT, "%s. "},
};

struct CEditionBundle : CResourceBundle
{
    CEditionBundle() : CResourceBundle("Vantor") { AddStringTable(LANGUAGE_NEUTRAL, kStrings, std::size(kStrings)); }
};
}

const CResourceBundle& VantorResources()
{
    static const CEditionBundle s_bundle;
    return s_bundle;
}

const char* VantorEditionName()
{
    return "Vantor";
}

// Joins the module chain while the library loads.
static const CResourceBundle& s_bundleAtLoad = VantorResources();
