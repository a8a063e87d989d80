// CTagEquipment: one device of the channel, its I/O blocks in declaration
// order and the modules of its rack-optimised connection.
#pragma once

#include "TagROModule.h"
#include "TagTopic.h"

#include <memory>
#include <vector>

class CTagEquipmentNode;

class CTagEquipment
{
public:
    int m_nEquip = -1;
    TAG_EQUIP_HANDLE m_hEquip = 0;
    CString m_strName;
    CString m_strKey;
    int m_bActif = 1;
    std::vector<std::unique_ptr<CTagTopic>> m_topics;
    std::vector<CTagROModule> m_roModules;
    std::unique_ptr<CTagEquipmentNode> m_pNode;

    CTagTopic* FindTopic(const char* pszKey, int* pnPosition = nullptr) const;
};
