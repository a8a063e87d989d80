// COutputConfigDlg: the message log's size limit and whether messages carry
// their date and level.
#pragma once

#include "platform/ui/Dialog.h"

class COutputConfigDlg : public CDialog
{
public:
    enum : UINT { IDD = 270 };
    static constexpr UINT MIN_LOG_SIZE = 1;
    static constexpr UINT MAX_LOG_SIZE = 2000000;

    explicit COutputConfigDlg(CWnd* pParent = nullptr);

    int m_bAddDate = 1;
    int m_bAddLevel = 1;
    UINT m_nMaxLogSize = 1024;

    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};
