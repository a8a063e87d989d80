// Resource data looked up across every bundle of one loaded module: a module
// may hold several bundles (the strings of its parts, its images), and a
// caller that knows only an address in the module wants whichever has the id.
#pragma once

#include "platform/Resource.h"

// Data of a type and id in any bundle of the module that holds the address;
// FALSE when none has it.
TARVIC_EXPORT BOOL AfxFindResourceDataOfModule(const void* pAddressInModule, UINT nId, UINT nType,
                                               const void*& pData, UINT& nSize);
