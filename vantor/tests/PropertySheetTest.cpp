// Property sheets built from a profile's link entries: which links show,
// what a cancelled sheet puts back, the exit rule, and the multi-column
// group's new row whose sheet is cancelled.
#include "LinkFixture.h"

#include "vantor/AppLnkSheet.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamValue.h"

#include <QApplication>

// A page of the test template, registered under "Link Test Page".
class CTestPageLink : public CAppLnkSheet
{
    // Dynamic creation lets the sheet build this page by class when a link entry's alias names its
    // registered kind; the tests use the alias "Test Page".
    DECLARE_DYNCREATE(CTestPageLink)

public:
    // Each build bumps the shared counter and records whether the link came up read-only, so tests
    // can check both after the sheet closes.
    void OnUserCreate() override
    {
        ++s_nCreated;
        s_bReadOnly = IsFlagsEnable(EN_FLAG_READONLY);
        AddView(9961, GetProfile() != nullptr ? GetProfile()->GetName(nullptr) : CString());
    }
    // Static, so they outlive the pages the sheet builds; SetUp zeroes both before each test.
    static int s_nCreated;
    static BOOL s_bReadOnly;
    DECLARE_REGISTER_CLASS()
};
int CTestPageLink::s_nCreated = 0;
BOOL CTestPageLink::s_bReadOnly = FALSE;
IMPLEMENT_DYNCREATE(CTestPageLink, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CTestPageLink, "Link Test Page")
void CTestPageLink::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CTestPageLink"); }

namespace {

class PropertySheetTest : public LinkFixture
{
protected:
    // The statics are reset because they carry over between tests. The device's alias "TestDevice"
    // matches the profile created here, which makes the links added to m_pProfile the pages of the
    // device's sheet.
    void SetUp() override
    {
        LinkFixture::SetUp();
        CTestPageLink::s_nCreated = 0;
        CTestPageLink::s_bReadOnly = FALSE;
        m_pProfile = m_res.CreateProfile("TestDevice");
        m_pDevice = m_root.SetAt("DEVICE", new CAppParamGroup("Device"));
        m_pDevice->SetAlias("TestDevice");
        // The port holds 44818 within 0..65535; the cancel test expects that value back.
        m_pPort = AddNumeric(*m_pDevice, "PORT", 0, 65535, 44818);
        m_pPort->SetName("Port");
    }
    // Link entries are keyed by index, e.g. nIndex 3 gives "SYS_LINK_3"; nFlags are only added,
    // never removed.
    CAppParamGroup* AddLink(UINT nIndex, const char* pszAlias, UINT nFlags = 0)
    {
        CString strKey;
        strKey.Format("SYS_LINK_%u", nIndex);
        auto* pEntry = m_pProfile->SetAt(strKey, new CAppParamGroup(pszAlias));
        pEntry->ModifyFlags(0, nFlags);
        return pEntry;
    }
    // Runs OnProperties with our sheet, doing fnInside while it is open.
    UINT Run(CAppParam* pParam, CAppSheet& sheet, const std::function<void()>& fnInside)
    {
        // The single-shot zero timer fires once OnProperties is in the sheet's modal loop, so
        // fnInside runs while the sheet is open. If fnInside leaves it open, EndDialog(IDCANCEL)
        // closes it so the test cannot hang. The tests expect a result of 1 after OK and 2 after
        // cancel.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            fnInside();
            if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
                sheet.CDialog::EndDialog(IDCANCEL);
        });
        timer.start(0);
        return m_res.OnProperties(pParam, &sheet);
    }

    // Owns the device group; the pointers below point into groups owned by m_root or m_res.
    CAppParamGroup m_root{"Root"};
    CAppParamGroup* m_pProfile = nullptr;
    CAppParamGroup* m_pDevice = nullptr;
    CAppParamNumeric* m_pPort = nullptr;
};

TEST_F(PropertySheetTest, LinksShownStopAtAGapAndNeedTheirModes)
{
    AddLink(0, "Test Page");
    AddLink(1, "Test Page", 0x08); // a mode the resources lack
    AddLink(2, "");                // no name: skipped
    AddLink(4, "Test Page");       // after the gap at 3: never shown
    // Entry 0 is returned and nIndex moves to 1. From there, entry 1 lacks its mode, entry 2 has
    // no name, and the absent entry 3 ends the walk.
    UINT nIndex = 0;
    EXPECT_NE(nullptr, m_res.GetLink(m_pProfile, nIndex, nullptr));
    EXPECT_EQ(1u, nIndex);
    EXPECT_EQ(nullptr, m_res.GetLink(m_pProfile, nIndex, nullptr));
    EXPECT_TRUE(m_res.IsProperties(m_pDevice, nullptr));

    CAppSheet sheet;
    int nPages = -1;
    // Only entry 0 becomes a page, and the sheet takes the device's name, "Device", as its own.
    EXPECT_EQ(1u, Run(m_pDevice, sheet, [&] {
        nPages = sheet.GetPageCount();
        SaveShot(sheet, "property-sheet-device");
        sheet.OnClickOK();
    }));
    EXPECT_EQ(1, nPages);
    EXPECT_EQ(1, CTestPageLink::s_nCreated);
    EXPECT_STREQ("Device", sheet.GetName().GetString());

    // With the mode the resources carry, the second entry shows too.
    m_res.ModifyFlags(0, 0x08);
    CAppSheet sheet2;
    // With mode 0x08 set, entries 0 and 1 both become pages.
    EXPECT_EQ(1u, Run(m_pDevice, sheet2, [&] {
        nPages = sheet2.GetPageCount();
        sheet2.OnClickOK();
    }));
    EXPECT_EQ(2, nPages);
}

TEST_F(PropertySheetTest, NothingToShow)
{
    // Flag 0x40: OK at once, while IsProperties may still say yes.
    AddLink(0, "Test Page");
    // With flag 0x40 set, OnProperties returns 1 without building a page; clearing it lets the
    // second half run on a plain device.
    m_pDevice->ModifyFlags(0, 0x40);
    EXPECT_TRUE(m_res.IsProperties(m_pDevice, nullptr));
    EXPECT_EQ(1u, m_res.OnProperties(m_pDevice, nullptr));
    EXPECT_EQ(0, CTestPageLink::s_nCreated);
    m_pDevice->ModifyFlags(0x40, 0);

    // No visible link, or a link kind nobody registered: cancel, no sheet.
    m_pProfile->RemoveParam("SYS_LINK_0");
    AddLink(0, "No Such Kind");
    EXPECT_TRUE(m_res.IsProperties(m_pDevice, nullptr)); // the entry is there, its kind is not
    // An unregistered kind and a null parameter both give 2, the cancel result, and no page is
    // built.
    EXPECT_EQ(2u, m_res.OnProperties(m_pDevice, nullptr));
    EXPECT_EQ(2u, m_res.OnProperties(nullptr, nullptr));
    EXPECT_EQ(0, CTestPageLink::s_nCreated);
}

TEST_F(PropertySheetTest, CancelPutsEveryMemberBackOkKeepsTheEdits)
{
    AddLink(0, "Test Page");
    CAppSheet sheet;
    // Cancel undoes all three edits made while the sheet was open: the member value, the group's
    // name and the added member.
    EXPECT_EQ(2u, Run(m_pDevice, sheet, [&] {
        m_pPort->SetValue(static_cast<ULONG>(80));
        m_pDevice->SetName("Edited");
        m_pDevice->SetAt("EXTRA", new CAppParamValue("new"));
        sheet.OnClickCancel();
    }));
    CAppParamNumeric* pPort = nullptr;
    ASSERT_TRUE(m_pDevice->GetAt("PORT", pPort));
    CString strValue;
    pPort->GetValue(strValue);
    EXPECT_STREQ("44818", strValue.GetString());
    EXPECT_STREQ("Device", m_pDevice->GetName(nullptr).GetString());
    CAppParam* pExtra = nullptr;
    EXPECT_FALSE(m_pDevice->GetAt("EXTRA", pExtra));

    CAppSheet sheet2;
    EXPECT_EQ(1u, Run(m_pDevice, sheet2, [&] {
        m_pDevice->SetName("Edited");
        sheet2.OnClickOK();
    }));
    EXPECT_STREQ("Edited", m_pDevice->GetName(nullptr).GetString());
}

TEST_F(PropertySheetTest, AParameterWithoutParentIsRestoredInPlace)
{
    // Its profile is its class's; the link entry goes there for this case.
    CAppParamNumeric loose;
    loose.SetAlias("TestDevice");
    loose.SetName("Loose");
    loose.SetValue(static_cast<ULONG>(7));
    AddLink(0, "Test Page");
    CAppSheet sheet;
    // The loose parameter finds its profile through its alias, and cancel puts 7 back into the
    // same object.
    EXPECT_EQ(2u, Run(&loose, sheet, [&] {
        loose.SetValue(static_cast<ULONG>(9));
        sheet.OnClickCancel();
    }));
    CString strValue;
    loose.GetValue(strValue);
    EXPECT_STREQ("7", strValue.GetString());
}

TEST_F(PropertySheetTest, ReadOnlySheetTakesNoUndoImage)
{
    AddLink(0, "Test Page");
    CAppSheet sheet;
    sheet.SetReadOnly(TRUE);
    // Edits made in a read-only sheet survive cancel, and its page is built read-only.
    Run(m_pDevice, sheet, [&] {
        m_pDevice->SetName("Kept");
        sheet.OnClickCancel();
    });
    EXPECT_TRUE(CTestPageLink::s_bReadOnly);
    EXPECT_STREQ("Kept", m_pDevice->GetName(nullptr).GetString());

    // A read-only link entry (0x02) makes a read-only link in a writable sheet.
    m_pProfile->RemoveParam("SYS_LINK_0");
    AddLink(0, "Test Page", 0x02);
    CAppSheet sheet2;
    Run(m_pDevice, sheet2, [&] { sheet2.OnClickOK(); });
    EXPECT_TRUE(CTestPageLink::s_bReadOnly);
}

TEST_F(PropertySheetTest, ExitRuleRefusingKeepsTheSheetOpenHelpTextFromTheRoot)
{
    AddLink(0, "Test Page");
    // SYS_EXIT names the rule that decides whether OK may close the sheet; SYS_CONST is created
    // first if the resources lack it.
    AddConst(m_pProfile, "SYS_EXIT", "Test Check");
    CAppParamGroup* pConst = nullptr;
    if (!m_res.GetAt("SYS_CONST", pConst))
        pConst = m_res.SetAt("SYS_CONST", new CAppParamGroup("Constants"));
    ASSERT_NE(nullptr, pConst);
    pConst->SetAt("HELP_BUTTON", new CAppParamGroup("Aide"));
    CTestCheckRule::s_bValid = FALSE;
    CAppSheet sheet;
    bool bStillOpen = false;
    // The first OK is refused while s_bValid is FALSE, and the sheet is checked to be still
    // visible; once the rule is valid, the second OK closes the sheet with 1.
    EXPECT_EQ(1u, Run(m_pDevice, sheet, [&] {
        sheet.OnClickOK();
        bStillOpen = sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible();
        CTestCheckRule::s_bValid = TRUE;
        sheet.OnClickOK();
    }));
    EXPECT_TRUE(bStillOpen);
    pConst->RemoveParam("HELP_BUTTON");
}

TEST_F(PropertySheetTest, MultiColumnAddWhoseSheetIsCancelledLeavesTheGroup)
{
    AddLink(0, "Test Page");
    // The profile list holds "TPL", the table's template key, along with "ROW", "PORT" and "Port".
    CAppParamListKey list;
    for (const char* psz : {"TPL", "ROW", "PORT", "Port"})
        list.InsertAfter(psz, nullptr);
    CAppRuleMultiColumnsGroup rule;
    rule.SetProfile(&list);
    rule.SetResources(&m_res);
    CStringArray titles;
    rule.AddColumns(titles);
    CAppParamGroup table("Table");
    auto* pTemplate = table.SetAt("TPL", new CAppParamGroup("Item"));
    pTemplate->SetAlias("TestDevice");
    AddNumeric(*pTemplate, "PORT", 0, 65535, 2222);
    // Taken before the add, to show that a cancelled add leaves the count unchanged yet still
    // advances the auto index.
    const UINT nCount = table.GetCount();
    const DWORD dwIndex = table.GetAutoIndex();

    // The sheet of the new row opens on its own: cancel it from inside.
    QTimer timer;
    timer.setSingleShot(true);
    int nPages = -1;
    // AddParam opens the row's sheet modally, so the timer finds it as the active modal widget. If
    // none is found, the ASSERT only leaves the lambda, nPages stays -1, and the page check fails.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* pSheet = dynamic_cast<CAppSheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(nullptr, pSheet);
        nPages = pSheet->GetPageCount();
        pSheet->OnClickCancel();
    });
    timer.start(0);
    EXPECT_FALSE(rule.AddParam(&table, TRUE));
    EXPECT_EQ(1, nPages);
    EXPECT_EQ(nCount, table.GetCount());
    EXPECT_GT(table.GetAutoIndex(), dwIndex);

    // Accepted, the row stays: a deep copy of the template.
    timer.disconnect();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* pSheet = dynamic_cast<CAppSheet*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget())))
            pSheet->OnClickOK();
    });
    timer.start(0);
    EXPECT_TRUE(rule.AddParam(&table, TRUE));
    EXPECT_EQ(nCount + 1, table.GetCount());
}

} // namespace
