// Text ids of the channel checks, the TCP/IP validators and the online status
// texts. The texts are in ToolEIPStrings.cpp, in English and French (the CIP
// status descriptions in English only).
#pragma once

#include "platform/String.h"

enum : unsigned
{
    IDS_TOOL_LOOPBACK_DEVICE = 11036,   // "The device IP address is identical to the address of the module. ..."
    IDS_TOOL_NETWORK_ZERO = 11037,      // "... All of the bits of network address portion ... are set to 0."
    IDS_TOOL_LOOPBACK_ADDRESS = 11060,  // "The IP address cannot be a loopback address (127.0.0.0 to 127.255.255.255)."
    IDS_TOOL_UNKNOWN_CIP = 11056,       // "Unknown CIP Status"
    IDS_TOOL_FIRST_BYTE = 11179,        // "... First byte of this address should be between 1 and 223."
    IDS_TOOL_HOST_ZERO = 11182,         // "... All of the bits of host address portion ... are set to 0"
    IDS_TOOL_BAD_GATEWAY = 11183,       // "Invalid  Gateway IP Address. ..."
    IDS_TOOL_COMMAND_FAILED = 11367,    // "The command %s has failed.\n\nstatus(0x%X): %s"
    IDS_TOOL_SET_CHASSIS_SIZE = 11368,  // "Set chassis size"
    IDS_TOOL_RESET_MODULE = 11390,      // "Reset module"
    IDS_TOOL_GET_CHASSIS_SIZE = 11391,  // "Get chassis size" (the tool's own: a failed read is reported)
    IDS_TOOL_TOO_MANY_PACKETS = 11473,
    IDS_TOOL_TOO_MANY_CONNECTIONS = 11474,
    IDS_TOOL_TOO_MANY_DEVICES = 11475,
    IDS_TOOL_IMAGE_TOO_LARGE = 11476,
    IDS_TOOL_BROADCAST = 11526,         // "Broadcast address is not allowed as IP Address."
    IDS_TOOL_DRIVER_NO_RESPONSE = 11554,
    IDS_TOOL_DRIVER_NOT_CONFIGURED = 11555,
    IDS_TOOL_DRIVER_NOT_PRESENT = 11556,
    IDS_TOOL_DRIVER_ERROR = 11557,
    IDS_TOOL_DEVICE_ERROR = 11563,
    IDS_TOOL_CONN_FAILURE0 = 40000,     // + extended status of general status 0x01
    IDS_TOOL_CIP_DESCRIPTION0 = 40801,  // 40801..40817 by general status
};

// The text of the id in the current language; empty when there is none.
CString LoadToolString(unsigned nId);
