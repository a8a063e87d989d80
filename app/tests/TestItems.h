// An item record as the plug-in hands it to the item database.
#pragma once

#include "common/PluginInterface.h"

#include <cstring>

inline CTagItem MakeTagItem(const char* pszName, int nType, DWORD dwOffset, int nIOType = 0, int nCategory = 1,
                            DWORD dwCount = 1, BYTE byReadOnly = 0)
{
    CTagItem item{};
    std::strncpy(item.m_szName, pszName, 32);
    item.m_nTagType = nType;
    item.m_dwOffset = dwOffset;
    item.m_nIOType = nIOType;
    item.m_enCategory = nCategory;
    item.m_dwNbIfArray = dwCount;
    item.m_byIsReadOnly = byReadOnly;
    return item;
}
