// String-table ids of the online pages (diagnostics, online information,
// online parameters). The texts are in OnlinePagesStrings.cpp.
#pragma once

#include "platform/Resource.h"
#include "platform/String.h"

enum : UINT {
    IDS_DIAG_NO_CONNECTION = 11253,    // "No configured connection"
    IDS_DIAG_CNX_STAT_FAILED = 11455,  // "... connection %s. Error %d."
    IDS_DIAG_CNX_DATA_FAILED = 11456,
    IDS_DIAG_LOCAL_SLAVE = 11461,      // "Local Slave"
    IDS_DIAG_SLAVE_STAT_FAILED = 11462,
    IDS_DIAG_SLAVE_DATA_FAILED = 11463,
    IDS_DIAG_IO_DATA = 11470,          // "IO Data"
    IDS_DIAG_RESET_FAILED = 11471,
    IDS_DIAG_COUNTERS_FAILED = 11500,
    IDS_DIAG_NO_SLAVE_ID = 21500,      // "Error. Local slave identifier not found"
    IDS_DIAG_PAGE_TITLE = 21501,
    IDS_DIAG_GROUP_STATUS = 21502,
    IDS_DIAG_REFRESH_500 = 21503,
    IDS_DIAG_GROUP_COUNTERS = 21504,
    IDS_DIAG_COUNTERS_REFRESH = 21505,
    IDS_DIAG_COUNTERS_RESET = 21506,
    IDS_DIAG_NO_INFO = 21507,
    IDS_DIAG_GROUP_INPUT = 21508,
    IDS_DIAG_GROUP_OUTPUT = 21509,
    IDS_DIAG_LENGTH = 21510,
    IDS_DIAG_STATUS = 21511,
    IDS_INFO_GET_FROM_MODULE = 11315,
    IDS_INFO_RESET_MODULE = 11316,
    IDS_INFO_VENDOR_SPECIFIC = 11345,
    IDS_INFO_RESET_COMMAND = 11390,
    IDS_INFO_IDENTITY_DIFFERS = 11392,
    IDS_INFO_IDENTITY_NUMBERS = 11467,
    IDS_INFO_MODULE_DIFFERS = 11468,
    IDS_INFO_READ_ERROR = 11562,
    IDS_INFO_RESET_DEVICE_QUESTION = 11571,
    IDS_INFO_RESET_MODULE_QUESTION = 11572,
    IDS_INFO_PAGE_TITLE = 21520,
    IDS_INFO_REFRESH = 21521,
    IDS_INFO_IDENTITY = 21522,
    IDS_INFO_MANAGER = 21523,
    IDS_INFO_TCPIP = 21524,
    IDS_INFO_ETHERNET = 21525,
    IDS_INFO_OBJECT = 21526,
    IDS_INFO_RESET = 21527,
    IDS_INFO_DESCRIPTION = 21528,
};

// The text of the id in the current language; empty when the bundle lacks it.
CString LoadOnlineString(UINT nId);
