// Text ids of the online services (driver access, commands, network scan).
#pragma once

#include "platform/String.h"

enum : unsigned
{
    IDS_ONLINE_FUNCTION_FAILED_LAN = 11429, // "Error. The function "%s" returns %lu. Please verify ..."
    IDS_ONLINE_FUNCTION_FAILED = 11430,     // "Error. The function "%s" returns %lu."
    IDS_ONLINE_OFFLINE_REFUSED = 11431,
    IDS_ONLINE_START_TIMEOUT = 11432,       // "Error. The EtherNet/IP stack did not start within %lu ms ..."
    IDS_ONLINE_STACK_HELD = 11433,          // 11432 when another process holds the stack (ours)
    IDS_ONLINE_DOWNLOAD_DONE = 11437,
    IDS_ONLINE_DOWNLOAD_FAILED = 11438,
    IDS_ONLINE_ONLINE = 11442,
    IDS_ONLINE_OFFLINE = 11443,
    IDS_ONLINE_DIAG_FAILED = 11550,
    IDS_ONLINE_BROADCAST = 11193,
    IDS_ONLINE_NO_FTP_PATH = 12000,
    IDS_ONLINE_ACTION = 11218,              // "Online Action"
    IDS_ONLINE_NO_DEVICE = 35005,           // "No EtherNet/IP device"
    IDS_SCAN_DETECTING = 12101,             // "Devices Detection..."
    IDS_SCAN_STATIONS = 12102,              // "%d EtherNet/IP Stations Detected"
    IDS_SCAN_DEVICE_DETECTED = 12103,       // "Device detected: %s"
    IDS_SCAN_DUPLICATE = 12104,             // "Duplicate IP address on the network: %s\n"
    IDS_SCAN_HOLD_FAILED = 12105,           // "Error during the creation of the dynamic device %d.%d.%d.%d.\n"
    IDS_SCAN_EXCEPTION = 12106,             // "Exception in the function %s.\n"
    IDS_SCAN_EDS_NOT_FOUND = 12107,         // "EDS file not found in base for the device %s Version %02d.%02d\n"
    IDS_SCAN_NO_CHASSIS = 12108,            // "Device %03d.%03d.%03d.%03d : EDS file for chassis is not in ..."
    IDS_SCAN_NO_MODULE_ADDRESS = 12109,     // "The module's IP address (TCPIP\GEN_IPADDR) is not configured.\n"
    // Why a value an online page or window shows empty was not read.
    IDS_NOT_READ_YET = 21560,               // "Not read from the device yet."
    IDS_NOT_READ_NOT_GIVEN = 21562,         // "Not read: the device did not give this value."
    IDS_NOT_READ_FAILED = 21563,            // "Not read: the read of the device failed."
};

// The text of the id, or "String %d not found".
CString LoadResourceString(unsigned nId);
