// CPageChassis: the rack of a modular device. The user picks the chassis type,
// sees a row per slot, and inserts, removes and moves the library's modules;
// every change goes at once into the device's parameter tree (the sheet's undo
// image takes it back on Cancel). One adapter type also writes and reads the
// chassis size online.
#pragma once

#include "pages/HelpPage.h"
#include "pages/controls/MFCCtrlButton.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/ListCtrl.h"

#include <vector>

struct XML_ELEMENT;
class CAppParam;
class CAppParamGroup;
class CAppResources;

// Set when modules or the chassis change; the connection page clears it.
extern BOOL g_bConnectionsChanged;

class CPageChassis : public CHelpPage
{
public:
    static constexpr UINT IDD = 20145;
    static constexpr int IDC_GET = 11147;
    static constexpr int IDC_SET = 11146;
    static constexpr int IDC_CHASSIS = 11134;
    static constexpr int IDC_CONFIGURED = 11133;
    static constexpr int IDC_AVAILABLE = 11132;
    static constexpr int IDC_MODULE_SIZE = 11158;
    static constexpr int IDC_CONFIGURED_SIZE = 11157;
    static constexpr int IDC_REMOVE = 11135;
    static constexpr int IDC_INSERT = 11139;
    static constexpr int IDC_DOWN = 11136;
    static constexpr int IDC_UP = 11137;

    CPageChassis(CAppParam* pDevice, CAppResources* pResources, BOOL bAddModule = FALSE);
    ~CPageChassis() override;

    BOOL IsAddModuleMode() const { return m_bAddModuleMode; }
    static BOOL GetModuleLegalSlots(XML_ELEMENT* pEntry, CString& strLegalSlots, const CString& strChassisFile);

    CAppParamGroup* GetHelpProfile() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // A drag from the available list: feedback while the page holds the mouse, insert on release.
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

    void OnInsertModule();
    void OnRemoveModule();
    void MoveModule(BOOL bUp);
    void OnSelEndOkChassis();
    void OnSetChassisSize();
    void OnGetChassisSize();

    CButton m_btnGet;
    CButton m_btnSet;
    CComboBox m_cboChassis;
    CListCtrl m_lstConfigured;
    CListCtrl m_lstAvailable;
    CString m_strModuleChassisSize;
    CString m_strConfiguredChassisSize;
    CMFCCtrlButton m_btnRemove;
    CMFCCtrlButton m_btnInsert;
    CMFCCtrlButton m_btnDown;
    CMFCCtrlButton m_btnUp;
    int m_nChassisSel = -1;
    BOOL m_bDragging = FALSE;
    int m_nDragRow = -1;
    int m_nDropRow = -1;

private:
    void FillPage();
    void FillAvailableModules();
    void GetChassisSlots(CStringArray& astrLabels, DWORD& dwCount);
    void SetSlotLabels(const CStringArray& astrLabels);
    void ShowConfiguredModules();
    void CreateDefaultLayout();
    void StoreChassisChoice();
    void UpdateButtons();
    void CheckModulesInChassis();
    void EnsureDeviceModule();
    void ClearCutModule(CAppParamGroup* pGroup, int nNewCount);
    BOOL InsertModule(XML_ELEMENT* pEntry);
    int FindLegalSlot(int nWanted, int nOffset, int nWidth, XML_ELEMENT* pEntry);
    int FindMoveTarget(BOOL bUp, int nRow);
    BOOL CanPlaceAt(int nWidth, int nStart, int nOffset, long nIdentity, XML_ELEMENT* pEntry,
                    const std::vector<BOOL>& empty);
    BOOL IsLegalSlot(XML_ELEMENT* pEntry, int nSlot);
    BOOL IsSlotEmpty(int nRow);
    BOOL HasEmptyRow();
    std::vector<BOOL> EmptyRows();
    CString SelectedChassisFile();
    XML_ELEMENT* FindAvailableEntry(const CString& strFile);
    XML_ELEMENT* EntryOfGroup(CAppParamGroup* pGroup);
    CAppParamGroup* RowGroup(int nRow);
    int SelectedRow() const;
    void PutEmptyGroup(int nRow);
    void RemoveRowGroup(int nRow);
    void SetRow(int nRow, CAppParamGroup* pGroup, const CString& strText);
    BOOL IsDeviceModule(CAppParamGroup* pGroup);
    BOOL ReadAddress(CByteArray& arrAddress);
    void SizeColumns();
    void OnBeginDragAvailable(const NMLISTVIEW* pInfo);
    BOOL IsOverConfigured(CPoint point);

    CAppParamGroup* m_pParam;
    CAppParamGroup* m_pRack = nullptr;
    CAppResources* m_pResources;
    XML_ELEMENT* m_pDeviceEntry = nullptr;
    BOOL m_bAddModuleMode;
    HCURSOR m_hDropCursor = nullptr;
    HCURSOR m_hNoDropCursor = nullptr;
};
