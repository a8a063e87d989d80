// The library's dialog hosts: CAppDialog, a modal dialog that hosts one link
// (title, timer; the link initialises, activates and ends), and
// CAppDlgProgress, a modeless progress window driven step by step by a long
// operation that polls it for cancellation.
#pragma once

#include "vantor/AppLnkWnd.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ImageList.h"

class TARVIC_EXPORT CAppDialog : public CDialog
{
public:
    explicit CAppDialog(CAppLnkWnd& link);
    ~CAppDialog() override = default;

    void SetResource(UINT nIDTemplate, CString strTitle);
    void StartTimer(UINT nElapse);
    void StopTimer();
    UINT_PTR GetTimerId() const { return m_nTimer; }
    BOOL OnExit() { return m_link.OnExit(); }
    CString GetName() const { return m_strTitle; }
    BOOL IsReadOnly() const { return FALSE; }
    BOOL OnKillActive() { return TRUE; }
    void LockButton() {}
    void UnLockButton() {}
    void DoBeginDrag(CImageList*, CPoint) {}
    void DoEndDrag() {}

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnMouseMove(UINT, CPoint) override {}
    void OnLButtonUp(UINT, CPoint) override {}

private:
    CString m_strTitle;
    UINT_PTR m_nTimer = 0;
    BOOL m_bInTimer = FALSE;
    CAppLnkWnd& m_link;
};

class TARVIC_EXPORT CAppDlgProgress : public CDialog
{
public:
    enum : UINT {
        IDD_PROGRESS = 13576, IDC_PROGRESS_BAR = 13562, IDC_PROGRESS_PERCENT = 13563, IDC_PROGRESS_STATUS = 13564,
        IDC_PROGRESS_ANIMATION = 13565, IDR_PROGRESS_CLIP = 13567
    };

    CAppDlgProgress();
    ~CAppDlgProgress() override;

    // Shows the window modeless over the program's window, which is disabled
    // meanwhile; "Progress Error" when it cannot be made.
    void Run(CString strTitle);
    void SetRange(int nLower, int nUpper);
    void SetPos(int nPos);
    void SetStep(int nStep) { m_nStep = nStep; }
    void StepIt();
    void SetStatus(LPCSTR lpszStatus);
    // TRUE once after the Cancel button was pressed.
    BOOL CheckCancelButton();
    BOOL DestroyWindow() override;
    CString GetPercentText() const;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { m_bCancel = TRUE; }

    // The template of the window, registered on first use.
    static void RegisterTemplate();

protected:
    UINT GetPercent();
    void UpdatePercent();
    void PumpMessages();
    void ReEnableParent();

private:
    CProgressCtrl m_progress;
    CWnd m_percent;
    CWnd m_status;
    CAnimateCtrl m_animation;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 10;
    int m_nPos = 0;
    BOOL m_bCancel = FALSE;
    BOOL m_bOwnerDisabled = FALSE;
    CWnd* m_pOwner = nullptr;
};
