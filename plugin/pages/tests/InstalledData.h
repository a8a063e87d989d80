// The installed descriptions (data/xml) of the source tree, loaded as a window
// loads them: the tree's root, and the profiles and constants into the resources.
#pragma once

#include "ShippedDescription.h"

inline std::unique_ptr<CAppParamGroup> LoadInstalledDescription(const char* pszName, CAppResources* pResources)
{
    return LoadDataDescription(pszName, pResources);
}
