// Dialogs made from templates: modal (DoModal runs its own event loop and
// returns what EndDialog gave) or modeless (Create, then DestroyWindow).
// Return gives IDOK, or the id set with SetDefID; Escape and the close box
// give IDCANCEL; both arrive through OnCommand, so OnOK and OnCancel decide.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Wnd.h"

class CDataExchange;

class TARVIC_EXPORT CDialog : public CWnd
{
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    using CWnd::Create;
    BOOL CreateIndirect(const ST_DLG_TEMPLATE& tpl, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);
    BOOL IsModal() const { return m_bModal; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    void GotoDlgCtrl(CWnd* pWndCtrl);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void SetDefID(UINT nID) { m_nDefID = nID; }
    DWORD GetDefID() const { return m_nDefID; }
    // The template of an id as this window finds it: in the module set here by the code that makes the
    // window for another module's template, else in the modules of the window's class.
    void SetTemplateModule(HINSTANCE hModule) { m_hTemplateModule = hModule; }
    BOOL FindTemplate(UINT nID, ST_DLG_TEMPLATE& tpl) const;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    // The modal loop over a template made in code (the property sheet's).
    INT_PTR DoModalIndirect(const ST_DLG_TEMPLATE& tpl);
    UINT m_nIDTemplate = 0;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    QWidget* BuildWidget(const ST_DLG_TEMPLATE& tpl, CWnd* pParentWnd);
    BOOL m_bModal = FALSE;
    bool m_bEnded = false;
    int m_nResult = IDCANCEL;
    UINT m_nDefID = IDOK;
    HINSTANCE m_hTemplateModule = nullptr;
};

class TARVIC_EXPORT CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // Marks the exchange failed; UpdateData then answers FALSE.
    void Fail() { m_bFailed = TRUE; }
    BOOL m_bFailed = FALSE;
};

// Attaches rControl to the item nIDC the first time; a missing item fails the exchange.
TARVIC_EXPORT void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
TARVIC_EXPORT void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
TARVIC_EXPORT void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
