// The configuration's name and description (template 2005): in the new mode
// the name is entered and checked; in the properties mode it is shown
// read-only and OK writes the description into the folder's "DescCnf.ini".
#pragma once

#include "platform/ui/Dialog.h"

#include <string>

class CConfigPropertiesDlg : public CDialog
{
public:
    CConfigPropertiesDlg(bool bNewMode, const std::string& strRoot, CWnd* pParentWnd = nullptr);

    CString m_strName;        // 2048
    CString m_strDescription; // 2015

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    std::string DescFile() const;
    bool m_bNewMode;
    std::string m_strRoot;
};
