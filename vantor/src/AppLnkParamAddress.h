// CAppLnkParamAddress ("Link Address"): the page (template 13599) that edits
// an address parameter in the address control, with a button that shows the
// parameter's default address and puts it back. Reached through the class
// registry only.
#pragma once

#include "vantor/AppLnkSheet.h"

class CAppParamAddress;

class CAppLnkParamAddress : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkParamAddress)

public:
    enum : UINT { IDD_PAGE = 13599, IDC_ADDRESS = 13551, IDC_DEFAULT_LABEL = 13518, IDC_DEFAULT = 13501 };

    CAppLnkParamAddress();
    ~CAppLnkParamAddress() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserChange(UINT nID) override;
    BOOL OnUserExit() override;
    CString OnUserToolTips(UINT nID) override;

    // The default address as the button shows it: each part in the
    // parameter's format, the separator between them; a part the default
    // does not hold counts as 0.
    static CString DefaultText(CAppParamAddress& param);

    DECLARE_REGISTER_CLASS()
};
