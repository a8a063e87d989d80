// CPageTagGen: the page "Item Identification" of the item properties sheet:
// where the item lies (block offset in the device, offset in the block, bit
// position of a bit item, PLC address, data type) and its name, which the
// user may change unless the item is read-only.
#pragma once

#include "TagTopic.h"

#include "platform/Object.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"

#include <memory>
#include <vector>

class CTagDatabase;

class CPageTagGen : public CPropertyPage, public CObject
{
    DECLARE_DYNCREATE(CPageTagGen)

public:
    CPageTagGen();

    CEdit m_editBitPosition;
    CStatic m_labelBitPosition;
    CString m_strAddress;
    // Given by the caller.
    CString m_strDataType;
    UINT m_nItemOffset = 0;
    UINT m_nBlockOffset = 0;
    UINT m_nBitPosition = 0;
    CTagItem* m_pItem = nullptr;
    CTagDatabase* m_pDb = nullptr;
    const std::vector<std::unique_ptr<CTagTopic>>* m_pTopics = nullptr;
    CString m_strName;

    BOOL OnInitDialog() override;
    // Reads the name back: FALSE (the sheet stays) when it is refused.
    BOOL OnKillActive() override;
};
