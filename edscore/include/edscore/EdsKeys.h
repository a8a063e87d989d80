// The keys of the EDS data tree and of the device nodes built from it, in one
// place for every part of the plug-in. Keys of the parameter tree compare
// without regard to case; the keyword lists compare exactly.
#pragma once

// ---------------------------------------------------------------------------
// The device library tree (root of the library window, read from "lib_tcp.xml")

inline constexpr char LIB_FILE_NAME[] = "lib_tcp";            // loaded as "lib_tcp.xml"
inline constexpr char LIB_ROOT_KEY[] = "SYS_ROOT";            // its top-level group
// Init picks between these two lists by CAnalyzeEDS::EN_MODE, 1 this one and 2 the next. The
// keyword table is built once per object and later Init calls change nothing, so switching modes
// needs a fresh CAnalyzeEDS.
inline constexpr char KEY_EDS_LIST_FULL[] = "KEY_EDS_LIST_FULL"; // keyword list, analysis mode 1
inline constexpr char KEY_EDS_LIST_FAST[] = "KEY_EDS_LIST_FAST"; // keyword list, analysis mode 2
inline constexpr char KEY_RACK_OPTIMIZATION[] = "RACK_OPTIMIZATION";
// The backslash, doubled in the literal, separates a group from its member as in the other path
// keys here, so this key and the next reach the ADAPTERS and MODULES children of the group keyed
// just above.
inline constexpr char KEY_RACK_OPT_ADAPTERS[] = "RACK_OPTIMIZATION\\ADAPTERS";
inline constexpr char KEY_RACK_OPT_MODULES[] = "RACK_OPTIMIZATION\\MODULES";
inline constexpr char KEY_CONN_LIMIT_TRIGGER[] = "CONN_LIMIT\\TRIGGER_AND_TRANSPORT";
inline constexpr char KEY_CONN_LIMIT_PARAMETERS[] = "CONN_LIMIT\\CONNECTION_PARAMETERS";
inline constexpr char KEY_ETHERNETIP_EDS[] = "ETHERNETIP_EDS"; // template of a fully analysed node
inline constexpr char KEY_TEMPLATE_EDS[] = "TEMPLATE_EDS";     // template of a library entry
inline constexpr char KEY_ETHERNETIP[] = "ETHERNETIP";         // display group: EtherNet/IP devices
inline constexpr char KEY_OTHER_EDS[] = "OTHER_EDS";           // display group: the others
// Both fields are %d, so the sizes must be passed as int. Sizes 4 and 8 give the name "Size OT:4
// Size TO:8".
inline constexpr char FMT_RACK_OPT_SIZES[] = "Size OT:%d Size TO:%d"; // display name of a MODULES child

// Installation files of the EDS library folder.
inline constexpr char EDS_GENERIC_FILES[][24] = {"QNEMOnly.eds", "QNGeneric.eds", "QNAdvance.EDS",
    "QNGenericChassis.eds", "QNLocalSlave.eds"};
// The same name as the last member of EDS_GENERIC_FILES, kept apart so that code can name this one
// file. Any name added to that array must fit its 24-byte rows: 23 characters and the terminating
// null.
inline constexpr char EDS_LOCAL_SLAVE_FILE[] = "QNLocalSlave.eds";
inline constexpr char EDS_TEMPLATE_FILE[] = "template.qn";
inline constexpr char EDS_RACKOPT_FILE[] = "rackopt.qn";
// The %s takes a text, so "Plant" gives "Plant_Scan.ini".
inline constexpr char FMT_SCAN_INI[] = "%s_Scan.ini";

// ---------------------------------------------------------------------------
// Reader kinds of the keyword lists (the value of each list entry)

enum EN_EDS_READER : int {
    // A list entry's value is one of these kinds, and CAnalyzeEDS::s_kinds holds one row per kind,
    // up to EN_READ_KIND_COUNT. The numbers must stay dense from 0, and a new kind goes just
    // before the count, which then grows by one. The default keyword entry uses -1, which is
    // outside this range.
    EN_READ_GROUP_START = 0,
    EN_READ_STRING = 1,
    EN_READ_NUMERIC = 2,
    EN_READ_STRING_INCREMENT = 3,
    EN_READ_PORT = 4,
    EN_READ_CONFIG_PARAM = 5,
    EN_READ_ENUM = 6,
    EN_READ_GROUP = 7,
    EN_READ_CONNECTION = 8,
    EN_READ_ASSEMBLY = 9,
    EN_READ_VARIANT = 10,
    EN_READ_RACK = 11,
    EN_READ_PROXY = 12,
    EN_READ_WIDTH = 13,
    EN_READ_QUERY = 14,
    EN_READ_TSPEC = 15,
    // Not a reader but the number of them, one past the highest kind (15). It sizes s_kinds, so it
    // must stay last.
    EN_READ_KIND_COUNT = 16,
};

// The key under which every [Port] entry ("Port1", "Port2" ...) is looked up.
inline constexpr char EDS_PORT_KEYWORD[] = "Portx";

// ---------------------------------------------------------------------------
// The EDS data tree (what the analyser builds under the caller's root)

inline constexpr char EDS_FILE[] = "FILE";
inline constexpr char EDS_FILE_DESCTEXT[] = "FILE\\DESCTEXT";
inline constexpr char EDS_FILE_CREATEDATE[] = "FILE\\CREATEDATE";
inline constexpr char EDS_FILE_CREATETIME[] = "FILE\\CREATETIME";
inline constexpr char EDS_FILE_MODDATE[] = "FILE\\MODDATE";
inline constexpr char EDS_FILE_MODTIME[] = "FILE\\MODTIME";
inline constexpr char EDS_FILE_REVISION[] = "FILE\\REVISION";
inline constexpr char EDS_DEVICE[] = "DEVICE";
// CAnalyzeEDS::EndCheckNumericSize reads keys of this group as DEVICE\<key> at the end of a run. A
// value above its maximum ends the check with 11209.
inline constexpr char EDS_DEVICE_VENDCODE[] = "DEVICE\\VENDCODE";
inline constexpr char EDS_DEVICE_VENDNAME[] = "DEVICE\\VENDNAME";
inline constexpr char EDS_DEVICE_PRODTYPE[] = "DEVICE\\PRODTYPE";
inline constexpr char EDS_DEVICE_PRODTYPESTR[] = "DEVICE\\PRODTYPESTR";
inline constexpr char EDS_DEVICE_PRODCODE[] = "DEVICE\\PRODCODE";
inline constexpr char EDS_DEVICE_MAJREV[] = "DEVICE\\MAJREV";
inline constexpr char EDS_DEVICE_MINREV[] = "DEVICE\\MINREV";
inline constexpr char EDS_DEVICE_PRODNAME[] = "DEVICE\\PRODNAME";
inline constexpr char EDS_DEVICE_CATALOG[] = "DEVICE\\CATALOG";
// The root's group of Param<n> parameters, which CAnalyzeEDS notes as m_pParams. An Enum<n> entry
// read right after its numeric parameter waits without a group and is folded into that parameter
// at the end of the file.
inline constexpr char EDS_PARAMS[] = "Params";
inline constexpr char EDS_CONNECTIONMANAGER[] = "CONNECTIONMANAGER";
inline constexpr char EDS_ASSEMBLY[] = "Assembly";
inline constexpr char EDS_CAPACITY_MAX_CIP_CONNECTIONS[] = "Capacity\\MaxCIPConnections";
inline constexpr char EDS_CAPACITY_MAX_CONSUMERS[] = "Capacity\\MaxConsumersPerMcast";
inline constexpr char EDS_CAPACITY_TSPEC1[] = "Capacity\\TSpec1";
inline constexpr char EDS_CAPACITY_TSPEC2[] = "Capacity\\TSpec2";
inline constexpr char EDS_MODULAR[] = "Modular";
inline constexpr char EDS_MODULAR_WIDTH[] = "Modular\\Width";
inline constexpr char EDS_MODULAR_RACK1[] = "Modular\\Rack1";
inline constexpr char EDS_MODULAR_DEFINE_SLOTS[] = "Modular\\DefineSlotsInRack";
// Written in capitals while the other Modular keys are not. Tree keys compare without regard to
// case, so both spellings reach the one Modular group; the keyword lists compare exactly.
inline constexpr char EDS_MODULAR_EXTERNALID[] = "MODULAR\\EXTERNALID";
inline constexpr char EDS_MODULAR_GENERICID[] = "MODULAR\\GENERICID";
inline constexpr char EDS_MODULAR_SLOTDISPLAYRULE[] = "MODULAR\\SLOTDISPLAYRULE";
inline constexpr char EDS_MODULAR_QUERY_PATH[] = "Modular\\Query\\PATH";
inline constexpr char EDS_MODULAR_QUERY_SERVICE[] = "Modular\\Query\\SERVICE";
inline constexpr char EDS_MODULAR_QUERY_PATTERN_SIZE[] = "Modular\\Query\\PATTERN_SIZE";
inline constexpr char EDS_MODULAR_QUERY_PATTERN[] = "Modular\\Query\\PATTERN";
inline constexpr char EDS_CONNECTING_SLOT[] = "CONNECTING_SLOT";
inline constexpr char EDS_PORT[] = "Port";
// Port numbers fill the %d: port 2 is stored as "Port\Port2", a member of the Port group keyed
// just above. Every such entry is still looked up in the keyword list under EDS_PORT_KEYWORD.
inline constexpr char FMT_EDS_PORT[] = "Port\\Port%d";
inline constexpr char EDS_PORT_TYPE_NAME[] = "Port Type Name";
inline constexpr char EDS_PORT_NAME[] = "Port Name";
inline constexpr char EDS_PORT_OBJECT[] = "Port Object";
inline constexpr char EDS_PORT_NUMBER[] = "Port Number";
inline constexpr char EDS_DEVICECLASSIFICATION[] = "DEVICECLASSIFICATION";
inline constexpr char EDS_CLASS_ETHERNETIP[] = "ETHERNETIP";
// Entry n of an enumeration gets the member "Value<n>" and, from the next format, "Text<n>". For n
// = 3 these are Value3 and Text3, and the shared number ties a value to its text.
inline constexpr char FMT_EDS_ENUM_VALUE[] = "Value%d";
inline constexpr char FMT_EDS_ENUM_TEXT[] = "Text%d";
// All three fields are texts (%s), so numbers must be formatted before they are passed. They fill
// the three places in the order given.
inline constexpr char FMT_EDS_TSPEC[] = "%s Connection Size %s Packet Per Second %s";
// The %s takes a text. With "X" this gives "243_Adapter_X_Connection1", and the next format gives
// "243_X_Assem1".
inline constexpr char FMT_RACK_OPT_ADAPTER_CONNECTION[] = "243_Adapter_%s_Connection1";
inline constexpr char FMT_RACK_OPT_ADAPTER_ASSEMBLY[] = "243_%s_Assem1";

// EDS types (EDS_TYPE).
enum EN_EDS_TYPE : int {
    // These values are stored under KEY_EDS_TYPE, so they must not be renumbered.
    // ST_CATALOG_ENTRY::nEdsType starts at 2, so a catalogue entry counts as neither chassis nor
    // module until it is set.
    EN_EDS_TYPE_CHASSIS = 0,
    EN_EDS_TYPE_MODULE = 1,
    EN_EDS_TYPE_ETHERNETIP = 2,
};

// ---------------------------------------------------------------------------
// Device nodes of a channel configuration (and the library's entries)

// Node kinds, told apart by the alias of the node's profile.
inline constexpr char ALIAS_EQUIPMENT_PROFILE_EIP[] = "EQUIPMENT_PROFILE_EIP";
inline constexpr char ALIAS_GRP_MODULE[] = "GRP_MODULE";
inline constexpr char ALIAS_SLAVE_EIP[] = "SLAVE_EIP";

// Stored keys of a device node.
inline constexpr char KEY_INF_FILE_NAME[] = "INF_FILE_NAME";
inline constexpr char KEY_INF_CATALOG[] = "INF_CATALOG";
inline constexpr char KEY_EDS_TYPE[] = "EDS_TYPE";
inline constexpr char KEY_IS_MODULAR[] = "IS_MODULAR";
inline constexpr char KEY_PARAMS_SAVED[] = "ParamsSaved";
// Numbers fill the %d, so 3 gives "GRP_CHASSISMODULE_3". The pattern on the next line matches
// every key this format makes because both share the prefix before the star.
inline constexpr char FMT_GRP_CHASSISMODULE[] = "GRP_CHASSISMODULE_%d";
inline constexpr char PATTERN_GRP_CHASSISMODULE[] = "GRP_CHASSISMODULE*";
inline constexpr char KEY_DISPLAY_SLOT[] = "DISPLAY_SLOT";
inline constexpr char KEY_CONFIGURED_CONN[] = "CONFIGURED_CONN";
inline constexpr char KEY_DISPLAYGRP_CONN[] = "DISPLAYGRP_CONN";
inline constexpr char KEY_DISPLAY_GROUPS[] = "DISPLAY_GROUPS";
inline constexpr char KEY_INPUT_GROUP[] = "Input_Group";
inline constexpr char KEY_OUTPUT_GROUP[] = "Output_Group";
inline constexpr char KEY_CONFIG_GROUP[] = "Config_Group";
// Keys the device profile gives a device node.
inline constexpr char KEY_COMMENT[] = "COMMENT";
inline constexpr char KEY_TOPIC_NAME[] = "TOPIC NAME";
inline constexpr char KEY_EQUIPMENT_STATE[] = "EQUIPMENT STATE";
inline constexpr char KEY_AUTOLINK[] = "AUTOLINK";
inline constexpr char KEY_KESTRANE_NUMBER[] = "KESTRANE NUMBER";
inline constexpr char KEY_NET_ENABLE_DHCP[] = "NET_ENABLE_DHCP";
inline constexpr char KEY_NET_DHCP_TYPE[] = "NET_DHCP_TYPE";
inline constexpr char KEY_NET_MAC_ADDRESS[] = "NET_MAC_ADDRESS";
inline constexpr char KEY_NET_HOST[] = "NET_HOST";
inline constexpr char KEY_NET_IPADDR[] = "NET_IPADDR";

// The rack group.
inline constexpr char KEY_ONLINE_CHASSIS_SIZE[] = "ONLINE_CHASSIS_SIZE";
// These keys share their prefix with the alias ALIAS_GRP_MODULE but are keys, not aliases: n = 2
// gives "GRP_MODULE_2".
inline constexpr char FMT_GRP_MODULE[] = "GRP_MODULE_%d";
inline constexpr char NAME_EMPTY_SLOT[] = "[Empty]";

// A module node.
inline constexpr char KEY_INDEX_SLOT[] = "INDEX_SLOT";
inline constexpr char KEY_MULTIPLE_SLOT[] = "MULTIPLE_SLOT";
inline constexpr char KEY_CONNECTING_SLOT[] = "CONNECTING_SLOT";
inline constexpr char KEY_IDENTIFY_MODULE[] = "IDENTIFY_MODULE";

// Profile groups of the windows' resources.
inline constexpr char KEY_SYS_CONST_GRP_CHASSISMODULE[] = "SYS_CONST\\GRP_CHASSISMODULE";
inline constexpr char KEY_SYS_CONST_GRP_MODULE[] = "SYS_CONST\\GRP_MODULE";
inline constexpr char KEY_SYS_CONST_CONN_TEMP[] = "SYS_CONST\\CONN_TEMP";
inline constexpr char KEY_SYS_CONST_EXP_CONN_PROPERTIES[] = "SYS_CONST\\EXP_CONN_PROPERTIES";
inline constexpr char KEY_SYS_CONST_HELP_RO_CONN[] = "SYS_CONST\\HELP_RO_CONN";

// Connection display groups ("DISPLAY_CONN" made unique).
inline constexpr char KEY_DISPLAY_CONN[] = "DISPLAY_CONN";
// Matches the plain key and every key made unique from it, since any suffix fits the star. A
// display group named with another prefix would be missed by it.
inline constexpr char PATTERN_DISPLAY_CONN[] = "DISPLAY_CONN*";
inline constexpr char KEY_CONNTYPE[] = "CONNTYPE";
inline constexpr char KEY_KEY_CONN[] = "KEY_CONN";
inline constexpr char KEY_GEN_INPUT_SIZE[] = "GEN_INPUT_SIZE";
inline constexpr char KEY_GEN_OUTPUT_SIZE[] = "GEN_OUTPUT_SIZE";
inline constexpr char KEY_GENERATE_ITEM[] = "GENERATE_ITEM";
inline constexpr char KEY_PARAMS_CLONED[] = "Params_cloned";
inline constexpr char KEY_GEN_RPI[] = "GEN_RPI";
inline constexpr char KEY_GEN_INPUT_MODE[] = "GEN_INPUT_MODE";
inline constexpr char KEY_GEN_OUTPUT_MODE[] = "GEN_OUTPUT_MODE";
inline constexpr char KEY_GEN_INPUT_TYPE[] = "GEN_INPUT_TYPE";
inline constexpr char KEY_GEN_OUTPUT_TYPE[] = "GEN_OUTPUT_TYPE";
inline constexpr char KEY_GEN_INPUT_PRIORITY[] = "GEN_INPUT_PRIORITY";
inline constexpr char KEY_GEN_OUTPUT_PRIORITY[] = "GEN_OUTPUT_PRIORITY";
inline constexpr char KEY_GEN_INPUT_TRIGGER[] = "GEN_INPUT_TRIGGER";
inline constexpr char KEY_GEN_INPUT_TRANSFERT[] = "GEN_INPUT_TRANSFERT";
inline constexpr char KEY_GEN_OUTPUT_TRANSFERT[] = "GEN_OUTPUT_TRANSFERT";
inline constexpr char KEY_GEN_CONN_ID[] = "GEN_CONN_ID";
inline constexpr char KEY_GEN_TIMEOUT_MULT[] = "GEN_TIMEOUT_MULT";
inline constexpr char KEY_GEN_INPUT[] = "GEN_INPUT";
inline constexpr char KEY_GEN_OUTPUT[] = "GEN_OUTPUT";
inline constexpr char KEY_GEN_CONFIGURATION[] = "GEN_CONFIGURATION";
inline constexpr char KEY_GEN_INPUT_TRANS_INHIBIT[] = "GEN_INPUT_TRANS_INHIBIT";
inline constexpr char KEY_GEN_OUTPUT_MULTICAST[] = "GEN_OUTPUT_MULTICAST";
inline constexpr char KEY_KEYING[] = "KEYING";
inline constexpr char KEY_KEYING_VENDOR[] = "KEYING_VENDOR";
inline constexpr char KEY_KEYING_PRODUCT_TYPE[] = "KEYING_PRODUCT_TYPE";
inline constexpr char KEY_KEYING_PRODUCT_CODE[] = "KEYING_PRODUCT_CODE";
inline constexpr char KEY_KEYING_MAJOR_VERSION[] = "KEYING_MAJOR_VERSION";
inline constexpr char KEY_KEYING_MINOR_VERSION[] = "KEYING_MINOR_VERSION";
inline constexpr char KEY_KEYING_CUSTOM[] = "KEYING_CUSTOM";
inline constexpr char KEY_DISPLAY_PATH[] = "DISPLAY_PATH";
inline constexpr char KEY_EXP_CONN_PROPERTIES[] = "EXP_CONN_PROPERTIES";
inline constexpr char KEY_RACK_OPT_MODULE_CONNECTION[] = "243_Module_Connection1"; // followed by the source key

// Application types of a connection (CONNTYPE).
enum EN_CONN_TYPE : int {
    // Only the first four values are distinct single bits (1, 2, 4, 8). The value 63 has the six
    // low bits set, so a bitwise test such as type & 4 also holds for it; compare connection types
    // for equality.
    EN_CONN_TYPE_LISTEN_ONLY = 1,
    EN_CONN_TYPE_INPUT_ONLY = 2,
    EN_CONN_TYPE_EXCLUSIVE_OWNER = 4,
    EN_CONN_TYPE_REDUNDANT_OWNER = 8,
    EN_CONN_TYPE_RACK_OPT_MODULE = 63,
    EN_CONN_TYPE_RACK_OPT_EDS = 64,
};
