// Taking the channel record the program hands over when a channel opens.
#pragma once

#include "common/PluginInterface.h"

// Resets the global state, checks the record's size and version (refusals are
// written at level 0 each time, nothing stored), then keeps its values and
// reads the protocol description. A board or channel out of range throws,
// after the values before it were stored. A null record throws "Bad pointer".
void TakeConfigInfo(const ST_CONFIG_INFO* pInfo);
