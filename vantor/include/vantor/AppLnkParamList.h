// CAppLnkParamList ("Link List"): the members of a group as the rows of a
// list on one page (template 13589), with in-place editing, property sheets
// of a row on double click, and the group's check when the page is left.
#pragma once

#include "vantor/AppLnkSheet.h"

#include "platform/ui/ImageList.h"

class CAppCtrlList;

class TARVIC_EXPORT CAppLnkParamList : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkParamList)

public:
    enum : UINT { IDD_LINK_LIST = 13589, IDC_LIST = 13605, IDC_GROUP_BOX = 13524, IDC_DESCRIPTION_LABEL = 13519 };

    CAppLnkParamList();
    ~CAppLnkParamList() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    BOOL OnUserChange(UINT nID) override;
    CString OnUserToolTips(UINT nID) override;
    virtual void SetFilter(CString strName) { m_strFilter = strName; }
    CAppRuleMultiColumns* GetRule() const { return m_pRule.Get(); }

    // The page's template, registered on first use.
    static void RegisterTemplate();

    DECLARE_REGISTER_CLASS()

protected:
    CAppAutoPtr<CAppRuleMultiColumns> m_pRule;
    CString m_strFilter;
    CImageList m_imageList; // the resources' icons as the list shows them
};
