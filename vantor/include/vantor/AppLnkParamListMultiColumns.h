// CAppLnkParamListMultiColumns ("Link List Multi Columns"): the members of a
// group in a list (template 13597) whose columns come from the multi-column
// rule "SYS_LIST_0", with Add, Remove, Move Up and Move Down buttons that
// the rule both enables and carries out.
#pragma once

#include "vantor/AppLnkSheet.h"

#include "platform/ui/ImageList.h"

class TARVIC_EXPORT CAppLnkParamListMultiColumns : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkParamListMultiColumns)

public:
    enum : UINT {
        IDD_PAGE = 13597, IDC_LIST = 13605, IDC_ADD = 13506, IDC_REMOVE = 13508, IDC_MOVE_UP = 13510,
        IDC_MOVE_DOWN = 13511
    };

    CAppLnkParamListMultiColumns();
    ~CAppLnkParamListMultiColumns() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    BOOL OnUserChange(UINT nID) override;
    CString OnUserToolTips(UINT nID) override;
    // Enables the four buttons for the current row; nothing while read-only.
    virtual void SetButtonContext();
    CAppRuleMultiColumns* GetRule() const { return m_pRule.Get(); }

    DECLARE_REGISTER_CLASS()

protected:
    CAppAutoPtr<CAppRuleMultiColumns> m_pRule;
    CImageList m_imageList; // the resources' icons as the list shows them

private:
    BOOL IsPageReadOnly();
};
