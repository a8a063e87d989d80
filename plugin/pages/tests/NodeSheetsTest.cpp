// The node sheet chooser, the undo of Cancel, and the sheets' navigation,
// place and help, on real sheets under the offscreen platform.
#include "PagesTestSupport.h"

#include "pages/NextPrevSheet.h"
#include "pages/NodeSheets.h"
#include "pages/OnlinePagesResource.h"
#include "pages/PageChassis.h"
#include "pages/PageConnection.h"
#include "pages/PageDeviceGeneral.h"
#include "pages/PageDiag.h"
#include "pages/PageEDSInfo.h"
#include "pages/PageGeneralModule.h"
#include "pages/PageOnlineInfo.h"
#include "pages/PageParamOnline.h"
#include "pages/PageOnlineAddress.h"
#include "pages/PagesResource.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppLnkWnd.h"

#include "platform/Resource.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TreeCtrl.h"

#include "tarvic/DialogMnemonics.h"
#include "tarvic/TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

struct ST_SEEN_PAGE
{
    // Class name used in page-order comparisons: GetPageClass() for three page types, a fixed
    // literal for four others, the demangled dynamic type for any other CHelpPage, or "?" when
    // none of these applies.
    std::string strClass;
    // The page's m_strHelpTopic, which the channel and device tests compare against topic strings
    // such as "General tab".
    std::string strTopic;
    // The page's tab title, which the tests compare against captions such as "General" or "EDS
    // File".
    std::string strCaption;
};

// Yields exactly one entry per sheet page, in sheet order, so m_pages[i] always describes
// sheet.GetPage(i). Each page is tried against the known page types in turn and the first matching
// dynamic_cast wins; a page matching none still gets an entry.
std::vector<ST_SEEN_PAGE> PagesOf(CNextPrevSheet& sheet)
{
    std::vector<ST_SEEN_PAGE> pages;
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        // Diagnostic, online-info and online-parameter pages report their class through
        // GetPageClass() rather than a literal.
        if (auto* pDiag = dynamic_cast<CPageDiag*>(sheet.GetPage(i))) {
            pages.push_back({pDiag->GetPageClass().GetString(), pDiag->m_strHelpTopic.GetString(),
                             pDiag->GetPageTitle().GetString()});
            continue;
        }
        if (auto* pInfo = dynamic_cast<CPageOnlineInfo*>(sheet.GetPage(i))) {
            pages.push_back({pInfo->GetPageClass().GetString(), pInfo->m_strHelpTopic.GetString(),
                             pInfo->GetPageTitle().GetString()});
            continue;
        }
        if (auto* pParams = dynamic_cast<CPageParamOnline*>(sheet.GetPage(i))) {
            pages.push_back({pParams->GetPageClass().GetString(), pParams->m_strHelpTopic.GetString(),
                             pParams->GetPageTitle().GetString()});
            continue;
        }
        if (auto* pAddress = dynamic_cast<CPageOnlineAddress*>(sheet.GetPage(i))) {
            // From here on, the class name is a literal that equals the strings the tests expect
            // in ClassesOf results.
            pages.push_back({"CPageOnlineAddress", pAddress->m_strHelpTopic.GetString(),
                             pAddress->GetPageTitle().GetString()});
            continue;
        }
        if (auto* pModule = dynamic_cast<CPageGeneralModule*>(sheet.GetPage(i))) {
            pages.push_back({"CPageGeneralModule", pModule->m_strHelpTopic.GetString(),
                             pModule->GetPageTitle().GetString()});
            continue;
        }
        if (auto* pGeneral = dynamic_cast<CPageDeviceGeneral*>(sheet.GetPage(i))) {
            pages.push_back({"CPageDeviceGeneral", pGeneral->m_strHelpTopic.GetString(),
                             pGeneral->GetPageTitle().GetString()});
            continue;
        }
        if (auto* pChassis = dynamic_cast<CPageChassis*>(sheet.GetPage(i))) {
            pages.push_back({"CPageChassis", pChassis->m_strHelpTopic.GetString(), pChassis->GetPageTitle().GetString()});
            continue;
        }
        // Any other page: its class name, topic and tab.
        auto* pHelp = dynamic_cast<CHelpPage*>(sheet.GetPage(i));
        // A page that is not a CHelpPage still gets an entry so the vector's length keeps matching
        // GetPageCount().
        if (pHelp == nullptr) {
            pages.push_back({"?", "", ""});
            continue;
        }
        int nStatus = 0;
        // typeid on the dereferenced pointer gives the dynamic type of the page (for example
        // CPageSlaveGeneral). __cxa_demangle returns a malloc'd buffer and sets nStatus to 0 on
        // success; any other status falls back to "?".
        char* pszName = abi::__cxa_demangle(typeid(*pHelp).name(), nullptr, nullptr, &nStatus);
        pages.push_back({nStatus == 0 ? pszName : "?", pHelp->m_strHelpTopic.GetString(), pHelp->GetPageTitle().GetString()});
        // The buffer comes from malloc inside __cxa_demangle, so it is released with free;
        // free(nullptr) after a failed demangle does nothing.
        std::free(pszName);
    }
    return pages;
}

// Reduces the seen pages to their class names in order, so a whole sheet layout can be checked
// with one vector comparison.
std::vector<std::string> ClassesOf(const std::vector<ST_SEEN_PAGE>& pages)
{
    std::vector<std::string> classes;
    for (const auto& page : pages)
        classes.push_back(page.strClass);
    return classes;
}

// m_hWnd holds the control's QWidget; qobject_cast yields null when that widget is not a
// QPushButton, so callers that click the result rely on the control being a button.
QPushButton* ButtonOf(CWnd& wnd)
{
    return qobject_cast<QPushButton*>(wnd.m_hWnd);
}

// Fixture that intercepts every sheet ShowNodeSheet would run: the runner records the pages and
// navigation flags, then either returns a canned result or runs the sheet modally and lets a test
// action drive it. The online state is also read from the fixture, so tests can flip it between
// Show calls.
class CNodeSheetsTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        // The snapshot is taken before the sheet runs, so m_pages reflects the pages as built even
        // when the action then closes the sheet. With no action, the sheet is never shown and
        // m_nResult is returned as if the user had closed it with that result.
        m_previousRunner = CNodeSheets::SetSheetRunner([this](CNextPrevSheet& sheet) -> INT_PTR {
            ++m_nRuns;
            m_pages = PagesOf(sheet);
            m_bNext = sheet.m_bHasNext;
            m_bPrevious = sheet.m_bHasPrevious;
            if (m_act)
                return RunModal(sheet);
            return m_nResult;
        });
        // Queried each time a sheet is built, so changing m_bOnline between Show calls changes
        // which pages the next sheet gets.
        m_previousOnline = CNodeSheets::SetOnlineQuery([this] { return m_bOnline; });
        InstallNodeSheets();
    }

    void TearDown() override
    {
        // Both seams are put back so that later tests in the same process see the runner and query
        // they had before this fixture.
        CNodeSheets::SetSheetRunner(m_previousRunner);
        CNodeSheets::SetOnlineQuery(m_previousOnline);
        // Handlers are emptied before the base teardown so nothing registered during the test
        // stays in CNodeProperties.
        CNodeProperties::SetHandlers({});
        CPagesTest::TearDown();
    }

    // The sheet runs modally; the action drives it once it shows.
    INT_PTR RunModal(CNextPrevSheet& sheet)
    {
        // A zero-delay timer runs the action only once DoModal's event loop is running, so the
        // sheet exists and is shown when m_act sees it.
        QTimer::singleShot(0, [this, &sheet] {
            m_act(sheet);
            // A sheet the action left open would hang the test.
            if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
                QTimer::singleShot(3000, [&sheet] {
                    if (sheet.m_hWnd != nullptr)
                        sheet.CDialog::EndDialog(-1);
                });
        });
        // DoModal blocks until the sheet ends, and its result becomes the runner's result.
        return sheet.DoModal();
    }

    // Each call builds a fresh CNodeProperties but copies the rectangle, its validity and the
    // active page from m_properties, then copies them back after the call. This lets place and tab
    // carry from one Show to the next, as they would from one sheet to the next. Next and Previous
    // items are passed by address so ShowNodeSheet can rewrite them, and the tests read the
    // rewritten m_hNext and m_hPrevious afterwards.
    UINT Show(CAppParamGroup*& pNode, int nChassis = 0, HTREEITEM hNext = nullptr, HTREEITEM hPrevious = nullptr,
              CAppCtrlTreeViewNode* pTree = nullptr)
    {
        CNodeProperties properties(pTree);
        properties.m_bRectValid = m_properties.m_bRectValid;
        properties.m_rcWindow = m_properties.m_rcWindow;
        properties.m_nActivePage = m_properties.m_nActivePage;
        m_hNext = hNext;
        m_hPrevious = hPrevious;
        // pNode is passed by address as well, so the tests can check whether ShowNodeSheet changed
        // which node the caller holds.
        const UINT nResult = properties.ShowNodeSheet(&pNode, &m_resources, nChassis, &m_hNext, &m_hPrevious);
        m_properties.m_bRectValid = properties.m_bRectValid;
        m_properties.m_rcWindow = properties.m_rcWindow;
        m_properties.m_nActivePage = properties.m_nActivePage;
        return nResult;
    }

    // A channel node with General and Ethernet subgroups and, by default, an EtherNet/IP subgroup.
    // The caller owns the result, and every test wraps it in a unique_ptr.
    // NodesWithoutASheetAnswerCancel shows that leaving out those groups removes the sheet.
    static CAppParamGroup* MakeChannel(BOOL bEthernetIp = TRUE)
    {
        CAppParamGroup* pChannel = AddGroup(nullptr, "CHANNEL", "CHANNEL", "Module");
        AddText(AddGroup(pChannel, "GEN_GROUP_GENERAL", nullptr, "General"), "GEN_NAME", "PLC1");
        AddText(AddGroup(pChannel, "GEN_GROUP_ETHERNET", nullptr, "Ethernet"), "GEN_IP", "10.0.0.1");
        if (bEthernetIp)
            AddGroup(pChannel, "GEN_GROUP_ETHERNET_IP", nullptr, "EtherNet/IP");
        return pChannel;
    }

    // A device profile node with an EDS file name, a comment of "first" (which the Cancel test
    // checks is restored), and an empty CONFIGURED_CONN group. When a parent is given, the tests
    // keep only the raw pointer and let the parent's unique_ptr hold the tree.
    static CAppParamGroup* MakeDevice(CAppParamGroup* pParent, const char* pszKey, const char* pszEds = "dev.eds")
    {
        CAppParamGroup* pDevice = AddGroup(pParent, pszKey, "EQUIPMENT_PROFILE_EIP", pszKey);
        AddText(pDevice, "INF_FILE_NAME", pszEds);
        AddText(pDevice, "COMMENT", "first");
        AddGroup(pDevice, "CONFIGURED_CONN");
        return pDevice;
    }

    // A rack under the device with modules at the slots (null: empty slot).
    static CAppParamGroup* AddRack(CAppParamGroup* pDevice, const char* pszChassisFile,
                                   std::vector<const char*> modules)
    {
        // Marks the device modular, which by itself is enough for the chassis page, even without a
        // rack.
        AddText(pDevice, "IS_MODULAR", "1");
        CAppParamGroup* pRack = AddGroup(pDevice, "GRP_CHASSISMODULE1");
        AddText(pRack, "INF_FILE_NAME", pszChassisFile);
        int nSlot = 0;
        for (const char* pszEds : modules) {
            // Slot keys are numbered from 0 in list order. For example, {"a.eds", nullptr} gives
            // GRP_MODULE_0 with "a.eds" and GRP_MODULE_1 with an empty file name.
            const std::string strKey = "GRP_MODULE_" + std::to_string(nSlot);
            CAppParamGroup* pModule = AddGroup(pRack, strKey.c_str(), "GRP_MODULE", strKey.c_str());
            AddText(pModule, "INF_FILE_NAME", pszEds != nullptr ? pszEds : "");
            // Both slot numbers start at the module's own slot; a test later sets one module's
            // CONNECTING_SLOT to an earlier slot to make that module covered by a wide neighbour.
            AddNumber(pModule, "MULTIPLE_SLOT", nSlot);
            AddNumber(pModule, "CONNECTING_SLOT", nSlot);
            AddGroup(pModule, "CONFIGURED_CONN");
            ++nSlot;
        }
        return pRack;
    }

    // The check in English then in French, the pages making their templates again in each; the language
    // and the templates are put back after.
    static void InEachLanguage(const std::function<void(const char* pszLanguage)>& fnCheck)
    {
        // The language in force before is restored at the end, and templates are cleared again so
        // later tests rebuild them in that language.
        const EN_LANGUAGE enPrevious = GetResourceLanguage();
        for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
            SetResourceLanguage(enLanguage);
            // Without this Clear, pages would reuse templates built in the previous language and
            // the check would see mixed texts.
            CDialogTemplates::Clear();
            fnCheck(enLanguage == LANGUAGE_FRENCH ? "French" : "English");
        }
        SetResourceLanguage(enPrevious);
        CDialogTemplates::Clear();
    }

    // Runner installed before this fixture, put back in TearDown.
    CNodeSheets::SheetRunner m_previousRunner;
    CNodeSheets::OnlineQuery m_previousOnline;
    int m_nRuns = 0;
    // Default result of a run without an action; a test's expected result of 2 with no action
    // comes from this value.
    INT_PTR m_nResult = 2;
    // Pages of the most recent sheet run; left unchanged when no sheet was run.
    std::vector<ST_SEEN_PAGE> m_pages;
    BOOL m_bNext = FALSE;
    BOOL m_bPrevious = FALSE;
    BOOL m_bOnline = FALSE;
    // When set, the runner shows the sheet and calls this once it is up; when empty, nothing is
    // shown.
    std::function<void(CNextPrevSheet&)> m_act;
    // Place and tab carried between Show calls; tests preset or inspect it to check what a sheet
    // recorded on closing.
    CNodeProperties m_properties;
    // In/out Next item: set from Show's argument, then rewritten by ShowNodeSheet.
    HTREEITEM m_hNext = nullptr;
    HTREEITEM m_hPrevious = nullptr;
};

// Expert mode adds the EtherNet/IP tab after Ethernet, and online mode appends Module Info last.
// Neither flag offers Previous or Next, since Show is called without items.
TEST_F(CNodeSheetsTest, ChannelPagesFollowExpertModeAndOnlineState)
{
    struct ST_CASE
    {
        BOOL bExpert;
        BOOL bOnline;
        std::vector<std::string> topics;
    } cases[] = {
        {FALSE, FALSE, {"General tab", "Ethernet tab"}},
        {FALSE, TRUE, {"General tab", "Ethernet tab", "Module Info tab"}},
        {TRUE, FALSE, {"General tab", "Ethernet tab", "EthernetIP tab"}},
        {TRUE, TRUE, {"General tab", "Ethernet tab", "EthernetIP tab", "Module Info tab"}},
    };
    // One channel serves all four cases because, with no action, nothing edits it.
    std::unique_ptr<CAppParamGroup> pChannel(MakeChannel());
    for (const auto& c : cases) {
        SetExpertMode(c.bExpert);
        m_bOnline = c.bOnline;
        CAppParamGroup* pNode = pChannel.get();
        // No action is set, so the runner returns m_nResult and Show passes that 2 through.
        EXPECT_EQ(2u, Show(pNode));
        std::vector<std::string> topics;
        for (const auto& page : m_pages)
            topics.push_back(page.strTopic);
        EXPECT_EQ(c.topics, topics) << "expert " << c.bExpert << " online " << c.bOnline;
        EXPECT_FALSE(m_bNext || m_bPrevious);
    }
    // After the loop, m_pages holds the last case, expert and online, so its first and last tabs
    // are checked.
    EXPECT_EQ("General", m_pages[0].strCaption);
    EXPECT_EQ("Module Information", m_pages.back().strCaption);
}

// Three nodes get no sheet: a channel without Ethernet or EtherNet/IP, an expert-mode channel that
// keeps Ethernet but lacks EtherNet/IP, and a group of an unknown type. m_nResult is set to 1
// before the last call, so a run would show up as 1. m_nRuns staying 0 proves the runner was never
// called.
TEST_F(CNodeSheetsTest, NodesWithoutASheetAnswerCancel)
{
    std::unique_ptr<CAppParamGroup> pChannel(MakeChannel(FALSE));
    pChannel->RemoveParam("GEN_GROUP_ETHERNET");
    CAppParamGroup* pNode = pChannel.get();
    EXPECT_EQ(2u, Show(pNode));
    std::unique_ptr<CAppParamGroup> pExpertChannel(MakeChannel(FALSE));
    SetExpertMode(TRUE);
    pNode = pExpertChannel.get();
    EXPECT_EQ(2u, Show(pNode));
    std::unique_ptr<CAppParamGroup> pOther(AddGroup(nullptr, "X", "SOMETHING_ELSE"));
    pNode = pOther.get();
    m_nResult = 1;
    EXPECT_EQ(2u, Show(pNode));
    EXPECT_EQ(0, m_nRuns);
}

// The chassis page comes second for a modular device, with or without a rack group, but not for a
// plain device or a rack whose file is the generic chassis file.
TEST_F(CNodeSheetsTest, DeviceGetsTheChassisPageSecondUnlessTheRackIsGeneric)
{
    struct ST_CASE
    {
        const char* pszName;
        BOOL bModular;
        const char* pszChassisFile; // null: no rack
        BOOL bChassisPage;
    } cases[] = {
        {"plain", FALSE, nullptr, FALSE},
        {"modular", TRUE, "Rack.eds", TRUE},
        {"modular without rack", TRUE, nullptr, TRUE},
        {"generic chassis", TRUE, "QNGenericChassis.eds", FALSE},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CAppParamGroup> pDevice(MakeDevice(nullptr, "DEV"));
        // With a chassis file, a rack with no modules is added, which also marks the device
        // modular; without one, only the modular flag is set.
        if (c.bModular && c.pszChassisFile != nullptr)
            AddRack(pDevice.get(), c.pszChassisFile, {});
        else if (c.bModular)
            AddText(pDevice.get(), "IS_MODULAR", "1");
        CAppParamGroup* pNode = pDevice.get();
        EXPECT_EQ(2u, Show(pNode));
        std::vector<std::string> expected = {"CPageDeviceGeneral"};
        if (c.bChassisPage)
            expected.push_back("CPageChassis");
        // The pages after the optional chassis page keep this order in every case.
        expected.insert(expected.end(), {"CPageConnection", "CPageParamOnline", "CPageEDSInfo"});
        EXPECT_EQ(expected, ClassesOf(m_pages)) << c.pszName;
    }
}

// In French the device's sheet speaks one language: its tabs, labels and column heads are French.
TEST_F(CNodeSheetsTest, AFrenchSheetSpeaksFrench)
{
    // These four templates are dropped so they are rebuilt from French resources, and dropped
    // again after the language is restored so no French template outlives the test.
    const UINT templates[] = {CPageDeviceGeneral::IDD, CPageConnection::IDD, CPageParamOnline::IDD, CPageEDSInfo::IDD};
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    SetResourceLanguage(LANGUAGE_FRENCH);
    for (UINT nId : templates)
        CDialogTemplates::Remove(AfxGetThisInstance(), nId); // made again in the language
    std::unique_ptr<CAppParamGroup> pDevice(MakeDevice(nullptr, "DEV"));
    std::set<std::string> texts;
    // Collects every label, every tab text and the column heads of visible trees, so hidden trees
    // of inactive pages do not count. The action then closes the sheet with 2.
    m_act = [&](CNextPrevSheet& sheet) {
        for (QWidget* w : sheet.m_hWnd->findChildren<QWidget*>()) {
            if (auto* pLabel = qobject_cast<QLabel*>(w))
                texts.insert(pLabel->text().toStdString());
            if (auto* pBar = qobject_cast<QTabBar*>(w))
                for (int i = 0; i < pBar->count(); ++i)
                    texts.insert(pBar->tabText(i).toStdString());
            if (auto* pTree = qobject_cast<QTreeWidget*>(w); pTree && pTree->isVisible())
                for (int i = 0; i < pTree->columnCount(); ++i)
                    texts.insert(pTree->headerItem()->text(i).toStdString());
        }
        Shot(sheet.m_hWnd, "device-sheet-fr");
        sheet.CDialog::EndDialog(2);
    };
    CAppParamGroup* pNode = pDevice.get();
    // Only the collected texts matter here, so the result is not checked.
    Show(pNode);
    SetResourceLanguage(enPrevious);
    for (UINT nId : templates)
        CDialogTemplates::Remove(AfxGetThisInstance(), nId);
    // texts is a set, so a count of 1 means the text appeared at least once.
    for (const char* pszFrench : {"Général", "Paramètres en ligne", "Nom :", "Valeur"})
        EXPECT_EQ(1u, texts.count(pszFrench)) << pszFrench;
    for (const char* pszEnglish : {"General", "Device Name :", "Comment :", "Value", "Unit", "Ping Result"})
        EXPECT_EQ(0u, texts.count(pszEnglish)) << pszEnglish;
}

// Online, the device sheet gains the online info and online address pages between the parameter
// page and the EDS page.
TEST_F(CNodeSheetsTest, OnlineDeviceAndLibraryDevice)
{
    std::unique_ptr<CAppParamGroup> pDevice(MakeDevice(nullptr, "DEV"));
    m_bOnline = TRUE;
    CAppParamGroup* pNode = pDevice.get();
    // A non-null Next item, with no tree given, is enough for the sheet to offer Next.
    Show(pNode, 0, reinterpret_cast<HTREEITEM>(1));
    EXPECT_EQ((std::vector<std::string>{"CPageDeviceGeneral", "CPageConnection", "CPageParamOnline",
                                        "CPageOnlineInfo", "CPageOnlineAddress", "CPageEDSInfo"}),
              ClassesOf(m_pages));
    // Index 3 is the online info page in the order checked just above.
    EXPECT_EQ("Device Info tab", m_pages[3].strTopic);
    EXPECT_TRUE(m_bNext);
    EXPECT_FALSE(m_bPrevious);

    // The library's resources, keyed by the file they were read from, in any spelling.
    for (const char* pszKey : {"LIB_TCP", "lib_tcp", "/opt/tarvic/share/tarvic/xml/lib_tcp.xml"}) {
        // The same library key in three spellings, bare, lowercase and as a file path, each
        // reduces the device sheet to the EDS page alone.
        m_resources.SetKey(pszKey);
        Show(pNode);
        EXPECT_EQ((std::vector<std::string>{"CPageEDSInfo"}), ClassesOf(m_pages)) << pszKey;
        EXPECT_EQ("EDS File", m_pages[0].strCaption) << pszKey;
    }
}

TEST_F(CNodeSheetsTest, DiagnosticPageFollowsTheConfiguredConnections)
{
    // The seam lists a rack's modules as every GRP_MODULE_* child in the rack's own order.
    ST_LINK_SEAMS seams;
    seams.getModulesBySlot = [](CAppParamGroup* pRack, CPtrArray& arrModules) {
        POSITION pos = pRack->GetStartPosition();
        while (CAppParam* p = pRack->GetNextPtr("GRP_MODULE_*", pos))
            arrModules.Add(p->GetGroup());
    };
    SetLinkSeams(seams);
    std::unique_ptr<CAppParamGroup> pChannel(MakeChannel());
    CAppParamGroup* pSlave = AddGroup(pChannel.get(), "SLAVE1", "SLAVE_EIP");
    CAppParamGroup* pDevice = MakeDevice(pChannel.get(), "DEV", "adapter.eds");
    CAppParamGroup* pRack = AddRack(pDevice, "Rack.eds", {"adapter.eds", "io.eds"});
    CAppParamGroup* pAdapter = nullptr;
    CAppParamGroup* pIo = nullptr;
    ASSERT_TRUE(pRack->GetAt("GRP_MODULE_0", pAdapter));
    ASSERT_TRUE(pRack->GetAt("GRP_MODULE_1", pIo));

    // Outside diagnostic mode, even a slave has no diagnostic page.
    EXPECT_FALSE(CNodeSheets::HasDiagnosticPage(pSlave)) << "not in diagnostic mode";
    SetDiagnosticMode(TRUE);
    EXPECT_TRUE(CNodeSheets::HasDiagnosticPage(pSlave));
    // In diagnostic mode, a device, a module and a channel with no configured connections get
    // none.
    EXPECT_FALSE(CNodeSheets::HasDiagnosticPage(pDevice));
    EXPECT_FALSE(CNodeSheets::HasDiagnosticPage(pIo));
    EXPECT_FALSE(CNodeSheets::HasDiagnosticPage(pChannel.get()));

    // A connection of the adapter module counts only as the device's own.
    AddGroup(pAdapter->GetGroup(), "CONN1");
    pAdapter->RemoveParam("CONFIGURED_CONN");
    AddGroup(AddGroup(pAdapter, "CONFIGURED_CONN"), "CONN1");
    EXPECT_FALSE(CNodeSheets::HasDiagnosticPage(pDevice));
    EXPECT_FALSE(CNodeSheets::HasDiagnosticPage(pAdapter));
    CAppParamGroup* pIoConnections = nullptr;
    ASSERT_TRUE(pIo->GetAt("CONFIGURED_CONN", pIoConnections));
    // A connection on the slot 1 module gives both that module and its device a diagnostic page.
    AddGroup(pIoConnections, "CONN1");
    EXPECT_TRUE(CNodeSheets::HasDiagnosticPage(pDevice));
    EXPECT_TRUE(CNodeSheets::HasDiagnosticPage(pIo));

    CAppParamGroup* pNode = pSlave;
    Show(pNode);
    // The slave's sheet is its general page followed by the diagnostic page.
    EXPECT_EQ((std::vector<std::string>{"CPageSlaveGeneral", "CPageDiag"}), ClassesOf(m_pages));
    pNode = pDevice;
    Show(pNode);
    // On the device sheet, the diagnostic page sits just before the last page.
    EXPECT_EQ("CPageDiag", m_pages[m_pages.size() - 2].strClass);
}

// Only a result of 2 brings the node back to its exact state before the sheet; 1, 501 (returned by
// Next) and 500 (returned by Previous) keep the edits. A fresh channel per case keeps one case's
// edits out of the next.
TEST_F(CNodeSheetsTest, CancelRestoresTheNodeByteForByteAndOtherResultsKeepEdits)
{
    struct ST_CASE
    {
        INT_PTR nResult;
        BOOL bRestored;
    } cases[] = {{2, TRUE}, {1, FALSE}, {501, FALSE}, {500, FALSE}};
    for (const auto& c : cases) {
        std::unique_ptr<CAppParamGroup> pChannel(MakeChannel());
        CAppParamGroup* pDevice = MakeDevice(pChannel.get(), "DEV");
        AddRack(pDevice, "Rack.eds", {"a.eds", "b.eds"});
        // Image captures the device node as a string, which is compared with the image taken after
        // the sheet closes.
        const std::string strBefore = Image(pDevice);
        m_act = [&](CNextPrevSheet& sheet) {
            // What pages do on several tabs: a value changed, a child removed, one added.
            pDevice->SetValue("COMMENT", CString("changed"));
            // Switching tabs between edits makes the edits span pages, as real pages would.
            sheet.SetActivePage(2);
            // A backslash path reaches the module inside the rack, so a nested child is removed.
            pDevice->RemoveParam("GRP_CHASSISMODULE1\\GRP_MODULE_1");
            AddGroup(pDevice, "NEW_GROUP");
            sheet.CDialog::EndDialog(static_cast<int>(c.nResult));
        };
        CAppParamGroup* pNode = pDevice;
        EXPECT_EQ(static_cast<UINT>(c.nResult), Show(pNode));
        // The caller's pointer still names the same device, so the restore happens in place on
        // that object.
        EXPECT_EQ(pDevice, pNode);
        const std::string strAfter = Image(pDevice);
        EXPECT_EQ(c.bRestored, strBefore == strAfter) << c.nResult;
        CString strComment;
        EXPECT_TRUE(pDevice->GetValue("COMMENT", strComment));
        // The comment is read back directly, as a check independent of Image.
        EXPECT_EQ(c.bRestored ? "first" : "changed", std::string(strComment.GetString())) << c.nResult;
    }
}

// On a chassis node, OK (1) marks the project modified, yet Show answers 2. Cancel answers 2 and
// leaves the project unmodified.
TEST_F(CNodeSheetsTest, ChassisNodeConfirmedWithOkSavesTheDeviceAndAnswersCancel)
{
    std::unique_ptr<CAppParamGroup> pDevice(MakeDevice(nullptr, "DEV"));
    CAppParamGroup* pChassis = AddGroup(pDevice.get(), "CHASSIS", "CHASSIS_INFOS");
    CAppParamGroup* pNode = pChassis;
    m_nResult = 1;
    EXPECT_EQ(2u, Show(pNode));
    EXPECT_EQ((std::vector<std::string>{"CPageChassis", "CPageEDSInfo"}), ClassesOf(m_pages));
    EXPECT_TRUE(IsModified());
    // The flag is cleared so the Cancel run can show that it sets nothing.
    SetModified(FALSE);
    m_nResult = 2;
    EXPECT_EQ(2u, Show(pNode));
    EXPECT_FALSE(IsModified());
}

// Both navigation buttons are visible if either direction is offered, and each is enabled only
// when its own direction is. Both are 74 pixels wide, and Next ends left of Help.
TEST_F(CNodeSheetsTest, NavigationButtonsShowWhatIsOffered)
{
    std::unique_ptr<CAppParamGroup> pDevice(MakeDevice(nullptr, "Device"));
    struct ST_CASE
    {
        BOOL bNext;
        BOOL bPrevious;
        const char* pszShot;
    } cases[] = {{FALSE, FALSE, nullptr}, {TRUE, FALSE, nullptr}, {TRUE, TRUE, "device-sheet-previous-next"}};
    for (const auto& c : cases) {
        m_act = [&](CNextPrevSheet& sheet) {
            ASSERT_TRUE(sheet.m_bButtonsCreated);
            QPushButton* pPrevious = ButtonOf(sheet.m_btnPrevious);
            QPushButton* pNext = ButtonOf(sheet.m_btnNext);
            ASSERT_TRUE(pPrevious != nullptr && pNext != nullptr);
            const bool bShown = c.bNext || c.bPrevious;
            EXPECT_EQ(bShown, pPrevious->isVisible());
            EXPECT_EQ(bShown, pNext->isVisible());
            EXPECT_EQ(bool(c.bNext), pNext->isEnabled());
            EXPECT_EQ(bool(c.bPrevious), pPrevious->isEnabled());
            EXPECT_EQ("&Previous", pPrevious->text().toStdString());
            EXPECT_EQ("&Next", pNext->text().toStdString());
            EXPECT_EQ(74, pPrevious->width());
            EXPECT_EQ(74, pNext->width());
            // Next's right edge must be at most Help's left x, so the two buttons do not overlap.
            EXPECT_LT(pNext->x() + pNext->width(), ButtonOf(*sheet.m_pBtnHelp)->x() + 1);
            EXPECT_EQ("&OK", ButtonOf(*sheet.m_pBtnOK)->text().toStdString());
            EXPECT_EQ("&Help", ButtonOf(*sheet.m_pBtnHelp)->text().toStdString());
            if (c.pszShot != nullptr)
                Shot(sheet.m_hWnd, c.pszShot);
            // Clicking Cancel is what makes Show return 2 in every case.
            QTest::mouseClick(ButtonOf(*sheet.m_pBtnCancel), Qt::LeftButton);
        };
        CAppParamGroup* pNode = pDevice.get();
        EXPECT_EQ(2u, Show(pNode, 0, c.bNext ? reinterpret_cast<HTREEITEM>(1) : nullptr,
                           c.bPrevious ? reinterpret_cast<HTREEITEM>(1) : nullptr));
    }
}

// Next (501) records both the rectangle and the tab, so the next sheet opens at the same left and
// bottom, on tab 2. A sheet with fewer pages falls back to page 0. Cancel, Escape and the close
// box record only the tab.
TEST_F(CNodeSheetsTest, NextKeepsThePlaceAndTabAndCancelKeepsOnlyTheTab)
{
    std::unique_ptr<CAppParamGroup> pChannel(MakeChannel());
    CAppParamGroup* pFirst = MakeDevice(pChannel.get(), "DEV1");
    CAppParamGroup* pSecond = MakeDevice(pChannel.get(), "DEV2");
    CAppParamGroup* pSlave = AddGroup(pChannel.get(), "SLAVE1", "SLAVE_EIP", "Slave");
    const HTREEITEM hSome = reinterpret_cast<HTREEITEM>(1);

    CRect rcFirst;
    m_act = [&](CNextPrevSheet& sheet) {
        sheet.m_hWnd->move(140, 90);
        sheet.SetActivePage(2);
        sheet.GetWindowRect(&rcFirst);
        QTest::mouseClick(ButtonOf(sheet.m_btnNext), Qt::LeftButton);
    };
    CAppParamGroup* pNode = pFirst;
    // Next ends the sheet with 501 and leaves a valid rectangle and tab 2 in m_properties for the
    // next Show.
    EXPECT_EQ(501u, Show(pNode, 0, hSome));
    EXPECT_TRUE(m_properties.m_bRectValid);
    EXPECT_EQ(2, m_properties.m_nActivePage);

    CRect rcSecond;
    int nActive = -1;
    m_act = [&](CNextPrevSheet& sheet) {
        sheet.GetWindowRect(&rcSecond);
        nActive = sheet.GetActiveIndex();
        Shot(sheet.m_hWnd, "device-sheet-after-next");
        QTest::mouseClick(ButtonOf(sheet.m_btnPrevious), Qt::LeftButton);
    };
    pNode = pSecond;
    // The second sheet is closed with Previous, which answers 500.
    EXPECT_EQ(500u, Show(pNode, 0, hSome, hSome));
    // Left and bottom are compared; the top and right are not checked.
    EXPECT_EQ(rcFirst.left, rcSecond.left);
    EXPECT_EQ(rcFirst.bottom, rcSecond.bottom);
    EXPECT_EQ(2, nActive);

    // A sheet with fewer pages opens on its default page.
    m_act = [&](CNextPrevSheet& sheet) {
        nActive = sheet.GetActiveIndex();
        QTest::keyClick(sheet.m_hWnd, Qt::Key_Escape);
    };
    pNode = pSlave;
    // Tab 2 is requested, but the slave's sheet has two pages, so it opens on index 0.
    m_properties.m_nActivePage = 2;
    EXPECT_EQ(2u, Show(pNode, 0, hSome));
    EXPECT_EQ(0, nActive);

    // Cancel, Escape and the close box record the tab, never the rectangle.
    const std::function<void(CNextPrevSheet&)> closers[] = {
        [](CNextPrevSheet& sheet) { QTest::mouseClick(ButtonOf(*sheet.m_pBtnCancel), Qt::LeftButton); },
        [](CNextPrevSheet& sheet) { QTest::keyClick(sheet.m_hWnd, Qt::Key_Escape); },
        [](CNextPrevSheet& sheet) { sheet.m_hWnd->close(); },
    };
    for (const auto& close : closers) {
        // The rectangle is marked invalid and the tab reset first, so a FALSE validity afterwards
        // proves the closer did not record the rectangle.
        m_properties.m_bRectValid = FALSE;
        m_properties.m_nActivePage = 0;
        m_act = [&](CNextPrevSheet& sheet) {
            sheet.m_hWnd->move(300, 200);
            sheet.SetActivePage(1);
            close(sheet);
        };
        pNode = pFirst;
        EXPECT_EQ(2u, Show(pNode, 0, hSome));
        EXPECT_FALSE(m_properties.m_bRectValid);
        EXPECT_EQ(1, m_properties.m_nActivePage);
    }
}

// With nChassis of 1, the first OK shows "You must configure chassis." and switches to the chassis
// page at index 1; the second OK is accepted and Show answers 1.
TEST_F(CNodeSheetsTest, OkOnANewDeviceAsksForTheChassisFirst)
{
    std::unique_ptr<CAppParamGroup> pDevice(MakeDevice(nullptr, "Device"));
    AddRack(pDevice.get(), "Rack.eds", {});
    int nActiveAfterBox = -1;
    m_act = [&](CNextPrevSheet& sheet) {
        QTest::mouseClick(ButtonOf(*sheet.m_pBtnOK), Qt::LeftButton);
        nActiveAfterBox = sheet.GetActiveIndex();
        Shot(sheet.m_hWnd, "device-sheet-chassis-required");
        // The chassis page has been shown now: OK is taken.
        QTest::mouseClick(ButtonOf(*sheet.m_pBtnOK), Qt::LeftButton);
    };
    CAppParamGroup* pNode = pDevice.get();
    EXPECT_EQ(1u, Show(pNode, 1));
    // m_boxes collects each message box shown, so exactly one box means the second OK raised none.
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("You must configure chassis.", m_boxes[0]);
    EXPECT_EQ(1, nActiveAfterBox);
}

// Help for the active page opens the help file whose entry matches the page's topic, with the
// entry's context number as the anchor. A page with no entry opens nothing and shows no box.
TEST_F(CNodeSheetsTest, HelpOpensTheEntryOfThePageTopic)
{
    CTempDir tmp;
    CTempDir::WriteText(tmp.Path().string() + "/DEVICE.html", "help");
    // The temporary directory holds DEVICE.html, so the opened path can point at an existing file.
    m_resources.SetHelpPath(tmp.Path().string().c_str());
    CAppLnkWnd* pLibrary = GetEquipListLink();
    CAppResources* pOldResources = pLibrary->GetResources();
    // The library window is pointed at the fixture's resources so the help lookup reads the
    // entries added below.
    pLibrary->CAppLnkWnd::SetResources(&m_resources);
    // Only the profile pointer is kept: the device built for the lookup is destroyed at the end of
    // this statement.
    CAppParamGroup* pProfile = m_resources.FindProfile(std::unique_ptr<CAppParamGroup>(MakeDevice(nullptr, "D")).get());
    // Each entry gives a help file name, the topic it serves, and a VT_UI4 context number, stored
    // under a SYS_HELP_CHM key.
    auto addEntry = [&](const char* pszKey, const char* pszFile, const char* pszTopic, DWORD dwContext) {
        auto* pEntry = new CAppParamNumeric(pszFile);
        pEntry->SetHelp(pszTopic);
        pEntry->SetType(VT_UI4);
        pEntry->SetValue(static_cast<ULONG>(dwContext));
        pProfile->SetAt(pszKey, pEntry);
    };
    addEntry("SYS_HELP_CHM1", "OTHER", "Connection tab", 7);
    // This entry serves the device general page and yields the anchor "DEVICE.html#42" checked
    // below.
    addEntry("SYS_HELP_CHM2", "DEVICE", "device GENERAL tab", 42);

    std::unique_ptr<CAppParamGroup> pDevice(MakeDevice(nullptr, "Device"));
    m_act = [&](CNextPrevSheet& sheet) {
        QTest::mouseClick(ButtonOf(*sheet.m_pBtnHelp), Qt::LeftButton);
        // F1 pressed on the OK button must open the same entry as the Help button.
        QTest::keyClick(ButtonOf(*sheet.m_pBtnOK), Qt::Key_F1);
        sheet.SetActivePage(2); // "Param online tab": no entry
        QTest::mouseClick(ButtonOf(*sheet.m_pBtnHelp), Qt::LeftButton);
        QTest::mouseClick(ButtonOf(*sheet.m_pBtnCancel), Qt::LeftButton);
    };
    CAppParamGroup* pNode = pDevice.get();
    Show(pNode);
    // The library's previous resources are put back even if none were set before; the throw in
    // that case is swallowed.
    try {
        pLibrary->CAppLnkWnd::SetResources(pOldResources);
    } catch (...) {
        // No resources before: the library window had none either.
    }
    // The page without an entry adds nothing, so only two opens are expected.
    ASSERT_EQ(2u, m_opened.size()) << "the Help button and F1";
    EXPECT_NE(std::string::npos, m_opened[0].find("DEVICE.html#42")) << m_opened[0];
    EXPECT_EQ(m_opened[0], m_opened[1]);
    EXPECT_TRUE(m_boxes.empty());
}

// The slots are a at 0, empty at 1, wide at 2, wide again at 3 but covered by slot 2, and c at 4.
// Stepping from an item lands on the nearest node in that direction that has its own sheet.
TEST_F(CNodeSheetsTest, ModuleNextSkipsEmptyAndCoveredSlots)
{
    std::unique_ptr<CAppParamGroup> pDevice(MakeDevice(nullptr, "Device"));
    CAppParamGroup* pRack = AddRack(pDevice.get(), "Rack.eds", {"a.eds", nullptr, "wide.eds", "wide.eds", "c.eds"});
    // The wide module sits at slot 2 and covers slot 3 too.
    CAppParamGroup* pCovered = nullptr;
    ASSERT_TRUE(pRack->GetAt("GRP_MODULE_3", pCovered));
    // CONNECTING_SLOT 2 on slot 3 ties it to the wide module at slot 2, which makes it covered.
    pCovered->SetValue("CONNECTING_SLOT", 2L);

    // A throwaway dialog, registered under its own ID with one tree control (ID 100), hosts a real
    // tree for CAppCtrlTreeViewNode to walk.
    ST_DLG_TEMPLATE tpl;
    tpl.nID = 20991;
    tpl.strTitle = "Rack";
    tpl.dwStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;
    tpl.cx = 150;
    tpl.cy = 150;
    tpl.items.push_back({100, "SysTreeView32", "", WS_VISIBLE | WS_BORDER, 0, 4, 4, 140, 140});
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
    CDialog host;
    ASSERT_TRUE(host.Create(20991));
    CTreeCtrl tree;
    tree.SubclassDlgItem(100, &host);
    CAppCtrlTreeViewNode treeNode;
    treeNode.Init(&tree, FALSE, "SYS_ROOT");
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 5; ++i) {
        CAppParamGroup* pModule = nullptr;
        pRack->GetAt(("GRP_MODULE_" + std::to_string(i)).c_str(), pModule);
        // Items are inserted at the root in slot order, so items[i] is slot i.
        items.push_back(treeNode.InsertParam(pModule, TVI_ROOT, ""));
    }

    HTREEITEM hItem = items[1];
    // Forward from the empty slot 1 reaches the wide module at slot 2.
    CNodeSheets::FindSheetNode(&treeNode, hItem, TRUE);
    EXPECT_EQ(items[2], hItem);
    // Forward from the covered slot 3 reaches c at slot 4; backward from slot 3 reaches slot 2;
    // backward from slot 1 reaches a at slot 0.
    hItem = items[3];
    CNodeSheets::FindSheetNode(&treeNode, hItem, TRUE);
    EXPECT_EQ(items[4], hItem);
    hItem = items[3];
    CNodeSheets::FindSheetNode(&treeNode, hItem, FALSE);
    EXPECT_EQ(items[2], hItem);
    hItem = items[1];
    CNodeSheets::FindSheetNode(&treeNode, hItem, FALSE);
    EXPECT_EQ(items[0], hItem);

    // From the wide module: Next lands past its covered slot; none is left after the last.
    CAppParamGroup* pWide = nullptr;
    ASSERT_TRUE(pRack->GetAt("GRP_MODULE_2", pWide));
    m_act = [&](CNextPrevSheet& sheet) {
        Shot(sheet.m_hWnd, "module-sheet");
        QTest::mouseClick(ButtonOf(sheet.m_btnNext), Qt::LeftButton);
    };
    CAppParamGroup* pNode = pWide;
    // The sheet is given the covered item as Next and the empty item as Previous; after the run
    // they read items[4] and items[0], so ShowNodeSheet moved both to sheet nodes.
    EXPECT_EQ(501u, Show(pNode, 0, items[3], items[1], &treeNode));
    EXPECT_EQ(items[4], m_hNext);
    EXPECT_EQ(items[0], m_hPrevious);
    EXPECT_EQ((std::vector<std::string>{"CPageGeneralModule", "CPageConnection", "CPageParamOnline",
                                        "CPageEDSInfo"}),
              ClassesOf(m_pages));
    m_act = nullptr;
    // With no action the sheet is not shown; with no Next item, Next is not offered, while the
    // empty Previous item still leads back to slot 0.
    Show(pNode, 0, nullptr, items[1], &treeNode);
    EXPECT_FALSE(m_bNext);
    EXPECT_TRUE(m_bPrevious);
    // The tree's items are cleared and the node detached before the host window is destroyed.
    treeNode.DeleteAllItems();
    treeNode.Detach();
    host.DestroyWindow();
}

// Outside expert mode, the channel sheet has 2 tabs offline and 3 online. Next is hidden, and OK
// answers 1.
TEST_F(CNodeSheetsTest, ChannelSheetOfflineAndOnline)
{
    std::unique_ptr<CAppParamGroup> pChannel(MakeChannel());
    for (BOOL bOnline : {FALSE, TRUE}) {
        m_bOnline = bOnline;
        int nTabs = 0;
        m_act = [&](CNextPrevSheet& sheet) {
            // -1 marks a sheet without a tab control.
            nTabs = sheet.GetTabControl() != nullptr ? sheet.GetTabControl()->GetItemCount() : -1;
            EXPECT_FALSE(ButtonOf(sheet.m_btnNext)->isVisible());
            Shot(sheet.m_hWnd, bOnline ? "channel-sheet-online" : "channel-sheet-offline");
            QTest::mouseClick(ButtonOf(*sheet.m_pBtnOK), Qt::LeftButton);
        };
        CAppParamGroup* pNode = pChannel.get();
        EXPECT_EQ(1u, Show(pNode));
        EXPECT_EQ(bOnline ? 3 : 2, nTabs);
    }
}

// Every text of the device's and the channel's sheets shows whole where it is drawn, in both languages:
// the button row, whose texts are set as the sheet opens, and each page's labels, buttons, heads and cells.
TEST_F(CNodeSheetsTest, EveryTextOfTheSheetsShowsWholeInBothLanguages)
{
    // In each language, every page of the device sheet and the channel sheet is activated and
    // CutTexts reports any text drawn cut short. Each report names the sheet and the page index,
    // so an empty strCut means no text was cut.
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        const std::string strLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Clear(); // the pages make theirs again in the language
        std::unique_ptr<CAppParamGroup> pChannel(MakeChannel());
        CAppParamGroup* pDevice = MakeDevice(pChannel.get(), "DEV");
        std::string strCut;
        std::string strSheet;
        // Counted across both sheets of one language, since it is declared inside the language
        // loop.
        int nPages = 0;
        m_act = [&](CNextPrevSheet& sheet) {
            for (int i = 0; i < sheet.GetPageCount(); ++i) {
                sheet.SetActivePage(i);
                ++nPages;
                for (const std::string& str : CutTexts(sheet.m_hWnd))
                    strCut += "\n  " + strSheet + " page " + std::to_string(i) + ": " + str;
                Shot(sheet.m_hWnd, ("whole-" + strSheet + "-" + std::to_string(i) + "-" + strLanguage).c_str());
            }
            QTest::mouseClick(ButtonOf(*sheet.m_pBtnCancel), Qt::LeftButton);
        };
        strSheet = "device";
        CAppParamGroup* pNode = pDevice;
        // Both navigation items are passed so the full button row, with Previous and Next, is
        // measured too.
        Show(pNode, 0, reinterpret_cast<HTREEITEM>(1), reinterpret_cast<HTREEITEM>(1));
        strSheet = "channel";
        pNode = pChannel.get();
        Show(pNode);
        // At least 6 pages proves the action actually visited both sheets.
        EXPECT_GE(nPages, 6) << strLanguage;
        EXPECT_EQ(strCut, "") << strLanguage;
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Clear();
}

// Alt+key on every page of the node sheets, read as each page shows (tarvic/DialogMnemonics.h), in both
// languages: no two controls of a shown page and the sheet's buttons share a key, the texts a page sets
// as it opens (the channel's Module Information renames its buttons) with its template's. Online, in expert
// and diagnostic mode, each sheet has every page and control it can show.
TEST_F(CNodeSheetsTest, NoTwoControlsOfAShownPageShareAMnemonicInEitherLanguage)
{
    // Expert, diagnostic and online modes are all on so each sheet builds every page it can.
    SetExpertMode(TRUE);
    SetDiagnosticMode(TRUE);
    m_bOnline = TRUE;
    InEachLanguage([&](const char* pszLanguage) {
        std::unique_ptr<CAppParamGroup> pChannel(MakeChannel());
        CAppParamGroup* pDevice = MakeDevice(pChannel.get(), "DEV");
        CAppParamGroup* pConnections = nullptr;
        ASSERT_TRUE(pDevice->GetAt("CONFIGURED_CONN", pConnections));
        // The device's own connection and the module's connection below give both of them a
        // diagnostic page.
        AddGroup(pConnections, "CONN1");
        CAppParamGroup* pRack = AddRack(pDevice, "Rack.eds", {"io.eds"});
        CAppParamGroup* pModule = nullptr;
        ASSERT_TRUE(pRack->GetAt("GRP_MODULE_0\\CONFIGURED_CONN", pConnections));
        AddGroup(pConnections, "CONN1");
        ASSERT_TRUE(pRack->GetAt("GRP_MODULE_0", pModule));
        CAppParamGroup* pSlave = AddGroup(pChannel.get(), "SLAVE1", "SLAVE_EIP", "Slave");
        CAppParamGroup* pChassis = AddGroup(pDevice, "CHASSIS", "CHASSIS_INFOS", "Chassis");
        std::string strClashes;
        std::string strSheet;
        int nPages = 0;
        std::set<std::string> seen;
        m_act = [&](CNextPrevSheet& sheet) {
            for (int i = 0; i < sheet.GetPageCount(); ++i) {
                sheet.SetActivePage(i);
                // Events are processed so texts a page sets as it activates are in place before
                // they are read.
                QApplication::processEvents();
                ++nPages;
                const CString strWindow =
                    CString(strSheet.c_str()) + " sheet, page \"" + sheet.GetPage(i)->GetPageTitle() + "\"";
                // Texts of the shown controls on this page, which include the sheet's own buttons;
                // each is checked against the others for a shared Alt key.
                const std::vector<tarvic::ST_WINDOW_TEXT> texts = tarvic::ShownWindowTexts(*sheet.m_hWnd);
                for (const tarvic::ST_WINDOW_TEXT& text : texts)
                    seen.insert(text.strText.GetString());
                for (const CString& strClash : tarvic::MnemonicClashes(strWindow, texts))
                    strClashes += std::string("\n  ") + strClash.GetString();
            }
            QTest::mouseClick(ButtonOf(*sheet.m_pBtnCancel), Qt::LeftButton);
        };
        const struct
        {
            const char* pszSheet;
            CAppParamGroup* pNode;
        } sheets[] = {// Cancel makes a node's sub-tree again: the children's sheets first.
                      {"module", pModule}, {"chassis", pChassis}, {"device", pDevice}, {"slave", pSlave},
                      {"channel", pChannel.get()}};
        for (const auto& sheet : sheets) {
            strSheet = sheet.pszSheet;
            CAppParamGroup* pNode = sheet.pNode;
            // Previous and Next offered: the device sheet shows them.
            Show(pNode, 0, reinterpret_cast<HTREEITEM>(1), reinterpret_cast<HTREEITEM>(1));
        }
        // The channel's 4 pages, the device's 8, the module's 6, the slave's 2 and the chassis' 2.
        EXPECT_EQ(nPages, 22) << pszLanguage;
        // The sheet's buttons, a radio button shown in expert mode and a text set as the page opens were read.
        for (const CString& strText : {LoadPagesString(IDS_PAGES_BUTTON_CANCEL), LoadOnlineString(IDS_INFO_ETHERNET),
                                       LoadOnlineString(IDS_INFO_GET_FROM_MODULE)})
            EXPECT_TRUE(seen.count(strText.GetString())) << pszLanguage << ": " << strText.GetString();
        // An empty string means no clash was found on any page in this language.
        EXPECT_EQ(strClashes, "") << pszLanguage;
    });
}

// A page whose check throws: the sheet reports it and stays open.
class CThrowingPage : public CHelpPage
{
public:
    // Template ID of the throwing page; the constructor registers it only if no template with that
    // ID exists yet, so building a second page does not register it twice.
    static constexpr UINT IDD_THROWING = 20990;

    CThrowingPage() : CHelpPage(IDD_THROWING)
    {
        ST_DLG_TEMPLATE tpl;
        if (!CDialogTemplates::Find(AfxGetThisInstance(), IDD_THROWING, tpl)) {
            tpl.nID = IDD_THROWING;
            tpl.dwStyle = WS_CHILD | DS_SETFONT;
            tpl.cx = 300;
            tpl.cy = 180;
            tpl.strFontFace = "MS Shell Dlg";
            tpl.nFontSize = 8;
            CDialogTemplates::Register(AfxGetThisInstance(), tpl);
        }
        m_strHelpTopic = "Throwing tab";
        // PSP_USETITLE makes the sheet take the tab text from pszTitle.
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = "Throwing";
    }
    // Throws whenever the sheet asks the page to give up activation, which both Next and OK do
    // here.
    BOOL OnKillActive() override { throw CAppException(__FILE__, __LINE__, "Bad pointer"); }
};

// Next and OK each make the page throw; the sheet reports the exception and stays open. Cancel
// then ends it with 2, and two reports are expected in total, the first naming the thrown text
// with a second field of 0.
TEST_F(CNodeSheetsTest, AnExceptionInAHandlerIsReportedAndTheSheetStays)
{
    CThrowingPage page;
    CEDSSheet sheet("Throwing");
    sheet.AddPage(&page);
    // Next is offered so a click on it reaches the page's OnKillActive.
    sheet.SetNext(TRUE);
    bool bStillOpen = false;
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(ButtonOf(sheet.m_btnNext), Qt::LeftButton);
        QTest::mouseClick(ButtonOf(*sheet.m_pBtnOK), Qt::LeftButton);
        // Read after both throwing clicks, before Cancel, to prove neither one closed the sheet.
        bStillOpen = sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible();
        QTest::mouseClick(ButtonOf(*sheet.m_pBtnCancel), Qt::LeftButton);
    });
    EXPECT_EQ(2, sheet.DoModal());
    EXPECT_TRUE(bStillOpen);
    ASSERT_EQ(2u, m_output.m_messages.size());
    EXPECT_NE(std::string::npos, m_output.m_messages[0].first.find("Bad pointer"));
    EXPECT_EQ(0, m_output.m_messages[0].second);
}

} // namespace
