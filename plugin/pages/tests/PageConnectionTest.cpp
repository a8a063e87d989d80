// The connection page over devices of the channel: the tree of configured
// connections, the lists of its items, Add and Remove under the EDS rules,
// rack optimisation, diagnostic mode and what leaving the page keeps.
#include "DeviceNodesFixture.h"
#include "UiTestSupport.h"

#include "pages/DevicePageDialogs.h"
#include "pages/NextPrevSheet.h"
#include "pages/NodeSheets.h"
#include "pages/PageConnection.h"
#include "pages/PageParamOnline.h"

#include "user/DiagStates.h"
#include "user/LanguageNames.h"
#include "user/UserRules.h"
#include "user/UserRuleCnfEtherNetIP.h"
#include "user/DiagTick.h"
#include "user/ToolEIPStatus.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamConnection.h"

#include "common/PluginGlobals.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamNumeric.h"

#include "platform/Format.h"

#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DrawnTexts.h"

#include <QDir>
#include <QScrollBar>
#include <QHeaderView>
#include <algorithm>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstring>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

namespace {

// The EDS file name most tests write and load their device from; a test that needs several devices
// at once builds a distinct name for each, as the device-kind test does, so no EDS overwrites
// another.
constexpr char kDeviceFile[] = "00F3000C00490101.eds";

// Gives -1 for a missing group, so a check that expects an empty group (0) fails when the group is
// absent instead of passing; for example Count(nullptr) is -1 while a group with one connection is
// 1.
int Count(CAppParamGroup* pGroup)
{
    return pGroup != nullptr ? static_cast<int>(pGroup->GetCount()) : -1;
}

// Fixture for the connection page: it builds devices under the base fixture's configuration root,
// keeps every message-box text in m_boxes instead of showing it, and puts the process-wide flags
// (modified, expert mode, diagnostic mode) in a known state before and after each test. The
// helpers drive the page with the same commands and clicks a user would give, and read back the
// tree, the list and the buttons.
class PageConnectionTest : public DeviceNodesTest
{
protected:
    // The base set-up runs first, since everything below, MakeDevice included, works on what it
    // builds.
    void SetUp() override
    {
        DeviceNodesTest::SetUp();
        EnsureApp();
        // The installed channel, whose "Display by Group" the page keeps.
        m_pChannel = AddShippedChannel();
        // Later tests read the channel's "CHECK_GROUP" value, so a missing channel must stop the
        // test here.
        ASSERT_NE(m_pChannel, nullptr);
        // The handler answers IDOK to each box at once, so no modal box blocks the run, and
        // records its text for the refusal checks; the handler it replaces is kept and restored in
        // TearDown.
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_boxes.emplace_back(strText.GetString());
            return IDOK;
        });
        // These flags are global, and a test that sets expert mode, the modified flag or
        // diagnostic mode would otherwise leave it set for the next test.
        SetModified(FALSE);
        SetExpertMode(FALSE);
        g_bDiagMode = FALSE;
    }
    void TearDown() override
    {
        // Reset again before the handler is restored and the base tear-down runs, so a test that
        // failed half-way leaves nothing set behind.
        g_bDiagMode = FALSE;
        SetExpertMode(FALSE);
        SetMessageBoxHandler(m_previousBox);
        DeviceNodesTest::TearDown();
    }

    // A device of the channel with its EDS data and empty connection groups.
    CAppParamGroup* MakeDevice(const char* pszFile, const std::string& strEds)
    {
        // The file is written before the node that names it is added, and the load is expected to
        // report 1; the connection groups are added afterwards, and only where the load left them
        // missing.
        WriteEds(pszFile, strEds);
        CAppParamGroup* pDevice = AddNode(m_pConfigRoot, KEY_ETHERNETIP_EDS, pszFile, "My device");
        EXPECT_NE(pDevice, nullptr);
        EXPECT_EQ(LoadEquipmentEds(pDevice), 1);
        AddConnectionGroups(pDevice);
        return pDevice;
    }
    // One slot label per slot, numbered from zero on two digits: a count of 4 gives "00", "01",
    // "02" and "03". The slot numbers the tests later pass to AddModuleToChassis stay below the
    // count given here.
    static void AddSlots(CAppParamGroup* pDevice, DWORD dwCount)
    {
        auto* pLabels = pDevice->SetAt(KEY_DISPLAY_SLOT, new CAppParamEnumSingle("Slot"));
        for (DWORD i = 0; i < dwCount; ++i)
            pLabels->AddEntry(i, CheckedFormat("%02d", static_cast<int>(i)));
    }
    // A group is added only when absent, so calling this on a node whose groups the EDS load
    // already made keeps their content.
    static void AddConnectionGroups(CAppParamGroup* pNode)
    {
        for (const char* pszKey : {KEY_CONFIGURED_CONN, KEY_DISPLAYGRP_CONN})
            if (pNode->_GetAt(pszKey) == nullptr)
                pNode->SetAt(pszKey, new CAppParamGroup());
    }

    // Shows the page alone in a device sheet; the action works on it once shown
    // and ends the sheet with the code it returns.
    void Run(CAppParamGroup* pNode, const std::function<int(CPageConnection&, CEDSSheet&)>& act,
        CAppResources* pResources = nullptr)
    {
        // Page and sheet live on the stack for the run; the action is queued with a zero timer, so
        // it runs inside the sheet's modal loop once the page is shown, not before DoModal.
        CPageConnection page(pNode, pResources);
        CEDSSheet sheet("Device");
        sheet.AddPage(&page);
        QTimer::singleShot(0, [&] {
            const int nCode = act(page, sheet);
            // The sheet is ended only if its window is still visible, so an action that has closed
            // the sheet through the sheet it receives is not ended a second time.
            if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
                sheet.EndSheet(nCode);
        });
        sheet.DoModal();
        // Whatever code ended the sheet, the page's record count is expected back at zero once the
        // sheet has ended; during a run it grows with Add and shrinks with Remove.
        EXPECT_EQ(page.GetRecordCount(), 0u);
    }

    // The tree, one line per item, indented two blanks a level.
    static std::vector<std::string> Lines(CTreeCtrl& tree)
    {
        std::vector<std::string> lines;
        std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM h, int nDepth) {
            for (; h != nullptr; h = tree.GetNextSiblingItem(h)) {
                lines.push_back(std::string(static_cast<size_t>(nDepth) * 2, ' ') + tree.GetItemText(h).GetString());
                walk(tree.GetChildItem(h), nDepth + 1);
            }
        };
        walk(tree.GetRootItem(), 0);
        return lines;
    }
    // The item at the path of texts from the root.
    static HTREEITEM Find(CTreeCtrl& tree, std::initializer_list<const char*> path)
    {
        // Each text is looked for among the siblings of the level reached so far, starting at the
        // root level; a match moves one level down. For {"CAT-73", "Owner"} the device is found
        // among the roots, then "Owner" among its children. Any text not found gives nullptr, and
        // so does an empty path.
        HTREEITEM h = tree.GetRootItem();
        HTREEITEM hFound = nullptr;
        for (const char* pszText : path) {
            // Only the first sibling with the text is taken, so a later sibling with the same text
            // cannot be reached.
            while (h != nullptr && tree.GetItemText(h) != pszText)
                h = tree.GetNextSiblingItem(h);
            if (h == nullptr)
                return nullptr;
            hFound = h;
            h = tree.GetChildItem(h);
        }
        return hFound;
    }
    // One key per row, in row order; a row without a parameter reads "?", so the vector still has
    // one entry per row and the positions match the list's rows.
    static std::vector<std::string> Keys(CMFCCtrlList& list)
    {
        std::vector<std::string> keys;
        for (int i = 0; i < list.GetItemCount(); ++i)
            keys.emplace_back(list.GetRowParam(i) != nullptr ? list.GetRowParam(i)->GetKey().GetString() : "?");
        return keys;
    }
    // Column 1 holds the value; column 0 the name and, where present, column 2 the unit.
    static std::string Values(CMFCCtrlList& list, int nRow) { return list.GetItemText(nRow, 1).GetString(); }
    static std::string Description(CPageConnection& page)
    {
        return page.GetDlgItem(CPageConnection::IDC_DESCRIPTION)->GetWindowText().GetString();
    }
    static bool Enabled(CButton& button) { return button.IsWindowEnabled() != FALSE; }

    // Clicks Add; the connection dialog, when it comes, picks the named offer (none: Cancel).
    static void Add(CPageConnection& page, const char* pszOffer, std::vector<std::string>* pOffered = nullptr)
    {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [=] {
            auto* pDialog = dynamic_cast<CSelectConnectionDlg*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            // ASSERT_NE inside the lambda only returns from the lambda, so a missing dialog fails
            // the test without ending the modal loop from here.
            ASSERT_NE(pDialog, nullptr);
            int nPick = -1;
            for (int i = 0; i < pDialog->m_cboConnections.GetCount(); ++i) {
                CString str;
                pDialog->m_cboConnections.GetLBText(i, str);
                if (pOffered != nullptr)
                    pOffered->emplace_back(str.GetString());
                if (pszOffer != nullptr && str == pszOffer)
                    nPick = i;
            }
            // Cancel when nothing matched, which is also the way to cancel on purpose by passing a
            // null offer.
            if (nPick < 0) {
                pDialog->SendMessage(WM_COMMAND, IDCANCEL);
                return;
            }
            pDialog->m_cboConnections.SetCurSel(nPick);
            pDialog->SendMessage(WM_COMMAND, IDOK);
        });
        timer.start(0);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageConnection::IDC_ADD, BN_CLICKED), 0);
        // No dialog came: nothing is left to pick later.
        timer.stop();
    }
    // Sent like a user's click even when the page's rules refuse the removal; a refusal shows in
    // m_boxes or in the tree left unchanged.
    static void Remove(CPageConnection& page)
    {
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageConnection::IDC_REMOVE, BN_CLICKED), 0);
    }

    // Screenshots are saved under the binary directory for a person to look at; they assert
    // nothing. Pending events are processed first so the last changes are painted in the grab.
    static void Shot(QWidget* pWidget, const char* pszName)
    {
        const QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-pages");
        QDir().mkpath(dir);
        QApplication::processEvents();
        pWidget->window()->grab().save(dir + "/" + pszName + ".png");
    }
    // The colour drawn at the far end of a row's value cell, clear of its text.
    // The colour at the row's end, past the texts (a group title runs across the row).
    static QColor RowColor(CMFCCtrlList& list, int nRow)
    {
        // The last column's cell may reach past the visible area, so its right edge is clipped to
        // the client rectangle before sampling 3 px inside it, half-way down the row.
        CRect rc;
        EXPECT_TRUE(list.GetSubItemRect(nRow, list.GetColumnCount() - 1, LVIR_BOUNDS, rc));
        CRect rcClient;
        list.GetClientRect(&rcClient);
        const QImage image = list.m_hWnd->grab().toImage();
        return image.pixelColor(std::min(rc.right, rcClient.right) - 3, (rc.top + rc.bottom) / 2);
    }
    // A COLORREF keeps red in its lowest byte, green in the next and blue in the third: 0x00FF8000
    // gives red 0x00, green 0x80, blue 0xFF.
    static QColor Rgb(COLORREF cr) { return QColor(cr & 0xFF, (cr >> 8) & 0xFF, (cr >> 16) & 0xFF); }

    // The channel added in SetUp, whose "CHECK_GROUP" value the Display by Group tests read after
    // the page is left.
    CAppParamGroup* m_pChannel = nullptr;
    // The texts of the message boxes answered by the handler, in the order they came.
    std::vector<std::string> m_boxes;
    // The handler that was in place before SetUp, put back in TearDown.
    MessageBoxHandler m_previousBox;
};

// What a user reads of a list's rows without scrolling sideways, the faults named: each name from its start,
// whole or cut short with its whole text in its tip (the names keeping a fifth of the list at least);
// each value and unit whole inside the list (a bit pattern cut at the edge reads as another number).
std::string UnreadableRows(CMFCCtrlList& list)
{
    QTreeWidget* pTree = list.GetTreeWidget();
    if (pTree == nullptr)
        return "no list";
    QApplication::processEvents();
    std::string strFaults;
    // Any sideways scroll counts as a fault on its own, whatever the cells show.
    if (pTree->horizontalScrollBar()->value() != 0)
        strFaults += "\n  scrolled right";
    // The width of the area rows are drawn in; cells are clipped against it, not against the
    // list's frame.
    const int nView = pTree->viewport()->width();
    bool bNameCut = false;
    for (int r = 0; r < pTree->topLevelItemCount(); ++r)
        for (int c = 0; c < pTree->columnCount(); ++c) {
            const QModelIndex index = pTree->model()->index(r, c);
            const QString strText = index.data().toString().trimmed();
            if (strText.isEmpty())
                continue;
            const QRect rc = pTree->visualRect(index);
            // The part of the cell the user sees: its right edge clipped to the viewport, minus
            // its left edge. A cell from 100 to 299 in a 250 px view has 150 px; a cell starting
            // left of the view gives a negative left edge and fails the test below.
            const int nHas = std::min(rc.right() + 1, nView) - rc.left();
            const int nNeeded = pTree->sizeHintForIndex(index).width();
            // A text is readable when its cell starts inside the view and its size hint fits in
            // the visible part.
            if (rc.left() >= 0 && nNeeded <= nHas)
                continue;
            // A name in the first column that starts at the list's left edge and carries its whole
            // text in its tip is accepted as cut short; it is only noted, for the width check
            // after the loop.
            if (c == 0 && rc.left() == 0 && index.data(Qt::ToolTipRole).toString().trimmed() == strText) {
                bNameCut = true;
                continue;
            }
            // The fault names the cell, its text, the width it needs, the visible width (never
            // below zero) and where the cell starts.
            strFaults += "\n  row " + std::to_string(r) + ", column " + std::to_string(c) + " \"" +
                         strText.toStdString() + "\": needs " + std::to_string(nNeeded) + " px, has " +
                         std::to_string(std::max(0, nHas)) + " from " + std::to_string(rc.left());
        }
    // Names cut short keep enough of their starts to be told apart.
    if (bNameCut && list.GetColumnWidth(0) < nView / 5)
        strFaults += "\n  the names have " + std::to_string(list.GetColumnWidth(0)) + " px of " + std::to_string(nView);
    // An empty string means nothing was found, which is what the tests compare with.
    return strFaults;
}

TEST_F(PageConnectionTest, AddReplacesThePlaceholderAndRemovingTheLastBringsItBack)
{
    // The device is shown in the tree as "CAT-73"; its connection groups start empty, so the tree
    // holds only the placeholder item.
    CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceEds(73));
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        CTreeCtrl& tree = page.GetTree();
        EXPECT_EQ(Lines(tree), (std::vector<std::string>{"CAT-73", "  No configured connection"}));
        // While shown, the page publishes its node and its tree through these getters; both are
        // checked to be cleared once the sheet has ended.
        EXPECT_EQ(GetConnPageParam(), pDevice);
        EXPECT_EQ(GetConnPageTree(), &tree);
        // Nothing is selected at first: the list is empty and neither button works.
        EXPECT_EQ(page.GetList().GetItemCount(), 0);
        EXPECT_FALSE(Enabled(page.GetAddButton()));
        page.SelectByUser(Find(tree, {"CAT-73", "No configured connection"}));
        EXPECT_EQ(Description(page), "No configured connection");
        EXPECT_TRUE(Enabled(page.GetAddButton()));
        EXPECT_FALSE(Enabled(page.GetRemoveButton()));

        std::vector<std::string> offered;
        // The dialog offers "Input" and "Owner" in that order; picking "Owner" puts one connection
        // under the device with its three items, raises the record count to 5 and sets
        // g_bConnectionsChanged.
        Add(page, "Owner", &offered);
        EXPECT_EQ(offered, (std::vector<std::string>{"Input", "Owner"}));
        EXPECT_EQ(Lines(tree), (std::vector<std::string>{"CAT-73", "  Owner", "    General",
                                                         "    Check Device Identity", "    Configuration Setting"}));
        EXPECT_EQ(page.GetRecordCount(), 5u);
        EXPECT_TRUE(g_bConnectionsChanged);
        EXPECT_EQ(Count(ChildGroup(pDevice, KEY_CONFIGURED_CONN)), 1);
        // Cancel in the dialog adds nothing.
        page.SelectByUser(Find(tree, {"CAT-73"}));
        Add(page, nullptr);
        EXPECT_EQ(page.GetRecordCount(), 5u);

        // The connection item itself lists a single row, its connection type, and is where Remove
        // becomes available.
        page.SelectByUser(Find(tree, {"CAT-73", "Owner"}));
        EXPECT_EQ(Keys(page.GetList()), (std::vector<std::string>{KEY_CONNTYPE}));
        EXPECT_TRUE(Enabled(page.GetRemoveButton()));
        // Removing the only connection brings the placeholder back and leaves a record count of 2,
        // not 0; the count only returns to zero once the page is left, as Run checks. The
        // selection moves up to the device item, whose description is "Device name.".
        Remove(page);
        EXPECT_EQ(Lines(tree), (std::vector<std::string>{"CAT-73", "  No configured connection"}));
        EXPECT_EQ(page.GetRecordCount(), 2u);
        EXPECT_EQ(tree.GetSelectedItem(), Find(tree, {"CAT-73"}));
        EXPECT_EQ(Description(page), "Device name.");
        // Both the configured connection and its display group are gone from the node.
        EXPECT_EQ(Count(ChildGroup(pDevice, KEY_CONFIGURED_CONN)), 0);
        EXPECT_EQ(Count(ChildGroup(pDevice, KEY_DISPLAYGRP_CONN)), 0);
        return CNextPrevSheet::EN_RESULT_OK;
    });
    // Nothing stays published once the page is left.
    EXPECT_EQ(GetConnPageParam(), nullptr);
    EXPECT_EQ(GetConnPageTree(), nullptr);
}

TEST_F(PageConnectionTest, ExpertModeAddsConnectionInformationWhichWaitsForASave)
{
    CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceEds(73));
    // Builds one configured connection on the device, shown as "Owner" with its display group
    // returned here.
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    // What a save in expert mode leaves: the installed template's copy.
    CAppParam* pTemplate = GetUserConfigLink()->GetResources()->_GetAt("SYS_CONST\\EXP_CONN_PROPERTIES");
    ASSERT_NE(pTemplate, nullptr);
    // The copy of the template goes under the connection's display group with one value set, as a
    // save in expert mode would leave it; the page is expected to list its keys in the group's own
    // order, gathered next.
    CAppParamGroup* pProperties = pDisplay->SetAt(KEY_EXP_CONN_PROPERTIES, CopyParamTree(pTemplate)->GetGroup());
    pProperties->SetValue("EXP_CONN_TRANSPORT", CString("10000011   131   0x83"));
    std::vector<std::string> expected;
    for (POSITION pos = pProperties->GetStartPosition(); pos != nullptr;)
        expected.emplace_back(pProperties->GetNextPtr(pos)->GetKey().GetString());
    // Expert mode adds the Connection Information item; the modified flag makes it wait for a
    // save.
    SetExpertMode(TRUE);
    SetModified(TRUE);
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        CTreeCtrl& tree = page.GetTree();
        EXPECT_EQ(Lines(tree), (std::vector<std::string>{"CAT-73", "  Owner", "    General",
                                                         "    Check Device Identity", "    Configuration Setting",
                                                         "    Connection Information"}));
        HTREEITEM hInfo = Find(tree, {"CAT-73", "Owner", "Connection Information"});
        page.SelectByUser(hInfo);
        // While the configuration is modified the item shows only this description and an empty
        // list.
        EXPECT_EQ(Description(page), "The configuration must be saved to display the connection information.");
        EXPECT_EQ(page.GetList().GetItemCount(), 0);
        // No Add from a Connection Information item; Remove works there.
        EXPECT_FALSE(Enabled(page.GetAddButton()));
        EXPECT_TRUE(Enabled(page.GetRemoveButton()));

        // The flag is cleared, then the item is left and selected again, so the page builds the
        // item's list anew with the configuration no longer modified.
        SetModified(FALSE);
        page.SelectByUser(Find(tree, {"CAT-73", "Owner", "General"}));
        page.SelectByUser(hInfo);
        EXPECT_EQ(Description(page), "");
        EXPECT_EQ(Keys(page.GetList()), expected);
        // More than 20 rows, so the readability checks below run over a long list, not a handful
        // of rows.
        EXPECT_GT(expected.size(), 20u);
        // The names beside their values and units, and the column heads whole.
        EXPECT_EQ(UnreadableRows(page.GetList()), "");
        QTreeWidget* pTree = page.GetList().GetTreeWidget();
        // A section narrower than its head's size hint would cut the head's text; each column is
        // checked on its own.
        for (int c = 0; pTree != nullptr && c < pTree->columnCount(); ++c)
            EXPECT_LE(pTree->header()->sectionSizeHint(c), pTree->header()->sectionSize(c)) << "column " << c;
        return CNextPrevSheet::EN_RESULT_OK;
    });
}

// A connection's General and Connection Information items in both languages, the connection made in the
// language as a configuration opened in it reads (its rows' names, units and the information a save in
// expert mode leaves): each row shows its name beside its value and unit without scrolling sideways, and
// the measure of drawn texts finds nothing cut.
TEST_F(PageConnectionTest, EachRowShowsItsNameValueAndUnitTogetherInBothLanguages)
{
    SetExpertMode(TRUE);
    // The English texts come from the source tree and the French ones from the binary tree;
    // TakeLanguageNames later gives the configuration the names of the language in turn.
    const ST_TEMPLATE_TEXTS texts =
        ReadTemplateTexts(TARVIC_SOURCE_DIR "/data/xml/", TARVIC_BINARY_DIR "/data/XML_FR/");
    // Kept so the language set by the loop is undone after the last pass.
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        const std::string strLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD); // made again in the language
        CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceEds(73));
        CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
        ASSERT_NE(pDisplay, nullptr);
        // A save's record of an exclusive owner: the flags, both network words, the transport byte.
        CNF_EIPIO_CONNECTION record;
        // The record is zeroed first, so every field not set below is zero.
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.wConnectionFlags = 0x20;
        record.byTimeoutMultiplier = 1;
        record.dwOtRpi = 20000;
        record.dwToRpi = 20000;
        record.wOtNetParams = 0x480a;
        record.wToNetParams = 0x2806;
        record.byTransportClassTrigger = 1;
        CUserRuleCnfEtherNetIP rule;
        // The expert properties are built from the record into the display group, the group whose
        // Connection Information item is checked below.
        rule.BuildExpertProperties(record, pDisplay, {0x34, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x04});
        ASSERT_NE(ChildGroup(pDisplay, KEY_EXP_CONN_PROPERTIES), nullptr);
        // The configuration's names are replaced by the language's, as in a configuration opened
        // in that language, after the properties exist so they are renamed too.
        TakeLanguageNames(m_pConfigRoot, texts, enLanguage);
        Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
            CTreeCtrl& tree = page.GetTree();
            // General, the connection's first item, and Connection Information, its last.
            HTREEITEM hGeneral = tree.GetChildItem(Find(tree, {"CAT-73", "Owner"}));
            HTREEITEM hInfo = hGeneral;
            while (hInfo != nullptr && tree.GetNextSiblingItem(hInfo) != nullptr)
                hInfo = tree.GetNextSiblingItem(hInfo);
            for (const auto& [hItem, pszShot] : {std::pair{hGeneral, "connection-general-"},
                                                 std::pair{hInfo, "connection-information-"}}) {
                EXPECT_NE(hItem, nullptr) << strLanguage;
                page.SelectByUser(hItem);
                CMFCCtrlList& list = page.GetList();
                EXPECT_GT(list.GetItemCount(), 10) << strLanguage << ", " << pszShot;
                EXPECT_EQ(UnreadableRows(list), "") << strLanguage << ", " << pszShot;
                // Each name shows the words that say what its row is, its first three at least ("Type de
                // connexion", "Classe de transport…"), not a few letters at each end.
                for (int r = 0; r < list.GetItemCount(); ++r) {
                    const QString strName = QString::fromUtf8(list.GetItemText(r, 0).GetString());
                    // The first three words of the name, empty ones skipped; a two-word name gives
                    // both words, so "Type de connexion" must be drawn from its start with all
                    // three.
                    const QString strWords = strName.section(QLatin1Char(' '), 0, 2, QString::SectionSkipEmpty);
                    const QString strDrawn = QString::fromUtf8(list.GetItemDrawnText(r, 0).GetString()).trimmed();
                    EXPECT_TRUE(strDrawn.startsWith(strWords))
                        << strLanguage << ", " << pszShot << ": \"" << strDrawn.toStdString() << "\"";
                }
                // The tree gives the list room: its items cut short show whole in their tips.
                QTreeWidget* pTree = page.GetTree().GetTreeWidget();
                for (QTreeWidgetItemIterator it(pTree); *it != nullptr; ++it) {
                    const QModelIndex index = pTree->indexFromItem(*it);
                    const QRect rc = pTree->visualRect(index);
                    // Only items reaching past the tree's viewport are checked, and each of them
                    // must carry its full text as tip.
                    if (rc.isValid() && rc.left() + pTree->sizeHintForIndex(index).width() > pTree->viewport()->width())
                        EXPECT_EQ((*it)->toolTip(0), (*it)->text(0)) << strLanguage << ", " << pszShot;
                }
                std::string strCut;
                // The measure runs over the whole window, so tree, list, captions and buttons are
                // all covered.
                for (const std::string& str : CutTextsOfWindow(*page.m_hWnd->window()))
                    strCut += "\n  " + str;
                EXPECT_EQ(strCut, "") << strLanguage << ", " << pszShot;
                Shot(page.m_hWnd, (pszShot + strLanguage).c_str());
                // A click on a row fits the columns again: what is cut keeps its tip.
                CRect rc;
                // The click lands 20 px inside the name of row 3, a row every list here has since
                // each holds more than 10.
                EXPECT_TRUE(list.GetSubItemRect(3, 0, LVIR_BOUNDS, rc));
                QTest::mouseClick(list.GetTreeWidget()->viewport(), Qt::LeftButton, {},
                                  QPoint(rc.left + 20, (rc.top + rc.bottom) / 2));
                QApplication::processEvents();
                // strCut is not cleared, so the check after the click also fails on anything found
                // before it, with both sets of lines in the message.
                for (const std::string& str : CutTextsOfWindow(*page.m_hWnd->window()))
                    strCut += "\n  after a click: " + str;
                EXPECT_EQ(strCut, "") << strLanguage << ", " << pszShot;
            }
            // Cancel, so the connection built for the language is not kept by the sheet.
            return CNextPrevSheet::EN_RESULT_CANCEL;
        });
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD);
}

TEST_F(PageConnectionTest, GeneralListsTheRowsAndHidesTheIdentifierUntilASave)
{
    CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceEds(73));
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    // Each case sets the stored identifier, the modified flag and an earlier change on the open
    // sheet; only an unmodified configuration with identifier 7 and no change shows "7", every
    // other case shows "###".
    const struct
    {
        BOOL bModified;
        DWORD dwId;
        BOOL bChangedBefore; // an Add or Remove earlier on the open sheet
        const char* pszShown;
    } cases[] = {{FALSE, 7, FALSE, "7"}, {TRUE, 7, FALSE, "###"}, {FALSE, 0xFFFF, FALSE, "###"},
                 {FALSE, 7, TRUE, "###"}};
    for (const auto& c : cases) {
        // The identifier is stored before the sheet opens, so the page reads it when General is
        // selected.
        pDisplay->SetValue(KEY_GEN_CONN_ID, c.dwId);
        SetModified(c.bModified);
        Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
            // Set from inside the open page, before General is selected, as an Add or Remove
            // earlier on the same sheet would leave it.
            g_bConnectionsChanged = c.bChangedBefore;
            page.SelectByUser(Find(page.GetTree(), {"CAT-73", "Owner", "General"}));
            CMFCCtrlList& list = page.GetList();
            const std::vector<std::string> keys = Keys(list);
            // The first five rows are compared below, so fewer rows end the case here instead of
            // reading past the end of the keys.
            if (keys.size() < 5u) {
                ADD_FAILURE() << keys.size() << " rows";
                return CNextPrevSheet::EN_RESULT_CANCEL;
            }
            // A connection that is not symbolic has its symbol hidden.
            EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
                      (std::vector<std::string>{KEY_GEN_CONN_ID, KEY_GEN_RPI, KEY_GEN_TIMEOUT_MULT, KEY_GEN_INPUT,
                                                KEY_GEN_INPUT_SIZE}));
            EXPECT_EQ(Values(list, 0), c.pszShown) << c.bModified << " " << c.dwId << " " << c.bChangedBefore;
            // Colours are checked only in the case that shows the identifier: the input and output
            // rows must be drawn in GENERAL_COLOR, and every other row must not.
            if (c.dwId == 7 && !c.bModified && !c.bChangedBefore) {
                for (int i = 0; i < list.GetItemCount(); ++i) {
                    const CString strKey = list.GetRowParam(i)->GetKey();
                    const bool bHighlighted = strKey == KEY_GEN_INPUT || strKey == KEY_GEN_OUTPUT;
                    EXPECT_EQ(bHighlighted, RowColor(list, i) == Rgb(CPageConnection::GENERAL_COLOR))
                        << strKey.GetString();
                }
                Shot(page.m_hWnd, "connection-page-general");
            }
            return CNextPrevSheet::EN_RESULT_CANCEL;
        });
    }
}

TEST_F(PageConnectionTest, ModulesWithTheirOwnConnectingEdsGetTheirItems)
{
    // The module's EDS is written before any module names it; the first run of the page loads it
    // for slot 1.
    WriteEds(kRackModuleFile, ModuleEds(64));
    CAppParamGroup* pDevice = MakeDevice(kRackAdapterFile, AdapterWithConnectionsEds());
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    ASSERT_NE(pRack, nullptr);
    AddSlots(pDevice, 8);
    // Slot 1: its own EDS, loaded by the page. 2: empty. 3: the device's own EDS.
    // 4: a further slot of a wide module. 5: an EDS that cannot be loaded.
    CAppParamGroup* pModule = AddModuleToChassis("Module", kRackModuleFile, 1, pRack);
    ASSERT_NE(pModule, nullptr);
    AddConnectionGroups(pModule);
    ASSERT_NE(AddModuleToChassis(GetEmptyText(), CString(), 2, pRack), nullptr);
    AddConnectionGroups(AddModuleToChassis("Head", kRackAdapterFile, 3, pRack));
    CAppParamGroup* pFurther = AddModuleToChassis("Wide", kRackModuleFile, 4, pRack);
    // The further slot of the wide module gets these two numeric values in place of connection
    // groups.
    pFurther->SetAt(KEY_MULTIPLE_SLOT, new CAppParamNumeric())->SetValue(static_cast<DWORD>(1));
    pFurther->SetAt(KEY_CONNECTING_SLOT, new CAppParamNumeric())->SetValue(static_cast<DWORD>(0));
    // The file named here is never written, so this module's EDS cannot be loaded.
    AddConnectionGroups(AddModuleToChassis("Lost", "00F3000700990101.eds", 5, pRack));
    // Before the page opens the module has no device data; the check after the first run shows the
    // page loaded it.
    ASSERT_EQ(ChildGroup(pModule, EDS_DEVICE), nullptr);

    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        // Only the adapter and the module of slot 1 get items; the empty slot, the head carrying
        // the device's own EDS, the further slot and the module whose EDS is missing get none.
        EXPECT_EQ(Lines(page.GetTree()),
                  (std::vector<std::string>{"CAT-48", "  No configured connection", "CAT-64",
                                            "  No configured connection"}));
        EXPECT_NE(ChildGroup(pModule, EDS_DEVICE), nullptr);
        return CNextPrevSheet::EN_RESULT_CANCEL;
    });
    // The module's own sheet shows its item only.
    Run(pModule, [&](CPageConnection& page, CEDSSheet&) {
        // Opened on the module's node, the page reports mode 1 and shows that module alone.
        EXPECT_EQ(page.GetMode(), 1);
        EXPECT_EQ(Lines(page.GetTree()), (std::vector<std::string>{"CAT-64", "  No configured connection"}));
        page.SelectByUser(Find(page.GetTree(), {"CAT-64"}));
        EXPECT_EQ(Description(page), "Module name.");
        return CNextPrevSheet::EN_RESULT_CANCEL;
    });
}

TEST_F(PageConnectionTest, RackOptimisationGoesThroughTheAdapter)
{
    // The module's EDS must exist before AddModuleToChassis names it.
    WriteEds(kRackModuleFile, ModuleEds(64));
    CAppParamGroup* pDevice = MakeDevice(kRackAdapterFile, AdapterWithConnectionsEds());
    AddSlots(pDevice, 4);
    CAppParamGroup* pModule = AddModuleToChassis("Module", kRackModuleFile, 1, GetRackGroup(pDevice));
    ASSERT_NE(pModule, nullptr);
    AddConnectionGroups(pModule);
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        CTreeCtrl& tree = page.GetTree();
        page.SelectByUser(Find(tree, {"CAT-64", "No configured connection"}));
        std::vector<std::string> offered;
        // The offer list must hold "Rack Optimization"; picking it on the module also gives the
        // adapter a connection of that name, as the tree below shows.
        Add(page, "Rack Optimization", &offered);
        EXPECT_NE(std::find(offered.begin(), offered.end(), "Rack Optimization"), offered.end());
        // The module's 63 brought the adapter's 64, which has no configuration of its own.
        EXPECT_EQ(Lines(tree), (std::vector<std::string>{"CAT-48", "  Rack Optimization", "    General",
                                                         "    Check Device Identity", "CAT-64",
                                                         "  Rack Optimization", "    General",
                                                         "    Check Module Identity", "    Configuration Setting"}));
        // Kind 1 while rack optimisation connections are configured, 0 once the last is removed.
        EXPECT_EQ(GetConfiguredConnectionsKind(pDevice), 1);
        // A module's 63 shows its identifier only.
        page.SelectByUser(Find(tree, {"CAT-64", "Rack Optimization", "General"}));
        EXPECT_EQ(Keys(page.GetList()), (std::vector<std::string>{KEY_GEN_CONN_ID}));

        // Removing the adapter's connection first is refused with a message box, and the kind
        // stays 1.
        page.SelectByUser(Find(tree, {"CAT-48", "Rack Optimization"}));
        Remove(page);
        EXPECT_EQ(m_boxes, (std::vector<std::string>{"The Rack Optimization connections on the modules must be "
                                                     "deleted before."}));
        EXPECT_EQ(GetConfiguredConnectionsKind(pDevice), 1);

        // Remove from an item under the module's connection takes away both the module's and the
        // adapter's connections, as the tree and the empty groups show.
        page.SelectByUser(Find(tree, {"CAT-64", "Rack Optimization", "Check Module Identity"}));
        Remove(page);
        EXPECT_EQ(Lines(tree), (std::vector<std::string>{"CAT-48", "  No configured connection", "CAT-64",
                                                         "  No configured connection"}));
        EXPECT_EQ(GetConfiguredConnectionsKind(pDevice), 0);
        EXPECT_EQ(Count(ChildGroup(pDevice, KEY_DISPLAYGRP_CONN)), 0);
        EXPECT_EQ(Count(ChildGroup(pModule, KEY_CONFIGURED_CONN)), 0);
        return CNextPrevSheet::EN_RESULT_OK;
    });

    // With ordinary connections on the adapter a module cannot ride the rack.
    ASSERT_NE(BuildConfiguredConnections(pDevice, 0), nullptr);
    m_boxes.clear();
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        page.SelectByUser(Find(page.GetTree(), {"CAT-64"}));
        Add(page, "Rack Optimization");
        EXPECT_EQ(m_boxes, (std::vector<std::string>{"Impossible to add Rack Optimization connection on this module. "
                                                     "The connection on the device (adapter) must be Rack "
                                                     "Optimization.\n"}));
        // The refused Add leaves the module without a configured connection.
        EXPECT_EQ(Count(ChildGroup(pModule, KEY_CONFIGURED_CONN)), 0);
        return CNextPrevSheet::EN_RESULT_OK;
    });
}

TEST_F(PageConnectionTest, AddAndRemoveFollowTheDeviceKind)
{
    // PLAIN devices carry no mark; GENERIC and ADVANCED get a numeric mark of 1 under the device's
    // EDS data.
    enum EN_KIND { PLAIN, GENERIC, ADVANCED };
    const struct
    {
        const char* pszCase;
        EN_KIND nKind;
        std::vector<const char*> connections; // display groups; "~" first: GEN_SYMBOL hidden
        bool bSymbolOffered;
        bool bCanAdd;
        const char* pszRemovable; // the only connection Remove works on (generic), or null for all
    } cases[] = {
        {"plain", PLAIN, {"A"}, false, true, nullptr},
        {"non-symbolic configured", PLAIN, {"~A"}, false, false, nullptr},
        {"non-symbolic with a symbolic offer", PLAIN, {"~A"}, true, true, nullptr},
        {"symbolic configured", PLAIN, {"~A", "B"}, false, true, nullptr},
        {"generic, data only", GENERIC, {"Data"}, false, true, "-"},
        {"generic, data and status", GENERIC, {"Data", "Input Status"}, false, false, "Input Status"},
        {"advanced generic, 31", ADVANCED, std::vector<const char*>(31, "C"), false, true, nullptr},
        {"advanced generic, 32", ADVANCED, std::vector<const char*>(32, "C"), false, false, nullptr},
    };
    int nDevice = 0;
    for (const auto& c : cases) {
        // Each case gets its own file, the case's number appended: the first case's file ends in
        // "0100.eds", the second in "0101.eds".
        const std::string strFile = "00F3000C0049010" + std::to_string(nDevice++) + ".eds";
        CAppParamGroup* pDevice = MakeDevice(strFile.c_str(), DeviceEds(73));
        CAppParamGroup* pMarks = ChildGroup(pDevice, EDS_DEVICE);
        ASSERT_NE(pMarks, nullptr);
        // The mark sits under the group that MakeDevice's load filled, where the page can read it.
        if (c.nKind != PLAIN)
            pMarks->SetAt(c.nKind == GENERIC ? "243_Generic" : "243_AdvanceGeneric", new CAppParamNumeric())
                ->SetValue(static_cast<DWORD>(1));
        CAppParamGroup* pDisplays = ChildGroup(pDevice, KEY_DISPLAYGRP_CONN);
        // Each name becomes an auto-indexed "DISPLAY_CONN" group with a GEN_SYMBOL value; a
        // leading "~" is stripped from the group's name and hides the symbol. The 31 and 32 "C"
        // groups of the advanced cases are made this way too.
        for (const char* pszName : c.connections) {
            const bool bHidden = pszName[0] == '~';
            auto* pDisplay = pDisplays->SetAt("DISPLAY_CONN", new CAppParamGroup(bHidden ? pszName + 1 : pszName),
                                              CAppParamGroup::EN_ADD_AUTO_INDEX);
            auto* pSymbol = pDisplay->SetAt("GEN_SYMBOL", new CAppParamValue("Symbol"));
            if (bHidden)
                pSymbol->ModifyFlags(0, CAppParam::EN_FLAG_HIDDEN);
        }
        Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
            // With bSymbolOffered the device's first offered connection gets a new path through
            // SetPath before the checks; if the offer is missing or not a connection, nothing is
            // changed.
            if (c.bSymbolOffered) {
                auto* pOffer = dynamic_cast<CUserParamConnection*>(pDevice->_GetAt("CONNECTIONMANAGER\\Connection1"));
                if (pOffer != nullptr)
                    pOffer->SetPath("SYMBOL_ANSI", 0);
            }
            CTreeCtrl& tree = page.GetTree();
            HTREEITEM hDevice = Find(tree, {"CAT-73"});
            // The device item follows the case's Add answer and never allows Remove.
            EXPECT_EQ(c.bCanAdd, page.CanAdd(hDevice) != FALSE) << c.pszCase;
            EXPECT_FALSE(page.CanRemove(hDevice)) << c.pszCase;
            for (HTREEITEM h = tree.GetChildItem(hDevice); h != nullptr; h = tree.GetNextSiblingItem(h)) {
                const CString strName = tree.GetItemText(h);
                // Without pszRemovable every connection is removable; otherwise only the one with
                // that name. "-" names no connection of its case, so in "generic, data only" the
                // "Data" connection cannot be removed.
                const bool bRemovable = c.pszRemovable == nullptr || strName == c.pszRemovable;
                EXPECT_EQ(bRemovable, page.CanRemove(h) != FALSE) << c.pszCase << " " << strName.GetString();
                // The same answer from the connection's General item.
                EXPECT_EQ(bRemovable, page.CanRemove(tree.GetChildItem(h)) != FALSE) << c.pszCase;
                EXPECT_EQ(c.bCanAdd, page.CanAdd(tree.GetChildItem(h)) != FALSE) << c.pszCase;
            }
            return CNextPrevSheet::EN_RESULT_CANCEL;
        });
    }
}

TEST_F(PageConnectionTest, DiagnosticModeLocksThePageAndTicksSetTheImages)
{
    CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceEds(73));
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    CUserParamConnection* pConnection = FindConfiguredConnection(pDisplay);
    ASSERT_NE(pConnection, nullptr);
    // Identifier 1 ties the connection to the diagnostic bitmap set below.
    pConnection->SetConnectionID(1);
    // Set before the sheet opens, so the page starts locked.
    g_bDiagMode = TRUE;
    BYTE abyBitmap[DIAG_BITMAP_SIZE] = {};
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        CTreeCtrl& tree = page.GetTree();
        // In diagnostic mode the list cannot be edited, and neither button is enabled on the
        // device, the connection or its General item.
        EXPECT_TRUE(page.GetList().IsReadOnly());
        for (HTREEITEM h : {Find(tree, {"CAT-73"}), Find(tree, {"CAT-73", "Owner"}),
                            Find(tree, {"CAT-73", "Owner", "General"})}) {
            page.SelectByUser(h);
            EXPECT_FALSE(Enabled(page.GetAddButton()));
            EXPECT_FALSE(Enabled(page.GetRemoveButton()));
        }
        HTREEITEM hOwner = Find(tree, {"CAT-73", "Owner"});
        // The image and the selected image must always be the same; the check reads the image the
        // connection item shows now.
        auto image = [&] {
            int nImage = -1;
            int nSelected = -1;
            tree.GetItemImage(hOwner, nImage, nSelected);
            EXPECT_EQ(nImage, nSelected);
            return nImage;
        };
        // Before any tick the connection shows the plain connection image.
        EXPECT_EQ(image(), CPageConnection::IMAGE_CONNECTION);
        DWORD dwState = 0;
        abyBitmap[0] = 1;
        // With the connection's entry set, the state comes back as 2 and the item shows the
        // running image; cleared, the state is 3 and the item shows the failed image.
        GetConnectionsDiagState(pDevice, dwState, abyBitmap, FALSE);
        EXPECT_EQ(dwState, 2u);
        EXPECT_EQ(image(), CPageConnection::IMAGE_RUNNING);
        abyBitmap[0] = 0;
        GetConnectionsDiagState(pDevice, dwState, abyBitmap, FALSE);
        EXPECT_EQ(dwState, 3u);
        EXPECT_EQ(image(), CPageConnection::IMAGE_FAILED);
        Shot(page.m_hWnd, "connection-page-diagnostic");
        return CNextPrevSheet::EN_RESULT_OK;
    });
    // Left: the ticks reach no page.
    EXPECT_EQ(g_pfnShowConnectionDiagImage, nullptr);
    DWORD dwState = 0;
    GetConnectionsDiagState(pDevice, dwState, abyBitmap, FALSE);
    EXPECT_EQ(dwState, 3u);
}

TEST_F(PageConnectionTest, LeavingCarriesTheKeyingAndKeepsDisplayByGroup)
{
    CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceSection(243, 12, 73, "Device") +
        "[Device Classification]\n Class1 = EtherNetIP;\n"
        "[Params]\n Param1 = 0,,,0x0000,0xC8,4,\"Timeout\",\"ms\",\"\",0,100,10;\n"
        " Param2 = 0,,,0x0000,0xC8,4,\"Rate\",\"\",\"\",0,100,3;\n"
        "[Assembly]\n Assem100 = \"In\",,,,,, 32,Param1;\n"
        "[Connection Manager]\n"
        " Connection1 = 0x04010002, 0x44240405, ,4,Assem100, ,4,Assem100, ,Param2, ,, \"Owner\", \"h\","
        " \"20 04 24 01 Param1 2C 96 Param2\";\n");
    // The inline EDS gives one "Owner" connection with two configuration parameters, built into
    // one configured connection here.
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    CUserParamConnection* pConnection = FindConfiguredConnection(pDisplay);
    ASSERT_NE(pConnection, nullptr);
    // The keying kind is stored only in the display group; the connection itself does not hold 3
    // yet.
    pDisplay->SetValue(KEY_KEYING, static_cast<DWORD>(3));
    EXPECT_NE(pConnection->GetKeing(), 3);

    // Selects the connection's Configuration Setting item and returns the keys of the rows it
    // lists.
    auto config = [&](CPageConnection& page) {
        page.SelectByUser(Find(page.GetTree(), {"CAT-73", "Owner", "Configuration Setting"}));
        return Keys(page.GetList());
    };
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        // Grouped, a heading row comes first and the parameters follow in the order shown, Param2
        // before Param1.
        EXPECT_EQ(config(page), (std::vector<std::string>{"NOT_SPECIFIED_GRP", "Param2", "Param1"}));
        EXPECT_TRUE(page.GetDisplayByGroup().IsWindowVisible());
        // Every row is deselected, so the colours sampled below are not the selection's.
        for (int i = 0; i < page.GetList().GetItemCount(); ++i)
            page.GetList().SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        // The heading row is drawn in HEADING_COLOR, the first parameter row in another colour.
        EXPECT_EQ(RowColor(page.GetList(), 0), Rgb(CPageConnection::HEADING_COLOR));
        EXPECT_NE(RowColor(page.GetList(), 1), Rgb(CPageConnection::HEADING_COLOR));
        Shot(page.m_hWnd, "connection-page-configuration");
        page.SelectByUser(Find(page.GetTree(), {"CAT-73", "Owner", "General"}));
        // The check box shows only where grouping applies; on General it is hidden.
        EXPECT_FALSE(page.GetDisplayByGroup().IsWindowVisible());
        return CNextPrevSheet::EN_RESULT_OK;
    });
    // Leaving with OK hands the stored kind to the connection.
    EXPECT_EQ(pConnection->GetKeing(), 3);

    // Unchecked, the heading rows go; Cancel keeps the choice for the next opening.
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        config(page);
        // SetCheck alone sends no notification, so the click command is sent as well for the page
        // to rebuild the list.
        page.GetDisplayByGroup().SetCheck(BST_UNCHECKED);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageConnection::IDC_DISPLAY_BY_GROUP, BN_CLICKED), 0);
        EXPECT_EQ(Keys(page.GetList()), (std::vector<std::string>{"Param2", "Param1"}));
        return CNextPrevSheet::EN_RESULT_CANCEL;
    });
    // Preset to 9, so a read that writes nothing cannot pass as 0.
    DWORD dwCheck = 9;
    ASSERT_TRUE(m_pChannel->GetValue("CHECK_GROUP", dwCheck));
    EXPECT_EQ(dwCheck, 0u);
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        // The next opening starts unchecked and lists the parameters without the heading row.
        EXPECT_EQ(page.GetDisplayByGroup().GetCheck(), BST_UNCHECKED);
        EXPECT_EQ(config(page), (std::vector<std::string>{"Param2", "Param1"}));
        return CNextPrevSheet::EN_RESULT_CANCEL;
    });
}

// "Check Device Identity" offers the keying kinds; the custom kind shows the custom key's
// entries, whose first choice follows the compatibility, and leaving the page hands the
// chosen kind to the connection the files are written from.
TEST_F(PageConnectionTest, CheckDeviceIdentityOffersTheKeyingKinds)
{
    // The rules must be registered before the page builds the keying choices.
    ASSERT_TRUE(RegisterUserRuleClasses()); // the keying rules, as the plug-in registers them at load
    CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceEds(73));
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    CUserParamConnection* pConnection = FindConfiguredConnection(pDisplay);
    ASSERT_NE(pConnection, nullptr);
    // Finds the row by its key, opens its in-place editor on the value and ends the edit with the
    // given text; the ASSERTs only return from this lambda.
    auto choose = [](CMFCCtrlList& list, const char* pszKey, const char* pszChoice) {
        const std::vector<std::string> keys = Keys(list);
        const auto it = std::find(keys.begin(), keys.end(), pszKey);
        ASSERT_NE(it, keys.end()) << pszKey;
        ASSERT_TRUE(list.EditSubItem(static_cast<int>(it - keys.begin()), 1)) << pszKey;
        EXPECT_TRUE(list.EndCurrentEdit(pszChoice)) << pszChoice;
    };
    // The rows the custom kind shows, in the list's order.
    const std::vector<std::string> custom{KEY_KEYING, KEY_KEYING_CUSTOM, KEY_KEYING_MINOR_VERSION,
        KEY_KEYING_MAJOR_VERSION, KEY_KEYING_PRODUCT_CODE, KEY_KEYING_PRODUCT_TYPE, KEY_KEYING_VENDOR};
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        page.SelectByUser(Find(page.GetTree(), {"CAT-73", "Owner", "Check Device Identity"}));
        CMFCCtrlList& list = page.GetList();
        // A new connection starts with keying disabled and one row.
        EXPECT_EQ(Keys(list), (std::vector<std::string>{KEY_KEYING}));
        EXPECT_EQ(Values(list, 0), "Disable Keying");
        // Custom Keying adds the custom key and its entries, seven rows in all.
        choose(list, KEY_KEYING, "Custom Keying");
        EXPECT_EQ(Keys(list), custom);
        choose(list, KEY_KEYING_CUSTOM, "Compatible");
        const std::vector<std::string> keys = Keys(list);
        // The vendor's row position is taken before the choice, so the value is read from the same
        // row after the edit.
        const int nVendor = static_cast<int>(std::find(keys.begin(), keys.end(), KEY_KEYING_VENDOR) - keys.begin());
        choose(list, KEY_KEYING_VENDOR, "Compatible");
        EXPECT_EQ(Values(list, nVendor), "Compatible");
        Shot(page.m_hWnd, "connection-page-keying");
        // Another kind brings the list back to the kind row alone.
        choose(list, KEY_KEYING, "Compatible Keying");
        EXPECT_EQ(Keys(list), (std::vector<std::string>{KEY_KEYING}));
        return CNextPrevSheet::EN_RESULT_OK;
    }, GetUserConfigLink()->GetResources()); // the channel's, whose profiles name the keying rules
    // After OK the connection holds kind 2, the kind Compatible Keying gives, and the vendor entry
    // stays stored as 0 in the display group.
    EXPECT_EQ(pConnection->GetKeing(), 2);
    DWORD dwVendor = 9;
    ASSERT_TRUE(pDisplay->GetValue(KEY_KEYING_VENDOR, dwVendor));
    EXPECT_EQ(dwVendor, 0u);
}

TEST_F(PageConnectionTest, AnAdapterWithoutRackOptimisationRefusesItsModulesOne)
{
    WriteEds(kRackModuleFile, ModuleEds(64));
    CAppParamGroup* pDevice = MakeDevice(kRackAdapterFile, AdapterWithConnectionsEds());
    AddSlots(pDevice, 4);
    CAppParamGroup* pModule = AddModuleToChassis("Module", kRackModuleFile, 1, GetRackGroup(pDevice));
    ASSERT_NE(pModule, nullptr);
    AddConnectionGroups(pModule);
    // The module is built with the adapter's data, before the adapter's rack offer is taken away.
    ASSERT_TRUE(BuildDeviceFromEds(pModule, pDevice, FALSE));
    // The module was loaded for a rack adapter; this one no longer offers its type 64.
    CAppParamGroup* pOffered = ChildGroup(pDevice, EDS_CONNECTIONMANAGER);
    // Collects the adapter's offers marked RACK_OPT_ADAPTER; exactly one is expected, and it is
    // removed so the adapter no longer offers rack optimisation.
    std::vector<CString> rackKeys;
    POSITION pos = pOffered->GetStartPosition();
    while (pos != nullptr)
        if (auto* p = dynamic_cast<CUserParamConnection*>(pOffered->GetNextPtr(pos));
            p != nullptr && p->GetRackOptimization() == CUserParamConnection::RACK_OPT_ADAPTER)
            rackKeys.push_back(p->GetKey());
    ASSERT_EQ(rackKeys.size(), 1u);
    pOffered->RemoveParam(rackKeys[0]);
    // Cleared so the last message read below is this run's.
    m_output.m_messages.clear();
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        page.SelectByUser(Find(page.GetTree(), {"CAT-64"}));
        // The attempt adds nothing on the module or the adapter, and the tree keeps both
        // placeholders.
        Add(page, "Rack Optimization");
        EXPECT_EQ(Count(ChildGroup(pModule, KEY_CONFIGURED_CONN)), 0);
        EXPECT_EQ(Count(ChildGroup(pDevice, KEY_CONFIGURED_CONN)), 0);
        EXPECT_EQ(Lines(page.GetTree()), (std::vector<std::string>{"CAT-48", "  No configured connection", "CAT-64",
                                                                   "  No configured connection"}));
        return CNextPrevSheet::EN_RESULT_OK;
    });
    // The refusal goes to the output messages, with 0 as its second value, and no message box is
    // shown.
    ASSERT_FALSE(m_output.m_messages.empty());
    EXPECT_NE(m_output.m_messages.back().first.find("Impossible to add Rack Optimization connection on this module. "
                                                    "The device (adapter) does not support Rack Optimization."),
              std::string::npos);
    EXPECT_EQ(m_output.m_messages.back().second, 0);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PageConnectionTest, AGenericDeviceListsItsTemplateParameters)
{
    std::string strParams = "[Params]\n";
    // Eleven parameters named P1 to P11, each with the same limits; the assemblies and connections
    // below refer to them.
    for (int i = 1; i <= 11; ++i)
        strParams += " Param" + std::to_string(i) + " = 0,,,0x0000,0xC8,4,\"P" + std::to_string(i) +
                     "\",\"\",\"\",0,100,4;\n";
    CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceSection(243, 12, 73, "Generic") +
        "[Device Classification]\n Class1 = EtherNetIP;\n" + strParams +
        "[Assembly]\n Assem100 = \"In\",,,,,, 32,1;\n Assem150 = \"Out\",,,,,, 32,1;\n"
        "[Connection Manager]\n"
        " Connection1 = 0x04010002, 0x44240405, Param1,8,Assem150, Param1,8,Assem100, ,, ,, \"Data\", \"h\","
        " \"20 04 24 01 2C 96 2C 64\";\n"
        " Connection2 = 0x02010002, 0x44240405, Param1,8,Assem150, Param1,8,Assem100, ,, ,, \"Data Status\", \"h\","
        " \"20 04 24 01 2C 96 2C 64\";\n");
    // The generic mark is set after the load, under the group the load filled.
    ChildGroup(pDevice, EDS_DEVICE)->SetAt("243_Generic", new CAppParamNumeric())->SetValue(static_cast<DWORD>(1));
    auto* pOffered = ChildGroup(pDevice, EDS_CONNECTIONMANAGER);
    ASSERT_NE(pOffered, nullptr);
    // Both connections are configured straight from the offers, without the dialog, each expected
    // to succeed.
    for (const char* pszKey : {"Connection1", "Connection2"}) {
        auto* pConnection = dynamic_cast<CUserParamConnection*>(pOffered->_GetAt(pszKey));
        ASSERT_NE(pConnection, nullptr);
        ASSERT_NE(AddConfiguredConnection(pConnection, pDevice, ChildGroup(pDevice, KEY_CONFIGURED_CONN), pDevice), nullptr);
    }
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        for (const auto& [pszName, first, second, third] :
             {std::tuple{"Data", "P3", "P2", "P1"}, std::tuple{"Data Status", "P10", "P9", "P11"}}) {
            page.SelectByUser(Find(page.GetTree(), {"CAT-73", pszName, "General"}));
            std::vector<std::string> rows;
            CMFCCtrlList& list = page.GetList();
            for (int i = 0; i < list.GetItemCount(); ++i) {
                const CString strKey = list.GetRowParam(i)->GetKey();
                // Parameter rows, whose keys start with "Param", are compared by their shown
                // names; every other row by its key.
                rows.emplace_back(strKey.Find("Param") == 0 ? list.GetItemText(i, 0).GetString() : strKey.GetString());
            }
            // Each connection lists the fixed rows with one parameter after the input size, one
            // after the output size and one after the configuration: P3, P2, P1 for "Data" and
            // P10, P9, P11 for "Data Status".
            EXPECT_EQ(rows, (std::vector<std::string>{KEY_GEN_CONN_ID, KEY_GEN_RPI, KEY_GEN_TIMEOUT_MULT,
                                                      KEY_GEN_INPUT, KEY_GEN_INPUT_SIZE, first, KEY_GEN_OUTPUT,
                                                      KEY_GEN_OUTPUT_SIZE, second, KEY_GEN_CONFIGURATION, third}))
                << pszName;
        }
        return CNextPrevSheet::EN_RESULT_CANCEL;
    });
}

TEST_F(PageConnectionTest, BrokenConnectionGroupsAreShownAndChangeNothing)
{
    CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceEds(73));
    CAppParamGroup* pDisplays = ChildGroup(pDevice, KEY_DISPLAYGRP_CONN);
    // "Lost" points at a connection key that no configured connection holds; "Keyless" points at
    // none.
    auto* pLost = pDisplays->SetAt("DISPLAY_CONN", new CAppParamGroup("Lost"), CAppParamGroup::EN_ADD_AUTO_INDEX);
    pLost->SetAt(KEY_KEY_CONN, new CAppParamValue())->SetValue(CString("Connection9_0"));
    pDisplays->SetAt("DISPLAY_CONN", new CAppParamGroup("Keyless"), CAppParamGroup::EN_ADD_AUTO_INDEX);
    // No group of configured connections, no offered connections.
    pDevice->RemoveParam(KEY_CONFIGURED_CONN);
    pDevice->RemoveParam(EDS_CONNECTIONMANAGER);
    const std::string strBefore = [&] {
        std::vector<std::string> keys;
        POSITION pos = pDisplays->GetStartPosition();
        while (pos != nullptr)
            keys.emplace_back(pDisplays->GetNextPtr(pos)->GetKey().GetString());
        return keys.size() == 2 ? keys[0] + keys[1] : std::string();
    }();
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        CTreeCtrl& tree = page.GetTree();
        for (const char* pszName : {"Lost", "Keyless"}) {
            for (const char* pszItem : {"General", "Check Device Identity", "Configuration Setting"}) {
                // Each of the three items is listed and can be selected, the selection staying on
                // it.
                page.SelectByUser(Find(tree, {"CAT-73", pszName, pszItem}));
                EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), pszItem);
            }
            page.SelectByUser(Find(tree, {"CAT-73", pszName}));
            // Remove from a broken connection leaves it in the tree.
            Remove(page);
            EXPECT_NE(Find(tree, {"CAT-73", pszName}), nullptr) << pszName;
            // Nothing is offered: no Add.
            EXPECT_FALSE(page.CanAdd(tree.GetSelectedItem()));
        }
        return CNextPrevSheet::EN_RESULT_OK;
    });
    // After OK both display groups are still on the device.
    EXPECT_EQ(Count(pDisplays), 2);
}

// After an in-place edit of the RPI the list shows its rows from their start again, and every name,
// value, unit and head of the page shows whole where it is drawn, in both languages.
TEST_F(PageConnectionTest, AfterAnEditEveryTextShowsWholeInBothLanguages)
{
    CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceEds(73));
    // The connection is built once and reused for both languages.
    ASSERT_NE(BuildConfiguredConnections(pDevice, 0), nullptr);
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        const std::string strLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
        SetResourceLanguage(enLanguage);
        // The template is made again from the language's texts before the sheet opens.
        CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD); // made again in the language
        std::string strCut;
        Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
            CTreeCtrl& tree = page.GetTree();
            // Every item of the connection in turn, the general one last: its rows hold the RPI.
            HTREEITEM hGeneral = nullptr;
            // Selects every item in turn, depth first, and collects what the measure finds cut,
            // named by the item; the first item whose second row is the RPI is kept for the edit
            // below.
            std::function<void(HTREEITEM)> walk = [&](HTREEITEM h) {
                for (; h != nullptr; h = tree.GetNextSiblingItem(h)) {
                    page.SelectByUser(h);
                    for (const std::string& str : CutTextsOfWindow(*page.m_hWnd->window()))
                        strCut += "\n  " + std::string(tree.GetItemText(h).GetString()) + ": " + str;
                    if (hGeneral == nullptr && Keys(page.GetList()).size() > 1 &&
                        Keys(page.GetList())[1] == KEY_GEN_RPI)
                        hGeneral = h;
                    walk(tree.GetChildItem(h));
                }
            };
            walk(tree.GetRootItem());
            if (hGeneral == nullptr) {
                ADD_FAILURE() << "no item lists the RPI";
                return CNextPrevSheet::EN_RESULT_CANCEL;
            }
            page.SelectByUser(hGeneral);
            CMFCCtrlList& list = page.GetList();
            // Row 1 is the RPI; the edit is ended with the text the row already holds, so the
            // value stays and only the list's handling of the edit is checked.
            EXPECT_TRUE(list.EditSubItem(1, 1));
            list.EndCurrentEdit(list.GetItemText(1, 1));
            for (const std::string& str : CutTextsOfWindow(*page.m_hWnd->window()))
                strCut += "\n  after the RPI's edit: " + str;
            Shot(page.m_hWnd, ("connection-page-rpi-" + strLanguage).c_str());
            return CNextPrevSheet::EN_RESULT_CANCEL;
        });
        // Checked after the sheet has ended, so everything collected during the run is reported at
        // once per language.
        EXPECT_EQ(strCut, "") << strLanguage;
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD);
}

// Connection Information takes room from the tree for its names; a divider the user drags stays where they
// put it while the page is open, the list fitting its rows to it: the names read apart, cut texts in tips.
TEST_F(PageConnectionTest, TheDividerTheUserDragsStaysAndTheListFitsItsRowsToIt)
{
    CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceEds(73));
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    CAppParam* pTemplate = GetUserConfigLink()->GetResources()->_GetAt("SYS_CONST\\EXP_CONN_PROPERTIES");
    ASSERT_NE(pTemplate, nullptr);
    // The copied properties with one value set, as a save in expert mode would leave them.
    pDisplay->SetAt(KEY_EXP_CONN_PROPERTIES, CopyParamTree(pTemplate)->GetGroup())
        ->SetValue("EXP_CONN_TRANSPORT", CString("10000011   131   0x83"));
    SetExpertMode(TRUE);
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        CTreeCtrl& tree = page.GetTree();
        const auto width = [](CWnd& wnd) {
            CRect rc;
            wnd.GetWindowRect(&rc);
            return rc.Width();
        };
        HTREEITEM hGeneral = Find(tree, {"CAT-73", "Owner", "General"});
        HTREEITEM hInfo = Find(tree, {"CAT-73", "Owner", "Connection Information"});
        page.SelectByUser(hGeneral);
        // The tree's width while General is shown, the width the page's template gives it.
        const int nTemplateTree = width(tree);
        page.SelectByUser(hInfo);
        // Connection Information narrows the tree to give its names room.
        EXPECT_LT(width(tree), nTemplateTree);
        // The divider dragged right, past where the page put it.
        CWnd* pBar = page.GetDlgItem(CPageConnection::IDC_SPLITTER);
        EXPECT_NE(pBar, nullptr);
        if (pBar == nullptr)
            return CNextPrevSheet::EN_RESULT_CANCEL;
        // The target is 40 px wider than the template's tree; the drag moves the bar by the
        // difference from where it is now, in the bar's own coordinates from x = 1.
        const int nDragged = nTemplateTree + 40;
        const int nDelta = nDragged - width(tree);
        pBar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
        pBar->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1 + nDelta, 5));
        pBar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(1 + nDelta, 5));
        const int nAfter = width(tree);
        // The tree ends within 1 px of where the bar was dropped.
        EXPECT_NEAR(nAfter, nDragged, 1);
        CRect rcList;
        page.GetList().GetWindowRect(&rcList);
        CRect rcLabel;
        page.GetDlgItem(CPageConnection::IDC_LIST_LABEL)->GetWindowRect(&rcLabel);
        // The list's caption moves with the list.
        EXPECT_EQ(rcLabel.left, rcList.left);
        // Values cut at their ends now, whole in their tips (the measure), the names apart.
        CMFCCtrlList& list = page.GetList();
        std::string strCut;
        for (const std::string& str : CutTextsOfWindow(*page.m_hWnd->window()))
            strCut += "\n  " + str;
        // Every pair of rows is compared: two different names drawn alike cannot be told apart.
        for (int r = 0; r < list.GetItemCount(); ++r)
            for (int o = r + 1; o < list.GetItemCount(); ++o)
                if (list.GetItemText(o, 0) != list.GetItemText(r, 0) &&
                    list.GetItemDrawnText(o, 0) == list.GetItemDrawnText(r, 0))
                    strCut += std::string("\n  rows alike: ") + list.GetItemDrawnText(r, 0).GetString();
        EXPECT_EQ(strCut, "");
        Shot(page.m_hWnd, "connection-information-divider-dragged");
        EXPECT_FALSE(list.GetTreeWidget()->horizontalScrollBar()->isVisible());
        // It stays there for the other items and back.
        page.SelectByUser(hGeneral);
        EXPECT_EQ(width(tree), nAfter);
        page.SelectByUser(hInfo);
        EXPECT_EQ(width(tree), nAfter);
        return CNextPrevSheet::EN_RESULT_CANCEL;
    });
}

// The divider dragged as far as it goes towards the tree, then towards the list, in both languages: the
// captions over the tree and the list never meet, each over its own pane and whole.
TEST_F(PageConnectionTest, TheCaptionsNeverOverlapWhereverTheDividerIsDragged)
{
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD);
        const std::string strLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
        CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceEds(73));
        ASSERT_NE(BuildConfiguredConnections(pDevice, 0), nullptr);
        Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
            // The connection's General item, whose rows the list shows.
            CTreeCtrl& tree = page.GetTree();
            // The first child of the first connection under the device is its General item.
            page.SelectByUser(tree.GetChildItem(tree.GetChildItem(tree.GetRootItem())));
            EXPECT_GT(page.GetList().GetItemCount(), 0) << strLanguage;
            CWnd* pBar = page.GetDlgItem(CPageConnection::IDC_SPLITTER);
            CWnd* pTreeLabel = page.GetDlgItem(CPageConnection::IDC_TREE_LABEL);
            CWnd* pListLabel = page.GetDlgItem(CPageConnection::IDC_LIST_LABEL);
            EXPECT_TRUE(pBar != nullptr && pTreeLabel != nullptr && pListLabel != nullptr);
            if (pBar == nullptr || pTreeLabel == nullptr || pListLabel == nullptr)
                return CNextPrevSheet::EN_RESULT_CANCEL;
            // Window rectangles mapped into the page's client coordinates, so captions, tree and
            // list compare directly.
            const auto rect = [&](CWnd* pWnd) {
                CRect rc;
                pWnd->GetWindowRect(&rc);
                page.ScreenToClient(&rc);
                return rc;
            };
            // Each drag starts where the last one left the bar: first far towards the tree, then
            // far towards the list, then part of the way back.
            for (const int nDelta : {-600, 900, -120}) {
                const CRect rcBar = rect(pBar);
                pBar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
                pBar->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1 + nDelta, 5));
                pBar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(1 + nDelta, 5));
                QApplication::processEvents();
                const std::string strCase = strLanguage + ", dragged " + std::to_string(nDelta) + " px from " +
                                            std::to_string(rcBar.left);
                const CRect rcTreeLabel = rect(pTreeLabel);
                const CRect rcListLabel = rect(pListLabel);
                // The tree's caption ends before the list's caption starts, inside the tree's
                // right edge, and the list's caption does not start left of the list.
                EXPECT_LE(rcTreeLabel.right, rcListLabel.left) << strCase;
                EXPECT_LE(rcTreeLabel.right, rect(&page.GetTree()).right) << strCase;
                EXPECT_GE(rcListLabel.left, rect(&page.GetList()).left) << strCase;
                std::string strCut;
                for (const std::string& str : CutTextsOfWindow(*page.m_hWnd))
                    strCut += "\n  " + str;
                EXPECT_EQ(strCut, "") << strCase;
                if (nDelta == -600)
                    Shot(page.m_hWnd, ("connection-divider-at-the-tree-" + strLanguage).c_str());
            }
            return CNextPrevSheet::EN_RESULT_CANCEL;
        });
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD);
}

TEST_F(PageConnectionTest, TheSheetsCancelUndoesAddButKeepsDisplayByGroup)
{
    CAppParamGroup* pDevice = MakeDevice(kDeviceFile, DeviceEds(73));
    CAppParamGroup* pNode = pDevice;
    // Built by hand instead of with Run, since the sheet goes through CNodeSheets::RunSheet, which
    // takes the node by address.
    CPageConnection page(pNode, nullptr);
    CEDSSheet sheet("Device");
    sheet.AddPage(&page);
    // Adds a connection, clears the check box and cancels the sheet, all inside the modal loop.
    QTimer::singleShot(0, [&] {
        page.SelectByUser(Find(page.GetTree(), {"CAT-73"}));
        Add(page, "Owner");
        EXPECT_EQ(Count(ChildGroup(pDevice, KEY_CONFIGURED_CONN)), 1);
        page.GetDisplayByGroup().SetCheck(BST_UNCHECKED);
        sheet.EndSheet(CNextPrevSheet::EN_RESULT_CANCEL);
    });
    // The sheet's result must be the Cancel code; the node pointer may come back changed and must
    // not be null.
    EXPECT_EQ(CNodeSheets::RunSheet(&pNode, sheet), static_cast<UINT>(CNextPrevSheet::EN_RESULT_CANCEL));
    ASSERT_NE(pNode, nullptr);
    // Cancel undoes the Add on whatever node RunSheet left, and the record count is back at zero.
    EXPECT_EQ(Count(ChildGroup(pNode, KEY_CONFIGURED_CONN)), 0);
    EXPECT_EQ(Count(ChildGroup(pNode, KEY_DISPLAYGRP_CONN)), 0);
    EXPECT_EQ(page.GetRecordCount(), 0u);
    DWORD dwCheck = 9;
    // The cleared check is kept on the channel in spite of the Cancel.
    ASSERT_TRUE(m_pChannel->GetValue("CHECK_GROUP", dwCheck));
    EXPECT_EQ(dwCheck, 0u);
}


// Two adapters whose parameter lists take the shapes real modules use. Analog inputs whose names share
// long starts and ends (fixtures/ChannelsAdapter.eds); counters and analog inputs with one-word names that
// differ at their last letter, names that differ inside a word, scaling limits of seven and eight
// characters, a 40-character station string and group titles of 46 and 71 characters
// (fixtures/CountersAdapter.eds).
struct ST_LIST_SHAPE
{
    // The file name the adapter's EDS is written under.
    const char* pszFile;
    // The fixture file, under the source tree's fixtures directory, whose text is written as the
    // EDS.
    const char* pszFixture;
    // The names that must be drawn as group headings across their rows; every other row must not
    // span.
    std::vector<std::string> titles;
    // The number of rows the Online Parameters page lists for the adapter.
    int nOnlineRows;
};
const ST_LIST_SHAPE kChannels = {"00F3000C00500101.eds", "ChannelsAdapter.eds", {"Channels", "Station"}, 18};
const ST_LIST_SHAPE kCounters = {"00F3000C00510101.eds", "CountersAdapter.eds",
                                 {"Analog input channel configuration and scaling",
                                  "Counter input presets, filters and ranges of the packaging line modules"},
                                 8};

std::string FixtureEds(const ST_LIST_SHAPE& shape)
{
    // Read from the source tree, so the fixtures are used as they are checked in.
    return CTempDir::ReadText(std::string(TARVIC_SOURCE_DIR "/plugin/pages/tests/fixtures/") + shape.pszFixture);
}

bool IsNumber(const CString& strText)
{
    // A number here is made only of digits, signs and dots with at least one digit: "-27648.25" is
    // a number, "+." and "" are not, nor is "1e5".
    const std::string str = strText.GetString();
    return !str.empty() && str.find_first_not_of("-+.0123456789") == std::string::npos &&
           str.find_first_of("0123456789") != std::string::npos;
}

// What keeps a user from reading the rows of a parameter list as drawn, the faults named: the list scrolled
// sideways or a column past its edge, a column head cut, two rows of different names drawn alike, a group
// title that is not a heading across the row or is cut though the row holds it, a number or a unit cut, a
// value cut anywhere but at its end, a text value cut while the names' column is wider than its names, a
// text cut without its whole text in its tip, and whatever the drawn-text measure finds cut in the window.
std::string RowsNotApart(CMFCCtrlList& list, const std::vector<std::string>& titles = kChannels.titles)
{
    QApplication::processEvents();
    QTreeWidget* pTree = list.GetTreeWidget();
    if (pTree == nullptr)
        return "no list";
    std::string strFaults;
    // The ellipsis a cut text ends with, compared by its length below.
    const CString strEllipsis = "\u2026";
    const int nRows = list.GetItemCount();
    if (pTree->horizontalScrollBar()->value() != 0)
        strFaults += "\n  scrolled sideways by " + std::to_string(pTree->horizontalScrollBar()->value()) + " px";
    int nColumns = 0;
    // The columns' widths are summed for the check below; a head whose size hint passes its
    // column's width is cut.
    for (int c = 0; c < list.GetColumnCount(); ++c) {
        nColumns += list.GetColumnWidth(c);
        if (pTree->header()->sectionSizeHint(c) > list.GetColumnWidth(c))
            strFaults += "\n  the head \"" + pTree->headerItem()->text(c).toStdString() + "\" cut";
    }
    // Columns wider together than the viewport leave one past the list's edge.
    if (nColumns > pTree->viewport()->width())
        strFaults += "\n  columns " + std::to_string(nColumns) + " px wide in a list of " +
                     std::to_string(pTree->viewport()->width());
    // Starts from the names' head and grows to the widest name row, titles left out; the check
    // after the loop compares the names' column with it.
    int nNames = pTree->header()->sectionSizeHint(0);
    bool bTextCut = false;
    for (int r = 0; r < nRows; ++r) {
        const CString strName = list.GetItemText(r, 0);
        const CString strDrawn = list.GetItemDrawnText(r, 0);
        const bool bTitle = std::find(titles.begin(), titles.end(), strName.GetString()) != titles.end();
        // A title row must span the row and any other row must not.
        if (bTitle != (list.GetItemSpansRow(r) != FALSE))
            strFaults += std::string("\n  \"") + strName.GetString() + "\" " +
                         (bTitle ? "is a group title not drawn across its row" : "drawn across its row");
        if (bTitle) {
            // A title drawn differently from its text is a fault only when the header's full
            // length could hold it.
            if (strDrawn != strName && list.GetTextColumnWidth(r, 0, strName) <= pTree->header()->length())
                strFaults += std::string("\n  the group title \"") + strName.GetString() + "\" reads \"" +
                             strDrawn.GetString() + "\"";
        } else {
            nNames = std::max(nNames, list.GetTextColumnWidth(r, 0, strName));
            // Each name row is compared with every later row; different names drawn the same are
            // reported with both row numbers.
            for (int o = r + 1; o < nRows; ++o)
                if (list.GetItemText(o, 0) != strName && list.GetItemDrawnText(o, 0) == strDrawn)
                    strFaults += "\n  rows " + std::to_string(r) + " and " + std::to_string(o) + " both read \"" +
                                 strDrawn.GetString() + "\"";
        }
        // The unit column, when present, must always show whole.
        if (list.GetColumnCount() > 2 && list.GetItemDrawnText(r, 2) != list.GetItemText(r, 2))
            strFaults += std::string("\n  the unit \"") + list.GetItemText(r, 2).GetString() + "\" reads \"" +
                         list.GetItemDrawnText(r, 2).GetString() + "\"";
        const CString strValue = list.GetItemText(r, 1);
        CString strStart = list.GetItemDrawnText(r, 1);
        // A cut number is a fault on its own; a cut text value is only noted for the check after
        // the loop.
        if (strStart != strValue && IsNumber(strValue))
            strFaults += std::string("\n  the number \"") + strValue.GetString() + "\" reads \"" +
                         strStart.GetString() + "\"";
        else if (strStart != strValue)
            bTextCut = true;
        // Any cut value must end in the ellipsis and what comes before it must begin the whole
        // value: a value "4 to 20 mA" drawn "4 to…" passes, drawn "…20 mA" or "20 mA…" it fails.
        if (strStart != strValue && (strStart.Right(strEllipsis.GetLength()) != strEllipsis ||
                                     strValue.Find(strStart.Left(strStart.GetLength() - strEllipsis.GetLength())) != 0))
            strFaults += std::string("\n  the value \"") + strValue.GetString() + "\" reads \"" + strStart.GetString() + "\"";
        // Every cut cell of every column must carry its whole text as tip, surrounding blanks
        // ignored.
        for (int c = 0; c < list.GetColumnCount(); ++c) {
            const CString strText = list.GetItemText(r, c);
            if (list.GetItemDrawnText(r, c) != strText &&
                pTree->topLevelItem(r)->toolTip(c) != QString::fromUtf8(strText.GetString()).trimmed())
                strFaults += std::string("\n  \"") + strText.GetString() + "\" cut without its tip";
        }
    }
    // A text value cut while the names' column is wider than its widest name means the names keep
    // room the value needs.
    if (bTextCut && list.GetColumnWidth(0) > nNames)
        strFaults += "\n  a value cut while the names' column is " + std::to_string(list.GetColumnWidth(0)) +
                     " px wide for names that need " + std::to_string(nNames);
    // Whatever the drawn-text measure finds cut in the list's window is added as it is reported.
    for (const std::string& str : CutTextsOfWindow(*list.m_hWnd->window()))
        strFaults += "\n  " + str;
    return strFaults;
}

// The drawn names of the rows, one a line, and the columns' widths.
std::string DrawnNames(CMFCCtrlList& list)
{
    // Shown with a failure to tell which rows read alike: each row's drawn name and value, then
    // the columns' widths.
    std::string str;
    for (int r = 0; r < list.GetItemCount(); ++r)
        str += std::string("\n  ") + list.GetItemDrawnText(r, 0).GetString() + " | " +
               list.GetItemDrawnText(r, 1).GetString();
    str += "\n  widths";
    for (int c = 0; c < list.GetColumnCount(); ++c)
        str += " " + std::to_string(list.GetColumnWidth(c));
    return str;
}

// The list as the user sees it: its columns, its sideways scroll, each cell as drawn and its tip.
std::string ListAsDrawn(CMFCCtrlList& list)
{
    // Compared before and after an edit: any change in the scroll, a width, a drawn text or a tip
    // makes the two strings differ.
    QApplication::processEvents();
    QTreeWidget* pTree = list.GetTreeWidget();
    std::string str = "scroll " + std::to_string(pTree->horizontalScrollBar()->value()) + ", widths";
    for (int c = 0; c < list.GetColumnCount(); ++c)
        str += " " + std::to_string(list.GetColumnWidth(c));
    for (int r = 0; r < list.GetItemCount(); ++r) {
        str += "\n ";
        for (int c = 0; c < list.GetColumnCount(); ++c)
            str += std::string(" | ") + list.GetItemDrawnText(r, c).GetString() + " [" +
                   pTree->topLevelItem(r)->toolTip(c).toStdString() + "]";
    }
    return str;
}

// The list at another width, as a page of another size would have it.
void ResizeList(CMFCCtrlList& list, int nWidth)
{
    // The list's rectangle is taken in its parent's coordinates, so the move keeps its place and
    // changes only its width.
    CRect rc;
    list.GetWindowRect(&rc);
    list.GetParent()->ScreenToClient(&rc);
    rc.right = rc.left + nWidth;
    list.MoveWindow(&rc, TRUE);
    // The columns are fitted to the new width as the page would fit them.
    list.FitToView();
}

// Runs the readability checks on the fixture adapters' parameter lists, on the connection page's
// Configuration Setting and on the Online Parameters page.
class ParamListRowsTest : public PageConnectionTest
{
protected:
    // The Configuration Setting item of the adapter's connection (the one that lists its station name), shown.
    static CMFCCtrlList& ShowConfiguration(CPageConnection& page)
    {
        // Selects each item depth first until one lists more than six rows and a "Station name"
        // row; that item is selected again and its list returned, so the list is shown when the
        // caller gets it.
        CTreeCtrl& tree = page.GetTree();
        HTREEITEM hConfig = nullptr;
        const auto hasStation = [&] {
            CMFCCtrlList& list = page.GetList();
            for (int r = 0; r < list.GetItemCount(); ++r)
                if (list.GetItemText(r, 0) == "Station name")
                    return true;
            return false;
        };
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM h) {
            // Once found, the walk moves to no further sibling; the item is reselected below,
            // since the walk may have selected others after it.
            for (; h != nullptr && hConfig == nullptr; h = tree.GetNextSiblingItem(h)) {
                page.SelectByUser(h);
                if (Keys(page.GetList()).size() > 6 && hasStation())
                    hConfig = h;
                walk(tree.GetChildItem(h));
            }
        };
        walk(tree.GetRootItem());
        // A missing item is reported, and the list is still returned with whatever the last
        // selection showed.
        EXPECT_NE(hConfig, nullptr);
        page.SelectByUser(hConfig);
        return page.GetList();
    }
    CAppParamGroup* MakeAdapter(const ST_LIST_SHAPE& shape)
    {
        CAppParamGroup* pDevice = MakeDevice(shape.pszFile, FixtureEds(shape));
        // One configured connection is built, so the Configuration Setting item exists.
        EXPECT_NE(BuildConfiguredConnections(pDevice, 0), nullptr);
        return pDevice;
    }
    CAppParamGroup* MakeChannels() { return MakeAdapter(kChannels); }
    // Shows the device's Online Parameters page alone in a device sheet; the action works on its list.
    void RunOnline(CAppParamGroup* pDevice, const std::function<void(CPageParamOnline&)>& act)
    {
        // Like Run, but the action returns nothing and the sheet always ends with Cancel; the
        // record count is not checked.
        CPageParamOnline page(pDevice, nullptr);
        CEDSSheet sheet("Device");
        sheet.AddPage(&page);
        QTimer::singleShot(0, [&] {
            act(page);
            sheet.EndSheet(CNextPrevSheet::EN_RESULT_CANCEL);
        });
        sheet.DoModal();
    }
};

// Both adapters' Online Parameters page and their connection's Configuration Setting, in both languages,
// normal and expert mode, the list as the page has it and narrower and wider: every row reads apart from the
// others (eight filter time constants, eight measuring ranges, two counters' presets that differ at their
// last letter, "Filter time" and "Filter type"), the heads, units and numbers whole, the group titles
// headings across their rows, the long range value keeping its start, every cut text whole in its tip.
TEST_F(ParamListRowsTest, EveryRowReadsApartOnBothPagesInBothLanguagesAndSizes)
{
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    // Two adapters, two languages and two modes, eight cases; each builds its adapter afresh.
    for (const ST_LIST_SHAPE* pShape : {&kChannels, &kCounters})
        for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH})
            for (const BOOL bExpert : {FALSE, TRUE}) {
                const std::string strLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
                const std::string strCase = std::string(pShape->pszFixture) + ", " + strLanguage +
                                            (bExpert ? ", expert" : ", normal");
                SetResourceLanguage(enLanguage);
                SetExpertMode(bExpert);
                // Both pages' templates are made again in the language of the case.
                CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD);
                CDialogTemplates::Remove(AfxGetThisInstance(), CPageParamOnline::IDD);
                CAppParamGroup* pDevice = MakeAdapter(*pShape);
                const std::string strShape = pShape == &kChannels ? "channels-" : "counters-";
                const auto check = [&](CMFCCtrlList& list, const std::string& strWhere, const std::string& strShot) {
                    CRect rc;
                    list.GetWindowRect(&rc);
                    // The page's own width first, then narrower and wider widths; each resize
                    // refits the columns before the check.
                    for (const int nWidth : {rc.Width(), 300, 435, 560, 700}) {
                        ResizeList(list, nWidth);
                        EXPECT_EQ(RowsNotApart(list, pShape->titles), "")
                            << strCase << ", " << strWhere << ", " << nWidth << " px:" << DrawnNames(list);
                        // Screenshots only in normal mode, at the page's width and at 435 px, and
                        // for the counters adapter at 300 px too.
                        const bool bShot =
                            nWidth == rc.Width() || nWidth == 435 || (pShape == &kCounters && nWidth == 300);
                        if (bShot && !bExpert)
                            Shot(list.m_hWnd, (strShot + strShape + strLanguage +
                                               (nWidth == rc.Width() ? std::string() : "-" + std::to_string(nWidth)))
                                                  .c_str());
                    }
                };
                RunOnline(pDevice, [&](CPageParamOnline& page) {
                    // The online page must list the adapter's expected row count before its rows
                    // are checked.
                    EXPECT_EQ(page.GetList().GetItemCount(), pShape->nOnlineRows) << strCase;
                    check(page.GetList(), "Online Parameters", "param-list-online-");
                });
                Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
                    CMFCCtrlList& list = ShowConfiguration(page);
                    check(list, "Configuration Setting", "param-list-configuration-");
                    return CNextPrevSheet::EN_RESULT_CANCEL;
                });
            }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD);
    CDialogTemplates::Remove(AfxGetThisInstance(), CPageParamOnline::IDD);
}

// An in-place edit, however it ends, leaves the list as a fit leaves it: F2 then Escape, F2 then Return on
// the value unchanged, a second click then Escape, and a changed value, on a long choice and numbers,
// beside names cut short, in both languages and at two widths. Nothing scrolls sideways, every column
// stays in view with its head, the names, values, units and tips read as before (as a fit has them after a
// changed value), after the edit and after the keys that follow it.
TEST_F(ParamListRowsTest, AnEditHoweverItEndsLeavesTheListAsAFitLeavesIt)
{
    enum EN_WAY { EN_F2_ESCAPE, EN_F2_RETURN, EN_CLICK_ESCAPE, EN_CHANGED };
    const struct {
        EN_WAY enWay;
        const char* pszWay;
    } ways[] = {{EN_F2_ESCAPE, "F2, Escape"},
                {EN_F2_RETURN, "F2, Return unchanged"},
                {EN_CLICK_ESCAPE, "a second click, Escape"},
                {EN_CHANGED, "a changed value"}};
    const struct {
        const ST_LIST_SHAPE* pShape;
        const char* pszName;
        // Values typed in full for numeric rows; for a choice the editor moves to the next entry
        // with the Up key.
        const char* pszTyped; // a new value; empty: the next entry of a choice
    } rows[] = {{&kChannels, "Channel 1 measuring range", ""},
                {&kChannels, "Channel 2 input filter time constant", "20"},
                {&kCounters, "Channel 1 measuring range", ""},
                {&kCounters, "Scaling low limit", "-27648.25"},
                {&kCounters, "HighSpeedCounterPresetValueCounter2", "250001"}};
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD);
        for (const ST_LIST_SHAPE* pShape : {&kChannels, &kCounters}) {
            CAppParamGroup* pDevice = MakeAdapter(*pShape);
            Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
                CMFCCtrlList& list = ShowConfiguration(page);
                QTreeWidget* pTree = list.GetTreeWidget();
                CRect rcList;
                list.GetWindowRect(&rcList);
                for (const int nWidth : {rcList.Width(), 435})
                    for (const auto& row : rows) {
                        // Each adapter runs only its own rows.
                        if (row.pShape != pShape)
                            continue;
                        for (const auto& way : ways) {
                            // Resized before each way, so each way starts from a freshly fitted
                            // list at that width.
                            ResizeList(list, nWidth);
                            int nRow = -1;
                            // The last row with that name is taken; a name not found skips the way
                            // with a failure.
                            for (int r = 0; r < list.GetItemCount(); ++r)
                                if (list.GetItemText(r, 0) == row.pszName)
                                    nRow = r;
                            EXPECT_GE(nRow, 0) << row.pszName;
                            if (nRow < 0)
                                continue;
                            const std::string strCase = std::string(enLanguage == LANGUAGE_FRENCH ? "fr, " : "en, ") +
                                                        std::to_string(nWidth) + " px, \"" + row.pszName + "\", " +
                                                        way.pszWay;
                            // Focus and selection as a user's click would leave them, before the
                            // list is recorded as drawn.
                            list.SetFocus();
                            list.SelectRow(nRow);
                            const std::string strBefore = ListAsDrawn(list);
                            // A second click on the value cell, 6 px inside it, mapped from the
                            // list's window to the viewport; the other ways open the editor with
                            // F2.
                            if (way.enWay == EN_CLICK_ESCAPE) {
                                CRect rc;
                                EXPECT_TRUE(list.GetSubItemRect(nRow, 1, LVIR_BOUNDS, rc));
                                const QPoint ptValue(rc.left + 6, (rc.top + rc.bottom) / 2);
                                QTest::mouseClick(pTree->viewport(), Qt::LeftButton, {},
                                                  pTree->viewport()->mapFrom(list.m_hWnd, ptValue));
                            } else {
                                QTest::keyClick(pTree, Qt::Key_F2);
                            }
                            QApplication::processEvents();
                            CWnd* pEditor = list.GetInPlaceCtrl();
                            EXPECT_NE(pEditor, nullptr) << strCase;
                            if (pEditor == nullptr)
                                continue;
                            // Opening the editor must not scroll the list sideways.
                            EXPECT_EQ(pTree->horizontalScrollBar()->value(), 0) << strCase << ", the editor open";
                            if (nWidth == 435 && way.enWay == EN_F2_ESCAPE && enLanguage == LANGUAGE_ENGLISH &&
                                pShape == &kCounters)
                                Shot(page.m_hWnd, (std::string("param-list-editor-open-") +
                                                   (row.pszTyped[0] == '\0' ? "choice" : row.pszTyped))
                                                      .c_str());
                            // Ctrl+A selects the old text so the typed value replaces it.
                            if (way.enWay == EN_CHANGED) {
                                if (row.pszTyped[0] != '\0') {
                                    QTest::keyClick(pEditor->m_hWnd, Qt::Key_A, Qt::ControlModifier);
                                    QTest::keyClicks(pEditor->m_hWnd, row.pszTyped);
                                } else {
                                    QTest::keyClick(pEditor->m_hWnd, Qt::Key_Up);
                                }
                            }
                            // Escape for the two ways that abandon the edit, Return for the
                            // others.
                            QTest::keyClick(pEditor->m_hWnd,
                                            way.enWay == EN_F2_ESCAPE || way.enWay == EN_CLICK_ESCAPE ? Qt::Key_Escape
                                                                                                      : Qt::Key_Return);
                            QApplication::processEvents();
                            // The editor is gone and the same single row stays selected.
                            EXPECT_EQ(list.GetInPlaceCtrl(), nullptr) << strCase;
                            EXPECT_EQ(list.GetSelectedCount(), 1u) << strCase;
                            EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), nRow) << strCase;
                            const std::string strAfter = ListAsDrawn(list);
                            // A changed value may need other widths, so the list after the edit is
                            // compared with a fresh fit of itself; the other ways must leave it
                            // exactly as before the edit.
                            if (way.enWay == EN_CHANGED) {
                                EXPECT_NE(list.GetItemText(nRow, 1), CString()) << strCase;
                                list.FitToView();
                                EXPECT_EQ(strAfter, ListAsDrawn(list)) << strCase;
                            } else {
                                EXPECT_EQ(strAfter, strBefore) << strCase;
                            }
                            EXPECT_EQ(RowsNotApart(list, pShape->titles), "") << strCase << DrawnNames(list);
                            if (nWidth == 435 && way.enWay == EN_F2_ESCAPE && enLanguage == LANGUAGE_ENGLISH &&
                                std::string(row.pszName) == "Channel 1 measuring range")
                                Shot(list.m_hWnd, (std::string("param-list-after-f2-escape-") +
                                                   (pShape == &kChannels ? "channels" : "counters"))
                                                      .c_str());
                            // Home and Down move the selection; the list must still read apart
                            // afterwards.
                            QTest::keyClick(pTree, Qt::Key_Home);
                            QTest::keyClick(pTree, Qt::Key_Down);
                            EXPECT_EQ(RowsNotApart(list, pShape->titles), "") << strCase << ", then Home and Down";
                        }
                    }
                return CNextPrevSheet::EN_RESULT_CANCEL;
            });
        }
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD);
}

// A click on a row, a finished edit and the keys that move the selection fit the columns again: each text
// still cut keeps its whole text in its tip, and the rows still read apart.
TEST_F(ParamListRowsTest, AClickAnEditAndTheKeysKeepEveryCutTextsTip)
{
    CAppParamGroup* pDevice = MakeChannels();
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        CMFCCtrlList& list = ShowConfiguration(page);
        // 435 px is narrow enough for names to be cut short, so the tips are checked.
        ResizeList(list, 435);
        EXPECT_EQ(RowsNotApart(list), "") << "at opening";
        QWidget* pViewport = list.GetTreeWidget()->viewport();
        CRect rc;
        // The click lands 20 px inside the name of row 3.
        EXPECT_TRUE(list.GetSubItemRect(3, 0, LVIR_BOUNDS, rc));
        QTest::mouseClick(pViewport, Qt::LeftButton, {}, QPoint(rc.left + 20, (rc.top + rc.bottom) / 2));
        EXPECT_EQ(RowsNotApart(list), "") << "after a click";
        QTest::keyClick(pViewport->parentWidget(), Qt::Key_Down);
        QTest::keyClick(pViewport->parentWidget(), Qt::Key_End);
        EXPECT_EQ(RowsNotApart(list), "") << "after the keys";
        EXPECT_TRUE(list.EditSubItem(1, 1));
        // The edit is ended with the row's own text, so the value does not change.
        list.EndCurrentEdit(list.GetItemText(1, 1));
        EXPECT_EQ(RowsNotApart(list), "") << "after an edit";
        return CNextPrevSheet::EN_RESULT_CANCEL;
    });
}

// The names' column dragged wider keeps its width through clicks, keys and edits while the page is open,
// the names showing more and the values giving up the room.
TEST_F(ParamListRowsTest, AColumnTheUserDragsKeepsItsWidth)
{
    CAppParamGroup* pDevice = MakeChannels();
    Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
        CMFCCtrlList& list = ShowConfiguration(page);
        ResizeList(list, 435);
        QHeaderView* pHeader = list.GetTreeWidget()->header();
        const int nBefore = list.GetColumnWidth(0);
        const int nDragged = nBefore + 60;
        // The press is 1 px inside the names' column's right edge, on the border between its head
        // and the next.
        const QPoint ptFrom(nBefore - 1, pHeader->height() / 2);
        QTest::mousePress(pHeader->viewport(), Qt::LeftButton, {}, ptFrom);
        // The move carries the left button as held, as a drag of the border needs.
        QMouseEvent move(QEvent::MouseMove, QPointF(nDragged - 1, ptFrom.y()), pHeader->viewport()->mapToGlobal(QPointF(nDragged - 1, ptFrom.y())),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pHeader->viewport(), &move);
        QTest::mouseRelease(pHeader->viewport(), Qt::LeftButton, {}, QPoint(nDragged - 1, ptFrom.y()));
        // The column ends exactly where the border was dropped.
        EXPECT_EQ(list.GetColumnWidth(0), nDragged);
        EXPECT_EQ(RowsNotApart(list), "") << "after the drag";
        QWidget* pViewport = list.GetTreeWidget()->viewport();
        CRect rc;
        EXPECT_TRUE(list.GetSubItemRect(2, 1, LVIR_BOUNDS, rc));
        QTest::mouseClick(pViewport, Qt::LeftButton, {}, QPoint(rc.left + 6, (rc.top + rc.bottom) / 2));
        QTest::keyClick(pViewport->parentWidget(), Qt::Key_Down);
        EXPECT_TRUE(list.EditSubItem(1, 1));
        list.EndCurrentEdit(list.GetItemText(1, 1));
        // The clicks, key and edit refit other columns but leave the dragged one as it was.
        EXPECT_EQ(list.GetColumnWidth(0), nDragged);
        EXPECT_EQ(RowsNotApart(list), "") << "after a click, a key and an edit";
        // Another item and back: the page is still open.
        page.SelectByUser(page.GetTree().GetRootItem());
        ShowConfiguration(page);
        EXPECT_EQ(list.GetColumnWidth(0), nDragged);
        return CNextPrevSheet::EN_RESULT_CANCEL;
    });
}

// The divider dragged fully towards the list, on both adapters' Configuration Setting and in both
// languages: it stops where the list would lose a head, a number or a unit, or its names' forms that read
// apart; dragged there on a short list (the connection's General item), the list shown next takes back the
// room it needs from the tree.
TEST_F(ParamListRowsTest, TheDividerDraggedFullyRightLeavesTheListItsHeadsNumbersAndUnits)
{
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const ST_LIST_SHAPE* pShape : {&kChannels, &kCounters})
        for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
            const std::string strLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
            const std::string strCase = std::string(pShape->pszFixture) + ", " + strLanguage;
            SetResourceLanguage(enLanguage);
            CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD);
            CAppParamGroup* pDevice = MakeAdapter(*pShape);
            Run(pDevice, [&](CPageConnection& page, CEDSSheet&) {
                CWnd* pBar = page.GetDlgItem(CPageConnection::IDC_SPLITTER);
                EXPECT_NE(pBar, nullptr) << strCase;
                if (pBar == nullptr)
                    return CNextPrevSheet::EN_RESULT_CANCEL;
                const auto treeWidth = [&] {
                    CRect rc;
                    page.GetTree().GetWindowRect(&rc);
                    return rc.Width();
                };
                // Dragged to 900 px from the bar's left edge, further than the page lets it go, so
                // the bar stops where the page decides.
                const auto dragFullyRight = [&] {
                    pBar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
                    pBar->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(900, 5));
                    pBar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(900, 5));
                    QApplication::processEvents();
                };
                CMFCCtrlList& list = ShowConfiguration(page);
                dragFullyRight();
                EXPECT_EQ(RowsNotApart(list, pShape->titles), "") << strCase << ", dragged:" << DrawnNames(list);
                const std::string strShape = pShape == &kChannels ? "channels-" : "counters-";
                Shot(page.m_hWnd, ("connection-divider-at-the-list-" + strShape + strLanguage).c_str());
                // A second drag from the stop must not move the bar any further.
                const int nStopped = treeWidth();
                dragFullyRight();
                EXPECT_EQ(treeWidth(), nStopped) << strCase;
                // From a short list's stop, the longer list takes its room back.
                CTreeCtrl& tree = page.GetTree();
                // General's list needs less room, so from there the bar goes further and leaves
                // the tree wider than at the first stop.
                page.SelectByUser(tree.GetChildItem(tree.GetChildItem(tree.GetRootItem())));
                dragFullyRight();
                EXPECT_GT(treeWidth(), nStopped) << strCase << ": the General item's list needs less room";
                // General's headings are "Input" and "Output", not the adapter's titles.
                EXPECT_EQ(RowsNotApart(list, {"Input", "Output"}), "") << strCase << ", General:" << DrawnNames(list);
                // Shown again after the wider stop, Configuration Setting takes back from the tree
                // the room its rows need.
                ShowConfiguration(page);
                EXPECT_EQ(RowsNotApart(list, pShape->titles), "") << strCase << ", shown after:" << DrawnNames(list);
                return CNextPrevSheet::EN_RESULT_CANCEL;
            });
        }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Remove(AfxGetThisInstance(), CPageConnection::IDD);
}

} // namespace
