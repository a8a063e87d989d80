/*
 * Edits which modules sit in which slots of a modular device's chassis, keeping three controls in
 * step with the device's parameter tree. A combo lists the catalog chassis named by the device's
 * RACK* entries. One list holds the modules the catalog offers for the chosen chassis. The slot
 * list keeps in each row's item data a slot group inside the rack group, the first
 * GRP_CHASSISMODULE* child of the device. OnInitDialog must run first: it finds the device's
 * catalog entry and calls FillPage, which picks the rack, fills the lists and either lays out a
 * default rack or shows the stored one. Insert, remove, move and chassis change each rewrite rack
 * groups and row item data together, leaving PutEmptyGroup placeholders on slots a module gives
 * up. A drag from the module list feeds m_nDropRow, which InsertModule reads as the wanted slot,
 * while two buttons read or write the chassis size on the device at its configured IP address.
 */
#include "pages/PageChassis.h"

#include "pages/ChassisSlots.h"
#include "pages/NextPrevSheet.h"
#include "pages/NodeSheets.h"
#include "pages/PagesResource.h"
#include "pages/PluginImages.h"

#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "user/OnlineDevice.h"
#include "user/OnlineEdsDevice.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPDevice.h"
#include "user/ToolEIPResource.h"
#include "user/ToolEIPStatus.h"
#include "edscore/UserParamRack.h"
#include "user/UserRuleLoadEds.h"

#include "vantor/AppException.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppResources.h"
#include "vantor/AppTools.h"

#include "platform/Format.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"
#include "platform/ui/WaitCursor.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

// Set to TRUE when an insert is tried for a module whose library file exists, after a removal, and
// on a chassis change. This file never sets it back to FALSE.
BOOL g_bConnectionsChanged = FALSE;

namespace {

// Layout of the page, registered under CPageChassis::IDD by RegisterChassisTemplate.
// DoDataExchange and OnCommand find controls by id, so each IDC_ constant used there has to equal
// one of the ids here; -1 is given only to labels that no code looks up. The four 24 by 22 buttons
// have no text because OnInitDialog gives them icons. OnInitDialog also shows or hides the two
// size texts together with the Set and Get buttons.
const char kChassisTemplate[] = R"json({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{"id": 20145, "title": "Chassis", "size": [330, 215],
    "font": {"face": "MS Sans Serif", "size": 8}, "style": ["WS_CHILD", "DS_SETFONT"],
    "controls": [
      {"id": -1, "class": "STATIC", "text": "Chassis :", "style": ["SS_LEFT"], "rect": [7, 9, 40, 8]},
      {"id": 11134, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_VSCROLL", "WS_TABSTOP"],
       "rect": [50, 7, 180, 120]},
      {"id": 11133, "class": "SysListView32", "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS",
       "WS_BORDER", "WS_TABSTOP"], "rect": [7, 26, 150, 150]},
      {"id": 11139, "class": "BUTTON", "text": "", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [161, 40, 24, 22]},
      {"id": 11135, "class": "BUTTON", "text": "", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [161, 66, 24, 22]},
      {"id": 11137, "class": "BUTTON", "text": "", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [161, 100, 24, 22]},
      {"id": 11136, "class": "BUTTON", "text": "", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [161, 126, 24, 22]},
      {"id": 11132, "class": "SysListView32", "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS",
       "WS_BORDER", "WS_TABSTOP"], "rect": [189, 26, 134, 150]},
      {"id": -1, "class": "STATIC", "text": "Configured size :", "style": ["SS_LEFT"], "rect": [7, 182, 68, 8]},
      {"id": 11157, "class": "STATIC", "text": "", "style": ["SS_LEFT"], "rect": [78, 182, 30, 8]},
      {"id": -1, "class": "STATIC", "text": "Module size :", "style": ["SS_LEFT"], "rect": [7, 196, 68, 8]},
      {"id": 11158, "class": "STATIC", "text": "", "style": ["SS_LEFT"], "rect": [78, 196, 30, 8]},
      {"id": 11146, "class": "BUTTON", "text": "&Set Chassis Size in the Module",
       "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [189, 180, 134, 14]},
      {"id": 11147, "class": "BUTTON", "text": "&Get Chassis Size in the Module",
       "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [189, 196, 134, 14]}
    ]}]
})json";

// Called from every CPageChassis constructor and also through the macro at the end of this file,
// so the registration it asks for must tolerate being requested many times.
void RegisterChassisTemplate()
{
    EnsurePagesTemplate(CPageChassis::IDD, kChassisTemplate, "pagechassis", __LINE__);
}

// Reads a catalog attribute into a CString, passing nMax to GetAttribute as its limit. File names
// are read with 50; other attributes use the default of 500.
CString Attribute(XML_ELEMENT* pEntry, const char* pszName, size_t nMax = 500)
{
    return CString(CEdsCatalog::GetAttribute(pEntry, pszName, nMax).c_str());
}

// Reads EDS_Type and gives 2 when the attribute is absent. The page lists only type 1 modules,
// enables Remove only for type 1 and refuses to remove type 2. An entry without the attribute is
// therefore neither offered nor removable.
int EdsType(XML_ELEMENT* pEntry)
{
    int32_t n = 2;
    XmlGetAttributeLong(pEntry, "", "EDS_Type", &n, 2);
    return n;
}

// A numeric key's value and maximum; the defaults when absent.
long NumberAndMax(CAppParamGroup* pGroup, const char* pszKey, long nDefault, long* pnMax = nullptr)
{
    // A key that holds a subgroup instead of a value counts as absent, so both the value and the
    // maximum fall back.
    CAppParam* pParam = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
    if (pParam == nullptr || pParam->GetGroup() != nullptr)
        return nDefault;
    CAppVariant v = pParam->GetVariant();
    // An empty value, or one that will not convert to a 32-bit integer, gives nDefault.
    const long n = !v.IsEmpty() && TryChangeType(v, VT_I4) ? v.lVal : nDefault;
    // The maximum is written only for a CAppParamNumeric whose maximum converts. Otherwise *pnMax
    // keeps what the caller put there, which is how SpanOf ends up with a width of 1.
    if (pnMax != nullptr)
        if (auto* pNumber = dynamic_cast<CAppParamNumeric*>(pParam)) {
            CAppVariant vMax = pNumber->GetMaxValue();
            if (!vMax.IsEmpty() && TryChangeType(vMax, VT_I4))
                *pnMax = vMax.lVal;
        }
    return n;
}

// A module's span from one of its slot groups: position in it and width,
// kept inside sane bounds whatever a stored rack says.
void SpanOf(CAppParamGroup* pGroup, long& nPosition, long& nWidth)
{
    // KEY_MULTIPLE_SLOT stores the position as its value and the width as its maximum. Value 2
    // with maximum 3 gives position 2 in a width of 3. Value 5 with maximum 3 is clamped to
    // position 2. With no maximum, the width stays 1 and so the position becomes 0. The 256 cap
    // matches the largest slot count GetChassisSlots keeps.
    nWidth = 1;
    nPosition = NumberAndMax(pGroup, KEY_MULTIPLE_SLOT, 0, &nWidth);
    nWidth = std::clamp(nWidth, 1L, 256L);
    nPosition = std::clamp(nPosition, 0L, nWidth - 1);
}

// pHas tells apart a group whose KEY_INF_FILE_NAME is present but empty from one that lacks the
// key. ShowConfiguredModules shows the first kind as an empty slot. It skips the second kind,
// which CheckModulesInChassis replaces with a placeholder. A null group reports no key.
CString FileNameOf(CAppParamGroup* pGroup, BOOL* pHas = nullptr)
{
    CString str;
    const BOOL bHas = pGroup != nullptr && pGroup->GetValue(KEY_INF_FILE_NAME, str);
    if (pHas != nullptr)
        *pHas = bHas;
    return bHas ? str : CString();
}

} // namespace

// m_pParam is the device's group. It is null when no device is given or the device is not a group,
// and OnInitDialog then leaves the page empty. The template is registered here, before the page
// window is created from IDD.
CPageChassis::CPageChassis(CAppParam* pDevice, CAppResources* pResources, BOOL bAddModule)
    : CHelpPage(IDD), m_pParam(pDevice != nullptr ? pDevice->GetGroup() : nullptr), m_pResources(pResources),
      m_bAddModuleMode(bAddModule)
{
    RegisterChassisTemplate();
    m_strHelpTopic = "Chassis tab";
}

// Releases the capture if the page is destroyed mid-drag, so the mouse is not left captured. The
// two cursors destroyed here are the ones OnInitDialog loads.
CPageChassis::~CPageChassis()
{
    if (m_bDragging)
        ReleaseCapture();
    DestroyCursor(m_hDropCursor);
    DestroyCursor(m_hNoDropCursor);
}

// Forwards to the free function of the same name with the same arguments.
BOOL CPageChassis::GetModuleLegalSlots(XML_ELEMENT* pEntry, CString& strLegalSlots, const CString& strChassisFile)
{
    return ::GetModuleLegalSlots(pEntry, strLegalSlots, strChassisFile);
}

// The device's help profile from the resources, or null when either the resources or the device
// group is missing.
CAppParamGroup* CPageChassis::GetHelpProfile()
{
    return m_pResources != nullptr && m_pParam != nullptr ? m_pResources->FindProfile(m_pParam) : nullptr;
}

// The two size strings travel through DDX_Text: UpdateData(FALSE) shows them, and UpdateData(TRUE)
// in OnSetChassisSize reads the configured size back from its text.
void CPageChassis::DoDataExchange(CDataExchange* pDX)
{
    CHelpPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GET, m_btnGet);
    DDX_Control(pDX, IDC_SET, m_btnSet);
    DDX_Control(pDX, IDC_CHASSIS, m_cboChassis);
    DDX_Text(pDX, IDC_MODULE_SIZE, m_strModuleChassisSize);
    DDX_Text(pDX, IDC_CONFIGURED_SIZE, m_strConfiguredChassisSize);
    DDX_Control(pDX, IDC_CONFIGURED, m_lstConfigured);
    DDX_Control(pDX, IDC_AVAILABLE, m_lstAvailable);
    DDX_Control(pDX, IDC_REMOVE, m_btnRemove);
    DDX_Control(pDX, IDC_INSERT, m_btnInsert);
    DDX_Control(pDX, IDC_DOWN, m_btnDown);
    DDX_Control(pDX, IDC_UP, m_btnUp);
}

BOOL CPageChassis::OnInitDialog()
{
    CHelpPage::OnInitDialog();
    // The fills write column 0 of the module list and columns 0 and 1 of the slot list, so a
    // column that cannot be made stops the page with an exception.
    if (m_lstAvailable.InsertColumn(0, LoadPagesString(IDS_PAGES_COLUMN_MODULE)) < 0 ||
        m_lstConfigured.InsertColumn(0, LoadPagesString(IDS_PAGES_COLUMN_SLOT)) < 0 ||
        m_lstConfigured.InsertColumn(1, LoadPagesString(IDS_PAGES_COLUMN_DEVICE)) < 0)
        throw CAppException(__FILE__, __LINE__, "InsertColumn error");
    for (CListCtrl* pList : {&m_lstAvailable, &m_lstConfigured})
        pList->SetExtendedStyle(pList->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    const struct
    {
        CMFCCtrlButton* pButton;
        int nIcon;
    } icons[] = {{&m_btnInsert, IDI_PAGES_INSERT}, {&m_btnDown, IDI_PAGES_DOWN}, {&m_btnUp, IDI_PAGES_UP},
                 {&m_btnRemove, IDI_PAGES_REMOVE}};
    CPluginImages images;
    for (const auto& icon : icons) {
        icon.pButton->SetIcon(icon.nIcon, 0, 32, 32);
        icon.pButton->SetFlat(FALSE);
        icon.pButton->SetActiveFgColor(0xC80000, FALSE);
    }
    // Used during a drag: the drop cursor while the pointer is over the slot list and some slot is
    // empty, the no-drop cursor elsewhere.
    m_hDropCursor = LoadUiCursor(IDC_PAGES_DROP);
    m_hNoDropCursor = LoadUiCursor(IDC_PAGES_NO_DROP);
    // The chassis has been looked at: the device's sheet may take OK now, also
    // for a device the library cannot show (it could never be confirmed else).
    if (auto* pSheet = dynamic_cast<CEDSSheet*>(GetParentSheet()))
        pSheet->SetChassisRequired(FALSE);
    CString strFile;
    // Without a device group or a stored file name, FillPage never runs and both lists stay empty.
    if (m_pParam == nullptr || !m_pParam->GetValue(KEY_INF_FILE_NAME, strFile))
        return TRUE;
    // The size controls show only when the device's file name starts, ignoring case, with the
    // given twelve characters, and never while adding a module.
    const BOOL bSizeControls = strFile.Left(12).CompareNoCase("0001000C006C") == 0 && !m_bAddModuleMode;
    for (int nId : {IDC_SET, IDC_GET, IDC_CONFIGURED_SIZE, IDC_MODULE_SIZE})
        if (CWnd* pItem = GetDlgItem(nId))
            pItem->ShowWindow(bSizeControls ? SW_SHOW : SW_HIDE);
    if (m_bAddModuleMode)
        m_cboChassis.EnableWindow(FALSE);
    // Later steps treat this entry as the device's own module. Without it FillPage is skipped and
    // the lists stay empty.
    m_pDeviceEntry = FindCatalogEntry(strFile, 0);
    if (m_pDeviceEntry == nullptr)
        return TRUE;
    FillPage();
    // Diagnostic mode keeps the filled lists for viewing but disables the combo and the four
    // editing buttons. UpdateButtons checks the same mode and keeps those buttons off. OnNotify
    // ignores drags, double-clicks and keys in this mode.
    if (IsDiagnosticMode()) {
        m_cboChassis.EnableWindow(FALSE);
        for (CMFCCtrlButton* p : {&m_btnRemove, &m_btnInsert, &m_btnDown, &m_btnUp})
            p->EnableWindow(FALSE);
    }
    return TRUE;
}

// Set and Get need the driver online, which is checked each time the page is shown. Selecting row
// 0 of each non-empty list gives Insert and the slot buttons a row to act on. The selection change
// in the slot list also reaches OnNotify, which refreshes the buttons.
BOOL CPageChassis::OnSetActive()
{
    const BOOL bOnline = CNodeSheets::IsDriverOnline();
    m_btnSet.EnableWindow(bOnline);
    m_btnGet.EnableWindow(bOnline);
    for (CListCtrl* pList : {&m_lstConfigured, &m_lstAvailable})
        if (pList->GetItemCount() > 0)
            pList->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return CHelpPage::OnSetActive();
}

void CPageChassis::FillPage()
{
    // With no library document there is nothing to match chassis or modules against, so only a
    // message is written.
    if (GetLibraryCatalog().GetDocument() == nullptr) {
        WriteOutput(LoadPagesString(IDS_PAGES_EDS_BASE_EMPTY), 0);
        return;
    }
    m_cboChassis.ResetContent();
    CAppParamGroup* pModular = nullptr;
    // m_pParam is non-null here, because OnInitDialog returns before FillPage when it is null.
    CAppParam* pModularParam = m_pParam->_GetAt(EDS_MODULAR);
    pModular = pModularParam != nullptr ? pModularParam->GetGroup() : nullptr;
    if (pModular == nullptr)
        return;
    POSITION pos = m_pParam->GetStartPosition();
    m_pRack = nullptr;
    // The rack is the first child whose key matches GRP_CHASSISMODULE*; later matches are ignored.
    while (pos != nullptr && m_pRack == nullptr) {
        CAppParam* p = m_pParam->GetNextPtr("GRP_CHASSISMODULE*", pos);
        m_pRack = p != nullptr ? p->GetGroup() : nullptr;
    }
    if (m_pRack == nullptr)
        return;
    const CString strCurrent = FileNameOf(m_pRack);
    // Ties the rack to the device's key; StoreChassisChoice does the same after each choice.
    m_pRack->SetRef(m_pParam->GetKey());

    int nSelect = -1;
    XML_ELEMENT* pDocument = GetLibraryCatalog().GetDocument();
    pos = pModular->GetStartPosition();
    // Adds one combo row per RACK* entry of EDS_MODULAR, labelled from the first catalog chassis
    // whose file name matches, ignoring case. A RACK* entry with no such chassis adds no row. Each
    // row keeps its catalog element as item data, which SelectedChassisFile and StoreChassisChoice
    // read back.
    while (pos != nullptr) {
        CAppParam* pRackEntry = pModular->GetNextPtr("RACK*", pos);
        auto* pRackParam = dynamic_cast<CUserParamRack*>(pRackEntry);
        if (pRackParam == nullptr)
            continue;
        const CString strRackFile = pRackParam->GetEdsFileName();
        for (XML_ELEMENT* pEntry = XmlGetFirstChild(pDocument, "List_EDS\\Chassis"); pEntry != nullptr;
             pEntry = XmlGetNextSibling(pEntry)) {
            const CString strFile = Attribute(pEntry, "FileName", 50);
            if (strFile.CompareNoCase(strRackFile) != 0)
                continue;
            CString strLabel;
            GetCatalogEntryDisplayName(strLabel, pEntry);
            const int nRow = m_cboChassis.AddString(strLabel);
            m_cboChassis.SetItemData(nRow, reinterpret_cast<DWORD_PTR>(pEntry));
            // The stored choice is found by an exact, case-sensitive match, and the first matching
            // row wins. Without a match, the first row is chosen.
            if (strFile == strCurrent && nSelect < 0)
                nSelect = nRow;
            break;
        }
    }
    if (nSelect < 0 && m_cboChassis.GetCount() > 0)
        nSelect = 0;
    m_cboChassis.SetCurSel(nSelect);
    // Remembered so that OnSelEndOkChassis can restore it when the user refuses a smaller chassis.
    m_nChassisSel = nSelect;
    // The module list is filled before the slots, because ShowConfiguredModules looks modules up
    // in it.
    FillAvailableModules();
    m_lstConfigured.DeleteAllItems();
    CStringArray astrLabels;
    DWORD dwCount = 0;
    GetChassisSlots(astrLabels, dwCount);
    SetSlotLabels(astrLabels);
    // The size shown is one less than the slot count: five slot labels show 4. OnSetChassisSize
    // sends this number, and OnGetChassisSize shows the device's count the same way.
    m_strConfiguredChassisSize = CheckedFormat("%d", static_cast<int>(astrLabels.GetSize()) - 1);
    UpdateData(FALSE);
    // A rack without a stored chassis file has never been laid out, so the device's module is
    // placed and the other slots get placeholders. Otherwise the stored groups are shown on their
    // slots.
    if (strCurrent.IsEmpty())
        CreateDefaultLayout();
    else
        ShowConfiguredModules();
    StoreChassisChoice();
    UpdateButtons();
}

// Item data holds the catalog element FillPage put there. With no selection the result is an empty
// name, which callers treat as no chassis.
CString CPageChassis::SelectedChassisFile()
{
    const int nSel = m_cboChassis.GetCurSel();
    if (nSel < 0)
        return CString();
    return Attribute(reinterpret_cast<XML_ELEMENT*>(m_cboChassis.GetItemData(nSel)), "FileName", 50);
}

void CPageChassis::FillAvailableModules()
{
    const CString strChassis = SelectedChassisFile();
    // With no chassis selected, the list keeps its previous rows.
    if (strChassis.IsEmpty())
        return;
    m_lstAvailable.DeleteAllItems();
    XML_ELEMENT* pDocument = GetLibraryCatalog().GetDocument();
    if (pDocument == nullptr)
        return;
    std::vector<std::pair<CString, XML_ELEMENT*>> rows;
    for (XML_ELEMENT* pEntry = XmlGetFirstChild(pDocument, "List_EDS\\Module"); pEntry != nullptr;
         pEntry = XmlGetNextSibling(pEntry)) {
        // Only type 1 entries are offered. A module is listed once for each child of its Chassis
        // element whose EDS_Name equals the chosen file exactly. A module that names the chassis
        // twice therefore shows twice.
        if (EdsType(pEntry) != 1)
            continue;
        XML_ELEMENT* pChassis = XmlFindElement(pEntry, "Chassis");
        for (XML_ELEMENT* pRack = pChassis != nullptr ? XmlGetFirstChild(pChassis, "") : nullptr; pRack != nullptr;
             pRack = XmlGetNextSibling(pRack)) {
            if (Attribute(pRack, "EDS_Name", 50) != strChassis)
                continue;
            CString strLabel;
            GetCatalogEntryDisplayName(strLabel, pEntry);
            rows.emplace_back(strLabel, pEntry);
        }
    }
    // Sorted by label, ignoring case; stable_sort keeps catalog order among equal labels.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first.CompareNoCase(b.first) < 0; });
    for (size_t i = 0; i < rows.size(); ++i) {
        const int nRow = m_lstAvailable.InsertItem(static_cast<int>(i), rows[i].first);
        // Item data is the catalog element, which FindAvailableEntry, OnInsertModule and drag and
        // drop read back.
        m_lstAvailable.SetItemData(nRow, reinterpret_cast<DWORD_PTR>(rows[i].second));
    }
    m_lstAvailable.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
}

// Slot labels come from the catalog for the selected chassis and the device. They are cleared
// first, so no chassis gives no labels.
void CPageChassis::GetChassisSlots(CStringArray& astrLabels, DWORD& dwCount)
{
    astrLabels.RemoveAll();
    dwCount = 0;
    const CString strChassis = SelectedChassisFile();
    if (strChassis.IsEmpty())
        return;
    BuildChassisFromEds(strChassis, m_pParam, astrLabels, dwCount);
    // No count that the rows can hold: no rows.
    if (dwCount > 256)
        astrLabels.RemoveAll();
}

// Existing rows get new labels in column 0 and missing rows are appended; their column 1 and item
// data are untouched. Rows past the new count are left for the caller, which deletes them when a
// chassis shrinks.
void CPageChassis::SetSlotLabels(const CStringArray& astrLabels)
{
    for (INT_PTR i = 0; i < astrLabels.GetSize(); ++i) {
        if (i < m_lstConfigured.GetItemCount())
            m_lstConfigured.SetItemText(static_cast<int>(i), 0, astrLabels[i]);
        else
            m_lstConfigured.InsertItem(static_cast<int>(i), astrLabels[i]);
    }
}

// A row's item data is its slot group. Rows outside the list, or rows never given a group, give
// null.
CAppParamGroup* CPageChassis::RowGroup(int nRow)
{
    if (nRow < 0 || nRow >= m_lstConfigured.GetItemCount())
        return nullptr;
    return reinterpret_cast<CAppParamGroup*>(m_lstConfigured.GetItemData(nRow));
}

// Item data and column 1 change together, so the text never describes a group the row no longer
// holds.
void CPageChassis::SetRow(int nRow, CAppParamGroup* pGroup, const CString& strText)
{
    m_lstConfigured.SetItemData(nRow, reinterpret_cast<DWORD_PTR>(pGroup));
    m_lstConfigured.SetItemText(nRow, 1, strText);
}

// A row with no group counts as empty, and so does a placeholder whose file name is empty or
// absent.
BOOL CPageChassis::IsSlotEmpty(int nRow)
{
    CAppParamGroup* pGroup = RowGroup(nRow);
    return pGroup == nullptr || FileNameOf(pGroup).IsEmpty();
}

// Takes a snapshot of which rows are empty; callers that change rows afterwards do not see it
// update.
std::vector<BOOL> CPageChassis::EmptyRows()
{
    std::vector<BOOL> empty(static_cast<size_t>(m_lstConfigured.GetItemCount()));
    for (size_t i = 0; i < empty.size(); ++i)
        empty[i] = IsSlotEmpty(static_cast<int>(i));
    return empty;
}

BOOL CPageChassis::HasEmptyRow()
{
    const std::vector<BOOL> empty = EmptyRows();
    return std::find(empty.begin(), empty.end(), TRUE) != empty.end();
}

// Creates a placeholder group in the rack for slot nRow, named with the empty-slot text and given
// no file, and hangs it on the row. Callers first clear the row's old group, either through
// RemoveRowGroup or, when that group moves elsewhere, through SetRow with null.
void CPageChassis::PutEmptyGroup(int nRow)
{
    CAppParamGroup* pEmpty = AddModuleToChassis(GetEmptyText(), CString(), static_cast<DWORD>(nRow), m_pRack);
    SetRow(nRow, pEmpty, GetEmptyText());
}

void CPageChassis::RemoveRowGroup(int nRow)
{
    CAppParamGroup* pGroup = RowGroup(nRow);
    // The row is cleared before the scan, so the row's own group is matched by pointer rather than
    // through the rows.
    SetRow(nRow, nullptr, CString());
    if (m_pRack == nullptr)
        return;
    // The row's group and any other group a damaged rack keeps on that slot,
    // so that what comes next is alone there.
    CStringArray astrKeys;
    // Keys are collected during the walk and removed only afterwards, so the rack is not changed
    // while its positions are being followed.
    POSITION pos = m_pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = m_pRack->GetNextPtr(pos);
        CAppParamGroup* pOther = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pOther == nullptr)
            continue;
        BOOL bShown = FALSE;
        for (int r = 0; r < m_lstConfigured.GetItemCount() && !bShown; ++r)
            bShown = RowGroup(r) == pOther;
        // A group shown on another row is kept even if its slot index also says nRow.
        if (pOther == pGroup || (!bShown && pOther->_GetAt(KEY_INDEX_SLOT) != nullptr &&
                                 NumberAndMax(pOther, KEY_INDEX_SLOT, -1) == nRow))
            astrKeys.Add(pOther->GetKey());
    }
    for (INT_PTR i = 0; i < astrKeys.GetSize(); ++i) {
        // A removed group's children are cleared before the group itself leaves the rack.
        if (CAppParam* pParam = m_pRack->_GetAt(astrKeys[i]))
            if (CAppParamGroup* pRemoved = pParam->GetGroup())
                pRemoved->RemoveAll();
        m_pRack->RemoveParam(astrKeys[i]);
    }
}

// The device's own module: a move cannot land on it, CheckModulesInChassis skips it, and
// EnsureDeviceModule looks for it.
BOOL CPageChassis::IsDeviceModule(CAppParamGroup* pGroup)
{
    return pGroup != nullptr && !FileNameOf(pGroup).IsEmpty() && IsSameEdsFile(pGroup, m_pParam);
}

// Searches only the module list as filled for the current chassis, ignoring case. A module the
// chassis does not offer gives null.
XML_ELEMENT* CPageChassis::FindAvailableEntry(const CString& strFile)
{
    for (int i = 0; i < m_lstAvailable.GetItemCount(); ++i) {
        auto* pEntry = reinterpret_cast<XML_ELEMENT*>(m_lstAvailable.GetItemData(i));
        if (Attribute(pEntry, "FileName", 50).CompareNoCase(strFile) == 0)
            return pEntry;
    }
    return nullptr;
}

// A module the chassis does not offer falls back to the device's entry, so UpdateButtons and
// OnRemoveModule then judge it by the device's EDS_Type.
XML_ELEMENT* CPageChassis::EntryOfGroup(CAppParamGroup* pGroup)
{
    if (IsDeviceModule(pGroup))
        return m_pDeviceEntry;
    XML_ELEMENT* pEntry = FindAvailableEntry(FileNameOf(pGroup));
    return pEntry != nullptr ? pEntry : m_pDeviceEntry;
}

void CPageChassis::ShowConfiguredModules()
{
    const int nCount = m_lstConfigured.GetItemCount();
    POSITION pos = m_pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = m_pRack->GetNextPtr(pos);
        CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
        BOOL bHasFile = FALSE;
        const CString strFile = FileNameOf(pGroup, &bHasFile);
        // Groups without a file key get no row; the row for their slot stays groupless and counts
        // as empty.
        if (pGroup == nullptr || !bHasFile)
            continue;
        // The slot index defaults to 0 when the key is missing.
        const long nRow = NumberAndMax(pGroup, KEY_INDEX_SLOT, 0);
        // A slot beyond the chassis or already shown (a damaged rack) gets no row.
        if (nRow < 0 || nRow >= nCount || RowGroup(static_cast<int>(nRow)) != nullptr)
            continue;
        if (strFile.IsEmpty()) {
            SetRow(static_cast<int>(nRow), pGroup, GetEmptyText());
        } else if (FindAvailableEntry(strFile) != nullptr || IsSameEdsFile(pGroup, m_pParam)) {
            SetRow(static_cast<int>(nRow), pGroup, GetSlotTakenText(pGroup));
        } else {
            // A module that is neither offered for the chassis nor the device's own gets only an
            // output line. Its row stays without a group and counts as empty.
            WriteOutput(CheckedFormat(LoadPagesString(IDS_PAGES_EDS_NOT_IN_LIBRARY).GetString(),
                                      pGroup->GetName(nullptr)),
                        1);
        }
    }
    SizeColumns();
}

void CPageChassis::SizeColumns()
{
    m_lstConfigured.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    m_lstConfigured.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
}

void CPageChassis::CreateDefaultLayout()
{
    const CString strChassis = SelectedChassisFile();
    // Needs a selected chassis whose file is in the library and the device's own catalog entry.
    if (strChassis.IsEmpty() || !CheckLibraryFileExists(strChassis) || m_pDeviceEntry == nullptr)
        return;
    int nOffset = 0;
    int nWidth = 1;
    GetRackSlotAndWidth(m_pDeviceEntry, nOffset, nWidth);
    // A first check from slot 0, so that a device that fits nowhere stops here after
    // FindLegalSlot's message. InsertModule then searches again, starting from the selected row.
    if (FindLegalSlot(0, nOffset, nWidth, m_pDeviceEntry) < 0)
        return;
    InsertModule(m_pDeviceEntry);
    // Every slot the device left without a group gets a placeholder. On a four-slot chassis with
    // the device on slot 0, slots 1 to 3 get one each.
    for (int i = 0; i < m_lstConfigured.GetItemCount(); ++i)
        if (RowGroup(i) == nullptr)
            PutEmptyGroup(i);
    SizeColumns();
}

// The catalog gives a text of legal slots for this module in the selected chassis, and nSlot is
// looked up in it. No chassis, a negative slot or no text means the slot is not legal.
BOOL CPageChassis::IsLegalSlot(XML_ELEMENT* pEntry, int nSlot)
{
    const CString strChassis = SelectedChassisFile();
    CString strLegal;
    if (strChassis.IsEmpty() || nSlot < 0 || !::GetModuleLegalSlots(pEntry, strLegal, strChassis))
        return FALSE;
    return IsSlotInLegalText(strLegal, static_cast<DWORD>(nSlot));
}

// nWanted and the result are connecting slots. The module covers nWidth rows starting nOffset rows
// before the connecting slot, and each of those rows must exist and be empty. On 4 rows with width
// 2 and offset 1, only k from 1 to 3 can fit, covering rows k-1 and k.
int CPageChassis::FindLegalSlot(int nWanted, int nOffset, int nWidth, XML_ELEMENT* pEntry)
{
    const std::vector<BOOL> empty = EmptyRows();
    const int nCount = static_cast<int>(empty.size());
    auto fits = [&](int k) {
        if (k - nOffset < 0 || k - nOffset + nWidth - 1 >= nCount)
            return false;
        for (int r = k - nOffset; r < k - nOffset + nWidth; ++r)
            if (!empty[static_cast<size_t>(r)])
                return false;
        return true;
    };
    // The search runs in four passes: nWanted itself; then the first fitting slot from nWanted
    // upward; then the first fitting slot below nWanted; then every fitting slot from 0, each
    // checked for legality. A width or offset out of range skips all passes and ends in the
    // message.
    if (nWidth >= 1 && nWidth <= nCount && nOffset >= 0 && nOffset < nWidth) {
        if (fits(nWanted) && IsLegalSlot(pEntry, nWanted))
            return nWanted;
        for (int k = nWanted; k < nCount - nOffset; ++k)
            if (fits(k)) {
                if (IsLegalSlot(pEntry, k))
                    return k;
                // Only the nearest fit on this side is checked. If it is not legal, the search
                // moves to the next pass instead of trying further fits here.
                break;
            }
        for (int k = 0; k < nWanted; ++k)
            if (fits(k)) {
                if (IsLegalSlot(pEntry, k))
                    return k;
                break;
            }
        for (int t = 0; t < nCount; ++t)
            if (fits(t + nOffset) && IsLegalSlot(pEntry, t + nOffset))
                return t + nOffset;
    }
    CAppTools::MessageBoxA(LoadPagesString(IDS_PAGES_NO_LEGAL_SLOT), MB_OK);
    return -1;
}

int CPageChassis::SelectedRow() const
{
    return m_lstConfigured.GetNextItem(-1, LVNI_SELECTED);
}

BOOL CPageChassis::InsertModule(XML_ELEMENT* pEntry)
{
    int nOffset = 0;
    int nWidth = 1;
    // nOffset is the module's connecting slot within its span of nWidth rows.
    GetRackSlotAndWidth(pEntry, nOffset, nWidth);
    if (m_cboChassis.GetCurSel() < 0 || m_pRack == nullptr)
        return FALSE;
    const int nSelected = SelectedRow();
    // The wanted slot is the drop row from a drag if there is one, then the selected slot, then
    // slot 0.
    const int nWanted = m_nDropRow >= 0 ? m_nDropRow : nSelected >= 0 ? nSelected : 0;
    const int nSlot = FindLegalSlot(nWanted, nOffset, nWidth, pEntry);
    if (nSlot < 0)
        return FALSE;
    // The span starts nOffset rows before the connecting slot: slot 3 with offset 1 and width 2
    // covers rows 2 and 3.
    const int nFirst = nSlot - nOffset;
    // The span's slot groups give way to the module's own.
    for (int r = nFirst; r < nFirst + nWidth; ++r)
        RemoveRowGroup(r);
    // The catalog adds the module's groups to the rack for this span. The walk below finds them by
    // slot index and hangs each one on a row that has none yet.
    AddCatalogModulesToChassis(pEntry, static_cast<DWORD>(nFirst), static_cast<DWORD>(nWidth), m_pRack);
    POSITION pos = m_pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = m_pRack->GetNextPtr(pos);
        CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
        const long nRow = NumberAndMax(pGroup, KEY_INDEX_SLOT, -1);
        if (pGroup != nullptr && nRow >= nFirst && nRow < nFirst + nWidth && RowGroup(static_cast<int>(nRow)) == nullptr)
            SetRow(static_cast<int>(nRow), pGroup, GetSlotTakenText(pGroup));
    }
    // A module that could not be made leaves empty slots, never none.
    for (int r = nFirst; r < nFirst + nWidth; ++r)
        if (RowGroup(r) == nullptr)
            PutEmptyGroup(r);
    // The connecting slot is selected and scrolled into view.
    m_lstConfigured.SetItemState(nSlot, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SizeColumns();
    m_lstConfigured.EnsureVisible(nSlot, FALSE);
    return TRUE;
}

void CPageChassis::OnInsertModule()
{
    // Nothing happens on a full chassis, and UpdateButtons keeps Insert disabled then.
    if (!HasEmptyRow())
        return;
    // The editing buttons stay off while the insert runs, message boxes included. UpdateButtons
    // restores them from the new state on each normal return.
    for (CMFCCtrlButton* p : {&m_btnRemove, &m_btnInsert, &m_btnDown, &m_btnUp})
        p->EnableWindow(FALSE);
    const int nAvailable = m_lstAvailable.GetNextItem(-1, LVNI_SELECTED);
    if (nAvailable < 0) {
        CAppTools::MessageBoxA(LoadPagesString(IDS_PAGES_SELECT_MODULE), MB_OK);
        UpdateButtons();
        return;
    }
    auto* pEntry = reinterpret_cast<XML_ELEMENT*>(m_lstAvailable.GetItemData(nAvailable));
    // The module's file must exist in the library before anything in the rack changes.
    if (CheckLibraryFileExists(Attribute(pEntry, "FileName", 50))) {
        InsertModule(pEntry);
        g_bConnectionsChanged = TRUE;
    }
    UpdateButtons();
}

void CPageChassis::OnRemoveModule()
{
    const int nRow = SelectedRow();
    CAppParamGroup* pGroup = RowGroup(nRow);
    // Only a slot holding a module can be removed.
    if (pGroup == nullptr || IsSlotEmpty(nRow))
        return;
    // Type 2 modules stay. A module not offered for the chassis is judged by the device's own
    // type.
    if (EdsType(EntryOfGroup(pGroup)) == 2)
        return;
    long nPosition = 0;
    long nWidth = 1;
    // The whole span goes, wherever the selected row lies within it. Row 5 at position 1 of width
    // 3 clears rows 4, 5 and 6, each refilled with a placeholder. Rows outside the list are
    // skipped.
    SpanOf(pGroup, nPosition, nWidth);
    const int nCount = m_lstConfigured.GetItemCount();
    for (long r = nRow - nPosition; r < nRow - nPosition + nWidth; ++r) {
        if (r < 0 || r >= nCount)
            continue;
        RemoveRowGroup(static_cast<int>(r));
        PutEmptyGroup(static_cast<int>(r));
    }
    // When FindSameModuleConnection finds none for the rack and device, the device's
    // rack-optimised connection is removed as well.
    if (!FindSameModuleConnection(m_pRack, m_pParam, nullptr))
        RemoveRackOptimizedConnection(m_pParam);
    UpdateButtons();
    m_lstConfigured.SetFocus();
    g_bConnectionsChanged = TRUE;
}

BOOL CPageChassis::CanPlaceAt(int nWidth, int nStart, int nOffset, long nIdentity, XML_ELEMENT* pEntry,
                              const std::vector<BOOL>& empty)
{
    // Each row of the target span must be in the list and must not hold the device's module.
    for (int r = nStart; r < nStart + nWidth; ++r) {
        if (r < 0 || r >= static_cast<int>(empty.size()))
            return FALSE;
        CAppParamGroup* pGroup = RowGroup(r);
        if (IsDeviceModule(pGroup))
            return FALSE;
        // A module without an identity only moves over empty slots.
        if (!empty[static_cast<size_t>(r)] && pGroup != nullptr &&
            (nIdentity < 0 || NumberAndMax(pGroup, KEY_IDENTIFY_MODULE, -2) != nIdentity))
            return FALSE;
    }
    // Last, the catalog must allow the module's connecting slot, nStart plus nOffset.
    return IsLegalSlot(pEntry, nStart + nOffset);
}

int CPageChassis::FindMoveTarget(BOOL bUp, int nRow)
{
    const std::vector<BOOL> empty = EmptyRows();
    const int nCount = static_cast<int>(empty.size());
    CAppParamGroup* pGroup = RowGroup(nRow);
    // An identity of -1 means the module has none, so CanPlaceAt then accepts only empty rows.
    const long nIdentity = NumberAndMax(pGroup, KEY_IDENTIFY_MODULE, -1);
    long nPosition = 0;
    long nWidth = 1;
    SpanOf(pGroup, nPosition, nWidth);
    // The offset of the connecting slot within the span, clamped to stay inside it.
    const int nOffset = static_cast<int>(std::clamp(NumberAndMax(pGroup, KEY_CONNECTING_SLOT, 0), 0L, nWidth - 1));
    // Without a catalog entry there is no legal-slot text to check, so the module cannot move, and
    // MoveModule reports it.
    XML_ELEMENT* pEntry = IsDeviceModule(pGroup) ? m_pDeviceEntry : FindAvailableEntry(FileNameOf(pGroup));
    if (pEntry == nullptr)
        return -1;
    // nRow may be any row of the span; the move works from the span's first row.
    const int nStart = nRow - static_cast<int>(nPosition);
    if (nStart < 0) {
        CAppTools::MessageBoxA(LoadPagesString(IDS_PAGES_CANNOT_MOVE_MODULE), MB_OK);
        return -1;
    }
    const int w = static_cast<int>(nWidth);
    std::vector<int> candidates;
    // Candidates run in the move's direction and then wrap around. With 6 rows, width 1 and start
    // 2, up tries 1, 0, 5, 4, 3 and down tries 3, 4, 5, 0, 1. The first candidate CanPlaceAt
    // accepts wins.
    if (bUp) {
        for (int t = nStart - 1; t >= 0; --t)
            candidates.push_back(t);
        for (int t = nCount - w; t > nStart; --t)
            candidates.push_back(t);
    } else {
        for (int t = nStart + 1; t < nCount; ++t)
            candidates.push_back(t);
        for (int t = 0; t < nStart; ++t)
            candidates.push_back(t);
    }
    for (int t : candidates)
        if (CanPlaceAt(w, t, nOffset, nIdentity, pEntry, empty))
            return t;
    return -1;
}

void CPageChassis::MoveModule(BOOL bUp)
{
    const int nRow = SelectedRow();
    if (nRow < 0)
        return;
    for (CMFCCtrlButton* p : {&m_btnRemove, &m_btnInsert, &m_btnDown, &m_btnUp})
        p->EnableWindow(FALSE);
    const int nTarget = FindMoveTarget(bUp, nRow);
    if (nTarget < 0) {
        UpdateButtons();
        CAppTools::MessageBoxA(LoadPagesString(IDS_PAGES_CANNOT_MOVE), MB_OK);
        return;
    }
    long nPosition = 0;
    long nWidth = 1;
    // The span of the module on the selected row, from the same clamps FindMoveTarget used.
    SpanOf(RowGroup(nRow), nPosition, nWidth);
    const int nFirst = nRow - static_cast<int>(nPosition);
    // Each row of the span is lifted, group and text, leaving a placeholder behind. The target is
    // filled only afterwards, so a target overlapping the old span finds placeholders there. For
    // width 2 on rows 2 and 3 moved down to 3: rows 2 and 3 get placeholders, then the
    // placeholders on rows 3 and 4 are removed, and the two groups land on 3 and 4 with their slot
    // indexes rewritten.
    std::vector<std::pair<CAppParamGroup*, CString>> lifted;
    for (int k = 0; k < nWidth; ++k) {
        const int r = nFirst + k;
        lifted.emplace_back(RowGroup(r), m_lstConfigured.GetItemText(r, 1));
        SetRow(r, nullptr, CString());
        PutEmptyGroup(r);
    }
    for (int k = 0; k < nWidth; ++k) {
        const int r = nTarget + k;
        // A placeholder at the target is dropped before the lifted group takes the row.
        if (IsSlotEmpty(r))
            RemoveRowGroup(r);
        CAppParamGroup* pGroup = lifted[static_cast<size_t>(k)].first;
        // A span row that had no group moves as an empty row.
        if (pGroup != nullptr)
            pGroup->SetValue(KEY_INDEX_SLOT, static_cast<DWORD>(r));
        SetRow(r, pGroup, lifted[static_cast<size_t>(k)].second);
    }
    m_lstConfigured.EnsureVisible(nTarget, FALSE);
    // Only the moved module stays selected: a left-over row would be taken by the next move.
    m_lstConfigured.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_lstConfigured.SetItemState(nTarget, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    UpdateButtons();
}

void CPageChassis::OnSelEndOkChassis()
{
    const CString strChassis = SelectedChassisFile();
    // A chassis whose file is missing from the library is ignored, and nothing in the rack
    // changes.
    if (!CheckLibraryFileExists(strChassis))
        return;
    const int nOldCount = m_lstConfigured.GetItemCount();
    g_bConnectionsChanged = TRUE;
    CStringArray astrLabels;
    DWORD dwCount = 0;
    GetChassisSlots(astrLabels, dwCount);
    const int nNewCount = static_cast<int>(astrLabels.GetSize());
    // A smaller chassis cuts the rows from nNewCount up. When any of them holds a module the user
    // must confirm, and a refusal puts the old combo row back.
    if (nNewCount < nOldCount) {
        BOOL bLoses = FALSE;
        for (int r = nNewCount; r < nOldCount; ++r)
            bLoses = bLoses || !IsSlotEmpty(r);
        if (bLoses && CAppTools::MessageBoxA(LoadPagesString(IDS_PAGES_CHASSIS_DELETES), MB_YESNO) != IDYES) {
            if (m_nChassisSel != -1)
                m_cboChassis.SetCurSel(m_nChassisSel);
            // The slot labels follow the chassis kept.
            GetChassisSlots(astrLabels, dwCount);
            return;
        }
    }
    // From here the new chassis is committed: first the modules offered for it, then the labels,
    // the size text and the rows.
    FillAvailableModules();
    SetSlotLabels(astrLabels);
    m_strConfiguredChassisSize = CheckedFormat("%d", nNewCount - 1);
    UpdateData(FALSE);
    if (nNewCount < nOldCount) {
        // A module crossing the cut is cleared above it first, while row nNewCount still holds its
        // group. Rows are then deleted from the last upward, so each index stays valid. Going from
        // 8 rows to 4 with a module on rows 3 and 4, where row 4 is position 1, clears row 3 and
        // then removes rows 7 down to 4.
        ClearCutModule(RowGroup(nNewCount), nNewCount);
        for (int r = nOldCount - 1; r >= nNewCount; --r) {
            RemoveRowGroup(r);
            m_lstConfigured.DeleteItem(r);
        }
    } else {
        // A larger chassis gives each new row a placeholder.
        for (int r = nOldCount; r < nNewCount; ++r)
            PutEmptyGroup(r);
    }
    // The same rack-optimised connection check as after a removal.
    if (!FindSameModuleConnection(m_pRack, m_pParam, nullptr))
        RemoveRackOptimizedConnection(m_pParam);
    // Modules the new chassis does not allow are cleared, the device's module is put back if
    // missing, and the choice is stored in the rack.
    CheckModulesInChassis();
    EnsureDeviceModule();
    StoreChassisChoice();
    UpdateButtons();
    // Kept so the next refusal can restore this chassis.
    m_nChassisSel = m_cboChassis.GetCurSel();
}

// Clears the part of a module above the cut when its row at the cut is not the module's first row.
// Position 2 with nNewCount 4 clears rows 2 and 3. Width 1 or position 0 means the module starts
// at the cut and leaves with the cut rows.
void CPageChassis::ClearCutModule(CAppParamGroup* pGroup, int nNewCount)
{
    if (pGroup == nullptr || FileNameOf(pGroup).IsEmpty())
        return;
    long nPosition = 0;
    long nWidth = 1;
    SpanOf(pGroup, nPosition, nWidth);
    if (nWidth <= 1 || nPosition <= 0)
        return;
    for (int r = std::max(0, nNewCount - static_cast<int>(nPosition)); r < nNewCount; ++r) {
        RemoveRowGroup(r);
        PutEmptyGroup(r);
    }
}

void CPageChassis::CheckModulesInChassis()
{
    const int nCount = m_lstConfigured.GetItemCount();
    for (int r = 0; r < nCount; ++r) {
        CAppParamGroup* pGroup = RowGroup(r);
        // The device's own module and groupless rows are left alone here.
        if (pGroup == nullptr || IsDeviceModule(pGroup))
            continue;
        BOOL bHasFile = FALSE;
        const CString strFile = FileNameOf(pGroup, &bHasFile);
        // A group without a file key becomes a placeholder.
        if (!bHasFile) {
            RemoveRowGroup(r);
            PutEmptyGroup(r);
            continue;
        }
        if (strFile.IsEmpty())
            continue;
        XML_ELEMENT* pEntry = FindAvailableEntry(strFile);
        long nPosition = 0;
        long nWidth = 1;
        SpanOf(pGroup, nPosition, nWidth);
        const long nOffset = NumberAndMax(pGroup, KEY_CONNECTING_SLOT, 0);
        // A module the new chassis does not offer is removed.
        BOOL bKeep = pEntry != nullptr;
        // The legality check runs only on a module's connecting row, where nPosition equals its
        // KEY_CONNECTING_SLOT; a module's other rows are not checked here.
        if (bKeep && nPosition == nOffset && !IsLegalSlot(pEntry, r)) {
            // Its other slots go with it.
            const long nIdentity = NumberAndMax(pGroup, KEY_IDENTIFY_MODULE, -1);
            // Rows are matched by KEY_IDENTIFY_MODULE, so a module without an identity loses only
            // this row.
            for (int o = 0; o < nCount; ++o) {
                CAppParamGroup* pOther = RowGroup(o);
                if (o != r && pOther != nullptr && nIdentity >= 0 &&
                    NumberAndMax(pOther, KEY_IDENTIFY_MODULE, -2) == nIdentity) {
                    RemoveRowGroup(o);
                    PutEmptyGroup(o);
                }
            }
            bKeep = FALSE;
        }
        if (!bKeep) {
            RemoveRowGroup(r);
            PutEmptyGroup(r);
        }
    }
}

// Puts the device's module back when no row holds it, through InsertModule and so starting from
// the selected row. A chassis with no legal room for it ends with FindLegalSlot's message.
void CPageChassis::EnsureDeviceModule()
{
    for (int r = 0; r < m_lstConfigured.GetItemCount(); ++r)
        if (IsDeviceModule(RowGroup(r)))
            return;
    if (m_pDeviceEntry != nullptr)
        InsertModule(m_pDeviceEntry);
}

// Writes the chosen chassis's product name, file name and catalog into the rack. Without a file
// name or product name nothing is written. FillPage matches the stored file to preselect this
// chassis next time.
void CPageChassis::StoreChassisChoice()
{
    const int nSel = m_cboChassis.GetCurSel();
    if (nSel < 0 || m_pRack == nullptr)
        return;
    auto* pEntry = reinterpret_cast<XML_ELEMENT*>(m_cboChassis.GetItemData(nSel));
    const CString strFile = Attribute(pEntry, "FileName", 50);
    const CString strName = Attribute(pEntry, "ProdName");
    if (strFile.IsEmpty() || strName.IsEmpty())
        return;
    m_pRack->SetName(strName);
    SetRackText(m_pRack, KEY_INF_FILE_NAME, strFile);
    SetRackText(m_pRack, KEY_INF_CATALOG, Attribute(pEntry, "Catalog"));
    m_pRack->SetRef(m_pParam->GetKey());
}

void CPageChassis::UpdateButtons()
{
    if (IsDiagnosticMode()) {
        for (CMFCCtrlButton* p : {&m_btnRemove, &m_btnInsert, &m_btnDown, &m_btnUp})
            p->EnableWindow(FALSE);
        return;
    }
    // Insert needs an empty slot.
    m_btnInsert.EnableWindow(HasEmptyRow());
    const int nRow = SelectedRow();
    // Up, Down and Remove need a selected slot that holds a module.
    if (nRow < 0 || IsSlotEmpty(nRow)) {
        for (CMFCCtrlButton* p : {&m_btnRemove, &m_btnDown, &m_btnUp})
            p->EnableWindow(FALSE);
        return;
    }
    m_btnDown.EnableWindow(TRUE);
    m_btnUp.EnableWindow(TRUE);
    // Remove is on only for type 1, a type OnRemoveModule accepts.
    m_btnRemove.EnableWindow(EdsType(EntryOfGroup(RowGroup(nRow))) == 1);
}

// The device's KEY_NET_IPADDR array must hold at least four bytes; otherwise an exception is
// thrown. The return value is therefore always TRUE, and callers use only arr.
BOOL CPageChassis::ReadAddress(CByteArray& arr)
{
    auto* pAddress = dynamic_cast<CAppParamArray*>(m_pParam != nullptr ? m_pParam->_GetAt(KEY_NET_IPADDR) : nullptr);
    if (pAddress == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    pAddress->GetData(arr);
    if (arr.GetSize() < 4)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    return TRUE;
}

// Sends the configured size as displayed, which is one less than the slot count: five slots send
// 4. The text is read back with UpdateData(TRUE). Text that is not a decimal number gives 0, and
// larger values keep only their low 16 bits.
void CPageChassis::OnSetChassisSize()
{
    UpdateData(TRUE);
    const WORD wSize = static_cast<WORD>(std::strtoul(m_strConfiguredChassisSize.GetString(), nullptr, 10));
    CByteArray arrAddress;
    ReadAddress(arrAddress);
    const BYTE abyAddress[4] = {arrAddress[0], arrAddress[1], arrAddress[2], arrAddress[3]};
    SetChassisSizeOnline(wSize, abyAddress);
}

void CPageChassis::OnGetChassisSize()
{
    CWaitCursor wait;
    CByteArray arrAddress;
    ReadAddress(arrAddress);
    COnlineDevice device;
    // Opens a connection to the device at the page's address for this one request. It is closed
    // before the reply is examined, so status, reply size and error text are all read after Close.
    device.Open(arrAddress, TRUE);
    // Zeroed so that a reply shorter than four bytes leaves the high bytes at 0.
    BYTE abyValue[4] = {};
    const BOOL bSent = device.SendObjectRequest(KIND_CHASSIS_SIZE_GET, 1, 0, abyValue, sizeof(abyValue));
    device.Close();
    // A failed read, or a reply without any size, leaves the text empty rather than showing a made-up size.
    if (!bSent || device.GetStatus() != 0 || device.GetEipStatus() != 0 || device.GetReplySize() == 0) {
        // When both statuses are zero, the failure is an unsent or empty reply and is reported as
        // STATUS_EMPTY_REPLY; otherwise the device status is reported.
        const DWORD dwStatus = device.GetStatus() == 0 && device.GetEipStatus() == 0 ? STATUS_EMPTY_REPLY
                                                                                     : device.GetStatus();
        CheckOnlineCommandStatus(dwStatus, device.GetEipStatus(), IDS_TOOL_GET_CHASSIS_SIZE, device.GetErrorText());
        m_strModuleChassisSize.Empty();
    } else {
        DWORD dwValue = 0;
        // The four bytes are read in the machine's byte order and shown less one, like the
        // configured size: a reply of 5 shows 4.
        std::memcpy(&dwValue, abyValue, sizeof(dwValue));
        m_strModuleChassisSize = CheckedFormat("%d", static_cast<int>(dwValue) - 1);
    }
    UpdateData(FALSE);
}

// Remove and Insert act only on BN_CLICKED, while Up, Down, Set and Get also act on
// BN_DOUBLECLICKED. A chassis pick acts on CBN_SELENDOK. Anything not handled here goes on to
// CHelpPage::OnCommand.
BOOL CPageChassis::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nId = LOWORD(wParam);
    const UINT nCode = HIWORD(wParam);
    BOOL bHandled = TRUE;
    GuardedPageCall("chassis page", [&] {
        if (nCode == BN_CLICKED || nCode == BN_DOUBLECLICKED) {
            switch (nId) {
            case IDC_REMOVE: if (nCode == BN_CLICKED) OnRemoveModule(); break;
            case IDC_INSERT: if (nCode == BN_CLICKED) OnInsertModule(); break;
            case IDC_DOWN: MoveModule(FALSE); break;
            case IDC_UP: MoveModule(TRUE); break;
            case IDC_SET: OnSetChassisSize(); break;
            case IDC_GET: OnGetChassisSize(); break;
            default: bHandled = FALSE; break;
            }
        } else if (nId == IDC_CHASSIS && nCode == CBN_SELENDOK) {
            OnSelEndOkChassis();
        } else {
            bHandled = FALSE;
        }
    });
    return bHandled ? TRUE : CHelpPage::OnCommand(wParam, lParam);
}

// Selection changes in the slot list refresh the buttons but are still passed on to CHelpPage.
// Drags, double-clicks and keys are ignored in diagnostic mode. Otherwise Delete in the slot list
// removes, and Insert or a double-click in the module list inserts. Handled notifications set
// *pResult to 0 and stop here.
BOOL CPageChassis::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
    if (pHeader == nullptr)
        return CHelpPage::OnNotify(wParam, lParam, pResult);
    const UINT nId = static_cast<UINT>(pHeader->idFrom);
    const UINT nCode = pHeader->code;
    BOOL bHandled = FALSE;
    GuardedPageCall("chassis page", [&] {
        if (nId == IDC_CONFIGURED && nCode == LVN_ITEMCHANGED) {
            UpdateButtons();
        } else if (nId == IDC_AVAILABLE && nCode == LVN_BEGINDRAG && !IsDiagnosticMode()) {
            OnBeginDragAvailable(reinterpret_cast<const NMLISTVIEW*>(lParam));
            bHandled = TRUE;
        } else if (nId == IDC_AVAILABLE && nCode == NM_DBLCLK && !IsDiagnosticMode()) {
            OnInsertModule();
            bHandled = TRUE;
        } else if (nCode == LVN_KEYDOWN && !IsDiagnosticMode()) {
            const auto* pKey = reinterpret_cast<NMLVKEYDOWN*>(lParam);
            if (nId == IDC_CONFIGURED && pKey->wVKey == VK_DELETE) {
                OnRemoveModule();
                bHandled = TRUE;
            } else if (nId == IDC_AVAILABLE && pKey->wVKey == VK_INSERT) {
                OnInsertModule();
                bHandled = TRUE;
            }
        }
    });
    if (bHandled) {
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    return CHelpPage::OnNotify(wParam, lParam, pResult);
}

// Remembers the dragged row and captures the mouse, so the page itself gets the moves and the
// button release wherever the pointer goes. m_nDropRow starts at -1, so a drop between rows falls
// back to the selected slot.
void CPageChassis::OnBeginDragAvailable(const NMLISTVIEW* pInfo)
{
    m_nDragRow = pInfo->iItem;
    m_bDragging = TRUE;
    m_nDropRow = -1;
    SetCapture();
}

// point is in page client coordinates. It counts as over the slot list only when the window under
// it is the list itself.
BOOL CPageChassis::IsOverConfigured(CPoint point)
{
    ClientToScreen(&point);
    return m_lstConfigured.m_hWnd != nullptr && WindowFromPoint(point) == m_lstConfigured.m_hWnd;
}

void CPageChassis::OnMouseMove(UINT nFlags, CPoint point)
{
    // The drop row is marked by selecting it. The previous drop row is unselected, the row under
    // the pointer is selected, and m_nDropRow becomes -1 between rows. The drop cursor appears
    // only when some slot is empty.
    if (m_bDragging) {
        GuardedPageCall("chassis page", [&] {
            if (IsOverConfigured(point)) {
                if (m_nDropRow >= 0) {
                    m_lstConfigured.SetItemState(m_nDropRow, 0, LVIS_SELECTED);
                    m_lstConfigured.Update(m_nDropRow);
                }
                CPoint ptList = point;
                ClientToScreen(&ptList);
                m_lstConfigured.ScreenToClient(&ptList);
                m_nDropRow = m_lstConfigured.HitTest(ptList);
                if (m_nDropRow >= 0) {
                    m_lstConfigured.SetItemState(m_nDropRow, LVIS_SELECTED, LVIS_SELECTED);
                    m_lstConfigured.Update(m_nDropRow);
                }
                m_lstConfigured.UpdateWindow();
                if (HasEmptyRow())
                    SetCursor(m_hDropCursor);
            } else {
                SetCursor(m_hNoDropCursor);
            }
        });
    }
    CHelpPage::OnMouseMove(nFlags, point);
}

// Capture and the drag flag are given up before the insert runs, so a message box shown during the
// insert does not open with the mouse still captured. A release outside the slot list inserts
// nothing.
void CPageChassis::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bDragging) {
        ReleaseCapture();
        m_bDragging = FALSE;
        SetCursor(nullptr);
        GuardedPageCall("chassis page", [&] {
            if (IsOverConfigured(point)) {
                // The drop row's highlight is removed, but m_nDropRow is kept until after
                // OnInsertModule, which uses it as the wanted slot.
                if (m_nDropRow >= 0)
                    m_lstConfigured.SetItemState(m_nDropRow, 0, LVIS_SELECTED);
                // The list may have followed the pointer before the page took the mouse: the dragged
                // module is the one inserted.
                if (m_nDragRow >= 0 && m_nDragRow < m_lstAvailable.GetItemCount()) {
                    m_lstAvailable.SetItemState(-1, 0, LVIS_SELECTED);
                    m_lstAvailable.SetItemState(m_nDragRow, LVIS_SELECTED | LVIS_FOCUSED,
                                                LVIS_SELECTED | LVIS_FOCUSED);
                }
                OnInsertModule();
            }
        });
        // Reset so that later inserts start from the selected slot again.
        m_nDropRow = -1;
    }
    CHelpPage::OnLButtonUp(nFlags, point);
}

TARVIC_TEMPLATE_SOURCE(&RegisterChassisTemplate);
