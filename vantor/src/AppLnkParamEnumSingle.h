// CAppLnkParamEnumSingle ("Link EnumSingle"): the page (template 13590) that
// shows a single-choice enumeration as the rows of a list; the selected
// row's value becomes the parameter's value. Reached through the class
// registry only.
#pragma once

#include "vantor/AppLnkSheet.h"

class CAppLnkParamEnumSingle : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkParamEnumSingle)

public:
    enum : UINT { IDD_PAGE = 13590, IDC_LIST = 13605, IDC_DEFAULT = 13501 };

    CAppLnkParamEnumSingle();
    ~CAppLnkParamEnumSingle() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserChange(UINT nID) override;
    BOOL OnUserExit() override;
    CString OnUserToolTips(UINT nID) override;

    DECLARE_REGISTER_CLASS()
};
