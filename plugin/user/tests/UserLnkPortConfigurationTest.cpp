// The port configuration window in the online action sheet of a device of the
// network tree, against the test responder on the peer host (requests seen
// by tshark): the read as it opens, values not read shown empty with their
// reason, writing refused before a read, the parts written alone, the read
// status of each row, and the chassis size.
#include "OnlineTestSupport.h"

#include "user/OnlineLinks.h"
#include "user/UserLnkEIPOnlineAction.h"
#include "user/UserLnkPing.h"
#include "user/UserLnkPortConfiguration.h"
#include "user/UserRuleOnlineCommands.h"

#include "common/PluginGlobals.h"

#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppPage.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QDir>
#include <QTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "platform/Format.h"
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace {

using W = CUserLnkPortConfiguration;

class CUserLnkPortConfigurationTest : public COnlineTest
{
protected:
    void SetUp() override
    {
        COnlineTest::SetUp();
        ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        ASSERT_TRUE(RegisterOnlineLinkClasses());
        m_fill = [](CAppResources* p) {
            CAppParamGroup* pProfile = ProfileOf(p, "ONLINE_ACTION_EQUIP");
            const char* const links[] = {"Link OnlinePortConfiguration", "Link Ping", "Link Online EIP Action"};
            for (int i = 0; i < 3; ++i)
                pProfile->SetAt(CheckedFormat("SYS_LINK_%d", i), new CAppParamGroup(links[i]))->SetName(links[i]);
        };
        // The channel on its installed description, which holds the port settings group.
        std::filesystem::copy_file(std::string(TARVIC_SOURCE_DIR) + "/data/xml/conf_tcp.xml",
                                   Folder("xml") + "/conf_tcp.xml", std::filesystem::copy_options::overwrite_existing);
        Open(GetUserConfigLink(), m_config, TRUE, "conf_tcp");
        // The shipped module group is replaced by the test's own address.
        GetUserConfigLink()->GetConfigRoot()->RemoveParam("TCPIP");
        auto* pTcp = GetUserConfigLink()->GetConfigRoot()->SetAt("TCPIP", new CAppParamGroup("TCPIP"));
        PutAddress(pTcp, "GEN_IPADDR", {10, 77, 0, 1});
        // A chassis adapter of the first kind whose chassis shows five slots, and one of another kind.
        const std::string strAddress = "<Param Type=\"Address\" Key=\"NET_IPADDR\" Name=\"IP Address\">"
                                       "<Property Name=\"Value\" Value=\"10, 77, 0, 2\"/>"
                                       "<Property Name=\"PartNumber\" Value=\"4\"/>"
                                       "<Property Name=\"Separator\" Value=\".\"/></Param>";
        WriteDescription("Net",
                         "<Group Key=\"NET_EQUIP_1\" Name=\"Adapter\" Alias=\"NET_EQUIP\">"
                         "<Param Type=\"Value\" Key=\"INF_FILE_NAME\" Name=\"EDS\" Value=\"0001000C006C0100.EDS\"/>" +
                             strAddress + "</Group>"
                             "<Group Key=\"NET_EQUIP_2\" Name=\"Other\" Alias=\"NET_EQUIP\">"
                             "<Param Type=\"Value\" Key=\"INF_FILE_NAME\" Name=\"EDS\" Value=\"0001000C005A0100.EDS\"/>" +
                             strAddress + "</Group>",
                         "NET_ROOT");
        Open(GetNetConfigLink(), m_network, TRUE, "Net");
        GetNetConfigLink()->OnUserActive();
        // The first adapter's chassis item shows five slots.
        CAppCtrlTreeViewNode* pTreeNode = GetNetConfigLink()->GetTreeNode();
        HTREEITEM hChassis = pTreeNode->InsertParam(&m_chassis, pTreeNode->FindItem(CString("NET_EQUIP_1")), "");
        for (auto& slot : m_slots)
            pTreeNode->InsertParam(&slot, hChassis, "");
        Select("NET_EQUIP_1");
    }
    void TearDown() override
    {
        m_pLab.reset();
        COnlineTest::TearDown();
    }
    void Select(const char* pszKey)
    {
        m_network.Tree().SelectItem(GetNetConfigLink()->GetTreeNode()->FindItem(CString(pszKey)));
    }
    void StartPeer(const std::vector<std::string>& vecArgs)
    {
        m_pLab = std::make_unique<nethra::test::CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
        ASSERT_TRUE(m_pLab->StartResponder(vecArgs));
    }
    // The online action sheet of the selection runs; fnInside drives it.
    void Run(const std::function<void(CAppSheet&, W&)>& fnInside)
    {
        CAppSheet sheet;
        CAppParamGroup action;
        action.SetAlias("ONLINE_ACTION_EQUIP");
        action.SetName("Online Action");
        QTimer::singleShot(0, [&] {
            CAppPage* pPage = sheet.GetAppPage(-1);
            auto* pLink = pPage != nullptr ? dynamic_cast<W*>(pPage->GetLink()) : nullptr;
            EXPECT_NE(pLink, nullptr);
            if (pLink != nullptr)
                fnInside(sheet, *pLink);
            if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
                sheet.CDialog::EndDialog(IDCANCEL);
        });
        GetNetConfigLink()->GetResources()->OnProperties(&action, &sheet);
    }
    static CWnd* Item(CAppSheet& sheet, UINT nId) { return sheet.GetAppPage(-1)->GetDlgItem(static_cast<int>(nId)); }
    static void Click(CAppSheet& sheet, UINT nId)
    {
        CWnd* pButton = Item(sheet, nId);
        ASSERT_NE(pButton, nullptr);
        auto* pWidget = qobject_cast<QAbstractButton*>(pButton->m_hWnd);
        ASSERT_NE(pWidget, nullptr);
        pWidget->click();
    }
    struct ST_ROW
    {
        std::string strValue;
        std::string strUnit;
        int nImage;
    };
    // Each row of the list by key: the value shown, and the unit column's text and picture.
    static std::map<std::string, ST_ROW> Rows(CAppSheet& sheet)
    {
        auto* pList = dynamic_cast<CAppCtrlList*>(Item(sheet, CAppLnkParamList::IDC_LIST));
        std::map<std::string, ST_ROW> rows;
        for (int i = 0; pList != nullptr && i < pList->GetItemCount(); ++i) {
            auto* pParam = reinterpret_cast<CAppParam*>(pList->GetItemData(i));
            LVITEM item{};
            item.mask = LVIF_IMAGE;
            item.iItem = i;
            item.iSubItem = 2;
            pList->GetItem(&item);
            rows[pParam != nullptr ? pParam->GetKey().GetString() : "?"] = {
                pList->GetItemText(i, 1).GetString(), pList->GetItemText(i, 2).GetString(), item.iImage};
        }
        return rows;
    }
    // The description box's text once the row of the key is selected, as a click selects it.
    static std::string Description(CAppSheet& sheet, const char* pszKey)
    {
        auto* pList = dynamic_cast<CAppCtrlList*>(Item(sheet, CAppLnkParamList::IDC_LIST));
        for (int i = 0; pList != nullptr && i < pList->GetItemCount(); ++i) {
            auto* pParam = reinterpret_cast<CAppParam*>(pList->GetItemData(i));
            if (pParam != nullptr && pParam->GetKey() == pszKey) {
                pList->SetCurrentItem(static_cast<UINT>(i));
                return Item(sheet, CAppLnkWnd::IDC_HELP_STATIC)->GetWindowText().GetString();
            }
        }
        return "<no row>";
    }
    // The picture of a read state, as the network window's resources give it.
    static int Image(const char* pszName)
    {
        return static_cast<int>(GetNetConfigLink()->GetResources()->GetImageIndex(pszName, ""));
    }
    static std::vector<std::string> Requests(const nethra::test::CCapture& cap)
    {
        // The message router request after the encapsulation header (24 bytes) and the SendRRData items (16 bytes).
        std::vector<std::string> vec;
        std::istringstream in(cap.Decode("-Y 'cip.service == 0x10 && tcp.dstport == 44818' -T fields -e tcp.payload"));
        for (std::string strLine; std::getline(in, strLine);)
            if (!strLine.empty())
                vec.push_back(strLine.substr(std::min<size_t>(80, strLine.size())));
        return vec;
    }
    static void Shot(CAppSheet& sheet, const char* pszName)
    {
        const QString strDir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-user");
        QDir().mkpath(strDir);
        QApplication::processEvents();
        sheet.m_hWnd->grab().save(strDir + "/" + pszName + ".png");
    }

    CTreeHost m_network;
    std::unique_ptr<nethra::test::CNetLab> m_pLab;
    CAppParamGroup m_chassis{"NET_CHASSIS_1"};
    CAppParamGroup m_slots[5] = {CAppParamGroup("NET_MODULE_1"), CAppParamGroup("NET_MODULE_2"),
                                 CAppParamGroup("NET_MODULE_3"), CAppParamGroup("NET_MODULE_4"),
                                 CAppParamGroup("NET_MODULE_5")};
};

const char* const kEditable[] = {"ENABLE_ADDRESS_TYPE", "ENABLE_DNS", "GEN_NEWIPADDR", "GEN_IPMASK", "GEN_IPGATEWAY",
                                 "GEN_DOMAIN", "NET_HOST", "AUTO_PORT_DUPLEX", "PORT_SPEED", "DUPLEX"};

TEST_F(CUserLnkPortConfigurationTest, ReadsThenWritesEachPartAlone)
{
    StartPeer({});
    nethra::test::CCapture cap("tvlab0", Folder("window.pcapng"), "port 44818");
    ASSERT_TRUE(cap.Ok()) << "tshark cannot capture here";
    Run([&](CAppSheet& sheet, W& link) {
        // Opened online, the window has read the device at the selected device's address.
        EXPECT_FALSE(link.IsReadPending());
        CByteArray arr;
        link.GetOnlineGroup()->_GetAt("GEN_IPADDR")->GetData(arr);
        EXPECT_EQ(Bytes(arr.GetData(), arr.GetData() + arr.GetSize()), Hex("0A 4D 00 02"));
        std::map<std::string, ST_ROW> rows = Rows(sheet);
        for (const char* pszKey : kEditable) {
            ASSERT_EQ(rows.count(pszKey), 1u) << pszKey;
            EXPECT_NE(rows[pszKey].strValue, "") << pszKey;
            EXPECT_NE(rows[pszKey].strValue, "###") << pszKey;
        }
        EXPECT_EQ(rows["NET_HOST"].strValue, "adapter1");
        EXPECT_EQ(rows["GEN_NEWIPADDR"].strValue, " 10. 77.  0.  2");
        EXPECT_EQ(rows["PORT_SPEED"].strValue.rfind("100", 0), 0u) << rows["PORT_SPEED"].strValue;
        // The switches read as words.
        EXPECT_EQ(rows["ENABLE_ADDRESS_TYPE"].strValue, "Static");
        EXPECT_EQ(rows["AUTO_PORT_DUPLEX"].strValue, "Yes");
        // Each value read shows the picture of a value read in the unit column; a heading shows none.
        ASSERT_GE(Image("IconOK"), 0);
        ASSERT_GE(Image("IconKO"), 0);
        ASSERT_NE(Image("IconOK"), Image("IconKO"));
        for (const char* pszKey : kEditable)
            EXPECT_EQ(rows[pszKey].nImage, Image("IconOK")) << pszKey;
        for (const char* pszKey : {"GENERAL_GRP", "IP_GRP", "HOST_GRP", "PHYS_GRP"})
            EXPECT_EQ(rows[pszKey].nImage, -1) << pszKey;
        // A unit stays beside the picture.
        auto* pSpeed = dynamic_cast<CAppParamNumeric*>(link.GetOnlineGroup()->_GetAt("PORT_SPEED"));
        ASSERT_NE(pSpeed, nullptr);
        pSpeed->SetUnit("Mbit/s");
        link.OnUserActive();
        rows = Rows(sheet);
        EXPECT_EQ(rows["PORT_SPEED"].strUnit, "Mbit/s");
        EXPECT_EQ(rows["PORT_SPEED"].nImage, Image("IconOK"));
        Shot(sheet, "port-configuration-window-read-states");
        pSpeed->SetUnit("");
        link.OnUserActive();
        // The headings are drawn bold: the name column leaves room for each of them whole.
        auto* pList = dynamic_cast<CAppCtrlList*>(Item(sheet, CAppLnkParamList::IDC_LIST));
        ASSERT_NE(pList, nullptr);
        QFont bold = pList->GetSafeHwnd()->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        for (int i = 0; i < pList->GetItemCount(); ++i) {
            // The text starts after the row's picture.
            CRect rcRow;
            CRect rcLabel;
            ASSERT_TRUE(pList->GetItemRect(i, &rcRow, LVIR_BOUNDS));
            ASSERT_TRUE(pList->GetItemRect(i, &rcLabel, LVIR_LABEL));
            const QString strName = QString::fromStdString(pList->GetItemText(i, 0).GetString());
            EXPECT_LT(rcLabel.left - rcRow.left + metrics.horizontalAdvance(strName), pList->GetColumnWidth(0))
                << strName.toStdString();
        }
        Shot(sheet, "port-configuration-window-opened");

        // The device name, then the physical interface, each alone.
        link.GetOnlineGroup()->_GetAt("NET_HOST")->SetValue(CString("abc"));
        Click(sheet, W::IDC_PART_HOST);
        EXPECT_EQ(link.GetPart(), 2u);
        Click(sheet, W::IDC_SET_PART);
        link.GetOnlineGroup()->_GetAt("AUTO_PORT_DUPLEX")->SetValue(DWORD{0});
        Click(sheet, W::IDC_PART_PHYSICAL);
        Click(sheet, W::IDC_SET_PART);
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
        Shot(sheet, "port-configuration-window");
    });
    cap.Stop();
    EXPECT_EQ(Requests(cap), (std::vector<std::string>{"100320f524013006" "030061626300",
                                                       "100320f624013006" "02006400"}));
}

// A write refused by the device says so in a box; a read whose first request fails leaves every
// editable row empty with the reason.
TEST_F(CUserLnkPortConfigurationTest, RowsShowWhatFailed)
{
    StartPeer({"--refuse-set", "tcpip.5=0x0F"});
    Run([&](CAppSheet& sheet, W& link) {
        Click(sheet, W::IDC_GET);
        link.GetOnlineGroup()->_GetAt("ENABLE_ADDRESS_TYPE")->SetValue(DWORD{2});
        Click(sheet, W::IDC_PART_TCPIP);
        Click(sheet, W::IDC_SET_PART);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].rfind("Error writing TCP/IP parameters in the device.", 0), 0u) << m_boxes[0];
        // The rows show the last exchange: a value the device refused is marked not written, one the write
        // did not reach has no picture.
        std::map<std::string, ST_ROW> rows = Rows(sheet);
        EXPECT_EQ(rows["GEN_IPMASK"].nImage, Image("IconKO"));
        EXPECT_EQ(rows["NET_HOST"].nImage, -1);
        Shot(sheet, "port-configuration-refused");
    });
    // No device at the address: the read as the window opens fails as a whole, and says so once.
    m_pLab.reset();
    m_boxes.clear();
    Run([&](CAppSheet& sheet, W&) {
        std::map<std::string, ST_ROW> rows = Rows(sheet);
        for (const char* pszKey : kEditable) {
            EXPECT_EQ(rows[pszKey].strValue, "") << pszKey;
            EXPECT_EQ(rows[pszKey].nImage, Image("IconKO")) << pszKey;
        }
        EXPECT_NE(Description(sheet, "GEN_IPMASK").find("Not read: the read of the device failed."),
                  std::string::npos);
        Shot(sheet, "port-configuration-no-device");
    });
    EXPECT_EQ(m_boxes.size(), 1u);
}

// A value not read shows empty, never "###" nor what the copy held, and its row's description says why:
// offline nothing was read (and nothing is written before a read); online, what the device did not give.
TEST_F(CUserLnkPortConfigurationTest, ValuesNotReadShowEmptyWithTheReason)
{
    struct ST_CASE
    {
        const char* pszName;
        std::vector<std::string> vecPeer; // empty: offline, no peer
        std::vector<const char*> notRead;
        const char* pszReason;
    } const cases[] = {
        {"offline", {}, {"ENABLE_ADDRESS_TYPE", "GEN_IPMASK", "NET_HOST", "PORT_SPEED"},
         "Not read from the device yet."},
        {"the Ethernet Link refused", {"--no-gaa", "ethernet"}, {"AUTO_PORT_DUPLEX", "PORT_SPEED", "DUPLEX"},
         "Not read: the device did not give this value."},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_boxes.clear();
        if (c.vecPeer.empty())
            GetDriverAccess().GoOffline();
        else
            StartPeer(c.vecPeer);
        Run([&](CAppSheet& sheet, W& link) {
            const std::map<std::string, ST_ROW> rows = Rows(sheet);
            for (const auto& [strKey, row] : rows)
                EXPECT_EQ(row.strValue.find("###"), std::string::npos) << strKey;
            // Before a read no row has a picture; after one, a value the device did not give has that of a
            // value not read.
            for (const char* pszKey : c.notRead)
                EXPECT_EQ(rows.at(pszKey).nImage, link.IsReadPending() ? -1 : Image("IconKO")) << pszKey;
            if (link.IsReadPending())
                for (const auto& [strKey, row] : rows)
                    EXPECT_EQ(row.nImage, -1) << strKey;
            for (const char* pszKey : c.notRead) {
                ASSERT_EQ(rows.count(pszKey), 1u) << pszKey;
                EXPECT_EQ(rows.at(pszKey).strValue, "") << pszKey;
                EXPECT_NE(Description(sheet, pszKey).find(c.pszReason), std::string::npos)
                    << pszKey << ": " << Description(sheet, pszKey);
            }
            if (link.IsReadPending()) {
                for (UINT nId : {UINT(W::IDC_SET_PART), UINT(W::IDC_SET_ALL)})
                    Click(sheet, nId);
                EXPECT_EQ(m_boxes,
                          std::vector<std::string>(2, "You have to get values from device before doing a write."));
            } else {
                EXPECT_EQ(rows.at("GEN_IPMASK").strValue, "255.255.255.  0");
                EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
            }
            Shot(sheet, c.vecPeer.empty() ? "port-configuration-offline" : "port-configuration-link-not-read");
        });
        m_pLab.reset();
        ASSERT_TRUE(GetDriverAccess().GoOnline());
    }
}

TEST_F(CUserLnkPortConfigurationTest, TheChassisSizeGoesToTheAdapter)
{
    StartPeer({});
    nethra::test::CCapture cap("tvlab0", Folder("chassis.pcapng"), "port 44818");
    ASSERT_TRUE(cap.Ok()) << "tshark cannot capture here";
    Run([&](CAppSheet& sheet, W&) {
        CWnd* pSize = Item(sheet, W::IDC_CHASSIS_SIZE);
        ASSERT_NE(pSize, nullptr);
        EXPECT_EQ(pSize->GetWindowText(), "4") << m_network.Dump();
        Click(sheet, W::IDC_SET_CHASSIS);
        pSize->SetWindowText("x");
        Click(sheet, W::IDC_SET_CHASSIS);
    });
    cap.Stop();
    EXPECT_EQ(m_boxes, std::vector<std::string>{"The chassis size must be a numeric value"});
    EXPECT_EQ(Requests(cap), std::vector<std::string>{"1004210000032401300105" "00"});
    // Another adapter kind has no chassis size.
    Select("NET_EQUIP_2");
    Run([&](CAppSheet& sheet, W&) {
        for (UINT nId : {UINT(W::IDC_SET_CHASSIS), UINT(W::IDC_CHASSIS_SIZE), UINT(W::IDC_CHASSIS_BOX)})
            EXPECT_FALSE(Item(sheet, nId)->IsWindowVisible()) << nId;
    });
}

} // namespace

namespace {

// The installed network description places the three windows in the online
// action sheet of a device, as the online command opens it.
TEST_F(CUserLnkPortConfigurationTest, TheInstalledProfilesFillTheOnlineActionSheet)
{
    ASSERT_TRUE(RegisterOnlineRuleClasses());
    m_fill = {};
    GetNetConfigLink()->OnUserExit();
    GetNetConfigLink()->Reset();
    std::filesystem::copy_file(std::string(TARVIC_SOURCE_DIR) + "/data/xml/net_tcp.xml",
                               Folder("xml") + "/net_tcp.xml", std::filesystem::copy_options::overwrite_existing);
    CTreeHost network;
    Open(GetNetConfigLink(), network, TRUE, "net_tcp");
    CAppParamGroup* pDevice = GetNetConfigLink()->GetConfigRoot()->SetAt("NET_EQUIP_1", new CAppParamGroup("NET_EQUIP_1"));
    pDevice->SetAlias("NETEQUIP");
    pDevice->SetName("Adapter");
    PutAddress(pDevice, "NET_IPADDR", {10, 77, 0, 2});
    CAppCtrlTreeViewNode* pTreeNode = GetNetConfigLink()->GetTreeNode();
    network.Tree().SelectItem(pTreeNode->InsertParam(pDevice, TVI_ROOT, ""));

    std::vector<std::string> tabs;
    std::string strTitle;
    QTimer::singleShot(0, [&] {
        auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(pDialog, nullptr);
        strTitle = pDialog->windowTitle().toStdString();
        if (auto* pTabs = pDialog->findChild<QTabWidget*>()) {
            for (int i = 0; i < pTabs->count(); ++i)
                tabs.push_back(pTabs->tabText(i).toStdString());
            pTabs->setCurrentIndex(1);
        }
        QApplication::processEvents();
        const QString strDir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-user");
        QDir().mkpath(strDir);
        pDialog->grab().save(strDir + "/online-action-sheet.png");
        pDialog->reject();
    });
    SetExecuteMode(1);
    EXPECT_TRUE(GetNetConfigLink()->OnUserChange(0xFFFF0005));
    EXPECT_EQ(tabs, (std::vector<std::string>{"Ping", "Port Configuration", "Explicit Message"}));
    EXPECT_NE(strTitle.find("Online Action"), std::string::npos) << strTitle;
}

} // namespace

namespace {

// The ping and explicit message windows of the same sheet start at the
// selected device's address.
TEST_F(CUserLnkPortConfigurationTest, TheOtherWindowsStartAtTheSelectedDevice)
{
    StartPeer({}); // the port window, shown first, reads it
    Run([&](CAppSheet& sheet, W&) {
        for (const auto& [nPage, nId] : {std::pair{1, UINT(CUserLnkPing::IDC_ADDRESS)},
                                         std::pair{2, UINT(CUserLnkEIPOnlineAction::IDC_ADDRESS)}}) {
            sheet.SetActivePage(nPage);
            QApplication::processEvents();
            auto* pAddress = dynamic_cast<CAppMaskAddrCtl*>(sheet.GetAppPage(-1)->GetDlgItem(static_cast<int>(nId)));
            ASSERT_NE(pAddress, nullptr) << nPage;
            CByteArray arr;
            ASSERT_TRUE(pAddress->GetData(arr)) << nPage;
            EXPECT_EQ(Bytes(arr.GetData(), arr.GetData() + arr.GetSize()), Hex("0A 4D 00 02")) << nPage;
        }
    });
}

// In French the three windows of the sheet speak French throughout, and no text of theirs is cut.
TEST_F(CUserLnkPortConfigurationTest, InFrenchTheThreeWindowsSpeakFrenchAndShowWhole)
{
    StartPeer({});
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    SetResourceLanguage(LANGUAGE_FRENCH);
    const UINT kTemplates[] = {W::IDD, CUserLnkPing::IDD, CUserLnkEIPOnlineAction::IDD};
    for (UINT nId : kTemplates)
        CDialogTemplates::Remove(AfxGetThisInstance(), nId); // made again in the language
    std::set<std::string> texts;
    std::vector<std::string> cut;
    Run([&](CAppSheet& sheet, W&) {
        for (int nPage : {0, 1, 2}) {
            sheet.SetActivePage(nPage);
            QApplication::processEvents();
            QWidget* pPage = sheet.GetAppPage(-1)->m_hWnd;
            for (QWidget* w : pPage->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(pPage))
                    continue;
                QString strText;
                int nNeeded = 0;
                const QFontMetrics metrics(w->font());
                if (auto* pButton = qobject_cast<QPushButton*>(w)) {
                    strText = pButton->text().remove(QLatin1Char('&'));
                    nNeeded = metrics.horizontalAdvance(strText) + 4;
                } else if (auto* pCheck = qobject_cast<QAbstractButton*>(w)) {
                    strText = pCheck->text().remove(QLatin1Char('&'));
                    nNeeded = pCheck->sizeHint().width();
                } else if (auto* pBox = qobject_cast<QGroupBox*>(w)) {
                    strText = pBox->title();
                    nNeeded = metrics.horizontalAdvance(strText) + 8;
                } else if (auto* pLabel = qobject_cast<QLabel*>(w)) {
                    strText = pLabel->text();
                    nNeeded = pLabel->wordWrap() ? 0 : metrics.horizontalAdvance(strText);
                }
                if (strText.isEmpty())
                    continue;
                texts.insert(strText.toStdString());
                if (nNeeded > w->width())
                    cut.push_back(strText.toStdString());
            }
            Shot(sheet, CheckedFormat("online-action-fr-%d", nPage));
        }
    });
    SetResourceLanguage(enPrevious);
    for (UINT nId : kTemplates)
        CDialogTemplates::Remove(AfxGetThisInstance(), nId);
    for (const char* pszFrench : {"Adresse", "Adresse IP :", "En boucle", "Arrêt sur erreur", "Effacer",
                                  "Lire les valeurs de l'équipement", "Équipement", "Requête", "Numéro", "Classe",
                                  "Attribut", "Données", "Envoi", "Connecté", "Non connecté",
                                  "Envoyer à l'équipement", "En continu (500 ms)", "Requêtes", "Réception",
                                  "Statut"})
        EXPECT_EQ(1u, texts.count(pszFrench)) << pszFrench;
    for (const char* pszEnglish : {"Address", "IP Address :", "Loop", "Stop on Error", "Clear", "Device", "Request",
                                   "Number", "Class", "Attribute", "Data", "Send", "Connected", "Unconnected",
                                   "Send to Device", "Continue (500ms)", "Requests", "Receive", "Status"})
        EXPECT_EQ(0u, texts.count(pszEnglish)) << pszEnglish;
    EXPECT_EQ(std::vector<std::string>{}, cut);
}

// A device node gets its own copy of the installed port settings group once.
TEST_F(CUserLnkPortConfigurationTest, ADeviceNodeGetsThePortSettingsGroupOnce)
{
    CAppParamGroup node("DEVICE_1");
    CAppParamGroup* pGroup = AddOnlineAddressGroup(&node);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(node._GetAt("ONLINE_ADDRESS"), pGroup);
    EXPECT_NE(pGroup, FindShippedOnlineAddress());
    EXPECT_EQ(pGroup->GetFlags() & 0x01, 0x01u);
    for (const char* pszKey : {"GEN_IPADDR", "GEN_NEWIPADDR", "NET_HOST", "PORT_SPEED", "IP_GRP"})
        EXPECT_NE(pGroup->_GetAt(pszKey), nullptr) << pszKey;
    pGroup->_GetAt("NET_HOST")->SetValue(CString("kept"));
    EXPECT_EQ(AddOnlineAddressGroup(&node), pGroup);
    CString strHost;
    pGroup->_GetAt("NET_HOST")->GetValue(strHost);
    EXPECT_EQ(strHost, "kept");
    EXPECT_EQ(AddOnlineAddressGroup(nullptr), nullptr);
}

} // namespace
