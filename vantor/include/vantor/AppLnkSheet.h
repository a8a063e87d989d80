// CAppLnkSheet: a link whose views are pages of a CAppSheet. AddView turns a
// dialog template into a page (its title and wait-active setting from the
// profile's "SYS_PAGE_<n>" group), and the sheet-related hooks go to the sheet.
#pragma once

#include "vantor/AppLnkWnd.h"

class TARVIC_EXPORT CAppLnkSheet : public CAppLnkWnd
{
    DECLARE_DYNCREATE(CAppLnkSheet)

public:
    CAppLnkSheet();
    ~CAppLnkSheet() override;

    // "Bad pointer" for null (which stays stored).
    void SetSheet(CAppSheet* pSheet);
    CAppSheet* GetHostSheet() const { return m_pSheet; }

    UINT AddView(UINT nIDTemplate, CString strName) override;
    void EnableHelp(BOOL bEnable) override;
    void EndDialog(int nResult) override;
    void OnUserError(UINT nID, BOOL bError) override;
    void NextCtrl() override;
    void PrevCtrl() override;

    DECLARE_REGISTER_CLASS()

protected:
    UINT GetActiveIndex() override;

    CAppSheet* m_pSheet = nullptr;
    UINT m_nViewCount = 0;
};
