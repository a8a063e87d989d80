// CAppLnkParamStruct ("Link STRUCT"): a group list on its own page (template
// 13608) for a structure: each member with its byte offset, name, value and
// unit, and under the list a hex view of the whole image that the user may
// unlock with the check box beside it and edit instead of the list. Reached
// through the class registry only.
#pragma once

#include "vantor/AppLnkParamList.h"
#include "vantor/AppToolsLnk.h"

class CAppLnkParamStruct : public CAppLnkParamList
{
    DECLARE_DYNCREATE(CAppLnkParamStruct)

public:
    enum : UINT { IDD_PAGE = 13608, IDC_HEX = 13606, IDC_HEX_EDIT = 13667 };

    CAppLnkParamStruct();
    ~CAppLnkParamStruct() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    BOOL OnUserChange(UINT nID) override;
    // Moves the offset on past the member before, then answers as the base does.
    BOOL CanShowParam(CAppParam* pParam, CAppRuleFilter* pFilter) override;

    DECLARE_REGISTER_CLASS()

protected:
    int GetInPlaceColumn() override { return 2; }
    void DefaultNameColumn(CStringArray& arrTitles) override;
    void DefaultValueColumn(CStringArray& arrCells, CAppParam* pParam) override;

private:
    CAppAutoPtr<CAppToolsLnk::DumpExchStruct> m_pExchStruct;
    UINT m_nBitOffset = 0;
    UINT m_nLastBitSize = 0;
};
