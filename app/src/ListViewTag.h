// CListViewTag: the input (kind 0) or output (kind 1) items of one I/O block
// of a device, as the channel's item database keeps them. Renames, deletions
// and additions go straight into the database and mark the channel's items.
#pragma once

#include "platform/ui/Frame.h"
#include "platform/ui/ImageList.h"

#include "common/PluginInterface.h"

#include <functional>

class CTagDatabase;
class CTagEquipment;
class CTagTopic;
class CTreeNode;
class CDocTag;

class CListViewTag : public CListView
{
    DECLARE_DYNCREATE(CListViewTag)

public:
    CListViewTag();
    ~CListViewTag() override;

    // The frame sets the kind once the list exists: the name column's heading follows it.
    void SetKind(int nKind);
    void ShowSelectedItem(const CTreeNode* pNode);
    void Fill(TAG_EQUIP_HANDLE hEquip, int nTopic);
    BOOL CanAddItems() const;
    void AddItems();
    void DeleteItems();
    // The end of a label edit: TRUE when the item took the new name.
    BOOL RenameItem(int nRow, const CString& strName);
    void ShowProperties();
    void SortByColumn(int nColumn);
    CTagEquipment* GetEquipment() const { return m_pEquipment; }
    CTagTopic* GetTopic() const { return m_pTopic; }
    // The texts of a row: data type and address columns.
    CString DataTypeText(const CTagItem& item) const;
    static CString AddressText(const CString& strRoot, const CTagItem& item, DWORD dwBase, int nAlignment);

    // The item sheets (definition and properties) of the item database: a
    // program's own function; without one nothing opens (result 2, cancel).
    using ItemSheetFunction = std::function<int(CListViewTag& view, CTagItem* pItem, BOOL bAdd)>;
    static void SetItemSheetFunction(ItemSheetFunction pfn);

    void OnInitialUpdate() override;
    int OnCreate(LPCREATESTRUCT lpcs) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    CDocTag* GetTagDocument() const;
    void SetRowTexts(int nRow, const CTagItem& item);
    void ResizeColumns();
    void SortRows();
    BOOL AnyEditableSelected() const;

    CTagEquipment* m_pEquipment = nullptr;
    CTagTopic* m_pTopic = nullptr;
    int m_nTopicIndex = -1;
    int m_nSortCode = 0;
    int m_nKind = 0;
    DWORD m_dwTopicOffset = 0;
    DWORD m_dwBase = 0;
    CImageList m_images;
    int m_nFirstFill = 1;
};
