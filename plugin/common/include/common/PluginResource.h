// String-table ids of the plug-in core (entry points, channel record, global
// state). The texts are in PluginStrings.cpp, in English and French.
#pragma once

#include "platform/Resource.h"
#include "platform/String.h"

enum : UINT {
    IDS_PROTOCOL_FILE_CORRUPT = 11147, // "FATAL : %s file is corrupt or not present"
    IDS_FATAL_OPEN = 11148,
    IDS_FATAL_CLOSE = 11149,
    IDS_FATAL_SAVE = 11150,
    IDS_FATAL_WRITE = 11151,
    IDS_FATAL_INSERT = 11152,
    IDS_FATAL_COMMAND = 11153,
    IDS_FATAL_ENABLE = 11154,
    IDS_FATAL_LABEL = 11155,
    IDS_FATAL_IMAGE = 11156,
    IDS_CONFIG_INFO_SIZE = 11157,      // the record's size differs from ours
    IDS_ITEM_NOT_INSERTED = 11163,     // "The item %s cannot be inserted."
    IDS_CONFIG_INFO_VERSION = 11185,   // "The version of this Tarvic and the DLL is not the same!"
    IDS_FATAL_INTERNAL = 11192,
    IDS_NETWORK_DETECTION_STARTED = 11439,
    IDS_NETWORK_DETECTION_FINISHED = 11440,
    IDS_TOO_MANY_LOCAL_SLAVES = 11477, // "... %lu local slaves ... more than %lu ..."
    IDS_TOO_MANY_DEVICES = 11482,      // "... more than %lu devices ..."
    IDS_MAX_LOCAL_SLAVES_REACHED = 11493,
    IDS_CANNOT_SAVE = 11551,           // "This configuration can not be saved. "
    IDS_PARAM_FILE_TOO_LARGE = 11627,  // "The file %s is larger than %lu MB ..." (our id)
    IDS_FATAL_SAVE_DISK_FULL = 11628,  // IDS_FATAL_SAVE when the disk is full, naming the file (our id)
};

// The core's bundle ("Tarvic_VidaziduVAdu"), built on first use.
const CResourceBundle& PluginResources();
// The text of the id in the current language; empty when the bundle lacks it.
CString LoadPluginString(UINT nId);
