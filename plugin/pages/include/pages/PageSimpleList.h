// CPageSimpleList: one parameter group of a node as an editable parameter
// list, its tab named after the group. The general keys of a channel are
// highlighted.
#pragma once

#include "pages/HelpPage.h"
#include "pages/controls/MFCCtrlList.h"

class CAppParamGroup;
class CAppResources;

class CPageSimpleList : public CHelpPage
{
public:
    static constexpr UINT IDD = 20152;
    static constexpr int IDC_LIST = 13605;
    static constexpr COLORREF HIGHLIGHT_COLOR = 0x7FF6D9;
    // Bold, on the row's own background.
    static constexpr DWORD HIGHLIGHT_STYLE = 0x21;

    CPageSimpleList(CAppParamGroup* pGroup, CAppResources* pResources, const char* pszTopic);

    void SetParam(CAppParamGroup* pGroup);
    CAppParamGroup* GetParam() const { return m_pParam; }
    CMFCCtrlList& GetList() { return m_list; }
    static BOOL IsHighlightedKey(const CString& strKey);
    // The list's fill callback.
    static void ColorGeneralRows(CMFCCtrlList* pList);

    CAppParamGroup* GetHelpProfile() override;
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CMFCCtrlList m_list;
    CAppResources* m_pResources;
    CAppParamGroup* m_pParam = nullptr;
    CString m_strTitle;
};
