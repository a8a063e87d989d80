// The chassis page over a modular device of the channel: the first layout, the
// insert, remove and move of modules, the chassis change and the size controls.
#include "DeviceNodesFixture.h"
#include "UiTestSupport.h"

#include "pages/NextPrevSheet.h"
#include "pages/PageChassis.h"
#include "pages/PluginImages.h"

#include "common/LinkSeams.h"

#include "user/ToolEIPStatus.h"
#include "edscore/UserParamRack.h"

#include "vantor/AppParamAddress.h"
#include "vantor/AppParamNumeric.h"

#include "platform/MessageBox.h"

#include <QCursor>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>
#include <functional>
#include <set>

namespace {

// Chassis of 8 and 4 slots (vendor 1, type 22, codes 33 and 34).
constexpr char kChassis8[] = "0001001600210101.eds";
constexpr char kChassis4[] = "0001001600220101.eds";
// The adapter, wide-module and small-module files; AddEntry below ties each one to the chassis
// slots where it may connect.
constexpr char kAdapterFile[] = "0001000C00300101.eds";
constexpr char kWideModuleFile[] = "0001000700300101.eds";
constexpr char kSmallFile[] = "0001000700310101.eds";

// The fixture builds a library catalogue of two chassis and three modules and writes an EDS file
// for each. It also builds a device group whose modular part defines three racks. Message boxes
// are captured in m_shown rather than shown.
class ChassisPageTest : public DeviceNodesTest
{
protected:
    void SetUp() override
    {
        DeviceNodesTest::SetUp();
        // The catalogue is created before any AddEntry, because AddEntry asserts that each entry
        // was added.
        GetLibraryCatalog().Create();
        AddEntry(kChassis8, 0, "Chassis 8", 0, 0, {});
        AddEntry(kChassis4, 0, "Chassis 4", 0, 0, {});
        // The arguments are file, EDS type, name, width, connecting slot and legal connecting
        // slots per chassis. Wide is three slots wide, connects at its second slot, and may
        // connect at slots 2 to 6 of the 8-slot chassis but only at slot 2 of the 4-slot one.
        AddEntry(kAdapterFile, 2, "Adapter", 1, 0, {{kChassis8, {0}}, {kChassis4, {0}}});
        AddEntry(kWideModuleFile, 1, "Wide", 3, 1, {{kChassis8, {2, 3, 4, 5, 6}}, {kChassis4, {2}}});
        AddEntry(kSmallFile, 1, "Small", 1, 0, {{kChassis8, {1, 2, 3, 4, 5, 6, 7}}, {kChassis4, {1, 2, 3}}});
        for (const auto& [pszFile, nSlots] : {std::pair{kChassis8, 8}, std::pair{kChassis4, 4}}) {
            std::string strEds = AdapterEds();
            // The + 10 skips the ten characters of "[Modular]\n", so the slot count line goes
            // right after that header.
            strEds.insert(strEds.find("[Modular]\n") + 10, " DefineSlotsInRack = " + std::to_string(nSlots) + ";\n");
            WriteEds(pszFile, strEds);
        }
        for (const auto& [pszFile, pszName] :
             {std::pair{kAdapterFile, "Adapter"}, std::pair{kWideModuleFile, "Wide"}, std::pair{kSmallFile, "Small"}}) {
            std::string strEds = AdapterEds();
            // The first occurrence of each of the two texts is replaced by the module's name, so
            // each written EDS carries its own product name.
            for (const char* pszOld : {"CAT-48", "Rack Adapter"})
                strEds.replace(strEds.find(pszOld), std::strlen(pszOld), pszName);
            WriteEds(pszFile, strEds);
        }

        // The device uses the adapter file and has a four-part address, 192.168.1.20.
        m_pDevice = m_pConfigRoot->SetAt("EQUIPMENT_1", new CAppParamGroup("Adapter"));
        m_pDevice->SetKey("EQUIPMENT_1");
        m_pDevice->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue(CString(kAdapterFile));
        auto* pAddress = new CAppParamAddress(KEY_NET_IPADDR);
        pAddress->SetPartNumber(4);
        const BYTE abyAddress[] = {192, 168, 1, 20};
        pAddress->SetData(abyAddress, 4);
        m_pDevice->SetAt(KEY_NET_IPADDR, pAddress);
        auto* pModular = m_pDevice->SetAt(EDS_MODULAR, new CAppParamGroup("Modular"));
        // Racks for codes 33, 34 and 99 are defined; 99 has no chassis in the library, so the
        // chassis combo lists only two.
        for (const char* pszCode : {"33", "34", "99"}) {
            auto* pRack = pModular->SetAt(CString("RACK") + pszCode, new CUserParamRack());
            CStringArray fields;
            for (const char* p : {"Rack1", "1", "=", "1", "22", pszCode, "1", "1", "", "", "", "1"})
                fields.Add(p);
            // Each rack must accept its twelve fields, or the fixture stops here.
            ASSERT_TRUE(pRack->ReadEdsFields(fields, nullptr));
        }
        // The rack group starts with an empty file name, so the chassis is chosen by the page; the
        // first test expects the 8-slot file.
        m_pRack = m_pDevice->SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup("Rack"));
        m_pRack->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue(CString());
        // The handler records the message text and answers with m_nAnswer; the handler in place
        // before is kept so TearDown can put it back.
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_shown.emplace_back(strText.GetString());
            return m_nAnswer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_previousBox);
        GetLibraryCatalog().Clear();
        DeviceNodesTest::TearDown();
    }

    // A type of 0 marks a chassis and any other type a modular entry. The width and connecting
    // slot are stored as text, and every entry is marked as having a connecting slot.
    static void AddEntry(const char* pszFile, int nType, const char* pszName, int nWidth, int nConnection,
                         std::vector<ST_CATALOG_RACK> racks)
    {
        ST_CATALOG_ENTRY entry;
        entry.strFileName = pszFile;
        entry.strProdName = pszName;
        entry.nEdsType = nType;
        entry.bModular = nType != 0;
        entry.strWidth = std::to_string(nWidth);
        entry.bHasConnectionSlot = true;
        entry.strConnectionSlot = std::to_string(nConnection);
        entry.vecRacks = std::move(racks);
        ASSERT_TRUE(GetLibraryCatalog().AddEntry(entry));
    }

    // Runs the page alone in a module sheet; the action works on it once shown.
    void Run(std::function<void(CPageChassis&)> act, BOOL bAddModule = FALSE)
    {
        // The zero-delay timer fires inside DoModal's event loop, once the page is shown.
        // EndDialog(2) ends that loop, so Run returns only after act has finished. Page and sheet
        // live on the stack for the whole call, which lets the lambda capture them by reference.
        CPageChassis page(m_pDevice, nullptr, bAddModule);
        CModuleSheet sheet("Adapter");
        sheet.AddPage(&page);
        QTimer::singleShot(0, [&] {
            act(page);
            sheet.CDialog::EndDialog(2);
        });
        sheet.DoModal();
    }

    // Gives the text of column 1 for each configured row, the column the tests compare against
    // kEmpty, kTaken and module names.
    static std::vector<std::string> Column(CPageChassis& page)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < page.m_lstConfigured.GetItemCount(); ++i)
            texts.emplace_back(page.m_lstConfigured.GetItemText(i, 1).GetString());
        return texts;
    }

    // All rows are cleared of selection and focus first, so afterwards exactly one row is
    // selected.
    static void Select(CListCtrl& list, int nRow)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            list.SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    // Returns the first row whose column 0 matches, or -1 when none does.
    static int Row(CListCtrl& list, const char* pszText)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 0) == pszText)
                return i;
        return -1;
    }

    // Slot groups of the rack by slot; a slot with two groups shows "?".
    std::vector<std::string> Groups() const
    {
        // The vector grows to the highest slot plus one, and slots with no group stay "-"; for
        // example, groups on slots 0 and 5 give six entries with "-" at 1 to 4.
        std::vector<std::string> groups;
        POSITION pos = m_pRack->GetStartPosition();
        while (pos != nullptr) {
            CAppParamGroup* pGroup = m_pRack->GetNextPtr(pos)->GetGroup();
            DWORD dwSlot = 0;
            // Children that are not groups, or that have no slot index, are skipped.
            if (pGroup == nullptr || !pGroup->GetValue(KEY_INDEX_SLOT, dwSlot))
                continue;
            if (groups.size() <= dwSlot)
                groups.resize(dwSlot + 1, "-");
            groups[dwSlot] = groups[dwSlot] == "-" ? std::string(pGroup->GetName(nullptr).GetString()) : "?";
        }
        return groups;
    }

    static void Shot(QWidget* pWidget, const char* pszName)
    {
        const QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-pages");
        QDir().mkpath(dir);
        // Pending events are processed so the window is painted before it is grabbed.
        QApplication::processEvents();
        pWidget->window()->grab().save(dir + "/" + pszName + ".png");
    }

    CAppParamGroup* m_pDevice = nullptr;
    CAppParamGroup* m_pRack = nullptr;
    MessageBoxHandler m_previousBox;
    std::vector<std::string> m_shown;
    // Tests set IDNO or IDYES here before an action that asks a question.
    int m_nAnswer = IDOK;
};

const std::string kEmpty = "[Empty]";
const std::string kTaken = "Slot taken by the module Wide";

TEST_F(ChassisPageTest, FirstLayoutInsertRemoveAndMove)
{
    Run([&](CPageChassis& page) {
        // The device's module at its first legal slot, "[Empty]" elsewhere.
        EXPECT_EQ((std::vector<std::string>{"Adapter", kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}),
                  Column(page));
        EXPECT_EQ(2, page.m_cboChassis.GetCount()); // the rack entry without a library chassis is left out
        // The 8-slot chassis is written into the empty rack's file name.
        EXPECT_EQ(std::string(kChassis8), Text(m_pRack, KEY_INF_FILE_NAME));
        EXPECT_FALSE(page.m_btnSet.IsWindowVisible());

        // Width 3, connecting at its second slot, aimed at row 5: rows 4 to 6, row 5 its name.
        Select(page.m_lstAvailable, Row(page.m_lstAvailable, "Wide"));
        Select(page.m_lstConfigured, 5);
        page.OnInsertModule();
        EXPECT_EQ((std::vector<std::string>{"Adapter", kEmpty, kEmpty, kEmpty, kTaken, "Wide", kTaken, kEmpty}),
                  Column(page));
        EXPECT_EQ(5, page.m_lstConfigured.GetNextItem(-1, LVNI_SELECTED));
        // Each of rows 4 to 6 holds a group: its KEY_MULTIPLE_SLOT is its offset, 0 to 2, and all
        // three share one KEY_IDENTIFY_MODULE.
        std::set<DWORD> identities;
        for (int r = 4; r <= 6; ++r) {
            auto* pGroup = reinterpret_cast<CAppParamGroup*>(page.m_lstConfigured.GetItemData(r));
            DWORD dwPosition = 99;
            DWORD dwIdentity = 0;
            ASSERT_TRUE(pGroup->GetValue(KEY_MULTIPLE_SLOT, dwPosition));
            EXPECT_EQ(static_cast<DWORD>(r - 4), dwPosition);
            ASSERT_TRUE(pGroup->GetValue(KEY_IDENTIFY_MODULE, dwIdentity));
            identities.insert(dwIdentity);
        }
        EXPECT_EQ(1u, identities.size());
        // The rack's groups reach up to slot 7.
        EXPECT_EQ(8u, Groups().size());
        Shot(page.m_hWnd, "chassis-page-wide-module");

        // Up one slot at a time while the connecting slot stays legal (2 to 6); from the top it wraps to the bottom.
        Select(page.m_lstConfigured, 5);
        // Up moves the connecting slot from 5 to 4, so the module covers rows 3 to 5.
        page.MoveModule(TRUE);
        EXPECT_EQ((std::vector<std::string>{"Adapter", kEmpty, kEmpty, kTaken, "Wide", kTaken, kEmpty, kEmpty}),
                  Column(page));
        // Two more Ups bring the connecting slot to 2, the lowest legal one, covering rows 1 to 3.
        page.MoveModule(TRUE);
        page.MoveModule(TRUE);
        EXPECT_EQ((std::vector<std::string>{"Adapter", kTaken, "Wide", kTaken, kEmpty, kEmpty, kEmpty, kEmpty}),
                  Column(page));
        // With no legal slot above 2, Up wraps to connecting slot 6, covering rows 5 to 7; the
        // selected row is 5, the first of the span.
        page.MoveModule(TRUE);
        EXPECT_EQ((std::vector<std::string>{"Adapter", kEmpty, kEmpty, kEmpty, kEmpty, kTaken, "Wide", kTaken}),
                  Column(page));
        // Only the moved module's row stays selected, so the next Up goes on from the bottom.
        EXPECT_EQ(5, page.m_lstConfigured.GetNextItem(-1, LVNI_SELECTED));
        EXPECT_EQ(-1, page.m_lstConfigured.GetNextItem(5, LVNI_SELECTED));
        // From the bottom, Up goes to connecting slot 5 (rows 4 to 6), and the selection follows
        // to row 4.
        page.MoveModule(TRUE);
        EXPECT_EQ((std::vector<std::string>{"Adapter", kEmpty, kEmpty, kEmpty, kTaken, "Wide", kTaken, kEmpty}),
                  Column(page));
        EXPECT_EQ(4, page.m_lstConfigured.GetNextItem(-1, LVNI_SELECTED));
        EXPECT_EQ(-1, page.m_lstConfigured.GetNextItem(4, LVNI_SELECTED));
        // After the moves, no slot holds two groups.
        std::vector<std::string> groups = Groups();
        EXPECT_EQ(groups.end(), std::find(groups.begin(), groups.end(), "?"));

        // Removing it from its middle slot empties all three; the device's own module stays.
        Select(page.m_lstConfigured, 5);
        // Removing through the name row, 5, clears the whole span of rows 4 to 6.
        page.OnRemoveModule();
        const std::vector<std::string> column = Column(page);
        EXPECT_EQ(std::vector<std::string>(7, kEmpty), std::vector<std::string>(column.begin() + 1, column.end()));
        // Row 0 holds the device's own module: the Remove button is disabled, and calling the
        // handler anyway leaves the row as it is.
        Select(page.m_lstConfigured, 0);
        EXPECT_FALSE(page.m_btnRemove.IsWindowEnabled());
        page.OnRemoveModule();
        EXPECT_EQ("Adapter", Column(page)[0]);
        // Moving row 0 shows a message instead of moving it.
        page.MoveModule(TRUE);
        ASSERT_FALSE(m_shown.empty());
        EXPECT_EQ("This element can not be moved.", m_shown.back());
    });
}

// Pixels of the button's inner half that differ from its face: a blank button has none.
int DrawnPixels(CWnd& button)
{
    // The face colour is sampled two pixels in from the left edge at mid-height. Only the centre
    // quarter of the area is counted; for example, a 40-by-40 button checks the 20-by-20 square
    // from 10 to 29.
    const QImage image = button.GetWidget()->grab().toImage();
    const QRect inner(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    const QRgb face = image.pixel(2, image.height() / 2);
    int nDrawn = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            nDrawn += image.pixel(x, y) != face ? 1 : 0;
    return nDrawn;
}

TEST_F(ChassisPageTest, ButtonsShowThePluginsIcons)
{
    IUiResources* pBefore = GetUiResources();
    Run([&](CPageChassis& page) {
        // More than 40 differing pixels means an icon was drawn on the Insert, Down, Up and Remove
        // buttons.
        for (CMFCCtrlButton* pButton : {&page.m_btnInsert, &page.m_btnDown, &page.m_btnUp, &page.m_btnRemove})
            EXPECT_GT(DrawnPixels(*pButton), 40) << pButton->GetDlgCtrlID();
    });
    // The page served its images only while it loaded them.
    EXPECT_EQ(pBefore, GetUiResources());
    // Each named image is 32 by 32, and an unknown id such as 1 gives a null image.
    CPluginImages images;
    for (UINT nId :
         {IDI_PAGES_INSERT, IDI_PAGES_DOWN, IDI_PAGES_UP, IDI_PAGES_REMOVE, IDC_PAGES_DROP, IDC_PAGES_NO_DROP})
        EXPECT_EQ(QSize(32, 32), images.LoadImage(nId).size()) << nId;
    EXPECT_TRUE(images.LoadImage(1).isNull());
}

// The tree pictures and the channel toolbar's strip come from the drawn set:
// each has a picture in it, distinct where the trees tell states apart.
TEST(PluginImagesTest, TreePicturesAndTheChannelToolbarAreDrawn)
{
    CPluginImages images;
    // A pixel counts as opaque when its alpha is above 128 after conversion to ARGB32.
    auto opaque = [](const QImage& image, QRect cell) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        int nCount = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                nCount += qAlpha(argb.pixel(x, y)) > 128 ? 1 : 0;
        return nCount;
    };
    // Each tree image must be 16 by 16 with more than 30 opaque pixels.
    for (UINT nId : {IDI_TREE_DEVICE_OK, IDI_TREE_DEVICE_KO, IDI_TREE_CHASSIS, IDI_TREE_EDS_MODULE,
                     IDI_TREE_MODULE_OK, IDI_TREE_MODULE_KO, IDI_TREE_MODULE_RO, IDI_TREE_ICON_OK, IDI_TREE_ICON_KO,
                     IDI_TREE_EDS_GENERIC, IDI_TREE_NODE}) {
        const QImage image = images.LoadImage(nId);
        ASSERT_EQ(QSize(16, 16), image.size()) << nId;
        EXPECT_GT(opaque(image, image.rect()), 30) << nId;
    }
    // The OK and KO images of each pair must differ, so the trees can tell the states apart.
    EXPECT_NE(images.LoadImage(IDI_TREE_DEVICE_OK), images.LoadImage(IDI_TREE_DEVICE_KO));
    EXPECT_NE(images.LoadImage(IDI_TREE_MODULE_OK), images.LoadImage(IDI_TREE_MODULE_KO));
    EXPECT_NE(images.LoadImage(IDI_TREE_ICON_OK), images.LoadImage(IDI_TREE_ICON_KO));
    // One 16-by-15 cell a button of the channel toolbar: delete, properties, duplicate, options, online,
    // offline, diagnostic.
    const int nButtons = 7;
    const QImage strip = images.LoadImage(IDB_CHANNEL_TOOLBAR);
    // Seven cells of 16 by 15 make a strip of 112 by 15, and cell n starts at x = 16n.
    ASSERT_EQ(QSize(16 * nButtons, 15), strip.size());
    for (int n = 0; n < nButtons; ++n)
        EXPECT_GT(opaque(strip, QRect(16 * n, 0, 16, 15)), 20) << "button " << n;
}

// Mouse of a person dragging from the available list, through the window as
// the system delivers it: press on a row, moves anywhere (the page holds the
// mouse once the drag starts), release.
class CDragMouse
{
public:
    // Events go to the top window's handle in window coordinates, so they reach the widget under
    // the point as real input would.
    explicit CDragMouse(CPageChassis& page) : m_pTop(page.GetWidget()->window()), m_page(page) {}

    // The list controls are QTreeWidget, whose rows are laid out in viewport coordinates.
    static QWidget* Viewport(CListCtrl& list) { return qobject_cast<QTreeWidget*>(list.GetWidget())->viewport(); }
    static QPoint RowCentre(CListCtrl& list, int nRow)
    {
        auto* pTree = qobject_cast<QTreeWidget*>(list.GetWidget());
        return pTree->visualItemRect(pTree->topLevelItem(nRow)).center();
    }
    void Press(int nAvailableRow)
    {
        QWidget* pViewport = Viewport(m_page.m_lstAvailable);
        // The row's centre is mapped from viewport coordinates to top-window coordinates.
        const QPoint pt = pViewport->mapTo(m_pTop, RowCentre(m_page.m_lstAvailable, nAvailableRow));
        QTest::mousePress(m_pTop->windowHandle(), Qt::LeftButton, {}, pt);
        // The first move goes the drag distance plus four pixels straight down, which starts the
        // drag; for example, a distance of 10 puts the pointer 14 pixels below the pressed row.
        m_ptLast = pt + QPoint(0, QApplication::startDragDistance() + 4);
        QTest::mouseMove(m_pTop->windowHandle(), m_ptLast);
    }
    // Over a row of the configured list, or over any widget's point.
    void MoveToRow(int nRow) { MoveTo(Viewport(m_page.m_lstConfigured), RowCentre(m_page.m_lstConfigured, nRow)); }
    void MoveTo(QWidget* pWidget, QPoint pt)
    {
        m_ptLast = pWidget->mapTo(m_pTop, pt);
        QTest::mouseMove(m_pTop->windowHandle(), m_ptLast);
    }
    // The release happens where the last move left the pointer.
    void Release() { QTest::mouseRelease(m_pTop->windowHandle(), Qt::LeftButton, {}, m_ptLast); }
    // The pointer in the window.
    QPoint Last() const { return m_ptLast; }

private:
    QWidget* m_pTop;
    CPageChassis& m_page;
    QPoint m_ptLast;
};

TEST_F(ChassisPageTest, DragAModuleOntoASlot)
{
    Run([&](CPageChassis& page) {
        CDragMouse mouse(page);
        // The flag is cleared so that only the coming drop can set it.
        g_bConnectionsChanged = FALSE;
        const int nSmall = Row(page.m_lstAvailable, "Small");
        // Row 0 is selected before the drag to show that the drop goes to the hovered row, not the
        // selected one.
        Select(page.m_lstConfigured, 0);

        // Over a row of the slots: drop cursor and the row marked; elsewhere the no-drop cursor.
        mouse.Press(nSmall);
        mouse.MoveToRow(2);
        mouse.MoveToRow(6);
        ASSERT_NE(nullptr, GetCursor());
        // A hotspot of (1, 1) is the drop cursor; (16, 16) below is the no-drop cursor.
        EXPECT_EQ(QPoint(1, 1), GetCursor()->hotSpot());
        // The row under the pointer is marked, and the one passed earlier is not.
        EXPECT_EQ(static_cast<UINT>(LVIS_SELECTED), page.m_lstConfigured.GetItemState(6, LVIS_SELECTED));
        EXPECT_EQ(0u, page.m_lstConfigured.GetItemState(2, LVIS_SELECTED));
        {
            QImage shot = page.GetWidget()->window()->grab().toImage();
            QPainter painter(&shot);
            // The window grab has no pointer in it, so the cursor pixmap is painted at the pointer
            // minus its hotspot.
            painter.drawPixmap(mouse.Last() - GetCursor()->hotSpot(),
                               GetCursor()->pixmap());
            painter.end();
            const QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-pages");
            QDir().mkpath(dir);
            shot.save(dir + "/chassis-page-drag.png");
        }
        mouse.MoveTo(page.m_cboChassis.GetWidget(), QPoint(5, 5));
        ASSERT_NE(nullptr, GetCursor());
        EXPECT_EQ(QPoint(16, 16), GetCursor()->hotSpot());
        // Released over row 6: the dragged module goes there, not to the row selected before the drag
        // (the press's move also went over the next module of the list).
        mouse.MoveToRow(6);
        mouse.Release();
        EXPECT_EQ((std::vector<std::string>{"Adapter", kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, "Small", kEmpty}),
                  Column(page));
        EXPECT_EQ(nullptr, GetCursor());
        EXPECT_EQ(nullptr, CWnd::GetCapture());
        EXPECT_TRUE(g_bConnectionsChanged);

        // Onto a taken row: the first legal free place from there.
        mouse.Press(nSmall);
        mouse.MoveToRow(6);
        mouse.Release();
        EXPECT_EQ((std::vector<std::string>{"Adapter", kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, "Small", "Small"}),
                  Column(page));

        // Released outside the slots, or in diagnostic mode: nothing inserted, nothing asked.
        mouse.Press(nSmall);
        mouse.MoveToRow(3);
        // Releasing over the available list inserts nothing.
        mouse.MoveTo(CDragMouse::Viewport(page.m_lstAvailable), QPoint(10, 10));
        mouse.Release();
        g_bDiagMode = TRUE;
        mouse.Press(nSmall);
        mouse.MoveToRow(3);
        mouse.Release();
        // Diagnostic mode is switched off again before the checks, so later steps run in normal
        // mode.
        g_bDiagMode = FALSE;
        EXPECT_EQ((std::vector<std::string>{"Adapter", kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, "Small", "Small"}),
                  Column(page));
        EXPECT_TRUE(m_shown.empty());
        EXPECT_EQ(nullptr, GetCursor());
    });
}

TEST_F(ChassisPageTest, ADropOnAFullChassisDoesNothing)
{
    Run([&](CPageChassis& page) {
        const int nSmall = Row(page.m_lstAvailable, "Small");
        Select(page.m_lstAvailable, nSmall);
        // Small may connect at slots 1 to 7, so these seven inserts fill every slot after the
        // adapter.
        for (int i = 1; i < 8; ++i) {
            Select(page.m_lstConfigured, i);
            page.OnInsertModule();
        }
        const std::vector<std::string> full = Column(page);
        ASSERT_EQ(full.end(), std::find(full.begin(), full.end(), kEmpty));
        EXPECT_FALSE(page.m_btnInsert.IsWindowEnabled());
        CDragMouse mouse(page);
        mouse.Press(nSmall);
        mouse.MoveToRow(3);
        EXPECT_EQ(nullptr, GetCursor()); // no drop cursor without a free slot
        mouse.Release();
        EXPECT_EQ(full, Column(page));
        EXPECT_TRUE(m_shown.empty());
    });
}

TEST_F(ChassisPageTest, AddModuleModeFixesTheChassis)
{
    // The adapter type that could write its chassis size hides the size controls too.
    constexpr char kSizedAdapter[] = "0001000C006C0101.eds";
    // This adapter is registered for the same two chassis at slot 0 as the plain one.
    AddEntry(kSizedAdapter, 2, "Sized adapter", 1, 0, {{kChassis8, {0}}, {kChassis4, {0}}});
    std::string strEds = AdapterEds();
    // 12 is the length of "Rack Adapter", so the whole name is replaced.
    strEds.replace(strEds.find("Rack Adapter"), 12, "Sized adapter");
    WriteEds(kSizedAdapter, strEds);
    // Passing TRUE as the last argument to Run below opens the page in add-module mode.
    m_pDevice->SetValue(KEY_INF_FILE_NAME, CString(kSizedAdapter));
    Run(
        [&](CPageChassis& page) {
            EXPECT_TRUE(page.IsAddModuleMode());
            EXPECT_FALSE(page.m_cboChassis.IsWindowEnabled());
            EXPECT_EQ("Sized adapter", Column(page)[0]);
            for (CWnd* pWnd : {static_cast<CWnd*>(&page.m_btnSet), static_cast<CWnd*>(&page.m_btnGet)})
                EXPECT_FALSE(pWnd->IsWindowVisible());
            Shot(page.m_hWnd, "chassis-page-add-module");
        },
        TRUE);
}

TEST_F(ChassisPageTest, NoLegalSlotAndASmallerChassis)
{
    Run([&](CPageChassis& page) {
        // Two wide modules fill the chassis's legal spans; a third finds none.
        Select(page.m_lstAvailable, Row(page.m_lstAvailable, "Wide"));
        Select(page.m_lstConfigured, 3);
        page.OnInsertModule();
        page.OnInsertModule();
        EXPECT_TRUE(m_shown.empty());
        page.OnInsertModule();
        ASSERT_FALSE(m_shown.empty());
        EXPECT_EQ("There is not legal slot for this module.", m_shown.back());
        // Slot 1 is still free and legal for Small.
        Select(page.m_lstAvailable, Row(page.m_lstAvailable, "Small"));
        Select(page.m_lstConfigured, 1);
        page.OnInsertModule();
        EXPECT_EQ("Small", Column(page)[1]);

        // Four slots cut the wide module: one question; No keeps all, Yes empties it fully.
        const size_t nShown = m_shown.size();
        m_nAnswer = IDNO;
        // Index 1 is the 4-slot chassis, where Wide may connect only at slot 2, covering rows 1 to
        // 3; its span at rows 2 to 4 does not fit.
        page.m_cboChassis.SetCurSel(1);
        page.OnSelEndOkChassis();
        EXPECT_EQ(nShown + 1, m_shown.size());
        // Answering No puts the combo back to the 8-slot chassis and keeps all eight rows.
        EXPECT_EQ(0, page.m_cboChassis.GetCurSel());
        EXPECT_EQ(8, page.m_lstConfigured.GetItemCount());
        m_nAnswer = IDYES;
        page.m_cboChassis.SetCurSel(1);
        page.OnSelEndOkChassis();
        EXPECT_EQ(nShown + 2, m_shown.size());
        // Answering Yes removes Wide from all its rows, while Small stays at slot 1.
        EXPECT_EQ((std::vector<std::string>{"Adapter", "Small", kEmpty, kEmpty}), Column(page));
        EXPECT_EQ((std::vector<std::string>{"Adapter", "Small", kEmpty, kEmpty}), Groups());
        EXPECT_EQ(std::string(kChassis4), Text(m_pRack, KEY_INF_FILE_NAME));
        EXPECT_EQ(CString("3"), page.m_strConfiguredChassisSize);
    });
}

TEST_F(ChassisPageTest, DamagedRackNeverGetsTwoGroupsOnASlot)
{
    // The rack starts with the 8-slot chassis, so groups can be added to it directly.
    m_pRack->SetValue(KEY_INF_FILE_NAME, CString(kChassis8));
    // Two groups on slot 2, one beyond the chassis, a width above its maximum.
    for (DWORD dwSlot : {0u, 2u, 2u, 40u}) {
        CAppParamGroup* pGroup = AddModuleToChassis(dwSlot == 0 ? "Adapter" : "Small",
                                                    dwSlot == 0 ? kAdapterFile : kSmallFile, dwSlot, m_pRack);
        ASSERT_NE(nullptr, pGroup);
        auto* pMultiple = pGroup->SetAt(KEY_MULTIPLE_SLOT, new CAppParamNumeric());
        pMultiple->SetValue(static_cast<DWORD>(dwSlot == 40 ? 9 : 0));
    }
    Run([&](CPageChassis& page) {
        Select(page.m_lstAvailable, Row(page.m_lstAvailable, "Small"));
        // Small is inserted at row 2 eight times, and each insert is followed by a move that goes
        // up and down in turn.
        for (int i = 0; i < 8; ++i) {
            Select(page.m_lstConfigured, 2);
            page.OnInsertModule();
            page.MoveModule(i % 2 == 0);
        }
        std::vector<std::string> groups = Groups();
        // Only the first eight slots are checked; resize drops the group at slot 40 and fills any
        // short vector with empty strings.
        groups.resize(8);
        EXPECT_EQ(groups.end(), std::find(groups.begin(), groups.end(), "?"));
    });
}

TEST_F(ChassisPageTest, BadCatalogueEntriesFindNoSlot)
{
    // Width 0 and 70000, a connecting slot beyond the width, legal slots that are no numbers or far too long.
    const struct
    {
        const char* pszFile;
        int nWidth;
        int nConnection;
        const char* pszLegal;
    } cases[] = {
        {"0001000700600101.eds", 0, 0, nullptr},
        {"0001000700610101.eds", 70000, 0, nullptr},
        {"0001000700620101.eds", 1, 5, nullptr},
        {"0001000700630101.eds", 1, 0, "a b 3x -1 99999999999"},
        {"0001000700640101.eds", 1, 0, "long"},
    };
    for (const auto& c : cases) {
        // Each bad entry is registered like a valid module, with legal slots 1 to 3 of the 8-slot
        // chassis.
        AddEntry(c.pszFile, 1, c.pszFile, c.nWidth, c.nConnection, {{kChassis8, {1, 2, 3}}});
        WriteEds(c.pszFile, AdapterEds());
        if (c.pszLegal != nullptr) {
            XML_ELEMENT* pEntry = FindCatalogEntry(c.pszFile, 0);
            ASSERT_NE(nullptr, pEntry);
            // Past 1000 characters a legal number would only be cut, never read whole.
            const std::string strLegal = std::string(c.pszLegal) == "long" ? std::string(998, ' ') + "12" : c.pszLegal;
            // The LegalSlot attribute of the entry's first Chassis child is overwritten with the
            // test text.
            XmlSetAttribute(XmlGetFirstChild(XmlFindElement(pEntry, "Chassis"), ""), "", "LegalSlot", strLegal.c_str());
        }
    }
    Run([&](CPageChassis& page) {
        for (const auto& c : cases) {
            // The list is cleared per case, so each case must show exactly one message of its own.
            m_shown.clear();
            Select(page.m_lstAvailable, Row(page.m_lstAvailable, c.pszFile));
            Select(page.m_lstConfigured, 1);
            page.OnInsertModule();
            ASSERT_EQ(1u, m_shown.size()) << c.pszFile;
            EXPECT_EQ("There is not legal slot for this module.", m_shown[0]) << c.pszFile;
            EXPECT_EQ((std::vector<std::string>{"Adapter", kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}),
                      Column(page))
                << c.pszFile;
        }
    });
}

} // namespace
