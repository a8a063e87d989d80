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
    // Connections.
    IDS_CONN_NOT_A_DWORD = 11297,       // "The field %s of the param %s cannot be converted in a DWORD.\n"
    IDS_CONN_BAD_IO_TYPE = 11352,       // "A module of this device has not the right IO type in rackopt.xml\n"
    IDS_CONN_NO_TRIGGER = 11527,
    IDS_CONN_TRIGGER_NOT_32 = 11528,
    IDS_CONN_NO_PARAMETERS = 11529,
    IDS_CONN_PARAMETERS_NOT_32 = 11530,
    IDS_CONN_NO_CLASS1 = 11406,
    IDS_CONN_NO_CYCLIC = 11532,
    IDS_CONN_APP_TYPE = 11408,
    IDS_CONN_DIRECTION = 11409,
    IDS_CONN_OT_FIXED = 11410,
    IDS_CONN_TO_FIXED = 11531,
    IDS_CONN_OT_SLOT_BYTES = 11411,
    IDS_CONN_TO_SLOT_BYTES = 11412,
    IDS_CONN_OT_FORMAT = 11413,
    IDS_CONN_TO_FORMAT = 11414,
    IDS_CONN_OT_TYPE = 11415,
    IDS_CONN_TO_TYPE = 11416,
    IDS_CONN_OT_PRIORITY = 11417,
    IDS_CONN_TO_PRIORITY = 11418,
    IDS_CONN_RPI_DIFFERENT = 11260,
    IDS_CONN_RPI_ABOVE_MAX = 11371,
    IDS_CONN_RPI_BELOW_MIN = 11372,
    IDS_CONN_RPI_MAX_ABOVE = 11373,
    IDS_CONN_RPI_MIN_BELOW = 11374,
    IDS_CONN_RPI_RANGES = 11375,
    IDS_CONN_OUTPUT_MODE = 11267,
    IDS_CONN_OUTPUT_MODE_HELP = 11268,
    IDS_CONN_MODE0 = 11269,             // 11269 + bit: "NULL", "Multicast", "Point to Point", "Reserved"
    IDS_CONN_OUTPUT_TYPE = 11273,
    IDS_CONN_OUTPUT_TYPE_HELP = 11274,
    IDS_CONN_FIXED = 11275,
    IDS_CONN_INPUT_TYPE = 11277,
    IDS_CONN_INPUT_TYPE_HELP = 11278,
    IDS_CONN_INPUT_MODE = 11279,
    IDS_CONN_INPUT_MODE_HELP = 11280,
    IDS_CONN_TRIGGER = 11281,
    IDS_CONN_TRIGGER_HELP = 11282,
    IDS_CONN_TRIGGER0 = 11283,          // 11283 + bit: "Cyclic", "Change of State", "Application"
    IDS_CONN_PRIORITY = 11337,
    IDS_CONN_PRIORITY_HELP = 11338,
    IDS_CONN_PRIORITY0 = 11339,         // 11339 + bit: "Low", "High", "Scheduled", "Urgent"
    IDS_CONN_INPUT_TRANSFER = 11537,
    IDS_CONN_OUTPUT_TRANSFER = 11538,
    IDS_CONN_INPUT_TRANSFER_HELP = 11539,
    IDS_CONN_OUTPUT_TRANSFER_HELP = 11540,
    IDS_CONN_FORMAT0 = 11541,           // 11541 + format: the real-time transfer formats 0 to 4
    IDS_CONN_PARAM_NOT_FOUND = 11259,   // "Connection %s: the param %s is not found the EDS.\n"
    IDS_CONN_OUTPUT_SIZE = 11261,
    IDS_CONN_OUTPUT_SIZE_HELP = 11262,
    IDS_CONN_INPUT_SIZE = 11263,
    IDS_CONN_INPUT_SIZE_HELP = 11264,
    IDS_CONN_BYTES = 11265,
    IDS_CONN_EDS_DEFAULT_SIZE = 11313,
    IDS_CONN_CANNOT_CALCULATE = 11162,
    IDS_CONN_NO_INPUT_SIZE = 11311,
    IDS_CONN_NO_OUTPUT_SIZE = 11312,
    IDS_CONN_WORD_INPUT = 11519,
    IDS_CONN_WORD_OUTPUT = 11520,
    IDS_CONN_MAX_LIMITED = 11521,
    IDS_CONN_SIZE_LIMITED = 11522,
    IDS_CONN_DEFAULT_LIMITED = 11523,
    IDS_CONN_ENUM_ABOVE_LIMIT = 11524,
    IDS_CONN_GROUP_NOT_FOUND = 11388,
    IDS_CONN_MODULE_NOT_IN_RACKOPT = 11377,
    IDS_CONN_RACKOPT_ON_DEVICE = 11389,

    // Assemblies and variants.
    IDS_ASSEM_SELF_REFERENCE = 11291,
    IDS_ASSEM_NESTING = 11360,
    IDS_ASSEM_NOT_NUMERIC = 11334,
    IDS_ASSEM_TRUNCATED = 11184,
    IDS_ASSEM_OFFSET_ABOVE_PARAM = 11158,
    IDS_ASSEM_NO_RACK_SIZE = 11343,
    IDS_ASSEM_COLLECT_SELF = 11472,
    IDS_VARIANT_NO_SWITCH = 11401,
    IDS_VARIANT_NO_ENTRY = 11402,
    IDS_VARIANT_TWO_ENTRIES = 11123,
    IDS_VARIANT_NOT_NUMERIC = 11145,
    IDS_VARIANT_OFFSET_ABOVE = 11159,
    IDS_VARIANT_COUNT_ABOVE = 11165,
    IDS_VARIANT_NO_FIELD = 11164,
    IDS_VARIANT_CHOOSE = 11295,
    IDS_VARIANT_CHOOSE_HELP = 11296,
    IDS_VARIANT_SLOT = 11424,           // "Slot %s." (our id)
    IDS_ASSEM_TOO_LARGE = 11425,        // an assembly beyond the size the tool builds (our id)
    IDS_ASSEM_TOO_MUCH_WORK = 11426,    // nested members beyond the work one build may do (our id)

    // End-of-file steps and rack-optimised adapters.
    IDS_EDS_CONTROLNET = 11307,
    IDS_EDS_NEITHER_EIP_NOR_MODULAR = 11323,
    IDS_EDS_REQUIRED_KEY = 11394,
    IDS_EDS_FIELD_TOO_LARGE = 11209,
    IDS_EDS_RACKOPT_FAILED = 11303,
    IDS_EDS_BAD_FORMAT_FILE = 11096,

    // The device library: catalogue, loading, import and display filter.
    IDS_LIB_CANNOT_OPEN = 11095,        // "Impossible to open %s."
    IDS_LIB_NO_EDS_FILE = 11108,        // "Error. EDS file not found."
    IDS_LIB_FILTER_DEVICES = 11286,     // "Display Devices"
    IDS_LIB_FILTER_MODULES = 11287,     // "Display Modules and Chassis"
    IDS_LIB_FILTER_ALL = 11288,         // "Display all Nodes"
    IDS_LIB_EMPTY = 11308,              // "[Empty]"
    IDS_LIB_UNKNOWN_MODULE = 11309,     // "Unknow module(ExternalID = %s)."
    IDS_LIB_NO_MODULE = 11310,          // "No EDS file in base of module with ExternalID= %s\n"
    IDS_LIB_UNKNOWN_CHASSIS = 11314,    // "Unknow chassis"
    IDS_LIB_REQUIRED_FILE = 11421,      // "Fatal error. Impossible to open %s. ..."
    IDS_LIB_SAVE_FAILED = 11600,        // "Impossible to save %s."
    IDS_LIB_TEMPLATE_FAILED = 11601,    // "Impossible to load %s."
    IDS_LIB_BAD_EDS_TYPE = 11602,       // "Bad EDS type %d."
    IDS_LIB_ADD_ELEMENT = 11603,        // "Error returned by OstrelXML_AddElement."
    IDS_LIB_PARAM_NOT_FOUND = 11604,    // "%s parameter not found in %s.\n"
    IDS_LIB_GENERIC_MISSING = 11605,    // "The generic EDS %s is not found.\n"
    IDS_LIB_TEMPLATE_ANALYSIS = 11606,  // "%s file: analyze error."
    IDS_LIB_WAIT_TITLE = 11607,         // "Loading XML base"
    IDS_LIB_WAIT_TEXT = 11608,          // "Please wait loading of device library:"
    IDS_LIB_WAIT_NODE = 11609,          // "Adding node for %s"
    IDS_LIB_UPDATE_ABSENT = 11610,      // "The file %s is absent. ..."
    IDS_LIB_UPDATE_NOT_IN_LIBRARY = 11611, // "The file %s is not in the device library. ..."
    IDS_LIB_UPDATE_DATES = 11612,       // "The EDS %s saved in the configuration and ... different date."
    IDS_LIB_UPDATED = 11613,            // "This Tarvic has updated the device library ..."
    IDS_LIB_DUPLICATE = 11614,          // "EDS already in the device library."
    IDS_LIB_UNKNOWN_TYPE = 11616,       // "Unknown Product Type %d"
    IDS_LIB_ASK_SAME = 11617,           // "A duplicate EDS for the same %s device ..."
    IDS_LIB_ASK_REVISION = 11618,       // "An EDS for the same %s device but with different file version ..."
    IDS_LIB_NOT_BARE = 11619,           // "The name %s from %s is not a plain file name; it is skipped."
    IDS_LIB_BASE_ERROR = 11620,         // "Error. The EDS base is empty or access to the EDS base returns an error.\n"
    IDS_LIB_COPY_FAILED = 11621,        // "Impossible to copy %s to %s."
    IDS_LIB_REVISION_SUFFIX = 11622,    // " Revision %d.%d"
    IDS_LIB_NOW_HOLDS = 11625,          // "The device library now holds %s for %s, in place of %s." (our id)
    IDS_LIB_IMPORT_UNFINISHED = 11628,  // "An import into the device library did not finish: ..." (our id)
    IDS_LIB_COPY_DISK_FULL = 11629,     // "The disk is full: impossible to copy %s to %s ..." (our id)
    IDS_LIB_NOT_PLACED_DISK_FULL = 11630, // "The disk is full: %s could not be put into the device library ..." (our id)
    IDS_LIB_NOT_PLACED = 11631,         // "%s could not be put into the device library: %s could not be written." (our id)
    IDS_LIB_IMPORT_UNDONE = 11632,      // "An import into the device library was cut short: ..." (our id)
    IDS_LIB_IMPORT_FINISHED = 11633,    // "An import into the device library cut short at its end was finished: ..." (our id)
    IDS_LIB_IMPORT_NOT_RECOVERED = 11634, // "An import into the device library was cut short and could not be undone ..." (our id)
    IDS_LIB_IMPORT_MORE_NAMES = 11635,  // " and %d more" (our id)

    // Device nodes: EDS load and release, proxies, racks and connections.
    IDS_DEV_ANALYZE_ERROR = 11128,      // "Error analyzing file %s."
    IDS_PROXY_PARAM_WARNING = 11142,    // "Warning: Param %s: %s \n"
    IDS_PROXY_ENUM_DEFAULT = 11427,     // "The parameter %s has a default value which is not in his enumeration.\n"
    IDS_DEV_ANALYZING = 11304,          // "Analyzing  (%d) %s."
    IDS_DEV_WAIT_ANALYZING = 11305,     // "Please wait analyzing EDS files"
    IDS_DEV_RACK_OPTIMIZATION = 11348,  // "Rack Optimization"
    IDS_DEV_TRANSPORT_UNSUPPORTED = 11419, // "Connection %s: Transport type not supported.\n"
    IDS_DEV_NO_GROUP = 11292,           // "No Group Specified"
    IDS_DEV_SLOT_COUNT = 11623,         // "The rack of %s gives %lu slots, more than %d: ..." (our id)
    IDS_DEV_RACK_OPT_NOT_CARRIED = 11651, // "The adapter %s cannot carry its modules by Rack Optimization: ..." (our id)

    // Tree commands of the channel, the device library and the network.
    IDS_CMD_DELETE_DEVICE = 11172,      // "Delete this device?"
    IDS_CMD_FROM_GENERIC = 11317,       // " (from Generic EDS)"
    IDS_CMD_IMPORT_NETWORK = 11354,     // "Do you want to replace your configuration by the network devices list ?"
    IDS_CMD_REPLACE_DEVICE = 20117,     // "Replace device with IP address  %0.3d.%0.3d.%0.3d.%0.3d ?"
    IDS_CMD_MAX_DEVICES = 20140,        // "Impossible to insert this device in the configuration: ..."
};

// The bundle of these texts (its own tables, whatever else is loaded).
const CResourceBundle& UserResources();
// The text of the id; empty when the bundle lacks it.
CString LoadUserString(UINT nId);
// The text in the language asked for, whatever the run's (empty when that table lacks it).
CString LoadUserString(UINT nId, EN_LANGUAGE enLanguage);
