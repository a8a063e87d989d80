// The flat button and the small dialogs of the device pages.
#include "PagesTestSupport.h"

#include "pages/DevicePageDialogs.h"
#include "pages/controls/MFCCtrlButton.h"

#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "edscore/EdsServices.h"
#include "edscore/UserParamConnection.h"
#include "user/UserRuleLoadEds.h"

#include "platform/Format.h"
#include "platform/ui/UiResources.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// Tests the flat owner-drawn CMFCCtrlButton and the small dialogs of the device pages: the EDS
// chooser, the connection chooser, the synchronize dialog and the busy window. A JSON template
// gives a host dialog with three buttons, and CSquareIcons replaces the UI resources so that icons
// are solid squares whose pixels show where they were drawn. DevicePageDialogsTest swaps those
// resources and a fresh catalogue in and out. SelectConnectionTest adds a connection-limits
// library, served through the EDS services, and a device with offered, displayed and rack groups.
// Modal dialogs are driven by zero-delay timers that read their lists and press OK from inside the
// loop.
const char kHostTemplate[] = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{"id": 20980, "title": "Buttons", "size": [200, 60], "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_POPUP", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": 105, "class": "BUTTON", "text": "", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [5, 5, 30, 30]},
      {"id": 106, "class": "BUTTON", "text": "Insert", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [45, 5, 80, 30]},
      {"id": 107, "class": "BUTTON", "text": "", "style": ["BS_PUSHBUTTON"], "rect": [135, 5, 30, 30]}
    ]}]
})";

// Icons as plain squares, so a pixel says which icon is drawn where.
class CSquareIcons : public IUiResources
{
public:
    // No text is needed, so every id loads an empty string.
    CString LoadString(UINT) override { return CString(); }
    QImage LoadImage(UINT nID) override
    {
        // Only ids 269 and 270 give an image: 269 is a solid red 32x32 square and 270 a solid blue
        // one. Any other id gives a null image.
        if (nID != 269 && nID != 270)
            return QImage();
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(nID == 269 ? QColor(255, 0, 0) : QColor(0, 0, 255));
        return image;
    }
};

// Hosts the subclassed buttons. Each owner-draw request goes back to the button control that sent
// it, and the id of every BN_CLICKED is appended to m_clicks before normal command handling.
class CHostDlg : public CDialog
{
public:
    CHostDlg() : CDialog(20980) {}
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDraw) override
    {
        // The dynamic_cast skips any child that is not a CButton, so such owner-draw items draw
        // nothing here.
        if (CWnd* pItem = GetDlgItem(nIDCtl))
            if (auto* pButton = dynamic_cast<CButton*>(pItem))
                pButton->DrawItem(lpDraw);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (HIWORD(wParam) == BN_CLICKED)
            m_clicks.push_back(LOWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    std::vector<int> m_clicks;
};

class DevicePageDialogsTest : public CPagesTest
{
protected:
    // The square icons are installed before any button loads an icon. TearDown restores the
    // previous resources after clearing the catalogue.
    void SetUp() override
    {
        CPagesTest::SetUp();
        m_pPreviousUi = SetUiResources(&m_icons);
        GetLibraryCatalog().Create();
    }
    void TearDown() override
    {
        GetLibraryCatalog().Clear();
        SetUiResources(m_pPreviousUi);
        CPagesTest::TearDown();
    }

    // ASSERT_TRUE inside this void helper returns only from the helper, and the calling test
    // carries on after a failed add.
    static void AddCatalogEntry(const char* pszFile, int nType, const char* pszName, const char* pszCatalog = "")
    {
        ST_CATALOG_ENTRY entry;
        entry.strFileName = pszFile;
        entry.strProdName = pszName;
        entry.strCatalog = pszCatalog;
        entry.nEdsType = nType;
        ASSERT_TRUE(GetLibraryCatalog().AddEntry(entry));
    }

    // processEvents runs pending paints first, so the grab reads what is actually drawn.
    static QImage Render(CWnd& wnd)
    {
        QApplication::processEvents();
        return wnd.m_hWnd->grab().toImage();
    }

    CSquareIcons m_icons;
    IUiResources* m_pPreviousUi = nullptr;
};

TEST_F(DevicePageDialogsTest, FlatButtonPlacesItsIconAndLightsOnlyWhileHovered)
{
    EXPECT_EQ(22, CMFCCtrlButton::GetVersionI());
    EXPECT_EQ(CString("2.2"), CString(CMFCCtrlButton::GetVersionC()));
    // The template is registered under the instance so that Create(20980) and the template's
    // control ids 105 to 107 can be resolved.
    ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), QByteArray(kHostTemplate)));
    CHostDlg dlg;
    ASSERT_TRUE(dlg.Create(20980));
    CMFCCtrlButton bare;
    CMFCCtrlButton captioned;
    CMFCCtrlButton disabled;
    // SubclassDlgItem attaches each button object to the template control with that id.
    ASSERT_TRUE(bare.SubclassDlgItem(105, &dlg));
    ASSERT_TRUE(captioned.SubclassDlgItem(106, &dlg));
    ASSERT_TRUE(disabled.SubclassDlgItem(107, &dlg));
    for (CMFCCtrlButton* p : {&bare, &captioned, &disabled}) {
        // Every button gets the red icon at 16x16, so a red pixel marks where the icon was drawn.
        p->SetIcon(269, 0, 16, 16);
        p->SetActiveFgColor(RGB(0xC8, 0, 0), FALSE);
    }
    // Owner-drawn, and no longer the dialog's default button.
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), bare.GetStyle() & BS_TYPEMASK);
    dlg.ShowWindow(SW_SHOW);

    // No caption: the icon is centred; a caption pushes it 3 pixels from the left.
    QImage image = Render(bare);
    // nMid is half the width. For the captionless button the centre pixel lies inside the centred
    // icon, while x=4 near the edge does not.
    const int nMid = image.width() / 2;
    EXPECT_EQ(QColor(255, 0, 0), image.pixelColor(nMid, image.height() / 2));
    EXPECT_NE(QColor(255, 0, 0), image.pixelColor(4, image.height() / 2));
    image = Render(captioned);
    // With a caption the 16-pixel icon starts at x=3 and so covers x=3 to 3+16-1=18. Pixels 3 and
    // 18 are red and pixel 2 is not.
    EXPECT_EQ(QColor(255, 0, 0), image.pixelColor(3, image.height() / 2));
    EXPECT_NE(QColor(255, 0, 0), image.pixelColor(2, image.height() / 2));
    EXPECT_EQ(QColor(255, 0, 0), image.pixelColor(18, image.height() / 2));
    Shot(dlg.m_hWnd, "flat-button-raised");

    // Flat: the border shows only while the mouse is over the button, and the
    // second icon id 0 keeps the first icon in both states.
    bare.SetFlat(TRUE);
    // The top-left pixel of the flat button before any hover is the reference. Hovering must
    // change it, and leaving must restore it.
    const QColor face = Render(bare).pixelColor(0, 0);
    Shot(dlg.m_hWnd, "flat-button-flat");
    // (5,5) lies inside the button, so the button counts the mouse as over it. The later move to
    // (-20,-20) lies outside and clears that state.
    bare.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(bare.IsMouseOver());
    image = Render(bare);
    EXPECT_NE(face, image.pixelColor(0, 0));
    EXPECT_EQ(QColor(255, 0, 0), image.pixelColor(nMid, image.height() / 2));
    Shot(dlg.m_hWnd, "flat-button-hovered");
    bare.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-20, -20));
    EXPECT_FALSE(bare.IsMouseOver());
    EXPECT_EQ(face, Render(bare).pixelColor(0, 0));

    // Clicks reach the page as plain notifications; a disabled one takes none.
    QTest::mouseClick(captioned.m_hWnd, Qt::LeftButton);
    // The button is disabled before it is clicked, so only 106 reaches m_clicks; the bare button
    // is never clicked.
    disabled.EnableWindow(FALSE);
    QTest::mouseClick(disabled.m_hWnd, Qt::LeftButton);
    EXPECT_EQ(std::vector<int>{106}, dlg.m_clicks);
    // A disabled button no longer draws pure red at the icon's centre.
    EXPECT_NE(QColor(255, 0, 0), Render(disabled).pixelColor(nMid, image.height() / 2));
    Shot(dlg.m_hWnd, "flat-button-disabled");
    dlg.DestroyWindow();
}

TEST_F(DevicePageDialogsTest, EdsChoiceListsOnlyLabelledDeviceEntries)
{
    // There are four entries: two named entries of type 2, one of type 1, and one of type 2 whose
    // name is only spaces. Only the two named type-2 entries are expected in the list, in the
    // order they were added.
    AddCatalogEntry("0001000C006C0101.eds", 2, "Adapter A");
    AddCatalogEntry("0001000700010101.eds", 1, "Input module");
    AddCatalogEntry("0001000C00010101.eds", 2, "   ");
    AddCatalogEntry("0001000C00020101.eds", 2, "Adapter B");

    CChooseEdsDlg dlg;
    std::vector<std::string> labels;
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < dlg.m_cboEds.GetCount(); ++i) {
            CString str;
            dlg.m_cboEds.GetLBText(i, str);
            labels.emplace_back(str.GetString());
        }
        // Index 1 is Adapter B, so the selection's FileName must be that entry's file.
        dlg.m_cboEds.SetCurSel(1);
        Shot(dlg.m_hWnd, "dialog-choose-eds");
        dlg.SendMessage(WM_COMMAND, IDOK);
    });
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ((std::vector<std::string>{"Adapter A", "Adapter B"}), labels);
    ASSERT_NE(nullptr, dlg.GetSelection());
    EXPECT_EQ("0001000C00020101.eds", CEdsCatalog::GetAttribute(dlg.GetSelection(), "FileName"));

    // An empty catalogue: OK gives nothing.
    GetLibraryCatalog().Create();
    CChooseEdsDlg empty;
    QTimer::singleShot(0, [&] { empty.SendMessage(WM_COMMAND, IDOK); });
    ASSERT_EQ(IDOK, empty.DoModal());
    // With nothing listed, GetSelection gives null even though the dialog ended with OK.
    EXPECT_EQ(nullptr, empty.GetSelection());
}

// Fills a private library root with CONN_LIMIT trees and swaps it into the EDS services. It also
// builds DEVICE_1 under m_root with its EDS file name, its offered-connections group, its display
// group of configured connections and a rack group.
class SelectConnectionTest : public DevicePageDialogsTest
{
protected:
    void SetUp() override
    {
        DevicePageDialogsTest::SetUp();
        auto* pLimits = m_library.SetAt("CONN_LIMIT", new CAppParamGroup());
        CAppParamGroup* pTrigger = pLimits->SetAt("TRIGGER_AND_TRANSPORT", new CAppParamGroup());
        CAppParamGroup* pParams = pLimits->SetAt("CONNECTION_PARAMETERS", new CAppParamGroup());
        // Limit keys are single numbers or ranges written as "a - b", and their values are stored
        // as text.
        for (int i = 0; i <= 27; ++i)
            AddText(pTrigger, std::to_string(i).c_str(), "1");
        AddText(pTrigger, "31", "0");
        for (int i : {0, 1, 2, 3})
            AddText(pParams, std::to_string(i).c_str(), "1");
        AddText(pParams, "4 - 5", "0");
        AddText(pParams, "6 - 7", "0");
        AddText(pParams, "8 - 10", "0 4");
        AddText(pParams, "12 - 14", "0 4");
        for (int i = 16; i <= 31; ++i)
            AddText(pParams, std::to_string(i).c_str(), "1");
        // The services are copied and only the library root is changed; the previous set is
        // restored in TearDown.
        m_previousServices = GetEdsServices();
        ST_EDS_SERVICES services = m_previousServices;
        services.pLibraryRoot = &m_library;
        SetEdsServices(services);

        m_pDevice = AddGroup(&m_root, "DEVICE_1", nullptr, "Adapter");
        AddText(m_pDevice, KEY_INF_FILE_NAME, "ADAPTER.EDS");
        m_pOffered = AddGroup(m_pDevice, EDS_CONNECTIONMANAGER);
        m_pDisplay = AddGroup(m_pDevice, KEY_DISPLAYGRP_CONN);
        m_pRack = AddGroup(m_pDevice, "GRP_CHASSISMODULE_1");
    }
    // This calls CPagesTest::TearDown directly rather than the parent's, so it repeats the
    // parent's catalogue and UI-resource restores itself, after the EDS services are put back.
    void TearDown() override
    {
        SetEdsServices(m_previousServices);
        CPagesTest::TearDown();
        GetLibraryCatalog().Clear();
        SetUiResources(m_pPreviousUi);
    }

    // An offered connection: 4 exclusive owner, 2 input only, 64 the adapter's
    // rack connection (its key names the adapter), 63 a module's.
    CUserParamConnection* Offer(CAppParamGroup* pOwner, const char* pszKey, const char* pszName, int nKind,
                                const char* pszPath = "20 04")
    {
        // The connection is stored under the offered group of pOwner, through the path
        // EDS_CONNECTIONMANAGER plus a backslash plus the key.
        auto* pConnection = pOwner->SetAt(EDS_CONNECTIONMANAGER + CString("\\") + pszKey, new CUserParamConnection());
        pConnection->SetName(pszName);
        // A module's rack connection takes the defaults. Every other kind is read from an
        // EDS-style argument list.
        if (nKind == CUserParamConnection::RACK_OPT_MODULE) {
            pConnection->SetRackOptimizedDefaults(nullptr);
        } else {
            // The trigger word embeds the kind, with 64 written as 4. For example, kind 2 gives
            // "0x02010002".
            const CString strTrigger = CheckedFormat("0x0%d010002", nKind == 64 ? 4 : nKind);
            CStringArray args;
            for (const char* p : {"Connection", "1", "="})
                args.Add(p);
            for (const CString& s : {strTrigger, CString("0x44240405"), CString(" "), CString(" "), CString(" "),
                                     CString(" "), CString(" "), CString(" "), CString(" "), CString(" "), CString(" "),
                                     CString(" "), CString("Conn"), CString("h"), CString(pszPath)})
                args.Add(s);
            CString strError;
            EXPECT_TRUE(pConnection->ReadEdsFields(args, strError)) << strError.GetString();
        }
        // Each connection must pass the field check and report back the kind it was built as. The
        // pointer is returned so a test can keep it.
        int nType = 0;
        EXPECT_TRUE(pConnection->CheckConnectionFields(&nType)) << pszKey;
        EXPECT_EQ(nKind, pConnection->GetRackOptimization()) << pszKey;
        return pConnection;
    }

    std::vector<std::string> Run(CString* pSelected = nullptr, CUserParamConnection** ppChosen = nullptr)
    {
        // The device serves as both node and device, with m_pRack as its rack. The timer collects
        // every listed name and the current selection, then presses OK. ppChosen is read only
        // after DoModal returns.
        CSelectConnectionDlg dlg;
        dlg.SetNode(m_pDevice);
        dlg.SetRack(m_pRack);
        dlg.SetDevice(m_pDevice);
        std::vector<std::string> names;
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < dlg.m_cboConnections.GetCount(); ++i) {
                CString str;
                dlg.m_cboConnections.GetLBText(i, str);
                names.emplace_back(str.GetString());
            }
            if (pSelected != nullptr && dlg.m_cboConnections.GetCurSel() >= 0)
                dlg.m_cboConnections.GetLBText(dlg.m_cboConnections.GetCurSel(), *pSelected);
            Shot(dlg.m_hWnd, "dialog-select-connection");
            dlg.SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_EQ(IDOK, dlg.DoModal());
        if (ppChosen != nullptr)
            *ppChosen = dlg.GetSelection();
        return names;
    }

    CAppParamGroup m_library;
    CAppParamGroup m_root;
    ST_EDS_SERVICES m_previousServices;
    CAppParamGroup* m_pDevice = nullptr;
    CAppParamGroup* m_pOffered = nullptr;
    CAppParamGroup* m_pDisplay = nullptr;
    CAppParamGroup* m_pRack = nullptr;
};

TEST_F(SelectConnectionTest, OffersTheRackConnectionOnlyWhenAModuleRidesOne)
{
    Offer(m_pDevice, "1", "Input Only", 2);
    Offer(m_pDevice, "2", "Exclusive Owner", 4);
    Offer(m_pDevice, "579_Adapter", "Rack Optimization", 64);
    // Key "4" holds a connection that has a name but is never read or checked; it must not be
    // listed.
    auto* pInvalid = m_pOffered->SetAt("4", new CUserParamConnection());
    pInvalid->SetName("Invalid");

    CString strSelected;
    CUserParamConnection* pChosen = nullptr;
    // Rack Optimization is left out while no module rides it, and the preselection falls on
    // Exclusive Owner.
    EXPECT_EQ((std::vector<std::string>{"Input Only", "Exclusive Owner"}), Run(&strSelected, &pChosen));
    EXPECT_EQ(CString("Exclusive Owner"), strSelected);
    ASSERT_NE(nullptr, pChosen);
    EXPECT_EQ(4, pChosen->GetRackOptimization());

    // A module of the rack with its own EDS rides the rack connection (63).
    CAppParamGroup* pModule = AddGroup(m_pRack, "GRP_MODULE_1", nullptr, "Module");
    AddText(pModule, KEY_INF_FILE_NAME, "MODULE.EDS");
    // The module's configured connection takes the rack defaults. That is the change that puts the
    // device's rack connection in the list, and the rack connection is then preselected.
    AddGroup(pModule, KEY_CONFIGURED_CONN)->SetAt("C1", new CUserParamConnection())->SetRackOptimizedDefaults(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Input Only", "Exclusive Owner", "Rack Optimization"}), Run(&strSelected));
    EXPECT_EQ(CString("Rack Optimization"), strSelected);
}

TEST_F(SelectConnectionTest, GenericDeviceGetsStatusConnectionsOnlyOnceDataIsConfigured)
{
    // The device is marked generic. Each offered connection drops out of the list once a display
    // group with its name exists, and when both exist the list is empty.
    AddNumber(AddGroup(m_pDevice, "DEVICE"), "243_Generic", 1);
    Offer(m_pDevice, "1", "Data Exchange", 4);
    Offer(m_pDevice, "2", "Status Input", 2);
    EXPECT_EQ((std::vector<std::string>{"Data Exchange", "Status Input"}), Run());
    AddGroup(m_pDisplay, "CONN_1", nullptr, "Data Exchange");
    EXPECT_EQ(std::vector<std::string>{"Status Input"}, Run());
    AddGroup(m_pDisplay, "CONN_2", nullptr, "Status Input");
    EXPECT_TRUE(Run().empty());
}

TEST_F(SelectConnectionTest, NoConnectionGroupsGiveAnEmptyList)
{
    // There is no display group and no offered connection, so the list is empty and OK leaves no
    // selection.
    m_pDevice->RemoveParam(KEY_DISPLAYGRP_CONN);
    CUserParamConnection* pChosen = nullptr;
    EXPECT_TRUE(Run(nullptr, &pChosen).empty());
    EXPECT_EQ(nullptr, pChosen);
}

TEST_F(DevicePageDialogsTest, SynchronizeGivesTheCheckedDirection)
{
    // Direction 0 is what the dialog gives untouched. Direction 1 comes from clicking the receive
    // button before OK.
    for (int nDirection : {0, 1}) {
        CSynchronizeDlg dlg;
        QTimer::singleShot(0, [&] {
            if (nDirection == 1) {
                QTest::mouseClick(dlg.GetDlgItem(CSynchronizeDlg::IDC_RECEIVE)->m_hWnd, Qt::LeftButton);
                Shot(dlg.m_hWnd, "dialog-synchronize");
            }
            dlg.SendMessage(WM_COMMAND, IDOK);
        });
        ASSERT_EQ(IDOK, dlg.DoModal());
        EXPECT_EQ(nDirection, dlg.m_nDirection);
    }
}

TEST_F(DevicePageDialogsTest, BusyWindowStaysOnEscapeAndGivesItsOwnerBack)
{
    // The owner is made the application's main window for this test, so the busy window disables
    // it. The previous main window is restored at the end.
    ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), QByteArray(kHostTemplate)));
    CHostDlg owner;
    ASSERT_TRUE(owner.Create(20980));
    owner.ShowWindow(SW_SHOW);
    owner.m_hWnd->activateWindow();
    CWnd* pPreviousMain = AfxGetMainWnd();
    AfxSetMainWnd(&owner);
    {
        // The braces bound the window's life: destroying it on leaving them must re-enable the
        // owner.
        CWaitLoadDlg wait;
        wait.Show();
        ASSERT_NE(nullptr, wait.m_hWnd);
        EXPECT_TRUE(wait.IsOwnerDisabled());
        EXPECT_FALSE(owner.IsWindowEnabled());
        wait.SetText2("Please wait analyzing EDS files");
        wait.SetText1("Analyzing  (1) ADAPTER.EDS.");
        // Escape does not close the busy window; it stays, and stays visible.
        QTest::keyClick(wait.m_hWnd, Qt::Key_Escape);
        EXPECT_NE(nullptr, wait.m_hWnd);
        EXPECT_TRUE(wait.m_hWnd->isVisible());
        Shot(wait.m_hWnd, "dialog-wait-load");
    }
    EXPECT_TRUE(owner.IsWindowEnabled());

    // Through the library's seam: shown for the load, gone after it.
    InstallWaitLoadDlg();
    ST_LIBRARY_WAIT seam = SetLibraryWait({});
    SetLibraryWait(seam);
    seam.show("Loading XML base", "Please wait loading of device library:");
    EXPECT_FALSE(owner.IsWindowEnabled());
    seam.step("Analyzing  (2) MODULE.EDS.");
    seam.hide();
    EXPECT_TRUE(owner.IsWindowEnabled());

    // A load started by a message that a text of the window lets run (an analysis during the library's
    // load) shares the window: the outer load goes on writing it and alone takes it away.
    seam.show("Loading XML base", "Please wait loading of device library:");
    bool bNestedRan = false;
    // The timer fires while the outer step that follows handles messages, so the nested show, step
    // and hide run inside it. Afterwards the owner stays disabled, because only the outer hide
    // ends the window.
    QTimer::singleShot(0, [&] {
        seam.show(CString(), "Please wait analyzing EDS files");
        seam.step("Analyzing  (1) ADAPTER.EDS.");
        seam.hide();
        bNestedRan = true;
    });
    seam.step("Analyzing  (3) RACK.EDS.");
    EXPECT_TRUE(bNestedRan);
    EXPECT_FALSE(owner.IsWindowEnabled());
    seam.step("Analyzing  (4) SLOT.EDS.");
    seam.hide();
    EXPECT_TRUE(owner.IsWindowEnabled());
    // The hooks and the main window are cleared before the owner window is destroyed.
    SetLibraryWait({});
    AfxSetMainWnd(pPreviousMain);
    owner.DestroyWindow();
}

} // namespace
