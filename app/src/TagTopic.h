// CTagTopic: one I/O block of a device and its items, kept in the order the
// insertion rule gives them.
#pragma once

#include "common/PluginInterface.h"
#include "platform/ui/Messages.h"

#include <list>
#include <memory>

class CTagTopicNode;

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
