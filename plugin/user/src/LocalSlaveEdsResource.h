// Ids of the adapter EDS's templates and messages.
#pragma once

#include "platform/Resource.h"

enum : UINT {
    IDR_SLAVE_EDS_CONNECTION = 288, // one [Connection Manager] entry
    IDR_SLAVE_EDS_ASSEMBLY = 289,   // one [Assembly] entry
    IDR_SLAVE_EDS_CAPACITY = 290,   // [Capacity]
    IDR_SLAVE_EDS_FILE = 291,       // [File]
    IDR_SLAVE_EDS_DEVICE = 292,     // [Device] and [Device Classification]
    IDR_SLAVE_EDS_HEADER = 293,     // the file header
    IDR_SLAVE_EDS_ADDRESS = 295,    // the scanner address block
};

enum : UINT {
    IDS_SLAVE_EDS_INIT = 11378,
    IDS_SLAVE_EDS_RUN = 11379,
    IDS_SLAVE_EDS_TIME = 11380,
    IDS_SLAVE_EDS_GROUP = 11381,
    IDS_SLAVE_EDS_CONFIG = 11382,
    IDS_SLAVE_EDS_CONNECTION2 = 11383,
    IDS_SLAVE_EDS_CONNECTION1 = 11384,
    IDS_SLAVE_EDS_ASSEM1 = 11385,
    IDS_SLAVE_EDS_ASSEM2 = 11386,
    IDS_SLAVE_EDS_CREATE = 11387,
    IDS_SLAVE_EDS_ASSEMBLY_TEXT = 11391,   // "[Assembly]\r\n\r\n"
    IDS_SLAVE_EDS_CONNECTION_TEXT = 11393, // "[Connection Manager]\r\n\r\n"
    IDS_SLAVE_EDS_INSTANCE = 11597,        // an assembly instance above 255 (our id)
    IDS_SLAVE_EDS_TEMPLATE = 11598,        // a template entry of the wrong kind (our id)
};

// The text of the id from the adapter EDS's own table; empty when it has none.
CString LoadSlaveEdsString(UINT nId);
// The template's bytes; empty when it is missing.
CString LoadSlaveEdsTemplate(UINT nId);
