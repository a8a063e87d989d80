// Text ids of the page initialisation and check rules and of the module's and
// EDS parameters' link windows. Texts in PageRuleStrings.cpp, English and French.
#pragma once

#include "platform/String.h"

enum : unsigned
{
    IDS_PAGE_LOOPBACK_MODULE = 11035, // "The module IP address is identical to the address of the device n°%d. ..."
    IDS_PAGE_STRING_TOO_LONG = 11043, // "Error. The entered value has a size of %lu. The maximum size ..."
    IDS_PAGE_STRING_TOO_SHORT = 11044,
    IDS_PAGE_SNMP_CHARACTERS = 11176,
    IDS_PAGE_BAD_MASK = 11181,
    IDS_PAGE_HOST_CHARACTERS = 11194,
    IDS_PAGE_MUST_MATCH = 11327,
    IDS_PAGE_COMPATIBLE = 11328,
    IDS_PAGE_DHCP_NUMBER = 11483,     // then 11484..11487: the DHCP list's column titles
};

CString LoadPageRuleString(unsigned nId);
