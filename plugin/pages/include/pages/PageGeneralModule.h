// CPageGeneralModule: the "General" page of a module of a rack. It shows the
// module's name, edits its comment, offers the slots where the module may go
// (applied only when the module's sheet takes OK) and resets the module
// through its device while online.
#pragma once

#include "pages/HelpPage.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"

#include <vector>

class CAppParam;
class CAppParamGroup;
class CAppResources;

class CPageGeneralModule : public CHelpPage
{
public:
    static constexpr UINT IDD = 20147;
    static constexpr int IDC_NAME = 11018;
    static constexpr int IDC_COMMENT = 11020;
    static constexpr int IDC_SLOT_LABEL = 11150;
    static constexpr int IDC_SLOT = 11140;
    static constexpr int IDC_RESET = 11151;

    CPageGeneralModule(CAppParam* pParam, CAppResources* pResources);

    CAppParamGroup* GetHelpProfile() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The module sheet's OK: moves the module to the chosen slot.
    void ApplySlotChange();
    void OnResetModule();
    void OnSelEndOkSlot();

    CButton m_btnReset;
    CStatic m_txtSlot;
    CComboBox m_cboSlot;
    CString m_strModuleName;
    CString m_strComment;

private:
    void FillSlotCombo();
    void LoadLegalSlots();
    BOOL IsSpanFree(DWORD dwSlot) const;
    void MoveModuleToSlot(DWORD dwOld, DWORD dwNew, DWORD dwBefore, DWORD dwAfter, DWORD dwLeft);

    CAppParamGroup* m_pParam;
    CAppResources* m_pResources;
    CAppParamGroup* m_pRack = nullptr;
    CString m_strLegalSlots;
    std::vector<CAppParamGroup*> m_slotGroups;
    std::vector<DWORD> m_slotNumbers;
    DWORD m_dwModuleIdentity = 0;
    DWORD m_dwWidth = 1;
    DWORD m_dwConnectingOffset = 0;
    BOOL m_bSlotHidden = FALSE;
};
