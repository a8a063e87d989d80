// String ids of the channel listing and its rules.
#pragma once

#include "platform/Resource.h"

enum : UINT {
    IDS_LST_PRODUCT_NAME = 11364,      // "Product Name"
    IDS_LST_CONFIG_SETTING = 11365,    // "     Configuration Setting\r\n"
    IDS_LST_CONNECTION = 11366,        // "Connection "
    IDS_LST_DEVICE = 11428,            // "Device"
    IDS_LST_STOPPED = 11596,           // "The listing of the channel stopped early: %s" (our id)
};

// The text of the id from the listing's own table; empty when it has none.
CString LoadListingString(UINT nId);
// A section title of the listing in the current language (the titles are written in English).
CString ListingTitle(const CString& strTitle);
