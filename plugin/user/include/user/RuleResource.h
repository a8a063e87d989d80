// Text ids of the EtherNet/IP rules (load/save, labels, publishing, EDS folder).
#pragma once

#include "platform/String.h"

enum : unsigned
{
    IDS_RULE_CAUTION = 11038,          // "Caution!\n\n"
    IDS_RULE_SAME_IP = 11041,          // " Two devices must not have the same IP address."
    IDS_RULE_SAME_NAME = 11042,        // " Two devices must not have the same device name."
    IDS_RULE_SAVE_QUESTION = 11143,    // "Do you want to save your configuration?"
    IDS_RULE_BAD_ADDRESS = 11144,      // "The configuration tool has detected incorrect address:"
    IDS_RULE_EDS_NOT_FOUND = 11173,    // "The EDS %s is not found."
    IDS_RULE_CONFIG_MODULE = 11228,    // "Configuration Module"
    IDS_RULE_OUTPUT_MODULE = 11229,    // "Output Module"
    IDS_RULE_INPUT_MODULE = 11230,     // "Input Module"
    IDS_RULE_PARAM_NOT_FOUND = 11231,  // "%s parameter not found in %s.\n"
    IDS_RULE_TCPIP_STATIC = 11234,     // then 11235 flash memory, 11236 BOOTP
    IDS_RULE_SLOT_TAKEN = 11249,       // "Slot taken by the module %s"
    IDS_RULE_CANNOT_CREATE = 11444,    // "Impossible to create %s file. Error %lu. %s"
    IDS_RULE_BUILDER_ERROR0 = 11446,   // + error 0..7
    IDS_RULE_EDS_DIR_FAILED = 11491,
    IDS_RULE_EDS_COPY_FAILED = 11525,
    IDS_RULE_ERRORS_1 = 20137,         // "Slot%s_Target_Error_Codes"
    IDS_RULE_ERRORS_0 = 20138,         // "Slot%s_Target_Error_Codes_0"
    IDS_RULE_ERRORS_0B = 20139,        // "Slot%s_Target_Error_Codes_1"
    IDS_RULE_RESERVED = 20141,         // "Slot%s_Reserved"
    IDS_RULE_LIBRARY_REBUILT = 11624,  // "The damaged device library catalogue %s ... %d entries." (our id)
    IDS_RULE_EDS_PLACE_FAILED = 11626, // "Error, the %s directory cannot be put in place: %s." (our id)
};

CString LoadRuleString(unsigned nId);
