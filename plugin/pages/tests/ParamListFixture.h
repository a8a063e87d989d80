// The parameter list on a real dialog, shared by the list and editor tests.
#pragma once

#include "PagesTestSupport.h"

#include "pages/controls/MFCCtrlEditors.h"
#include "pages/controls/MFCCtrlList.h"

#include "common/PluginGlobals.h"
#include "edscore/UserParamNumericEIP.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppSheet.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"

#include <QApplication>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// "SYS_VALID" that refuses what the test says.
class CListTestRule : public CAppRuleCheckParam
{
    DECLARE_DYNCREATE(CListTestRule)
public:
    // Counts every call in s_nCalls, then refuses only a value whose text equals s_strRefused; any
    // other text passes.
    BOOL IsValueValid(CAppVariant& vValue) override
    {
        ++s_nCalls;
        return static_cast<CString>(vValue) != s_strRefused ? TRUE : FALSE;
    }
    // Answers s_bAcceptData whatever the bytes are.
    BOOL IsDataValid(CByteArray&) override { return s_bAcceptData; }
    // These statics are shared by every test; SetUp resets all three so that one test's refused
    // text, data answer or call count does not carry into the next.
    static CString s_strRefused;
    static BOOL s_bAcceptData;
    static int s_nCalls;
    DECLARE_REGISTER_CLASS()
};
constexpr UINT IDD_LIST_HOST = 20992;

// The page that holds the list: it records what the list tells its owner.
class CListHost : public CDialog
{
public:
    // A WM_USER message is recorded in m_notes, with wParam taken as the parameter and lParam as
    // an int, and is consumed with a result of 0; every other message goes on to CDialog.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_USER) {
            m_notes.emplace_back(reinterpret_cast<CAppParam*>(wParam), static_cast<int>(lParam));
            if (pResult != nullptr)
                *pResult = 0;
            return TRUE;
        }
        return CDialog::OnWndMsg(message, wParam, lParam, pResult);
    }
    // The notes in the order the host received them.
    std::vector<std::pair<CAppParam*, int>> m_notes;
};

// Registers the template under IDD_LIST_HOST: the list 13605 sits between the "Before" and "After"
// buttons, with a read-only edit 13515 under it and an edit 102 beside "After".
// Create(IDD_LIST_HOST) needs this registration first, so SetUp calls it before any Open.
inline void RegisterHostTemplate()
{
    ST_DLG_TEMPLATE tpl;
    tpl.nID = IDD_LIST_HOST;
    tpl.strTitle = "Parameters";
    tpl.dwStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;
    tpl.cx = 260;
    tpl.cy = 170;
    tpl.strFontFace = "MS Shell Dlg";
    tpl.nFontSize = 8;
    tpl.items.push_back({100, "BUTTON", "Before", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 4, 4, 50, 14});
    tpl.items.push_back({13605, "SysListView32", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT, 0, 4, 22, 220,
                         100});
    tpl.items.push_back({13515, "EDIT", "", WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY, 0, 4, 126, 220, 20});
    tpl.items.push_back({101, "BUTTON", "After", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 4, 150, 50, 14});
    tpl.items.push_back({102, "EDIT", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 150, 150, 60, 14});
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
}

class CParamListTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        RegisterHostTemplate();
        CListTestRule::s_strRefused = "refused";
        CListTestRule::s_bAcceptData = TRUE;
        CListTestRule::s_nCalls = 0;
        // The group is owned by m_pGroup; m_pName, m_pSize and m_pMode are plain pointers to
        // parameters placed in it.
        m_pGroup.reset(AddGroup(nullptr, "GROUP"));
        m_pName = AddText(m_pGroup.get(), "NAME", "plc-1");
        m_pName->SetName("Name");
        m_pName->SetHelp("The station name.");
        m_pSize = AddNumber(m_pGroup.get(), "SIZE", 10);
        m_pSize->SetName("Size");
        // Size starts at 10 within a range of 1 to 100.
        CAppVariant vMin;
        vMin = static_cast<LONG>(1);
        CAppVariant vMax;
        vMax = static_cast<LONG>(100);
        m_pSize->SetMinValue(vMin);
        m_pSize->SetMaxValue(vMax);
        // Mode has two entries and starts on entry 1, "Fast".
        m_pMode = new CAppParamEnumSingle("Mode");
        m_pMode->AddEntry(1, "Fast");
        m_pMode->AddEntry(2, "Slow mode");
        m_pMode->SetValue(1UL);
        m_pGroup->SetAt("MODE", m_pMode);
    }

    void TearDown() override
    {
        // The host window is destroyed first, while the list's group and resources still exist,
        // and only then are the sheet handlers cleared.
        m_host.DestroyWindow();
        CAppResources::SetSheetHandlers({});
        CPagesTest::TearDown();
    }

    // Shows the host with the list bound to the group (or the array).
    void Open(int nNotify = 0)
    {
        ASSERT_TRUE(m_host.Create(IDD_LIST_HOST));
        ASSERT_TRUE(m_list.SubclassDlgItem(13605, &m_host));
        m_host.ShowWindow(SW_SHOW);
        m_list.InitColumns(1);
        // With nNotify 1, the list is bound to an array of the group's parameters, taken in the
        // group's own iteration order. Any other value binds the list to the group itself.
        if (nNotify == 1) {
            CPtrArray params;
            POSITION pos = m_pGroup->GetStartPosition();
            while (pos != nullptr)
                params.Add(m_pGroup->GetNextPtr(pos));
            m_list.SetParamArray(nullptr, params, &m_resources, 1);
        } else {
            m_list.SetParamGroup(nullptr, m_pGroup.get(), &m_resources);
        }
        m_list.FillList();
        // Lets Qt handle the pending layout and paint events before a test reads rows or clicks.
        QApplication::processEvents();
    }

    // Scans the rows in order and returns the first row that shows pParam, or -1 if no row does.
    int RowOf(CAppParam* pParam)
    {
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            if (m_list.GetRowParam(i) == pParam)
                return i;
        return -1;
    }

    // Clicks 6 px in from the left edge of the value column, at the row's vertical middle. For
    // example, a cell with left 100, top 20 and bottom 38 gives the point (106, 29), which is then
    // mapped from the list into its viewport.
    void ClickValue(int nRow)
    {
        CRect rc;
        ASSERT_TRUE(m_list.GetSubItemRect(nRow, 1, LVIR_BOUNDS, rc));
        QWidget* pViewport = m_list.GetTreeWidget()->viewport();
        const QPoint pt = pViewport->mapFrom(m_list.m_hWnd, QPoint(rc.left + 6, (rc.top + rc.bottom) / 2));
        QTest::mouseClick(pViewport, Qt::LeftButton, {}, pt);
        QApplication::processEvents();
    }

    // Finds a child of the list by its control ID.
    CWnd* Editor(UINT nId) { return m_list.GetDlgItem(static_cast<int>(nId)); }

    CString Value(CAppParam* pParam)
    {
        CString strValue;
        pParam->GetValue(strValue);
        return strValue;
    }

    CListHost m_host;
    CMFCCtrlList m_list;
    std::unique_ptr<CAppParamGroup> m_pGroup;
    CAppParamValue* m_pName = nullptr;
    CAppParamNumeric* m_pSize = nullptr;
    CAppParamEnumSingle* m_pMode = nullptr;
};

