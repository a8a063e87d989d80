// CTagEquipmentNode: the item folder of a device in the channel tree.
#pragma once

#include "TreeNode.h"

class CTagEquipment;

class CTagEquipmentNode : public CTreeNode
{
public:
    static constexpr WORD NODE_TYPE = 10001;
    explicit CTagEquipmentNode(CTagEquipment* pEquipment) : CTreeNode(NODE_TYPE), m_pEquipment(pEquipment) {}
    CTagEquipment* GetEquipment() const { return m_pEquipment; }

private:
    CTagEquipment* m_pEquipment;
};
