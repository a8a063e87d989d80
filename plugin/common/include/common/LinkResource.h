// String-table ids of the link-window framework; texts in LinkStrings.cpp
// (English and French, bundle "Tarvic_VidaziduVAdu.link").
#pragma once

#include "platform/Resource.h"
#include "platform/String.h"

enum : UINT {
    IDS_LINK_EDS_NOT_FOUND = 11160,     // " EDS not found"
    IDS_LINK_CHOOSE_DEVICE = 11207,     // "Choose a Device"
    IDS_LINK_CHOOSE_DEVICE_HELP = 11208, // "Choose a device to add in the configuration"
    IDS_LINK_NETWORK_DETECTION = 11479, // "Network Detection"
    IDS_LINK_PARAM_LINKED = 20122,      // "This parameter is related to the number of the device. ..."
    IDS_LINK_NONE = 20124,              // "None"
    // Ours.
    IDS_LINK_FILE_EXISTS = 20710,       // "%s already exists in the device library. Replace it?"
    IDS_LINK_COPY_FAILED = 20711,       // "The file %s could not be copied into the device library (%s)."
};

// Dialog template and control ids of the file-exists question.
enum : UINT { IDD_FILE_EXIST = 11216, IDC_FILE_EXIST_DONT_ASK = 11219, IDC_FILE_EXIST_TEXT = 11220 };

// The text of the id from the framework's own table (empty when missing).
CString LinkLoadString(UINT nId);
