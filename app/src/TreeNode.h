// CTreeNode: the data object behind an item of the program's tree controls:
// a node type word and two further words the node's owner uses as it likes.
#pragma once

#include "platform/Types.h"

class CTreeNode
{
public:
    explicit CTreeNode(WORD wType = 0) : m_wType(wType) {}
    virtual ~CTreeNode() = default;
    CTreeNode(const CTreeNode&) = delete;
    CTreeNode& operator=(const CTreeNode&) = delete;

    WORD GetType() const { return m_wType; }
    void SetType(WORD wType) { m_wType = wType; }

protected:
    WORD m_wType;
    WORD m_wWord1 = 0;
    WORD m_wWord2 = 0;
};
