// The library's French texts, shared by the two editions.
#pragma once

#include "vantor/VantorResource.h"

#include <cstddef>

const ST_STRING_RESOURCE* VantorFrenchTable(size_t& nCount);
