/*
 * Looks up one of a device's I/O blocks by exact key and returns the first match in declaration
 * order, also giving its index when asked; a null key or no match gives null.
 */
#include "TagEquipment.h"

#include "TagEquipmentNode.h"
#include "TagTopicNode.h"

CTagTopic* CTagEquipment::FindTopic(const char* pszKey, int* pnPosition) const
{
    if (!pszKey) return nullptr;
    for (size_t i = 0; i < m_topics.size(); ++i) {
        if (m_topics[i]->m_strKey == pszKey) {
            if (pnPosition) *pnPosition = static_cast<int>(i);
            return m_topics[i].get();
        }
    }
    return nullptr;
}
