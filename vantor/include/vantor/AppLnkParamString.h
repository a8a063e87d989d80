// CAppLnkParamString ("Link String"): the page (template 13588) that edits a
// value parameter's text in one edit, checked by the page's check rule.
#pragma once

#include "vantor/AppLnkSheet.h"

class TARVIC_EXPORT CAppLnkParamString : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkParamString)

public:
    enum : UINT { IDD_PAGE = 13588, IDC_EDIT = 13605 };

    CAppLnkParamString();
    ~CAppLnkParamString() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    CString OnUserToolTips(UINT nID) override;

    DECLARE_REGISTER_CLASS()
};
