// CPageSlaveGeneral: the "General Configuration" page of a local slave: its
// name, number, active state and comment, the connection health bit offset
// that saving assigns, and the sizes of its three assemblies.
#pragma once

#include "pages/HelpPage.h"

#include "platform/ui/Controls.h"

class CAppParam;
class CAppParamGroup;
class CAppResources;

class CPageSlaveGeneral : public CHelpPage
{
public:
    static constexpr UINT IDD = 11012;
    enum : int {
        IDC_NAME = 11018, IDC_NUMBER = 11019, IDC_COMMENT = 11020, IDC_ACTIVE = 11022, IDC_HEALTH = 11175,
        IDC_HEALTH_LABEL = 11178, IDC_NOTE = 11179, IDC_INPUT_INSTANCE = 1001, IDC_INPUT_SIZE = 1002,
        IDC_OUTPUT_INSTANCE = 1003, IDC_OUTPUT_SIZE = 1004, IDC_CONFIG_INSTANCE = 1005, IDC_CONFIG_SIZE = 1006
    };

    CPageSlaveGeneral(CAppParam* pParam, CAppResources* pResources);

    CAppParam* GetParam() const { return m_pParam; }
    CAppParamGroup* GetHelpProfile() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CAppParamGroup* Node() const;
    CAppParamGroup* AssemblyOf(const char* pszKey, DWORD& dwType) const;
    void ShowAssembly(const char* pszKey);
    void StoreAssembly(const char* pszKey);
    // FALSE, after telling the user, when the field is outside [nMin, nMax].
    BOOL CheckRange(CEdit& edit, int nMin, int nMax);
    BOOL KillActive();

    CStatic m_staticNote;
    CStatic m_staticHealthLabel;
    CEdit m_editHealth;
    CComboBox m_comboNumber;
    CButton m_checkActive;
    CString m_strComment;
    CString m_strName;
    CEdit m_editOutputSize;
    CEdit m_editInputSize;
    CEdit m_editConfigSize;
    CAppParam* m_pParam;
    CAppResources* m_pResources;
};
