// CAppLnkParamArray ("Link Array"): the page (template 13591) that edits a
// byte array in the hex dump editor, up to the parameter's maximum size.
#pragma once

#include "vantor/AppLnkSheet.h"

class TARVIC_EXPORT CAppLnkParamArray : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkParamArray)

public:
    enum : UINT { IDD_PAGE = 13591, IDC_DUMP = 13605 };

    CAppLnkParamArray();
    ~CAppLnkParamArray() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    CString OnUserToolTips(UINT nID) override;

    DECLARE_REGISTER_CLASS()
};
