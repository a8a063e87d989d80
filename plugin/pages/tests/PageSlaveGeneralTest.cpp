// The local slave page on a real sheet: the health bit offset, the name and
// state it loads, the assembly sizes it checks and stores, diagnostic mode.
#include "PagesTestSupport.h"

#include "pages/PageSlaveGeneral.h"

#include "common/BaseLnkConfig.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"

#include "platform/ui/PropertySheet.h"

#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Each test gets a fresh local slave node with three assemblies. Each test then builds a
// CPageSlaveGeneral over m_pNode, shows it on a modal sheet through Run, and checks the controls
// inside the action or the node once the sheet has closed.
class CPageSlaveGeneralTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        // The channel window's constants, where the extended keys come from.
        static CAppResources* s_pChannel = [] {
            auto* pResources = new CAppResources();
            pResources->SetAt("SYS_CONST", new CAppParamGroup("Constants"));
            return pResources;
        }();
        // The channel resources are built once for the process. They are installed only while the
        // link has none, so resources set earlier are kept.
        if (GetUserConfigLink()->GetResources() == nullptr)
            GetUserConfigLink()->SetResources(s_pChannel);
        MakeNode();
    }

    void MakeNode()
    {
        // reset frees the node of an earlier call, so BadAssembliesAreReportedAndThePageStays can
        // rebuild an unedited tree for each case.
        m_pNode.reset(AddGroup(nullptr, "SLAVE_1", "LOCAL_SLAVE", "Local slave"));
        AddText(m_pNode.get(), "EQUIP_TYPE", "EQUIP_SERVER");
        AddText(m_pNode.get(), "TOPIC NAME", "SLAVE_A");
        AddText(m_pNode.get(), "COMMENT", "first");
        AddNumber(m_pNode.get(), "EQUIPMENT STATE", 1);
        AddNumber(m_pNode.get(), "GEN_CONN_ID", 12);
        // With the range 1 to 5 and the value 3, the number combo is expected to hold five entries
        // with "003" selected.
        CAppParamNumeric* pNumber = AddNumber(m_pNode.get(), "KESTRANE NUMBER", 3);
        CAppVariant vMin;
        vMin = static_cast<LONG>(1);
        CAppVariant vMax;
        vMax = static_cast<LONG>(5);
        pNumber->SetMinValue(vMin);
        pNumber->SetMaxValue(vMax);
        const struct {
            const char* pszKey;
            long nType;
            long nInstance;
            long nSize;
        } assemblies[] = {{"ASSY_0", 2, 150, 32}, {"ASSY_1", 3, 100, 64}, {"ASSY_2", 1, 151, 10}};
        for (const auto& a : assemblies) {
            CAppParamGroup* pAssembly = AddGroup(m_pNode.get(), a.pszKey);
            AddNumber(pAssembly, "LINK_IO_ASSY_TYPE", a.nType);
            AddNumber(pAssembly, "LINK_IO_ASSY_INSTANCE", a.nInstance);
            AddNumber(pAssembly, "LINK_IO_ASSY_SIZE", a.nSize);
        }
    }

    // Shows the page; the action runs once it is up and may leave it.
    void Run(CPageSlaveGeneral& page, const std::function<void(CPropertySheet&)>& act)
    {
        CPropertySheet sheet("Local slave");
        sheet.AddPage(&page);
        // The zero-delay timer runs the action inside the event loop that DoModal starts, so the
        // page's controls exist. Ending with IDCANCEL then makes DoModal return.
        QTimer::singleShot(0, [&] {
            act(sheet);
            sheet.CDialog::EndDialog(IDCANCEL);
        });
        sheet.DoModal();
    }

    // Both helpers dereference GetDlgItem directly, so the id must be a control on the page.
    static std::string Text(CWnd& page, int nId) { return page.GetDlgItem(nId)->GetWindowText().GetString(); }
    static bool Shown(CWnd& page, int nId) { return page.GetDlgItem(nId)->IsWindowVisible() != FALSE; }
    long Size(const char* pszAssembly)
    {
        // Starts at -1, so a size that GetValue does not write reads as -1. The backslash path
        // reaches the key inside the assembly group.
        long nSize = -1;
        m_pNode->GetValue(CString(pszAssembly) + "\\LINK_IO_ASSY_SIZE", nSize);
        return nSize;
    }

    std::unique_ptr<CAppParamGroup> m_pNode;
};

TEST_F(CPageSlaveGeneralTest, ShowsTheNodeAndItsAssemblies)
{
    // A TOPIC_NAME_TEMP value replaces "SLAVE_A" as the shown name.
    AddText(m_pNode.get(), "TOPIC_NAME_TEMP", "RENAMED");
    CPageSlaveGeneral page(m_pNode.get(), &m_resources);
    EXPECT_EQ("Slave General tab", std::string(page.m_strHelpTopic.GetString()));
    Run(page, [&](CPropertySheet&) {
        EXPECT_EQ("12", Text(page, CPageSlaveGeneral::IDC_HEALTH));
        EXPECT_FALSE(Shown(page, CPageSlaveGeneral::IDC_NOTE));
        EXPECT_EQ("RENAMED", Text(page, CPageSlaveGeneral::IDC_NAME));
        EXPECT_EQ("first", Text(page, CPageSlaveGeneral::IDC_COMMENT));
        // Every free number and the slave's own, its own selected.
        EXPECT_EQ(5, page.GetDlgItem(CPageSlaveGeneral::IDC_NUMBER)->SendMessage(CB_GETCOUNT));
        EXPECT_EQ("003", Text(page, CPageSlaveGeneral::IDC_NUMBER));
        EXPECT_EQ("32", Text(page, CPageSlaveGeneral::IDC_INPUT_SIZE));
        EXPECT_EQ("150", Text(page, CPageSlaveGeneral::IDC_INPUT_INSTANCE));
        EXPECT_EQ("64", Text(page, CPageSlaveGeneral::IDC_OUTPUT_SIZE));
        EXPECT_EQ("0", Text(page, CPageSlaveGeneral::IDC_CONFIG_SIZE));
        Shot(page.GetParent()->m_hWnd, "local-slave-saved");
    });
    // The sheet was closed with Cancel, yet the name is expected under "TOPIC NAME" and the
    // temporary key is gone. The page therefore moves it while loading, not on OK.
    CString strName;
    EXPECT_TRUE(m_pNode->GetValue("TOPIC NAME", strName));
    EXPECT_EQ("RENAMED", std::string(strName.GetString()));
    EXPECT_EQ(nullptr, m_pNode->_GetAt("TOPIC_NAME_TEMP"));
}

TEST_F(CPageSlaveGeneralTest, HealthBitWaitsForASaveAndHidesWhenInactive)
{
    const struct {
        long nConnId;
        BOOL bModified;
        long nState;
        const char* pszShown;
        bool bNote;
        bool bHealth;
    } cases[] = {{0xFFFF, FALSE, 1, "###", true, true}, {12, TRUE, 1, "###", true, true},
                 {12, FALSE, 0, "12", false, false}};
    for (const auto& c : cases) {
        m_pNode->SetValue("GEN_CONN_ID", c.nConnId);
        m_pNode->SetValue("EQUIPMENT STATE", c.nState);
        // The modified flag is global; each case sets it before its page is built, and TearDown
        // clears it.
        SetModified(c.bModified);
        CPageSlaveGeneral page(m_pNode.get(), &m_resources);
        Run(page, [&](CPropertySheet&) {
            EXPECT_EQ(c.pszShown, Text(page, CPageSlaveGeneral::IDC_HEALTH)) << c.nConnId;
            EXPECT_EQ(c.bNote, Shown(page, CPageSlaveGeneral::IDC_NOTE)) << c.nConnId;
            EXPECT_EQ(c.bHealth, Shown(page, CPageSlaveGeneral::IDC_HEALTH)) << c.nConnId;
            EXPECT_EQ(c.bHealth, Shown(page, CPageSlaveGeneral::IDC_HEALTH_LABEL)) << c.nConnId;
            if (c.bModified)
                Shot(page.GetParent()->m_hWnd, "local-slave-unsaved");
        });
    }
}

TEST_F(CPageSlaveGeneralTest, SizesAreCheckedThenStored)
{
    const struct {
        const char* pszInput;
        const char* pszOutput;
        const char* pszBox; // null: accepted
    } cases[] = {{"0", "8", "This parameter value must between 1 and 505."},
                 {"506", "8", "This parameter value must between 1 and 505."},
                 {"-1", "8", "This parameter value must between 1 and 505."},
                 {"4", "510", "This parameter value must between 1 and 509."},
                 {"505", "509", nullptr}};
    for (const auto& c : cases) {
        // The box handler appends across cases, so the list is emptied for each one.
        m_boxes.clear();
        CPageSlaveGeneral page(m_pNode.get(), &m_resources);
        BOOL bLeft = FALSE;
        Run(page, [&](CPropertySheet&) {
            page.GetDlgItem(CPageSlaveGeneral::IDC_INPUT_SIZE)->SetWindowText(c.pszInput);
            page.GetDlgItem(CPageSlaveGeneral::IDC_OUTPUT_SIZE)->SetWindowText(c.pszOutput);
            // OnKillActive is called while the page is up, and its result is kept for the checks
            // after the sheet closes.
            bLeft = page.OnKillActive();
        });
        EXPECT_EQ(c.pszBox == nullptr, bLeft == TRUE) << c.pszInput << " " << c.pszOutput;
        if (c.pszBox != nullptr) {
            ASSERT_EQ(1u, m_boxes.size());
            EXPECT_EQ(c.pszBox, m_boxes[0]);
            // Any refused value stores nothing: ASSY_0 keeps its original 32.
            EXPECT_EQ(32, Size("ASSY_0"));
        } else {
            EXPECT_TRUE(m_boxes.empty());
            EXPECT_EQ(505, Size("ASSY_0")); // inputs: the type-2 assembly
            EXPECT_EQ(509, Size("ASSY_1")); // outputs: the type-3 assembly
            EXPECT_EQ(0, Size("ASSY_2"));   // the configuration is always 0
        }
    }
}

TEST_F(CPageSlaveGeneralTest, DiagnosticModeLocksTheFields)
{
    // Set before the page is built. TearDown clears it.
    SetDiagnosticMode(TRUE);
    CPageSlaveGeneral page(m_pNode.get(), &m_resources);
    Run(page, [&](CPropertySheet&) {
        // The name and size edits stay enabled but read-only, while the number combo and the
        // active control are disabled.
        for (const int nId : {CPageSlaveGeneral::IDC_NAME, CPageSlaveGeneral::IDC_OUTPUT_SIZE,
                              CPageSlaveGeneral::IDC_INPUT_SIZE})
            EXPECT_TRUE(qobject_cast<QLineEdit*>(page.GetDlgItem(nId)->m_hWnd)->isReadOnly()) << nId;
        EXPECT_FALSE(page.GetDlgItem(CPageSlaveGeneral::IDC_NUMBER)->IsWindowEnabled());
        EXPECT_FALSE(page.GetDlgItem(CPageSlaveGeneral::IDC_ACTIVE)->IsWindowEnabled());
    });
}

TEST_F(CPageSlaveGeneralTest, BadAssembliesAreReportedAndThePageStays)
{
    const struct {
        const char* pszChange;
        const char* pszMessage;
    } cases[] = {{"missing", "Error ASSY* is not group"}, {"notype", "Error: No LINK_IO_ASSY_TYPE in ASSY*"},
                 {"type9", "Error: LINK_IO_ASSY_TYPE bad value"}};
    for (const auto& c : cases) {
        MakeNode();
        // Cleared after MakeNode, so only messages from this case's page are searched.
        m_output.m_messages.clear();
        const std::string strChange = c.pszChange;
        if (strChange == "missing")
            m_pNode->RemoveParam("ASSY_1");
        else if (strChange == "notype")
            m_pNode->RemoveParam("ASSY_1\\LINK_IO_ASSY_TYPE");
        else
            m_pNode->SetValue("ASSY_1\\LINK_IO_ASSY_TYPE", 9L);
        CPageSlaveGeneral page(m_pNode.get(), &m_resources);
        BOOL bLeft = TRUE;
        Run(page, [&](CPropertySheet&) { bLeft = page.OnKillActive(); });
        EXPECT_FALSE(bLeft) << c.pszChange;
        bool bFound = false;
        for (const auto& message : m_output.m_messages)
            bFound = bFound || (message.second == 0 && message.first.find(c.pszMessage) != std::string::npos);
        EXPECT_TRUE(bFound) << c.pszChange;
    }
}

TEST_F(CPageSlaveGeneralTest, AnInputAssemblyWithoutASizeIsReportedShownAndStoredWithoutIt)
{
    m_pNode->RemoveParam("ASSY_0\\LINK_IO_ASSY_SIZE");
    m_output.m_messages.clear();
    CPageSlaveGeneral page(m_pNode.get(), &m_resources);
    BOOL bLeft = FALSE;
    std::string strShown = "?";
    // Each of the three assemblies has a size before this test except ASSY_0, whose size key is
    // removed.
    Run(page, [&](CPropertySheet&) {
        strShown = Text(page, CPageSlaveGeneral::IDC_INPUT_SIZE);
        page.GetDlgItem(CPageSlaveGeneral::IDC_INPUT_SIZE)->SetWindowText("8");
        bLeft = page.OnKillActive();
    });
    // The edit keeps what it held; the page still stores the other assemblies and lets the user go.
    EXPECT_EQ("", strShown);
    EXPECT_TRUE(bLeft);
    EXPECT_EQ(nullptr, m_pNode->_GetAt("ASSY_0\\LINK_IO_ASSY_SIZE"));
    EXPECT_EQ(64, Size("ASSY_1"));
    const std::vector<std::pair<std::string, int>> expected = {
        {"ERROR: LINK_IO_ASSY_SIZE key not found in group ASSY_0. \n", 0},
        {"ERROR: FindSetValue returns error for LINK_IO_ASSY_SIZE key not found in group ASSY_0. \n", 0}};
    // The comparison is exact: both errors, in this order, and no other output.
    EXPECT_EQ(expected, m_output.m_messages);
}

} // namespace
