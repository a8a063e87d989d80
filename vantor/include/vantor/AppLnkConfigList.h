// CAppLnkConfigList ("Link ConfigList"): one page (template 13592) with a
// list of available and a list of configured parameters and the Add,
// Remove, Move Up and Move Down buttons. It binds the controls, their
// columns, icons and tool tips; what the buttons do is left to the user of
// the view (changes reach the inherited change hook).
#pragma once

#include "vantor/AppLnkParamList.h"

class TARVIC_EXPORT CAppLnkConfigList : public CAppLnkParamList
{
    DECLARE_DYNCREATE(CAppLnkConfigList)

public:
    enum : UINT {
        IDD_CONFIG_LIST = 13592, IDC_AVAILABLE = 13512, IDC_CONFIGURED = 13528, IDC_ADD = 13506,
        IDC_REMOVE = 13508, IDC_MOVE_UP = 13510, IDC_MOVE_DOWN = 13511, IDC_OPTIONS_BUTTON = 2000
    };

    CAppLnkConfigList();
    ~CAppLnkConfigList() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    // The page has no list 13605 of the parameter-list link: it may always be left.
    BOOL OnUserExit() override { return TRUE; }
    CString OnUserToolTips(UINT nID) override;

    static void RegisterConfigTemplate();

    DECLARE_REGISTER_CLASS()
};
