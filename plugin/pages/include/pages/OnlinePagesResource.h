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
};

// The text of the id in the current language; empty when the bundle lacks it.
CString LoadOnlineString(UINT nId);
