// The name dialogs of the item definition pages: "Item Name Definition" for
// bits (238) and for bytes, words, double words and reals (134). They propose
// a name from the topic's root and check the one accepted; they end with 0
// when it is accepted, IDCANCEL otherwise.
#pragma once

#include "ItemDefineRules.h"
#include "ItemPageModel.h"

#include "platform/ui/Dialog.h"

class CTagDatabase;
class CTagEquipment;

class CDlgItemName : public CDialog
{
public:
    CDlgItemName(UINT nIdTemplate, CWnd* pParent);

    // Inputs.
    int m_nDirection = 0;
    int m_nRows = 1;
    int m_nFirst = 0;
    CTagEquipment* m_pEquipment = nullptr;
    CTagTopic* m_pTopic = nullptr;
    CItemNameMap* m_pNames = nullptr;
    CTagDatabase* m_pDb = nullptr;
    // Output.
    CString m_strName;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    virtual CString Proposal() const = 0;
    virtual BOOL IsOneElement() const = 0;
    virtual const char* HelpTopic() const = 0;
    CString Root() const;
};

class CDlgDiscreteItemName : public CDlgItemName
{
public:
    explicit CDlgDiscreteItemName(CWnd* pParent = nullptr);

protected:
    CString Proposal() const override;
    BOOL IsOneElement() const override { return m_nRows == 1; }
    const char* HelpTopic() const override { return "Discrete Item Name Definition"; }
};

class CDlgNumericItemName : public CDlgItemName
{
public:
    explicit CDlgNumericItemName(CWnd* pParent = nullptr);

    // Input: the first row's byte number in the block.
    int m_nOffsetConnection = 0;
    // The PLC alignment in bytes; 0 takes the application's.
    int m_nAlignment = 0;
    // Outputs: 0 byte, 1 word, 2 double word, 3 real; 0 single items, 1 one array.
    int m_nType = CItemDefineRules::TYPE_BYTE;
    int m_nKind = CItemDefineRules::KIND_SINGLE;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // As a click on a type (0..3) or a kind (0..1) button.
    void ChooseType(int nType);
    void ChooseKind(int nKind);

protected:
    CString Proposal() const override;
    BOOL IsOneElement() const override;
    const char* HelpTopic() const override { return "Numeric Item Name Definition"; }

private:
    void ShowChoices();
    CItemDefineRules::ST_CHOICES m_choices;
};
