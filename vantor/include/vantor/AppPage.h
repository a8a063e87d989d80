// CAppPage: the property page of the library's sheet. It hosts one link:
// the page is the view whose items the link drives, and the page's events
// become the link's cycle (OnInit, OnActive, OnExit, OnCancel, timer, tips).
#pragma once

#include "vantor/AppDynamic.h"
#include "vantor/AppLnkWnd.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/PropertySheet.h"

class CAppSheet;

class TARVIC_EXPORT CAppPage : public CPropertyPage, public CObject
{
    DECLARE_DYNCREATE(CAppPage)

public:
    // Longest tip, in characters, that fits the request's buffer with its end.
    static constexpr int kMaxTip = 79;

    explicit CAppPage(CAppLnkWnd* pLink = nullptr);
    ~CAppPage() override;

    // The tab text; an empty one becomes "Value" (and is logged).
    void SetTitle(CString strName);
    CString GetName() const { return m_strName; }
    CAppLnkWnd* GetLink() const { return m_pLink; }
    CAppSheet* GetSheet() const;
    BOOL IsReadOnly() const;
    void SetWaitActive(BOOL bWait) { m_bWaitActive = bWait; }
    void LockButton();
    void UnLockButton();
    BOOL OnExit();
    void OnCancelPage();
    void StartTimer(UINT nElapse);
    void StopTimer();
    UINT_PTR GetTimerId() const { return m_nTimer; }
    void DoBeginDrag(CImageList*, CPoint) {}
    void DoEndDrag() {}

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnMouseMove(UINT, CPoint) override {}
    void OnLButtonUp(UINT, CPoint) override {}
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // TRUE when the link gave a tip (copied into the request); FALSE passes it on.
    BOOL OnToolTipNotify(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_REGISTER_CLASS()

private:
    friend class CAppSheet;
    BOOL IsWaitActive() const { return m_bWaitActive; }

    CString m_strName;
    BOOL m_bWaitActive = FALSE;
    UINT_PTR m_nTimer = 0;
    BOOL m_bInTimer = FALSE;
    CAppLnkWnd* m_pLink;
};
