// CWaitProgressDlg: the modeless "Please wait..." window of a long operation
// on the user-interface thread; each step runs what waits in the event queue.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

class CWaitProgressDlg : public CDialog
{
public:
    CWaitProgressDlg();
    ~CWaitProgressDlg() override;
    BOOL Create(CWnd* pParent);
    using CDialog::Create;
    BOOL OnInitDialog() override;
    void SetRange(short nLower, short nUpper);
    void SetStep(int nStep);
    void SetPos(int nPos);
    void OffsetPos(int nDelta);
    void StepIt();
    // The text of the string id with two or three values (-1: no third), also written as information.
    void SetStatus(UINT nFormatId, int n1, int n2, int n3 = -1);
    void Destroy();
    void OnOK() override {}
    void OnCancel() override {}
    // "%d%c" of the percentage: 100 stays, any other value modulo 100.
    static CString PercentText(int nPos, int nLower, int nUpper);
    int GetOwnerDisabled() const { return m_nOwnerDisabled; }
    int GetPos() const { return m_nPos; }

private:
    void ShowPercent();
    CProgressCtrl m_progress;
    CAnimateCtrl m_animate;
    CWnd* m_pOwner = nullptr;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 10;
    int m_nPos = 0;
    int m_nOwnerDisabled = 0;
};
