// A channel device rebuilt from another EDS file of the library, its network
// identity and designation carried over and its configured connections dropped.
#pragma once

#include "platform/String.h"

class CAppParamGroup;
class CPropertySheet;
struct XML_ELEMENT;

// Builds the replacement from the catalogue entry's file, ends the device's
// sheet (Cancel) and pastes the replacement through the copy rule of its
// profile. The old device leaves the configuration only once the replacement
// is in it: when nothing can be built, or the paste is refused or cancelled,
// it stays as it was, with its tree items and declared items. TRUE when the
// replacement took its place (the old node is then deleted).
BOOL ChangeDeviceEdsFile(CPropertySheet* pSheet, CAppParamGroup* pDevice, XML_ELEMENT* pEntry);
