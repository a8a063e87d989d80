// CAppLnkParamMail ("Link Mail"): the page (template 13595) of a mailbox: its
// twenty numeric fields, each in a numeric edit, and its data area in the hex
// dump editor, which an exchange object moves to and from the parameter.
#pragma once

#include "vantor/AppLnkSheet.h"

class TARVIC_EXPORT CAppLnkParamMail : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkParamMail)

public:
    enum : UINT { IDD_PAGE = 13595, IDC_DATA = 13605, FIELD_COUNT = 20, MAX_DATA = 0x600 };
    // The control of each field by field number; entry 20 is the data area.
    static const UINT s_nCtrlIds[FIELD_COUNT + 1];

    CAppLnkParamMail();
    ~CAppLnkParamMail() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    CString OnUserToolTips(UINT nID) override;

    DECLARE_REGISTER_CLASS()
};
