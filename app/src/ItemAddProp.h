// CItemAddProp: the sheet "Items Declaration" over one topic of a device, with
// up to four item pages; it also edits the topic's item-name root, which
// Cancel puts back. The caller settles the items' edit states afterwards.
#pragma once

#include "platform/ui/PropertySheet.h"

#include <list>

class CTagDatabase;
class CTagEquipment;
class CTagTopic;
class CListViewTag;

class CItemAddProp : public CPropertySheet
{
public:
    CItemAddProp(const CString& strCaption, CWnd* pParent = nullptr);

    // Set by the caller; not owned.
    CTagDatabase* m_pDb = nullptr;
    CTagEquipment* m_pEquipment = nullptr;
    CTagTopic* m_pTopic = nullptr;

    // The page shows the title on its tab.
    void AddPage(CPropertyPage* pPage, const CString& strTitle);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    std::list<CString> m_titles;
    CString m_strSavedRoot;
    CString m_strTopicKey;
    int m_nEquip = -1;
};

// The item list view's "Add Item(s)": the sheet over the view's current topic,
// then its items committed (IDOK) or rolled back. Returns the sheet's result.
int RunItemAddSheet(CListViewTag& view);
int RunItemAddSheet(CTagDatabase* pDb, CTagEquipment* pEquipment, CTagTopic* pTopic, CWnd* pParent);
