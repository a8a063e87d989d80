/*
 * Shows, in a property page, the connections of a device described by an EDS file, and those of
 * rack modules that carry an EDS of their own. A tree lists nodes, their connections and each
 * connection's sub-views. Selecting an item fills the parameter list beside it. Add and Remove
 * edit the configured connections. Each tree item's data points at an ST_CONN_ITEM owned by
 * m_records, and the page keeps the two in step. OnSetActive builds the tree and publishes the
 * page through globals, so diagnostic callbacks can recolour connection icons. Leaving or
 * cancelling clears the tree and withdraws the page.
 */
#include "pages/PageConnection.h"

#include "pages/DevicePageDialogs.h"
#include "pages/PageChassis.h"
#include "pages/PagesResource.h"

#include "user/DiagStates.h"
#include "user/DiagTick.h"
#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPDevice.h"
#include "edscore/UserParamConnection.h"
#include "user/UserRules.h"

#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QPainter>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <cstring>
#include <utility>

namespace {

// IDs of the page's own strings, used as keys into both language tables and looked up through
// Text.
enum : UINT {
    IDS_CONN_GENERAL = 11139,
    IDS_CONN_CHECK_MODULE = 11140,
    IDS_CONN_CONFIG = 11141,
    IDS_CONN_NO_CONNECTION = 11253,
    IDS_CONN_GENERAL_HELP = 11254,
    IDS_CONN_KEYING_DEVICE_HELP = 11255,
    IDS_CONN_CONFIG_HELP = 11256,
    IDS_CONN_MODULE_NAME = 11257,
    IDS_CONN_CONNECTION_NAME = 11258,
    IDS_CONN_CHECK_DEVICE = 11325,
    IDS_CONN_KEYING_MODULE_HELP = 11326,
    IDS_CONN_RACK_MUST_BE_RACK = 11349,
    IDS_CONN_RACK_UNSUPPORTED = 11350,
    IDS_CONN_RACK_MODULES_FIRST = 11351,
    IDS_CONN_INFORMATION = 11356,
    IDS_CONN_SAVE_FIRST = 11358,
    IDS_CONN_DEVICE_NAME = 11405,
};

// Each entry pairs an ID with its text. An ID that is missing from the language in use comes back
// from Text as an empty string.
const ST_STRING_RESOURCE kEnglish[] = {
    {IDS_CONN_GENERAL, "General"},
    {IDS_CONN_CHECK_MODULE, "Check Module Identity"},
    {IDS_CONN_CONFIG, "Configuration Setting"},
    {IDS_CONN_NO_CONNECTION, "No configured connection"},
    {IDS_CONN_GENERAL_HELP, "General parameters of the connection."},
    {IDS_CONN_KEYING_DEVICE_HELP,
     "Rule to check the identity between the device target and the configured device (electronic keying)."},
    {IDS_CONN_CONFIG_HELP, "Configuration of the data associated with the connection."},
    {IDS_CONN_MODULE_NAME, "Module name."},
    {IDS_CONN_CONNECTION_NAME, "Connection name."},
    {IDS_CONN_CHECK_DEVICE, "Check Device Identity"},
    {IDS_CONN_KEYING_MODULE_HELP,
     "Rule to check the identity between the module target and the configured module  (electronic keying)."},
    {IDS_CONN_RACK_MUST_BE_RACK, "Impossible to add Rack Optimization connection on this module. The connection on "
                                 "the device (adapter) must be Rack Optimization.\n"},
    {IDS_CONN_RACK_UNSUPPORTED, "Impossible to add Rack Optimization connection on this module. The device (adapter) "
                                "does not support Rack Optimization.\n"},
    {IDS_CONN_RACK_MODULES_FIRST, "The Rack Optimization connections on the modules must be deleted before."},
    {IDS_CONN_INFORMATION, "Connection Information"},
    {IDS_CONN_SAVE_FIRST, "The configuration must be saved to display the connection information."},
    {IDS_CONN_DEVICE_NAME, "Device name."},
};

const ST_STRING_RESOURCE kFrench[] = {
    {IDS_CONN_GENERAL, "Général"},
    {IDS_CONN_CHECK_MODULE, "Vérification de l'identité du module"},
    {IDS_CONN_CONFIG, "Paramètres de configuration"},
    {IDS_CONN_NO_CONNECTION, "Aucune connexion configurée"},
    {IDS_CONN_GENERAL_HELP, "Paramètres généraux de la connexion."},
    {IDS_CONN_KEYING_DEVICE_HELP,
     "Règle de vérification de l'identité entre l'équipement cible et l'équipement configuré (détrompage "
     "électronique)."},
    {IDS_CONN_CONFIG_HELP, "Configuration des données associées à la connexion."},
    {IDS_CONN_MODULE_NAME, "Nom du module."},
    {IDS_CONN_CONNECTION_NAME, "Nom de la connexion."},
    {IDS_CONN_CHECK_DEVICE, "Vérification de l'identité de l'équipement"},
    {IDS_CONN_KEYING_MODULE_HELP,
     "Règle de vérification de l'identité entre le module cible et le module configuré (détrompage électronique)."},
    {IDS_CONN_RACK_MUST_BE_RACK, "Impossible d'ajouter une connexion Rack Optimization sur ce module. La connexion de "
                                 "l'équipement (adaptateur) doit être Rack Optimization.\n"},
    {IDS_CONN_RACK_UNSUPPORTED, "Impossible d'ajouter une connexion Rack Optimization sur ce module. L'équipement "
                                "(adaptateur) ne gère pas le Rack Optimization.\n"},
    {IDS_CONN_RACK_MODULES_FIRST, "Les connexions Rack Optimization des modules doivent d'abord être supprimées."},
    {IDS_CONN_INFORMATION, "Informations de connexion"},
    {IDS_CONN_SAVE_FIRST, "La configuration doit être enregistrée pour afficher les informations de connexion."},
    {IDS_CONN_DEVICE_NAME, "Nom de l'équipement."},
};

// Looks up the page's string for nId in the current language.
CString Text(UINT nId)
{
    // A function-local static, so the bundle is built on the first call only and shared by every
    // later call.
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.connpage", kEnglish, kFrench);
    CString str;
    // A failed lookup gives an empty string, never whatever LoadString may have left in str.
    if (!s_bundle.LoadString(nId, str))
        str.Empty();
    return str;
}

// The tree is wide enough for the French names of a connection's sub-pages; the list beside it for a
// connection's information, each name (the longest cut short) beside its bit pattern and unit.
const char kConnectionTemplate[] = R"json({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{"id": 20143, "title": "Connections", "size": [434, 215],
    "font": {"face": "MS Sans Serif", "size": 8}, "style": ["WS_CHILD", "DS_SETFONT"],
    "controls": [
      {"id": 11124, "class": "STATIC", "text": "Configured Connections :", "style": ["SS_LEFT"],
       "rect": [7, 4, 192, 8]},
      {"id": 11128, "class": "SysTreeView32", "style": ["TVS_HASBUTTONS", "TVS_HASLINES", "TVS_LINESATROOT",
        "TVS_SHOWSELALWAYS", "TVS_DISABLEDRAGDROP", "WS_BORDER", "WS_TABSTOP"], "rect": [7, 14, 192, 146]},
      {"id": 11125, "class": "STATIC", "text": "Connections Parameters :", "style": ["SS_LEFT"],
       "rect": [204, 4, 223, 8]},
      {"id": 13605, "class": "SysListView32", "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS",
        "WS_BORDER", "WS_TABSTOP"], "rect": [204, 14, 223, 146]},
      {"id": 11129, "class": "BUTTON", "text": "Add", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"],
       "rect": [7, 164, 66, 14]},
      {"id": 11123, "class": "BUTTON", "text": "Remove", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"],
       "rect": [77, 164, 66, 14]},
      {"id": 11119, "class": "BUTTON", "text": "Display by Group", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"],
       "rect": [204, 166, 110, 10]},
      {"id": 11126, "class": "BUTTON", "text": "Description", "style": ["BS_GROUPBOX"], "rect": [7, 180, 420, 32]},
      {"id": 13515, "class": "EDIT", "style": ["ES_MULTILINE", "ES_READONLY"], "rect": [13, 190, 408, 19]}
    ]
  }]
})json";

// Registers the JSON dialog template under the page's IDD. Init calls it on every construction,
// before the page's dialog can be created. The same function is also handed to
// TARVIC_TEMPLATE_SOURCE at the end of the file.
void EnsureTemplate()
{
    EnsurePagesTemplate(CPageConnection::IDD, kConnectionTemplate, __FILE__, __LINE__);
}

// Bitmap 298: the tree's images, drawn here (16 x 16 each, white transparent).
QImage TreeStrip()
{
    using P = CPageConnection;
    // One row of 16-pixel squares, with image n starting at x = 16 * n. With IMAGE_COUNT 13, for
    // example, the strip is 208 pixels wide.
    QImage strip(16 * P::IMAGE_COUNT, 16, QImage::Format_RGB32);
    // The white background matters because the image list built in OnInitDialog treats RGB(255,
    // 255, 255) as transparent.
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.setPen(Qt::black);
    // Left edge of image slot nImage inside the strip.
    auto origin = [](int nImage) { return nImage * 16; };
    // Device or module: a box with a status lamp.
    p.setBrush(QColor(0x40, 0x70, 0xB0));
    p.drawRect(origin(P::IMAGE_NODE) + 1, 3, 13, 10);
    p.setBrush(QColor(0x60, 0xD0, 0x60));
    p.drawRect(origin(P::IMAGE_NODE) + 3, 5, 3, 2);
    // A connection: a plug and its cable.
    auto plug = [&](int nImage, const QColor& colour) {
        const int x = origin(nImage);
        p.setBrush(colour);
        p.drawRect(x + 2, 5, 8, 6);
        p.drawLine(x + 10, 7, x + 14, 7);
        p.drawLine(x + 10, 9, x + 14, 9);
        p.drawLine(x + 1, 8, x + 2, 8);
    };
    plug(P::IMAGE_CONNECTION, QColor(0xE0, 0xB0, 0x20));
    // Slots 6 and 7 get the plain grey plug.
    plug(6, QColor(0xC0, 0xC0, 0xC0));
    plug(7, QColor(0xC0, 0xC0, 0xC0));
    plug(P::IMAGE_FAILED, QColor(0xE0, 0x30, 0x30));
    plug(P::IMAGE_RUNNING, QColor(0x30, 0xB0, 0x30));
    plug(P::IMAGE_IDLE, QColor(0xF0, 0xE0, 0x40));
    // General: a sheet with lines.
    {
        const int x = origin(P::IMAGE_GENERAL);
        p.setBrush(Qt::white);
        p.drawRect(x + 3, 1, 10, 14);
        for (int y = 4; y <= 12; y += 3)
            p.drawLine(x + 5, y, x + 11, y);
    }
    // Keying: a key.
    {
        const int x = origin(P::IMAGE_KEYING);
        p.setBrush(QColor(0xE0, 0xC0, 0x30));
        p.drawEllipse(x + 1, 4, 6, 6);
        p.drawLine(x + 7, 7, x + 14, 7);
        p.drawLine(x + 12, 7, x + 12, 10);
        p.drawLine(x + 14, 7, x + 14, 10);
    }
    // Configuration: two sliders.
    {
        const int x = origin(P::IMAGE_CONFIG);
        p.drawLine(x + 2, 5, x + 14, 5);
        p.drawLine(x + 2, 11, x + 14, 11);
        p.setBrush(QColor(0x50, 0x90, 0xD0));
        p.drawRect(x + 4, 3, 3, 4);
        p.drawRect(x + 9, 9, 3, 4);
    }
    // Connection information: an "i" in a circle.
    {
        const int x = origin(P::IMAGE_INFO);
        p.setBrush(QColor(0x30, 0x60, 0xC0));
        p.drawEllipse(x + 1, 1, 13, 13);
        // A white pen two pixels wide draws the dot and stem of the "i" over the blue disc.
        p.setPen(QPen(Qt::white, 2));
        p.drawPoint(x + 8, 4);
        p.drawLine(x + 8, 7, x + 8, 11);
    }
    return strip;
}

// Calls f for each direct child of pGroup that is itself a group and skips leaf parameters. A null
// group visits nothing.
template <class F>
void ForEachChildGroup(CAppParamGroup* pGroup, F f)
{
    if (pGroup == nullptr)
        return;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* p = pGroup->GetNextPtr(pos);
        if (p != nullptr && p->GetGroup() != nullptr)
            f(p->GetGroup());
    }
}

// Null-tolerant lookup, so calls such as Param(ChildGroup(...), key) need no check in between.
CAppParam* Param(CAppParamGroup* pGroup, const char* pszKey)
{
    return pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
}

// A missing parameter counts as not hidden.
BOOL IsHidden(CAppParam* pParam)
{
    return pParam != nullptr && pParam->IsFlagsEnable(CAppParam::EN_FLAG_HIDDEN);
}

// Returns the node's EDS file name only when KEY_INF_FILE_NAME is a leaf. Otherwise it returns an
// empty string, which callers read as "no EDS of its own".
CString EdsFileOf(CAppParamGroup* pNode)
{
    CString str;
    CAppParam* p = Param(pNode, KEY_INF_FILE_NAME);
    if (p != nullptr && p->GetGroup() == nullptr)
        p->GetValue(str);
    return str;
}

// Path, relative to the device group, of the stored "Display by Group" setting. OnInitDialog reads
// it and StoreDisplayByGroup writes it back.
constexpr char kCheckGroup[] = "..\\CHANNEL\\CHECK_GROUP";

// What the page publishes while it is shown.
CAppParamGroup* g_pConnPageParam = nullptr;
// Set and cleared only by Publish, and exposed through GetConnPageParam and GetConnPageTree.
CTreeCtrl* g_pConnPageTree = nullptr;

// The device that owns the node's connections: a module with an EDS of its own
// (EDS_TYPE 1) is lifted to the device of its rack.
CAppParamGroup* LiftToDevice(CAppParamGroup* pNode)
{
    // A missing or group-valued EDS_TYPE leaves 0, so the node is returned unchanged.
    DWORD dwType = 0;
    CAppParam* pType = Param(pNode, KEY_EDS_TYPE);
    if (pType != nullptr && pType->GetGroup() == nullptr)
        pType->GetValue(dwType);
    if (dwType == 1) {
        // Module to rack to device, two parents up. A rack with no parent yields null.
        CAppParamGroup* pRack = pNode->GetParent();
        return pRack != nullptr ? pRack->GetParent() : nullptr;
    }
    return pNode;
}

// Installed as g_pfnShowConnectionDiagImage while the page is active. It maps a diagnosed state to
// a plug image and puts it on the tree items of that connection.
void ShowDiagImageOnPage(CUserParamConnection* pConnection, DWORD dwState, BOOL bModule)
{
    if (g_pConnPageTree == nullptr || g_pConnPageParam == nullptr || pConnection == nullptr)
        return;
    CAppParamGroup* pConfigured = pConnection->GetParent();
    CAppParamGroup* pOwner = pConfigured != nullptr ? pConfigured->GetParent() : nullptr;
    // Only events for the device shown here are applied. For example, a module with EDS_TYPE 1 on
    // this device's rack lifts to the same device, so its connections update the icons, while a
    // connection owned by another device is ignored.
    if (pOwner == nullptr || LiftToDevice(pOwner) != LiftToDevice(g_pConnPageParam))
        return;
    int nImage = -1;
    // Modules and devices number their states differently. For a module, 1, 2 and 3 select
    // running, failed and idle. For a device, 2 and 3 select running and failed. Any other value
    // leaves every icon unchanged.
    if (bModule)
        nImage = dwState == 1 ? CPageConnection::IMAGE_RUNNING
                 : dwState == 2 ? CPageConnection::IMAGE_FAILED
                 : dwState == 3 ? CPageConnection::IMAGE_IDLE
                                : -1;
    else
        nImage = dwState == 2 ? CPageConnection::IMAGE_RUNNING
                 : dwState == 3 ? CPageConnection::IMAGE_FAILED
                                : -1;
    if (nImage < 0)
        return;
    CTreeCtrl& tree = *g_pConnPageTree;
    // Depth first over the whole tree.
    std::vector<HTREEITEM> stack;
    for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h))
        stack.push_back(h);
    while (!stack.empty()) {
        HTREEITEM h = stack.back();
        stack.pop_back();
        for (HTREEITEM c = tree.GetChildItem(h); c != nullptr; c = tree.GetNextSiblingItem(c))
            stack.push_back(c);
        // Items with no record (data zeroed by FreeRecords), and every kind other than a
        // connection, are skipped.
        ST_CONN_ITEM* pRecord = CPageConnection::RecordOf(tree, h);
        if (pRecord == nullptr || pRecord->nKind != CPageConnection::EN_ITEM_CONNECTION || pRecord->pParam == nullptr)
            continue;
        // A connection item matches when its display group resolves to the reported configured
        // connection. Every matching item gets the image.
        if (FindConfiguredConnection(pRecord->pParam->GetGroup()) == pConnection)
            tree.SetItemImage(h, nImage, nImage);
    }
}

} // namespace

// Null whenever no connection page is active.
CAppParamGroup* GetConnPageParam()
{
    return g_pConnPageParam;
}

CTreeCtrl* GetConnPageTree()
{
    return g_pConnPageTree;
}

// ---------------------------------------------------------------------------

CPageConnection::CPageConnection() : CHelpPage(IDD)
{
    // Both constructors go through Init, so the template is registered and the mode decided the
    // same way.
    Init(nullptr, nullptr);
}

CPageConnection::CPageConnection(CAppParam* pNode, CAppResources* pResources) : CHelpPage(IDD)
{
    Init(pNode, pResources);
}

// Finds the device and chooses the tree's mode from the node. Mode 0: the node's key contains
// KEY_ETHERNETIP_EDS, so the node is the device. Otherwise the node is a module, and its device is
// two levels up (module, rack, device). Mode 2: the module shares the device's EDS file. Mode 1:
// it has its own EDS, or no device was found.
void CPageConnection::Init(CAppParam* pNode, CAppResources* pResources)
{
    EnsureTemplate();
    m_strHelpTopic = "Connection tab";
    m_pResources = pResources;
    m_pNode = pNode != nullptr ? pNode->GetGroup() : nullptr;
    if (m_pNode != nullptr) {
        if (m_pNode->GetKey().Find(KEY_ETHERNETIP_EDS) >= 0) {
            m_nMode = 0;
            m_pDevice = m_pNode;
        } else {
            CAppParamGroup* pRack = m_pNode->GetParent();
            m_pDevice = pRack != nullptr ? pRack->GetParent() : nullptr;
            m_nMode = m_pDevice != nullptr && IsSameEdsFile(m_pNode, m_pDevice) ? 2 : 1;
        }
    }
    // Starts the page with no recorded connection change. ShowGeneral reads this flag when it
    // marks the connection ID.
    g_bConnectionsChanged = FALSE;
    m_list.SetOptionsButton(FALSE);
}

CPageConnection::~CPageConnection()
{
    // Clears the globals only if they still name this page's tree.
    Publish(FALSE);
}

ST_CONN_ITEM* CPageConnection::RecordOf(CTreeCtrl& tree, HTREEITEM hItem)
{
    // The item data holds the record pointer stored by InsertRecordItem. Zero, after FreeRecords
    // or on a null item, gives null.
    return hItem != nullptr ? reinterpret_cast<ST_CONN_ITEM*>(tree.GetItemData(hItem)) : nullptr;
}

CAppParamGroup* CPageConnection::GetHelpProfile()
{
    // Needs both the resources and a node, and is null otherwise.
    return m_pResources != nullptr && m_pNode != nullptr ? m_pResources->FindProfile(m_pNode) : nullptr;
}

void CPageConnection::DoDataExchange(CDataExchange* pDX)
{
    CHelpPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TREE, m_tree);
    DDX_Control(pDX, IDC_LIST, m_list);
    DDX_Control(pDX, IDC_ADD, m_btnAdd);
    DDX_Control(pDX, IDC_REMOVE, m_btnRemove);
    DDX_Control(pDX, IDC_DISPLAY_BY_GROUP, m_chkDisplayByGroup);
    DDX_Control(pDX, IDC_DESCRIPTION, m_edtDescription);
}

BOOL CPageConnection::OnInitDialog()
{
    // GuardedPageCall runs the set-up under the given name, and the method returns TRUE either
    // way.
    CHelpPage::OnInitDialog();
    GuardedPageCall("CPageConnection::OnInitDialog", [this] {
        LOGFONT lf{};
        // A 12-pixel Courier New font, used in column 1 only while the connection information view
        // is shown.
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "Courier New");
        m_fontCourier.CreateFontIndirect(&lf);
        // Remembers the list's own font so ShowItem can put column 1 back after the information
        // view.
        m_pListFont = m_list.GetFont();
        m_list.InitColumns(1);
        m_bGeneric = IsGenericDevice(m_pDevice);
        m_bAdvancedGeneric = IsAdvanceGenericDevice(m_pDevice);
        m_pRack = GetRackGroup(m_pDevice);
        // The tree's rectangle as laid out by the template, in client coordinates. PlaceDivider
        // uses its right edge and half its width as the bounds of the tree.
        m_tree.GetWindowRect(&m_rcTemplateTree);
        ScreenToClient(&m_rcTemplateTree);
        // Created with an empty rectangle. BindDivider then attaches it between the tree and the
        // list.
        m_splitter.Create(WS_CHILD | WS_VISIBLE | DS_MODALFRAME, CRect(0, 0, 0, 0), this, IDC_SPLITTER, FALSE);
        BindDivider();
        // The stored value decides the check box only when the device has it. Otherwise
        // m_bDisplayByGroup keeps its current value.
        DWORD dwGroup = 1;
        if (m_pDevice != nullptr && m_pDevice->GetValue(kCheckGroup, dwGroup))
            m_bDisplayByGroup = dwGroup != 0;
        m_chkDisplayByGroup.SetCheck(m_bDisplayByGroup ? BST_CHECKED : BST_UNCHECKED);
        // Hidden until a configuration item is shown. ShowItem shows it only for EN_ITEM_CONFIG.
        m_chkDisplayByGroup.ShowWindow(SW_HIDE);
        // Cuts the strip into 16-pixel images, with white as the mask colour.
        m_images.Create(TreeStrip(), 16, 0, RGB(255, 255, 255));
        m_tree.SetImageList(&m_images, TVSIL_NORMAL);
        // In diagnostic mode CanAdd and CanRemove also return FALSE, so nothing here edits the
        // configuration.
        if (g_bDiagMode)
            m_list.SetReadOnly(TRUE);
        // With no selection, FindRootItem and CanRemove both give FALSE, so both buttons start
        // disabled.
        UpdateButtons(nullptr);
    });
    return TRUE;
}

BOOL CPageConnection::OnSetActive()
{
    GuardedPageCall("CPageConnection::OnSetActive", [this] {
        // Rebuilt on every activation, because Leave and StopOnCancel clear the tree.
        BuildTree();
        Publish(TRUE);
    });
    return CHelpPage::OnSetActive();
}

// Activation takes the globals over, even from another page. Deactivation clears them only while
// they still point at this page's tree. A page that leaves after another became active therefore
// does not wipe the other page's entry.
void CPageConnection::Publish(BOOL bActive)
{
    if (bActive) {
        g_pConnPageParam = m_pNode;
        g_pConnPageTree = &m_tree;
        g_pfnShowConnectionDiagImage = &ShowDiagImageOnPage;
    } else if (g_pConnPageTree == &m_tree) {
        g_pConnPageParam = nullptr;
        g_pConnPageTree = nullptr;
        g_pfnShowConnectionDiagImage = nullptr;
    }
}

// --- the tree --------------------------------------------------------------------------

BOOL CPageConnection::IsOwnEdsModule(CAppParamGroup* pModule) const
{
    // A module counts as a node of its own when it names an EDS file and that file is not the
    // device's.
    const CString strFile = EdsFileOf(pModule);
    return !strFile.IsEmpty() && !IsSameEdsFile(pModule, m_pDevice);
}

// Builds the module's device description from its EDS only when the EDS_DEVICE child is missing.
// An existing one counts as success without rebuilding.
BOOL CPageConnection::EnsureModuleEds(CAppParamGroup* pModule, const CString& strFile)
{
    if (pModule == nullptr || strFile.IsEmpty())
        return FALSE;
    if (ChildGroup(pModule, EDS_DEVICE) != nullptr)
        return TRUE;
    return BuildDeviceFromEds(pModule, m_pDevice, FALSE);
}

// Each call starts from an empty tree. m_nProgramSelect stays raised during the build, so
// selection notifications raised by the inserts do not refill the list.
void CPageConnection::BuildTree()
{
    ClearTree();
    if (m_pNode == nullptr || m_pDevice == nullptr)
        return;
    ++m_nProgramSelect;
    CPtrArray arrModules;
    if (m_pRack != nullptr)
        GetModulesBySlot(arrModules, m_pRack);
    // Skips a module without an EDS of its own, or one whose EDS device cannot be built. The
    // connecting-slot test applies only when asked. The placeholder is added only when the module
    // ended up with no connections.
    auto addModule = [&](CAppParamGroup* pModule, BOOL bConnectingTest) {
        if (pModule == nullptr || !IsOwnEdsModule(pModule))
            return;
        if (bConnectingTest && !IsConnectingSlotOfModule(pModule))
            return;
        if (!EnsureModuleEds(pModule, EdsFileOf(pModule)))
            return;
        HTREEITEM hItem = InsertNodeItem(pModule);
        AddConnectionItems(pModule, hItem);
        AddEmptyItem(hItem);
    };
    // Mode 0 shows the device and each own-EDS module of its rack that passes the connecting-slot
    // test. Mode 1 shows only the page's module, and only when it is in the rack's slot list. Mode
    // 2 shows the device alone.
    switch (m_nMode) {
    case 0:
        m_hDeviceItem = InsertNodeItem(m_pDevice);
        AddConnectionItems(nullptr, m_hDeviceItem);
        AddEmptyItem(m_hDeviceItem);
        for (INT_PTR i = 0; i < arrModules.GetSize(); ++i)
            addModule(static_cast<CAppParamGroup*>(arrModules[i]), TRUE);
        break;
    case 1:
        for (INT_PTR i = 0; i < arrModules.GetSize(); ++i)
            if (arrModules[i] == m_pNode)
                addModule(m_pNode, FALSE);
        break;
    default: {
        HTREEITEM hItem = InsertNodeItem(m_pDevice);
        AddConnectionItems(nullptr, hItem);
        AddEmptyItem(hItem);
        break;
    }
    }
    --m_nProgramSelect;
}

// Each record is owned by m_records through a unique_ptr, and its raw pointer becomes the item's
// LPARAM. Growth of the vector moves the pointers, not the records, so the LPARAM stays valid
// until FreeRecords. When the insert fails, the record is dropped at once, so no record exists
// without an item.
HTREEITEM CPageConnection::InsertRecordItem(const CString& strText, int nImage, int nKind, CAppParam* pParam,
                                            HTREEITEM hParent)
{
    m_records.push_back(std::make_unique<ST_CONN_ITEM>(ST_CONN_ITEM{nKind, pParam}));
    ST_CONN_ITEM* pRecord = m_records.back().get();
    HTREEITEM hItem = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, strText, nImage,
                                        nImage, 0, 0, reinterpret_cast<LPARAM>(pRecord), hParent, TVI_LAST);
    if (hItem == nullptr)
        m_records.pop_back();
    return hItem;
}

HTREEITEM CPageConnection::InsertNodeItem(CAppParamGroup* pNode)
{
    // Nodes are always roots, whatever the mode.
    return InsertRecordItem(GetDeviceDisplayName(pNode, m_pResources), IMAGE_NODE, EN_ITEM_NODE, pNode, TVI_ROOT);
}

void CPageConnection::AddConnectionItems(CAppParamGroup* pModule, HTREEITEM hParent)
{
    // A null module means the device itself.
    CAppParamGroup* pNode = pModule != nullptr ? pModule : m_pDevice;
    // CheckConnectionFields runs on each offered connection whose key contains "Connection" or
    // "ProxiedConnect", before the display groups are listed. nType is not read afterwards.
    if (CAppParamGroup* pOffered = ChildGroup(pNode, EDS_CONNECTIONMANAGER)) {
        POSITION pos = pOffered->GetStartPosition();
        while (pos != nullptr) {
            auto* pConnection = dynamic_cast<CUserParamConnection*>(pOffered->GetNextPtr(pos));
            if (pConnection == nullptr)
                continue;
            const CString strKey = pConnection->GetKey();
            if (strKey.Find("Connection") < 0 && strKey.Find("ProxiedConnect") < 0)
                continue;
            int nType = 0;
            pConnection->CheckConnectionFields(&nType);
        }
    }
    // One connection item per child group of KEY_DISPLAYGRP_CONN. bDevice is TRUE only for the
    // device's own connections.
    ForEachChildGroup(ChildGroup(pNode, KEY_DISPLAYGRP_CONN),
                      [&](CAppParamGroup* pDisplay) { AddConnectionItem(pDisplay, hParent, pModule == nullptr); });
    m_tree.Expand(hParent, TVE_EXPAND);
}

// Adds a connection item with its sub-items. Every sub-item shares the connection's display group,
// and nKind alone tells ShowItem which view to fill. General and identity checking are always
// added. Configuration is added unless the connection is a rack optimization adapter. Information
// is added only in expert mode. Returns null, with no sub-items, when the connection item cannot
// be inserted.
HTREEITEM CPageConnection::AddConnectionItem(CAppParamGroup* pDisplay, HTREEITEM hParent, BOOL bDevice)
{
    HTREEITEM hItem =
        InsertRecordItem(pDisplay->GetName(nullptr), IMAGE_CONNECTION, EN_ITEM_CONNECTION, pDisplay, hParent);
    if (hItem == nullptr)
        return nullptr;
    InsertRecordItem(Text(IDS_CONN_GENERAL), IMAGE_GENERAL, EN_ITEM_GENERAL, pDisplay, hItem);
    InsertRecordItem(Text(bDevice ? IDS_CONN_CHECK_DEVICE : IDS_CONN_CHECK_MODULE), IMAGE_KEYING, EN_ITEM_KEYING,
                     pDisplay, hItem);
    if (GetConnectionType(pDisplay) != CUserParamConnection::RACK_OPT_ADAPTER)
        InsertRecordItem(Text(IDS_CONN_CONFIG), IMAGE_CONFIG, EN_ITEM_CONFIG, pDisplay, hItem);
    if (IsExpertMode())
        InsertRecordItem(Text(IDS_CONN_INFORMATION), IMAGE_INFO, EN_ITEM_INFO, pDisplay, hItem);
    m_tree.Expand(hItem, TVE_EXPAND);
    return hItem;
}

void CPageConnection::AddEmptyItem(HTREEITEM hItem)
{
    // A placeholder only when the node has no children, so a node never shows an empty branch.
    if (hItem == nullptr || m_tree.GetChildItem(hItem) != nullptr)
        return;
    InsertRecordItem(Text(IDS_CONN_NO_CONNECTION), IMAGE_CONNECTION, EN_ITEM_EMPTY, nullptr, hItem);
    m_tree.Expand(hItem, TVE_EXPAND);
}

// Depth first, children before their parent. The item data is zeroed before its record is erased,
// so a notification arriving later reads null through RecordOf instead of freed memory. Each
// record is found by a linear search of m_records.
void CPageConnection::FreeRecords(HTREEITEM hItem)
{
    for (HTREEITEM c = m_tree.GetChildItem(hItem); c != nullptr; c = m_tree.GetNextSiblingItem(c))
        FreeRecords(c);
    ST_CONN_ITEM* pRecord = RecordOf(m_tree, hItem);
    if (pRecord == nullptr)
        return;
    m_tree.SetItemData(hItem, 0);
    auto it = std::find_if(m_records.begin(), m_records.end(), [&](const auto& p) { return p.get() == pRecord; });
    if (it != m_records.end())
        m_records.erase(it);
}

void CPageConnection::DeleteItemAndRecords(HTREEITEM hItem)
{
    if (hItem == nullptr)
        return;
    // Records go before the item is deleted, under the guard, so a selection change raised by
    // DeleteItem does not refill the list.
    ++m_nProgramSelect;
    FreeRecords(hItem);
    m_tree.DeleteItem(hItem);
    --m_nProgramSelect;
}

void CPageConnection::ClearTree()
{
    ++m_nProgramSelect;
    // The window may not exist yet or any more. m_records is cleared either way, which also drops
    // records no item points at.
    if (m_tree.m_hWnd != nullptr) {
        for (HTREEITEM h = m_tree.GetRootItem(); h != nullptr; h = m_tree.GetNextSiblingItem(h))
            FreeRecords(h);
        m_tree.DeleteAllItems();
    }
    m_records.clear();
    m_hDeviceItem = nullptr;
    --m_nProgramSelect;
}

// --- selection and the list -------------------------------------------------------------

void CPageConnection::SelectByUser(HTREEITEM hItem)
{
    // Selecting the item that is already selected raises no change, so OnSelChanged is called
    // directly and the list is refilled in both cases.
    if (hItem == nullptr)
        return;
    if (m_tree.GetSelectedItem() == hItem) {
        OnSelChanged(hItem);
        return;
    }
    m_tree.SelectItem(hItem);
}

void CPageConnection::OnSelChanged(HTREEITEM hItem)
{
    // The list is refilled only for selections the user made (m_nProgramSelect is 0), and its
    // first row is selected. Buttons follow every selection unless OnRemove has turned them off.
    if (m_nProgramSelect == 0 && hItem != nullptr) {
        m_list.DeleteAllItems();
        ST_CONN_ITEM* pRecord = RecordOf(m_tree, hItem);
        if (pRecord != nullptr) {
            ShowItem(pRecord, m_tree.GetItemText(hItem));
            PlaceDivider();
            m_list.SelectRow(0);
        }
    }
    if (m_bUpdateButtons)
        UpdateButtons(hItem);
}

// Moves the boundary between tree and list so the list shows its content. Example: the template
// tree runs from 10 to 200, so nLeast is 105. The list's right edge is 430, the gap 12, its whole
// width 250 and its least width 200. Clamp gives 430 - 12 - 250 = 168. The second bound is
// max(218, 105) = 218. So the tree's right edge becomes min(168, 218) = 168.
void CPageConnection::PlaceDivider()
{
    if (m_tree.m_hWnd == nullptr || m_list.m_hWnd == nullptr || m_splitter.m_hWnd == nullptr)
        return;
    CRect rcTree;
    m_tree.GetWindowRect(&rcTree);
    ScreenToClient(&rcTree);
    CRect rcList;
    m_list.GetWindowRect(&rcList);
    ScreenToClient(&rcList);
    const int nGap = rcList.left - rcTree.right;
    // Never more than the template's right edge, so the clamp bounds below stay in order.
    const int nLeast = m_rcTemplateTree.right - m_rcTemplateTree.Width() / 2;
    int nRight = rcTree.right;
    // Until the user drags the divider, the tree gives the list its whole width, within nLeast and
    // the template's right edge.
    if (!m_bUserDivider)
        nRight = std::clamp(rcList.right - nGap - m_list.GetWholeWidth(), nLeast, m_rcTemplateTree.right);
    // Wherever the user left it, a list shown later keeps what it shows whole: the tree gives it room down to
    // half its width (or to where the user put it narrower).
    nRight = std::min(nRight, std::max(rcList.right - nGap - m_list.GetLeastWidth(), std::min(nLeast, rcTree.right)));
    // A move rebinds the splitter and refits the list. Otherwise only the splitter's limits are
    // refreshed. Tooltips are refreshed in both cases, because the tree's width decides which
    // texts are cut.
    if (nRight != rcTree.right) {
        rcTree.right = nRight;
        m_tree.MoveWindow(&rcTree, TRUE);
        BindDivider();
        m_list.FitToView();
    } else {
        LimitDivider();
    }
    SetTreeTips();
}

// Panes first, then their minimum widths, then the captions over the new pane edges.
void CPageConnection::BindDivider()
{
    m_splitter.SetPanes(&m_tree, &m_list);
    LimitDivider();
    AlignLabels();
}

void CPageConnection::LimitDivider()
{
    // Each pane keeps the room of its caption, so that the captions never meet.
    const auto captionWidth = [this](int nId) {
        // A missing caption reserves no room. The text is measured in the caption's own font, with
        // 4 pixels to spare.
        CWnd* pLabel = GetDlgItem(nId);
        if (pLabel == nullptr)
            return 0;
        CClientDC dc(pLabel);
        if (pLabel->GetFont() != nullptr)
            dc.SelectObject(pLabel->GetFont());
        return static_cast<int>(dc.GetTextExtent(pLabel->GetWindowText()).cx) + 4;
    };
    // The list keeps its heads, units and numbers whole and its names apart too, or the room it has when
    // that is less.
    CRect rcList;
    m_list.GetWindowRect(&rcList);
    // The list's minimum is never more than its current width.
    const int nList = std::min(m_list.GetLeastWidth(), rcList.Width());
    m_splitter.SetLeast(captionWidth(IDC_TREE_LABEL), std::max(captionWidth(IDC_LIST_LABEL), nList));
}

void CPageConnection::AlignLabels()
{
    // Each caption over its own pane, from its left edge to its right one.
    const std::pair<int, CWnd*> labels[] = {{IDC_TREE_LABEL, &m_tree}, {IDC_LIST_LABEL, &m_list}};
    // Only left and right follow the pane, so each caption keeps its own top and height.
    for (const auto& [nId, pPane] : labels) {
        CWnd* pLabel = GetDlgItem(nId);
        if (pLabel == nullptr)
            continue;
        CRect rcPane;
        pPane->GetWindowRect(&rcPane);
        ScreenToClient(&rcPane);
        CRect rcLabel;
        pLabel->GetWindowRect(&rcLabel);
        ScreenToClient(&rcLabel);
        rcLabel.left = rcPane.left;
        rcLabel.right = rcPane.right;
        pLabel->MoveWindow(&rcLabel, TRUE);
    }
}

// Gives an item a tooltip with its full text only when its indent plus its text width pass the
// viewport. Example: depth 2, indentation 20 and decorated roots give an indent of 60. A text hint
// of 150 ends at 210, past a 200-pixel viewport, so the item gets a tip. Items that fit have their
// tip cleared.
void CPageConnection::SetTreeTips()
{
    QTreeWidget* pTree = m_tree.GetTreeWidget();
    if (pTree == nullptr)
        return;
    const int nView = pTree->viewport()->width();
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* pItem, int nDepth) {
        const QModelIndex index = pTree->indexFromItem(pItem);
        const int nLeft = (nDepth + (pTree->rootIsDecorated() ? 1 : 0)) * pTree->indentation();
        const bool bCut = nLeft + pTree->sizeHintForIndex(index).width() > nView;
        pItem->setToolTip(0, bCut ? pItem->text(0) : QString());
        for (int i = 0; i < pItem->childCount(); ++i)
            walk(pItem->child(i), nDepth + 1);
    };
    for (int i = 0; i < pTree->topLevelItemCount(); ++i)
        walk(pTree->topLevelItem(i), 0);
}

// Called with null, as after OnInitDialog, both buttons end up disabled.
void CPageConnection::UpdateButtons(HTREEITEM hItem)
{
    m_btnRemove.EnableWindow(CanRemove(hItem));
    m_btnAdd.EnableWindow(CanAdd(hItem));
}

void CPageConnection::SetDescription(const CString& strText)
{
    m_edtDescription.SetWindowText(strText);
}

// The list shows only the named keys of the group, in that order.
void CPageConnection::ShowKeys(CAppParamGroup* pGroup, std::initializer_list<const char*> keys)
{
    CStringArray astrKeys;
    for (const char* pszKey : keys)
        astrKeys.Add(pszKey);
    m_list.SetParamKeys(nullptr, pGroup, astrKeys, m_pResources);
    m_list.FillList();
}

// Each view starts from an empty list, a hidden check box and the list's default font in column 1.
// The information view is the only one that switches column 1 to Courier.
void CPageConnection::ShowItem(ST_CONN_ITEM* pRecord, const CString& strText)
{
    m_list.DeleteAllItems();
    m_list.SetParamGroup(nullptr, nullptr, m_pResources);
    m_chkDisplayByGroup.ShowWindow(SW_HIDE);
    m_list.SetColFont(1, m_pListFont);
    // Every record carries the display group of its connection, or its node's group for nodes.
    // Empty placeholders have no group.
    CAppParamGroup* pDisplay = pRecord->pParam != nullptr ? pRecord->pParam->GetGroup() : nullptr;
    switch (pRecord->nKind) {
    case EN_ITEM_GENERAL:
        ShowGeneral(pDisplay);
        SetDescription(Text(IDS_CONN_GENERAL_HELP));
        break;
    case EN_ITEM_KEYING:
        ShowKeys(pDisplay, {KEY_KEYING, KEY_KEYING_CUSTOM, KEY_KEYING_MINOR_VERSION, KEY_KEYING_MAJOR_VERSION,
                            KEY_KEYING_PRODUCT_CODE, KEY_KEYING_PRODUCT_TYPE, KEY_KEYING_VENDOR});
        // The device's keying items are named for the device in either language.
        SetDescription(Text(strText.Find("Equipment") >= 0 || strText == Text(IDS_CONN_CHECK_DEVICE)
                                ? IDS_CONN_KEYING_DEVICE_HELP
                                : IDS_CONN_KEYING_MODULE_HELP));
        break;
    case EN_ITEM_CONFIG:
        FillConfigSettings(pDisplay);
        SetDescription(Text(IDS_CONN_CONFIG_HELP));
        m_chkDisplayByGroup.ShowWindow(SW_SHOW);
        break;
    case EN_ITEM_CONNECTION: {
        ShowKeys(pDisplay, {KEY_CONNTYPE});
        CString strHelp = pDisplay != nullptr ? pDisplay->GetHelp() : CString();
        SetDescription(strHelp.IsEmpty() ? Text(IDS_CONN_CONNECTION_NAME) : strHelp);
        break;
    }
    case EN_ITEM_NODE: {
        // A node is described as the device when it is the device or shares its EDS file.
        const BOOL bDevice = pDisplay == m_pDevice || (pDisplay != nullptr && IsSameEdsFile(pDisplay, m_pDevice));
        SetDescription(Text(bDevice ? IDS_CONN_DEVICE_NAME : IDS_CONN_MODULE_NAME));
        break;
    }
    case EN_ITEM_EMPTY: SetDescription(Text(IDS_CONN_NO_CONNECTION)); break;
    case EN_ITEM_INFO: {
        CAppParamGroup* pProperties = ChildGroup(pDisplay, KEY_EXP_CONN_PROPERTIES);
        // The properties are shown only when the configuration is unmodified and the page is in
        // expert mode. Otherwise the description asks for the configuration to be saved first.
        if (!IsModified() && IsExpertMode() && pProperties != nullptr) {
            SetDescription(CString());
            m_list.SetParamGroup(&CPageConnection::DecorateProperties, pProperties, m_pResources);
            m_list.SetColFont(1, &m_fontCourier);
            m_list.FillList();
        } else
            SetDescription(Text(IDS_CONN_SAVE_FIRST));
        break;
    }
    default: break;
    }
}

// Collects the rows of the General view into m_arrParams. A missing display group leaves the list
// as ShowItem emptied it. A rack optimization module shows its connection ID alone.
void CPageConnection::ShowGeneral(CAppParamGroup* pDisplay)
{
    m_arrParams.RemoveAll();
    if (pDisplay == nullptr)
        return;
    auto add = [&](const char* pszKey) {
        if (CAppParam* p = Param(pDisplay, pszKey))
            m_arrParams.Add(p);
    };
    if (GetConnectionType(pDisplay) == CUserParamConnection::RACK_OPT_MODULE) {
        add(KEY_GEN_CONN_ID);
    } else {
        if (CAppParam* pId = Param(pDisplay, KEY_GEN_CONN_ID)) {
            // The default of 0xFFFF makes a missing value count the same as 0xFFFF.
            DWORD dwId = 0xFFFF;
            pId->GetValue(dwId);
            // FLAG_UNSAVED_ID is changed one way when the configuration is unmodified, the ID
            // differs from 0xFFFF and no connection was added or removed, and the other way
            // otherwise.
            if (!IsModified() && dwId != 0xFFFF && !g_bConnectionsChanged)
                pId->ModifyFlags(FLAG_UNSAVED_ID, 0);
            else
                pId->ModifyFlags(0, FLAG_UNSAVED_ID);
        }
        CUserParamConnection* pConnection = FindConfiguredConnection(pDisplay);
        // For generic devices, the EDS parameter names below depend on whether the display group's
        // name contains "Status".
        const BOOL bStatus = pDisplay->GetName(nullptr).Find("Status") >= 0;
        for (const char* pszKey : {KEY_GEN_CONN_ID, KEY_GEN_RPI, KEY_GEN_TIMEOUT_MULT, "GEN_SYMBOL", KEY_GEN_INPUT})
            add(pszKey);
        // Advanced generic devices list no input or output size.
        if (!m_bAdvancedGeneric)
            add(KEY_GEN_INPUT_SIZE);
        if (!m_bGeneric) {
            for (const char* pszKey : {KEY_GEN_INPUT_MODE, KEY_GEN_INPUT_TYPE, KEY_GEN_INPUT_PRIORITY,
                                       KEY_GEN_INPUT_TRIGGER, KEY_GEN_INPUT_TRANS_INHIBIT, KEY_GEN_INPUT_TRANSFERT})
                add(pszKey);
        } else
            AddGenericParam(bStatus ? "Param10" : "Param3", pConnection, pDisplay);
        add(KEY_GEN_OUTPUT);
        if (!m_bAdvancedGeneric)
            add(KEY_GEN_OUTPUT_SIZE);
        if (!m_bGeneric) {
            for (const char* pszKey : {KEY_GEN_OUTPUT_MODE, KEY_GEN_OUTPUT_TYPE, KEY_GEN_OUTPUT_PRIORITY,
                                       KEY_GEN_OUTPUT_MULTICAST, KEY_GEN_OUTPUT_TRANSFERT})
                add(pszKey);
        } else {
            AddGenericParam(bStatus ? "Param9" : "Param2", pConnection, pDisplay);
            if (CAppParam* pConfig = Param(pDisplay, KEY_GEN_CONFIGURATION)) {
                // For generic devices the configuration row is made visible before it is listed.
                pConfig->ModifyFlags(CAppParam::EN_FLAG_HIDDEN, 0);
                m_arrParams.Add(pConfig);
            }
            AddGenericParam(bStatus ? "Param11" : "Param1", pConnection, pDisplay);
        }
    }
    m_list.SetParamArray(&CPageConnection::DecorateGeneral, m_arrParams, m_pResources, 0);
    m_list.FillList();
}

// Adds the EDS parameter pszName found through the connection. Nothing is added when there is no
// configured connection, or when the section or the parameter cannot be found.
void CPageConnection::AddGenericParam(const char* pszName, CUserParamConnection* pConnection,
                                      CAppParamGroup* pDisplay)
{
    if (pConnection == nullptr)
        return;
    CString strName = pszName;
    CAppParamGroup* pSection = FindEdsReference(2, EDS_PARAMS, strName, pConnection, pDisplay, m_pDevice);
    if (CAppParam* pParam = Param(pSection, strName))
        m_arrParams.Add(pParam);
}

void CPageConnection::FillConfigSettings(CAppParamGroup* pDisplay)
{
    m_arrParams.RemoveAll();
    if (pDisplay == nullptr)
        return;
    // The grouping of the rows follows the check box, through IsDisplayByGroup.
    CollectConnectionDisplayGroups(pDisplay, FindConfiguredConnection(pDisplay), m_bGeneric, m_bAdvancedGeneric,
                                   m_pDevice, m_arrParams, IsDisplayByGroup());
    m_list.SetParamArray(&CPageConnection::DecorateConfig, m_arrParams, m_pResources, 1);
    m_list.FillList();
}

// The check box decides while its window exists. After that the last value read is kept, so
// StoreDisplayByGroup still has a value during teardown.
BOOL CPageConnection::IsDisplayByGroup()
{
    if (m_chkDisplayByGroup.m_hWnd != nullptr)
        m_bDisplayByGroup = m_chkDisplayByGroup.GetCheck() == BST_CHECKED;
    return m_bDisplayByGroup;
}

CAppParamGroup* CPageConnection::RecordGroup(HTREEITEM hItem)
{
    ST_CONN_ITEM* pRecord = RecordOf(m_tree, hItem);
    return pRecord != nullptr && pRecord->pParam != nullptr ? pRecord->pParam->GetGroup() : nullptr;
}

// Refills the configuration view of the selected item's display group. It runs on WM_USER, with
// redraw off so the empty list in between is not painted.
void CPageConnection::OnListChanged()
{
    HTREEITEM hItem = m_tree.GetSelectedItem();
    CAppParamGroup* pDisplay = RecordGroup(hItem);
    if (pDisplay == nullptr)
        return;
    m_list.SetRedraw(FALSE);
    m_list.DeleteAllItems();
    FillConfigSettings(pDisplay);
    m_list.SetRedraw(TRUE);
    // A value stored may need more room than the list has.
    PlaceDivider();
}

// Only heading rows change, and they change in the current m_arrParams. The list is then refilled
// without collecting the rows again.
void CPageConnection::OnDisplayByGroup()
{
    const BOOL bShow = IsDisplayByGroup();
    for (INT_PTR i = 0; i < m_arrParams.GetSize(); ++i) {
        auto* pParam = static_cast<CAppParam*>(m_arrParams[i]);
        if (pParam == nullptr || !IsHeadingKey(pParam->GetKey()))
            continue;
        const UINT nHidden = CAppParam::EN_FLAG_HIDDEN;
        pParam->ModifyFlags(bShow ? nHidden : 0u, bShow ? 0u : nHidden);
    }
    m_list.DeleteAllItems();
    m_list.SetParamArray(&CPageConnection::DecorateConfig, m_arrParams, m_pResources, 1);
    m_list.FillList();
}

BOOL CPageConnection::IsHeadingKey(const CString& strKey)
{
    return strKey.Find("_Group") >= 0 || strKey.Find("NOT_SPECIFIED_GRP") >= 0;
}

// Input, output and configuration rows are drawn as section rows. Every column is then sized to
// the wider of its content and its header.
void CPageConnection::DecorateGeneral(CMFCCtrlList* pList)
{
    if (pList == nullptr)
        return;
    for (int nRow = 0; nRow < pList->GetItemCount(); ++nRow) {
        CAppParam* pParam = pList->GetRowParam(nRow);
        if (pParam == nullptr)
            continue;
        const CString strKey = pParam->GetKey();
        if (strKey == KEY_GEN_INPUT || strKey == KEY_GEN_OUTPUT || strKey == KEY_GEN_CONFIGURATION) {
            pList->SetRowBgColor(nRow, GENERAL_COLOR, false);
            pList->SetRowStyle(nRow, HIGHLIGHT_STYLE, true);
        }
    }
    for (int nColumn = 0; nColumn < pList->GetColumnCount(); ++nColumn)
        pList->SetColumnWidth(nColumn, LVSCW_AUTOSIZE_USEHEADER);
}

void CPageConnection::DecorateConfig(CMFCCtrlList* pList)
{
    if (pList == nullptr)
        return;
    BOOL bHeading = FALSE;
    for (int nRow = 0; nRow < pList->GetItemCount(); ++nRow) {
        CAppParam* pParam = pList->GetRowParam(nRow);
        if (pParam == nullptr || !IsHeadingKey(pParam->GetKey()))
            continue;
        bHeading = TRUE;
        pList->SetRowBgColor(nRow, HEADING_COLOR, false);
        pList->SetRowStyle(nRow, HIGHLIGHT_STYLE, true);
    }
    pList->SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    const int nWidth = pList->GetColumnWidth(0);
    // With headings present, a name column under 150 pixels is widened by 30%. For example, 120
    // becomes 156.
    if (bHeading && nWidth < 150)
        pList->SetColumnWidth(0, static_cast<int>(nWidth * 1.3));
    pList->SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    pList->SetColumnWidth(2, LVSCW_AUTOSIZE_USEHEADER);
}

void CPageConnection::DecorateProperties(CMFCCtrlList* pList)
{
    if (pList == nullptr)
        return;
    for (int nRow = 0; nRow < pList->GetItemCount(); ++nRow) {
        CAppParam* pParam = pList->GetRowParam(nRow);
        if (pParam == nullptr)
            continue;
        const CString strKey = pParam->GetKey();
        for (const char* pszKey : {"EXP_CONN_TRANSPORT", "EXP_CONN_TONET", "EXP_CONN_OTNET", "EXP_CONN_FLAGS",
                                   "EXP_CONN_PATH"})
            if (strKey == pszKey)
                pList->SetRowStyle(nRow, 1, true);
    }
    // At least the widths the rows were laid out for, and whatever the names, values and heads need in the
    // language shown; the list gives the names less when that is wider than it is.
    const int kMinimum[] = {200, 250};
    for (int nColumn = 0; nColumn < 2; ++nColumn) {
        pList->SetColumnWidth(nColumn, LVSCW_AUTOSIZE_USEHEADER);
        if (pList->GetColumnWidth(nColumn) < kMinimum[nColumn])
            pList->SetColumnWidth(nColumn, kMinimum[nColumn]);
    }
    pList->SetColumnWidth(2, LVSCW_AUTOSIZE_USEHEADER);
}

// --- Add and Remove ------------------------------------------------------------------------

HTREEITEM CPageConnection::FindRootItem(HTREEITEM hItem)
{
    ST_CONN_ITEM* pRecord = RecordOf(m_tree, hItem);
    if (pRecord == nullptr)
        return nullptr;
    switch (pRecord->nKind) {
    case EN_ITEM_GENERAL:
    case EN_ITEM_KEYING:
    case EN_ITEM_CONFIG: return m_tree.GetParentItem(m_tree.GetParentItem(hItem));
    case EN_ITEM_CONNECTION:
    case EN_ITEM_EMPTY: return m_tree.GetParentItem(hItem);
    case EN_ITEM_NODE: return hItem;
    default: return nullptr;
    }
}

// Decides whether the node under the selection may take one more connection. Diagnostic mode, no
// root and no node group all refuse. Display-all generic nodes always accept. Generic devices
// refuse once both a data and a status display exist. Advanced generic devices accept up to
// MAX_ADVANCED_CONNECTIONS.
BOOL CPageConnection::CanAdd(HTREEITEM hItem)
{
    if (g_bDiagMode)
        return FALSE;
    HTREEITEM hRoot = FindRootItem(hItem);
    CAppParamGroup* pNode = RecordGroup(hRoot);
    if (hRoot == nullptr || pNode == nullptr)
        return FALSE;
    if (IsGenericDisplayAll(pNode))
        return TRUE;
    CAppParamGroup* pDisplays = ChildGroup(pNode, KEY_DISPLAYGRP_CONN);
    if (pDisplays == nullptr)
        return FALSE;
    if (m_bGeneric) {
        BOOL bData = FALSE;
        BOOL bStatus = FALSE;
        FindStatusParams(bData, bStatus, pDisplays);
        return !(bData && bStatus);
    }
    if (IsAdvanceGenericDevice(pNode)) {
        int nCount = 0;
        ForEachChildGroup(pDisplays, [&](CAppParamGroup*) { ++nCount; });
        return nCount < MAX_ADVANCED_CONNECTIONS;
    }
    // A GEN_SYMBOL that is visible marks a symbolic connection. A hidden one marks a non-symbolic
    // connection.
    BOOL bNonSymbolic = FALSE;
    BOOL bSymbolic = FALSE;
    ForEachChildGroup(pDisplays, [&](CAppParamGroup* pDisplay) {
        CAppParam* pSymbol = Param(pDisplay, "GEN_SYMBOL");
        if (pSymbol == nullptr)
            return;
        if (IsHidden(pSymbol))
            bNonSymbolic = TRUE;
        else
            bSymbolic = TRUE;
    });
    if (bSymbolic)
        return TRUE;
    CAppParamGroup* pOffered = ChildGroup(pNode, EDS_CONNECTIONMANAGER);
    if (pOffered == nullptr)
        return FALSE;
    // Scans the offered connections. A valid SYMBOL_ANSI path always allows Add. A rack
    // optimization adapter counts only when a module on the rack has a matching connection. Every
    // other valid connection counts. Any non-symbolic display already configured refuses Add.
    BOOL bCounted = FALSE;
    POSITION pos = pOffered->GetStartPosition();
    while (pos != nullptr) {
        auto* pConnection = dynamic_cast<CUserParamConnection*>(pOffered->GetNextPtr(pos));
        if (pConnection == nullptr || !pConnection->IsValid())
            continue;
        CString strPath;
        BYTE byKind = 0;
        pConnection->GetPath(strPath, byKind);
        if (strPath == "SYMBOL_ANSI")
            return TRUE;
        if (pConnection->GetRackOptimization() == CUserParamConnection::RACK_OPT_ADAPTER) {
            if (m_pRack != nullptr && FindSameModuleConnection(m_pRack, m_pDevice, nullptr))
                bCounted = TRUE;
        } else
            bCounted = TRUE;
    }
    return bNonSymbolic ? FALSE : bCounted;
}

// Nodes and placeholders can never be removed. On non-generic devices any other item can be. On
// generic devices only the status connection (its name contains STATUS in any case) and its
// sub-items can. Information items, and sub-items whose parent has no record or no group, are
// allowed.
BOOL CPageConnection::CanRemove(HTREEITEM hItem)
{
    if (g_bDiagMode || hItem == nullptr)
        return FALSE;
    ST_CONN_ITEM* pRecord = RecordOf(m_tree, hItem);
    if (pRecord == nullptr || pRecord->nKind == EN_ITEM_NODE || pRecord->nKind == EN_ITEM_EMPTY)
        return FALSE;
    if (!m_bGeneric)
        return TRUE;
    ST_CONN_ITEM* pConnection = nullptr;
    if (pRecord->nKind == EN_ITEM_CONNECTION)
        pConnection = pRecord;
    else if (pRecord->nKind == EN_ITEM_GENERAL || pRecord->nKind == EN_ITEM_KEYING || pRecord->nKind == EN_ITEM_CONFIG)
        pConnection = RecordOf(m_tree, m_tree.GetParentItem(hItem));
    else
        return TRUE;
    if (pConnection == nullptr || pConnection->pParam == nullptr)
        return TRUE;
    CString strName = pConnection->pParam->GetName(nullptr);
    strName.MakeUpper();
    return strName.Find("STATUS") >= 0;
}

// Adds the connection the user picks to the node under the selection. CanAdd is checked again
// because the selection may have changed since the buttons were set.
void CPageConnection::OnAdd()
{
    HTREEITEM hItem = m_tree.GetSelectedItem();
    if (!CanAdd(hItem))
        return;
    HTREEITEM hRoot = FindRootItem(hItem);
    CAppParamGroup* pNode = RecordGroup(hRoot);
    HTREEITEM hPlaceholder = nullptr;
    // The placeholder is noted before the dialog runs, and removed only after the new item is in,
    // so the root never goes without a child.
    HTREEITEM hFirst = m_tree.GetChildItem(hRoot);
    if (ST_CONN_ITEM* pFirst = RecordOf(m_tree, hFirst); pFirst != nullptr && pFirst->nKind == EN_ITEM_EMPTY)
        hPlaceholder = hFirst;

    CSelectConnectionDlg dlg(this);
    dlg.SetNode(pNode);
    dlg.SetDevice(m_pDevice);
    dlg.SetRack(m_pRack);
    // Cancel, or OK with no selection, changes nothing.
    if (dlg.DoModal() != IDOK || dlg.GetSelection() == nullptr)
        return;
    CUserParamConnection* pChosen = dlg.GetSelection();
    g_bConnectionsChanged = TRUE;

    // A rack optimization module connection needs a rack connection on the device. Kind 0: one is
    // built, and in mode 0 it is shown under the device item in place of the device's placeholder;
    // failure reports an error and stops. Kind 1: the device already has one. Any other kind is
    // refused with a message.
    if (pChosen->GetRackOptimization() == CUserParamConnection::RACK_OPT_MODULE) {
        switch (GetConfiguredConnectionsKind(m_pDevice)) {
        case 0: {
            CAppParamGroup* pDeviceDisplay = BuildConfiguredConnections(m_pDevice, 1);
            if (pDeviceDisplay == nullptr) {
                ReportParamError(Text(IDS_CONN_RACK_UNSUPPORTED), 0, m_pNode);
                return;
            }
            if (m_nMode == 0 && m_hDeviceItem != nullptr) {
                HTREEITEM hDeviceFirst = m_tree.GetChildItem(m_hDeviceItem);
                if (ST_CONN_ITEM* p = RecordOf(m_tree, hDeviceFirst); p != nullptr && p->nKind == EN_ITEM_EMPTY)
                    DeleteItemAndRecords(hDeviceFirst);
                ++m_nProgramSelect;
                AddConnectionItem(pDeviceDisplay, m_hDeviceItem, TRUE);
                --m_nProgramSelect;
            }
            break;
        }
        case 1: break;
        default: AfxMessageBox(Text(IDS_CONN_RACK_MUST_BE_RACK)); return;
        }
    }

    CAppParamGroup* pConfigured = ChildGroup(pNode, KEY_CONFIGURED_CONN);
    if (pConfigured == nullptr)
        return;
    CAppParamGroup* pDisplay = AddConfiguredConnection(pChosen, pNode, pConfigured, m_pDevice);
    if (pDisplay == nullptr)
        return;
    ++m_nProgramSelect;
    // Device or module wording for the identity check, by the same test as ShowItem uses for
    // nodes.
    AddConnectionItem(pDisplay, hRoot, pNode == m_pDevice || IsSameEdsFile(pNode, m_pDevice));
    --m_nProgramSelect;
    if (hPlaceholder != nullptr)
        DeleteItemAndRecords(hPlaceholder);
    UpdateButtons(hRoot);
}

// Removes the connection under the selection, with its configured connection, display group and
// tree items.
void CPageConnection::OnRemove()
{
    HTREEITEM hItem = m_tree.GetSelectedItem();
    if (!CanRemove(hItem))
        return;
    // Button updates are off while items are deleted and selections move. The guard object turns
    // them back on at every return.
    m_bUpdateButtons = FALSE;
    struct ST_RESTORE
    {
        BOOL& b;
        ~ST_RESTORE() { b = TRUE; }
    } restore{m_bUpdateButtons};

    ST_CONN_ITEM* pRecord = RecordOf(m_tree, hItem);
    HTREEITEM hConnection = nullptr;
    // Any sub-item stands for its parent connection.
    switch (pRecord->nKind) {
    case EN_ITEM_CONNECTION: hConnection = hItem; break;
    case EN_ITEM_GENERAL:
    case EN_ITEM_KEYING:
    case EN_ITEM_CONFIG:
    case EN_ITEM_INFO: hConnection = m_tree.GetParentItem(hItem); break;
    default: return;
    }
    HTREEITEM hRoot = m_tree.GetParentItem(hConnection);
    CAppParamGroup* pDisplay = RecordGroup(hConnection);
    CAppParamGroup* pNode = RecordGroup(hRoot);
    if (pDisplay == nullptr || pNode == nullptr)
        return;
    CString strKey;
    CAppParam* pKey = Param(pDisplay, KEY_KEY_CONN);
    if (pKey != nullptr)
        pKey->GetValue(strKey);
    // The configured connection is found by the KEY_KEY_CONN value under the node's
    // KEY_CONFIGURED_CONN group. An empty or missing key stops the removal before anything
    // changes.
    auto* pConnection =
        strKey.IsEmpty() ? nullptr
                         : dynamic_cast<CUserParamConnection*>(pNode->_GetAt(CString(KEY_CONFIGURED_CONN) + "\\" + strKey));
    if (pConnection == nullptr)
        return;

    // The list may show the groups about to go.
    m_list.DeleteAllItems();
    m_list.SetParamGroup(nullptr, nullptr, m_pResources);
    m_arrParams.RemoveAll();

    const int nRack = pConnection->GetRackOptimization();
    // The device's rack optimization adapter connection is refused while there is no rack, or
    // while a module still holds a matching connection.
    if (nRack == CUserParamConnection::RACK_OPT_ADAPTER) {
        if (m_pRack == nullptr || FindSameModuleConnection(m_pRack, m_pDevice, nullptr)) {
            AfxMessageBox(Text(IDS_CONN_RACK_MODULES_FIRST));
            return;
        }
    } else if (nRack == CUserParamConnection::RACK_OPT_MODULE && !FindSameModuleConnection(m_pRack, m_pDevice, pNode)) {
        // The device's rack connection goes with the last module riding it.
        std::vector<HTREEITEM> deviceItems;
        // Items are collected first and deleted after, so the sibling walk never steps from a
        // deleted item.
        if (m_nMode == 0 && m_hDeviceItem != nullptr)
            for (HTREEITEM h = m_tree.GetChildItem(m_hDeviceItem); h != nullptr; h = m_tree.GetNextSiblingItem(h)) {
                CAppParamGroup* pGroup = RecordGroup(h);
                if (pGroup != nullptr && GetConnectionType(pGroup) == CUserParamConnection::RACK_OPT_ADAPTER)
                    deviceItems.push_back(h);
            }
        for (HTREEITEM h : deviceItems)
            DeleteItemAndRecords(h);
        RemoveRackOptimizedConnection(m_pDevice);
        if (m_nMode == 0 && m_hDeviceItem != nullptr) {
            ++m_nProgramSelect;
            AddEmptyItem(m_hDeviceItem);
            --m_nProgramSelect;
        }
    }

    g_bConnectionsChanged = TRUE;
    // Both path parameter references are updated before the connection is removed from its group.
    pConnection->FindPathParamRefs("579_Param", pNode, m_pDevice);
    pConnection->FindPathParamRefs("243_Param", pNode, m_pDevice);
    CAppParamGroup* pConfigured = pConnection->GetParent();
    // If the configured connection cannot be removed, the tree is left as it was.
    if (pConfigured == nullptr || !pConfigured->RemoveParam(pConnection->GetKey()))
        return;
    // The tree's records point at the display group: they go first.
    DeleteItemAndRecords(hConnection);
    if (CAppParamGroup* pDisplays = pDisplay->GetParent())
        pDisplays->RemoveParam(pDisplay->GetKey());
    // The root is selected under the guard, so the list is not refilled by the notification. It is
    // shown explicitly just after.
    ++m_nProgramSelect;
    AddEmptyItem(hRoot);
    m_tree.SelectItem(hRoot);
    --m_nProgramSelect;
    if (ST_CONN_ITEM* pRoot = RecordOf(m_tree, hRoot))
        ShowItem(pRoot, m_tree.GetItemText(hRoot));
    UpdateButtons(hRoot);
}

// --- leaving ------------------------------------------------------------------------------

void CPageConnection::ApplyKeying(CAppParamGroup* pNode)
{
    ForEachChildGroup(ChildGroup(pNode, KEY_DISPLAYGRP_CONN), [](CAppParamGroup* pDisplay) {
        CAppParam* pKeying = Param(pDisplay, KEY_KEYING);
        BYTE byKeying = 0;
        if (pKeying == nullptr || pKeying->GetGroup() != nullptr || pKeying->GetVariant().vt == VT_EMPTY)
            return;
        pKeying->GetValue(byKeying);
        if (CUserParamConnection* pConnection = FindConfiguredConnection(pDisplay))
            pConnection->SetKeing(byKeying);
    });
}

void CPageConnection::StoreDisplayByGroup()
{
    if (m_pDevice == nullptr)
        return;
    // The setting is written only when the device already holds it as a leaf. It is never created
    // here.
    CAppParam* pCheck = m_pDevice->_GetAt(kCheckGroup);
    if (pCheck != nullptr && pCheck->GetGroup() == nullptr)
        pCheck->SetValue(static_cast<DWORD>(IsDisplayByGroup() ? 1 : 0));
}

// Keying is applied for the device and for every own-EDS module on its rack, shown or not. The
// list is emptied before the tree because it may still point at display groups.
void CPageConnection::Leave()
{
    ApplyKeying(m_pDevice);
    if (m_pRack != nullptr) {
        CPtrArray arrModules;
        GetModulesBySlot(arrModules, m_pRack);
        for (INT_PTR i = 0; i < arrModules.GetSize(); ++i) {
            auto* pModule = static_cast<CAppParamGroup*>(arrModules[i]);
            if (pModule != nullptr && IsOwnEdsModule(pModule))
                ApplyKeying(pModule);
        }
    }
    m_list.DeleteAllItems();
    m_list.SetParamGroup(nullptr, nullptr, m_pResources);
    ClearTree();
    StoreDisplayByGroup();
    Publish(FALSE);
}

BOOL CPageConnection::OnKillActive()
{
    // Leave runs under the guard, and the base class still decides whether the page may be left.
    GuardedPageCall("CPageConnection::OnKillActive", [this] { Leave(); });
    return CHelpPage::OnKillActive();
}

// The same teardown as Leave, except that keying values are not copied to the configured
// connections.
void CPageConnection::StopOnCancel()
{
    GuardedPageCall("CPageConnection::OnCancel", [this] {
        m_list.DeleteAllItems();
        m_list.SetParamGroup(nullptr, nullptr, m_pResources);
        ClearTree();
        StoreDisplayByGroup();
        Publish(FALSE);
    });
}

// --- messages -----------------------------------------------------------------------------

BOOL CPageConnection::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nId = LOWORD(wParam);
    const UINT nCode = HIWORD(wParam);
    // Only button clicks are handled here. Any other notification code goes to the base class.
    if (nCode != BN_CLICKED)
        return CHelpPage::OnCommand(wParam, lParam);
    switch (nId) {
    case IDC_ADD: GuardedPageCall("CPageConnection::OnAdd", [this] { OnAdd(); }); return TRUE;
    case IDC_REMOVE: GuardedPageCall("CPageConnection::OnRemove", [this] { OnRemove(); }); return TRUE;
    case IDC_DISPLAY_BY_GROUP:
        GuardedPageCall("CPageConnection::OnDisplayByGroup", [this] { OnDisplayByGroup(); });
        return TRUE;
    default: return CHelpPage::OnCommand(wParam, lParam);
    }
}

BOOL CPageConnection::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
    // Only selection changes from the tree are handled. They are reported as handled with a result
    // of 0.
    if (pHeader != nullptr && pHeader->idFrom == IDC_TREE && pHeader->code == TVN_SELCHANGED) {
        auto* pTree = reinterpret_cast<NMTREEVIEW*>(lParam);
        GuardedPageCall("CPageConnection::OnSelChanged", [&] { OnSelChanged(pTree->itemNew.hItem); });
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    return CHelpPage::OnNotify(wParam, lParam, pResult);
}

LRESULT CPageConnection::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A drag keeps the divider where the user left it. PlaceDivider no longer sizes the tree to
    // the list's content, but it still keeps the list's least width.
    if (message == CSplitterBar::WM_SPLITTER_MOVED) {
        // The divider stays where the user put it while the page is open.
        m_bUserDivider = TRUE;
        GuardedPageCall("CPageConnection::OnSplitterMoved", [this] {
            AlignLabels();
            m_list.FitToView();
            LimitDivider();
            SetTreeTips();
        });
        return 0;
    }
    // A WM_USER message sent to the page refills the configuration view.
    if (message == WM_USER) {
        GuardedPageCall("CPageConnection::OnListChanged", [this] { OnListChanged(); });
        return 0;
    }
    return CHelpPage::WindowProc(message, wParam, lParam);
}

// Makes the page's dialog template known through EnsureTemplate.
TARVIC_TEMPLATE_SOURCE(&EnsureTemplate);
