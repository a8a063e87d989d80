// CTagTopic: one I/O block of a device and its items, kept in the order the
// insertion rule gives them.
#pragma once

#include "common/PluginInterface.h"
#include "platform/ui/Messages.h"

#include <cstring>
#include <list>
#include <memory>

class CTagTopicNode;

// The text of a fixed field of an item record: up to its first 0, never past the field (a damaged record
// may lack its terminator).
inline CString BoundedText(const char* psz, size_t nMax)
{
    return CString(psz, static_cast<int>(::strnlen(psz, nMax)));
}
inline CString ItemName(const CTagItem& item)
{
    return BoundedText(item.m_szName, sizeof item.m_szName);
}

class CTagTopic
{
public:
    HTREEITEM m_hItem = nullptr;
    CString m_strRoot;
    CString m_strName;
    CString m_strKey;
    int m_nInputSize = 0;
    int m_nOutputSize = 0;
    int m_nImage = 0;
    std::list<CTagItem> m_items;
    std::unique_ptr<CTagTopicNode> m_pNode;

    int GetSize(BOOL bOutput) const { return bOutput ? m_nOutputSize : m_nInputSize; }
};
