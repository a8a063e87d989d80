// CAppLnkParamListFilter ("Link List Filter"): the members of a group in a
// list (template 13596) with a combo box above it by which the user picks
// one of several categories; each category is a filter rule of the link's
// profile ("SYS_FILTER_<n>"), named by the key list "SYS_FILTER_NAME".
#pragma once

#include "vantor/AppLnkSheet.h"

#include "platform/ui/ImageList.h"

class TARVIC_EXPORT CAppLnkParamListFilter : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkParamListFilter)

public:
    enum : UINT { IDD_PAGE = 13596, IDC_CAPTION = 13550, IDC_COMBO = 13549, IDC_LIST = 13605 };

    CAppLnkParamListFilter();
    ~CAppLnkParamListFilter() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserChange(UINT nID) override;
    CString OnUserToolTips(UINT nID) override;
    CAppRuleMultiColumns* GetRule() const { return m_pRule.Get(); }

    DECLARE_REGISTER_CLASS()

protected:
    CAppAutoPtr<CAppRuleMultiColumns> m_pRule;
    CImageList m_imageList; // the resources' icons as the list shows them
};
