// CAppLnkParamNumeric ("Link Numeric"): the page (template 13587) that edits a
// numeric parameter in the numeric edit, in the bases the parameter allows,
// with its bounds, unit and default beside it. A value out of bounds puts
// the edit in error, which locks the sheet's buttons. Reached through the
// class registry only.
#pragma once

#include "vantor/AppLnkSheet.h"

class CAppLnkParamNumeric : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkParamNumeric)

public:
    enum : UINT {
        IDD_PAGE = 13587, IDC_MAXIMUM = 13521, IDC_MINIMUM = 13522, IDC_UNIT = 13525, IDC_EDIT = 13605,
        IDC_DEFAULT = 13501
    };

    CAppLnkParamNumeric();
    ~CAppLnkParamNumeric() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserChange(UINT nID) override;
    BOOL OnUserExit() override;
    CString OnUserToolTips(UINT nID) override;

    DECLARE_REGISTER_CLASS()
};
