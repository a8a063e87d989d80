// CAppLnkParamEnumMulti ("Link EnumMulti"): the page (template 13590) that
// shows a multi-choice enumeration as rows with check boxes; each row's
// check becomes its entry's number.
#pragma once

#include "vantor/AppLnkSheet.h"

class TARVIC_EXPORT CAppLnkParamEnumMulti : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkParamEnumMulti)

public:
    enum : UINT { IDD_PAGE = 13590, IDC_LIST = 13605, IDC_DEFAULT = 13501 };

    CAppLnkParamEnumMulti();
    ~CAppLnkParamEnumMulti() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserChange(UINT nID) override;
    BOOL OnUserExit() override;
    CString OnUserToolTips(UINT nID) override;

    DECLARE_REGISTER_CLASS()
};
