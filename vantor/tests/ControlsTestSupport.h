// A link double that records what the controls report, and a dialog that
// holds one of each control of the library.
#pragma once

#include "UiTestSupport.h"

#include "vantor/AppCtrlList.h"
#include "vantor/AppLnkWnd.h"

#include "platform/ui/Dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

// Link double: each callback from a control is stored in a public field or counter that a test
// reads back after acting on the control, and nothing is forwarded to CAppLnkWnd.
class CTestLink : public CAppLnkWnd
{
public:
    // Control ids in the order OnUserChange received them; repeated ids are kept.
    std::vector<UINT> m_changes;
    // Pushed only while m_pList is non-null, so it lines up index for index with m_changes only if
    // m_pList was set before the first change.
    std::vector<int> m_changeTypes; // of m_pList, when set
    // Each OnUserError call as a pair of the control id and its error flag, in call order.
    std::vector<std::pair<UINT, BOOL>> m_errors;
    int m_nNext = 0;
    int m_nPrev = 0;
    int m_nTicks = 0;
    CAppCtrlList* m_pList = nullptr;
    // Optional hook whose result OnUserChange returns; left empty, the link answers 1.
    std::function<int(UINT)> m_onChange;
    std::function<void()> m_onActive;

    int OnUserChange(UINT nCtrlId) override
    {
        // The id is recorded before the hook runs, so a hook that reads m_changes already sees the
        // current change.
        m_changes.push_back(nCtrlId);
        if (m_pList != nullptr)
            m_changeTypes.push_back(m_pList->GetOnChangeType());
        return m_onChange ? m_onChange(nCtrlId) : 1;
    }
    void OnUserError(UINT nCtrlId, BOOL bError) override { m_errors.emplace_back(nCtrlId, bError); }
    void NextCtrl() override { ++m_nNext; }
    void PrevCtrl() override { ++m_nPrev; }
    void OnUserTimer() override { ++m_nTicks; }
    int m_nNamesAsked = 0;
    // Counts each name query and always answers the same fixed text, so a node name that came from
    // the link can be told apart from one the control built itself.
    CString OnUserGetNodeName(HTREEITEM) override
    {
        ++m_nNamesAsked;
        return "from the link";
    }
    // Every node gets icon 1, whatever item is asked for.
    UINT OnUserGetNodeIcon(HTREEITEM) override { return 1; }
    void OnUserActive() override
    {
        if (m_onActive)
            m_onActive();
    }
    // Binds a control into the link's view of the dialog; the view owns it.
    void AdoptCtrl(CWnd* pParent, CWnd* pCtrl)
    {
        // The view is created on the first adoption only; later calls reuse it, so their pParent
        // is not used.
        if (GetActiveView() == nullptr)
            _AddView(pParent);
        GetActiveView()->AddCtrlChild(pCtrl);
    }
    // Counts the recorded change types equal to nType; for types {2, 3, 2} and nType 2 it returns
    // 2.
    int CountType(int nType) const
    {
        int n = 0;
        for (int t : m_changeTypes)
            n += t == nType;
        return n;
    }
};

// Dialog 9951 as JSON for CDialogTemplates::LoadJson; the control ids given here are the ones
// tests pass to GetDlgItem.
inline const char* ControlsDialogJson()
{
    return R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 9951, "title": "Library controls", "size": [330, 200],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
    "controls": [
      {"id": 100, "class": "SysListView32", "style": ["LVS_REPORT", "WS_BORDER", "WS_TABSTOP"], "rect": [7, 7, 170, 70]},
      {"id": 107, "class": "SysTreeView32", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [200, 7, 90, 70]},
      {"id": 108, "class": "msctls_trackbar32", "style": ["TBS_VERT", "WS_TABSTOP"], "rect": [298, 7, 20, 70]},
      {"id": 109, "class": "STATIC", "text": "IP address:", "style": ["SS_LEFT"], "rect": [7, 86, 50, 10]},
      {"id": 102, "class": "MaskAddr16", "style": ["WS_TABSTOP"], "rect": [60, 84, 90, 13]},
      {"id": 101, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP", "ES_AUTOHSCROLL"], "rect": [160, 84, 60, 13]},
      {"id": 104, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP", "ES_AUTOHSCROLL"], "rect": [7, 104, 100, 13]},
      {"id": 103, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_TABSTOP"], "rect": [115, 104, 80, 60]},
      {"id": 106, "class": "BUTTON", "text": "&Enabled", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [205, 104, 60, 12]},
      {"id": 105, "class": "BUTTON", "text": "Flat button", "style": ["BS_OWNERDRAW", "WS_TABSTOP"], "rect": [7, 125, 70, 16]},
      {"id": 110, "class": "BUTTON", "text": "Raised", "style": ["BS_OWNERDRAW", "WS_TABSTOP"], "rect": [85, 125, 70, 16]},
      {"id": 111, "class": "STATIC", "text": "Disabled text", "style": ["SS_LEFT", "WS_DISABLED"], "rect": [165, 128, 70, 10]},
      {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [214, 178, 50, 14]},
      {"id": 2, "class": "BUTTON", "text": "Cancel", "style": ["WS_TABSTOP"], "rect": [270, 178, 50, 14]}
    ]}]
})";
}

// The test dialog, shown and active.
class ControlsDialogTest : public ::testing::Test
{
protected:
    // Order matters: the application must exist before templates load, template 9951 must be
    // loaded before Create can find it, and the window must be active before keys and focus reach
    // its controls. A failed ASSERT stops SetUp and the test.
    void SetUp() override
    {
        EnsureApp();
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), ControlsDialogJson(), &strError))
            << strError.GetString();
        ASSERT_TRUE(m_dlg.Create(9951));
        m_dlg.ShowWindow(SW_SHOW);
        m_dlg.m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.m_hWnd));
    }
    // Each test gets a fresh dialog; destroying it here keeps windows from one test out of the
    // next.
    void TearDown() override { m_dlg.DestroyWindow(); }
    CDialog m_dlg;
    CTestLink m_link;
};
