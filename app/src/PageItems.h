// The four pages of the item definition sheet over one topic: discrete and
// numeric, input and output. Each lists the topic's area row by row, shows
// the items placed there and defines or deletes items over a block of rows
// (CItemPageModel holds the rows and the edit states; the page mirrors it).
#pragma once

#include "ItemPageModel.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/PropertySheet.h"

class CDlgItemName;
class CTagDatabase;
class CTagEquipment;

class CPageItems : public CPropertyPage
{
public:
    CPageItems(BOOL bNumeric, int nDirection, UINT nIdText);

    // Set by the caller before the sheet opens.
    CTagDatabase* m_pDb = nullptr;
    CTagEquipment* m_pEquipment = nullptr;
    CTagTopic* m_pTopic = nullptr;
    CItemNameMap* m_pNames = nullptr;
    BOOL m_bGridLines = TRUE;

    // The root text of the page, as typed.
    CString ReadRoot() const;
    // The selected rows, in order.
    std::vector<int> SelectedRows() const;
    // Selects exactly these rows, as a click would leave them, and updates the buttons.
    void Click(const std::vector<int>& rows);
    void OnDefine();
    void OnDelete();
    void UpdateButtons();
    CListCtrl& GetList() { return m_list; }
    const CItemPageModel& GetModel() const { return m_model; }

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnTimer(UINT_PTR nIDEvent) override;

protected:
    // The page's name dialog: FALSE when cancelled.
    virtual BOOL AskName(int nRows, int nFirst, CString& strName, int& nType, int& nKind) = 0;
    // Gives a name dialog the page's direction, topic and names and the block of rows.
    void PrepareNameDialog(CDlgItemName& dlg, int nRows, int nFirst) const;

private:
    void ShowRows(int nFirst, int nCount);
    void SizeNameColumn();
    int NameColumn() const { return m_model.IsNumeric() ? 2 : 3; }
    void DefineOrDelete();

    CItemPageModel m_model;
    UINT m_nIdText;
    CListCtrl m_list;
    CImageList m_images;
    DWORD m_dwTopicOffset = 0;
};

class CPageDiscrete : public CPageItems
{
public:
    using CPageItems::CPageItems;

protected:
    BOOL AskName(int nRows, int nFirst, CString& strName, int& nType, int& nKind) override;
};

class CPageNumeric : public CPageItems
{
public:
    using CPageItems::CPageItems;

protected:
    BOOL AskName(int nRows, int nFirst, CString& strName, int& nType, int& nKind) override;
};

class CPageDiscreteInput : public CPageDiscrete
{
public:
    CPageDiscreteInput();
};

class CPageDiscreteOutput : public CPageDiscrete
{
public:
    CPageDiscreteOutput();
};

class CPageNumericInput : public CPageNumeric
{
public:
    CPageNumericInput();
};

class CPageNumericOutput : public CPageNumeric
{
public:
    CPageNumericOutput();
};
