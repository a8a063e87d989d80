// CTagTopicNode: one I/O block of a device in the channel tree.
#pragma once

#include "TreeNode.h"

class CTagTopic;

class CTagTopicNode : public CTreeNode
{
public:
    static constexpr WORD NODE_TYPE = 10000;
    CTagTopicNode() : CTreeNode(NODE_TYPE) {}

    int m_nEquip = 256;
    int m_nPosition = 999999;
    CTagTopic* m_pTopic = nullptr;
};
