/*
 * Edits a module's General page: a read-only name, a comment, the slot the module occupies in its
 * chassis, and a Reset Module button. OnInitDialog reads the name, comment, connecting offset and
 * slot width into members. It then calls FillSlotCombo, which finds the rack (the module's parent)
 * and the device (the rack's parent). FillSlotCombo records the rack's slot groups in the parallel
 * vectors m_slotGroups and m_slotNumbers and lists only the slots the module may take. IsSpanFree
 * and MoveModuleToSlot rely on these members, so they must be used after FillSlotCombo. Picking a
 * slot only locks the sheet's next and previous buttons; ApplySlotChange is what moves the module.
 */
#include "pages/PageGeneralModule.h"

#include "pages/ChassisSlots.h"
#include "pages/NextPrevSheet.h"
#include "pages/NodeSheets.h"
#include "pages/PageChassis.h"
#include "pages/PagesResource.h"

#include "common/LinkSeams.h"
#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "user/OnlineDevice.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPDevice.h"
#include "user/ToolEIPResource.h"
#include "user/ToolEIPStatus.h"

#include "vantor/AppException.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppResources.h"
#include "vantor/AppTools.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"
#include "platform/ui/WaitCursor.h"

#include <QByteArray>

namespace {

const char kTemplate[] = R"json({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{"id": 20147, "title": "General", "size": [290, 190],
    "font": {"face": "MS Sans Serif", "size": 8}, "style": ["WS_CHILD", "DS_SETFONT"],
    "controls": [
      {"id": -1, "class": "BUTTON", "text": "Module Designation", "style": ["BS_GROUPBOX"], "rect": [7, 7, 276, 140]},
      {"id": -1, "class": "STATIC", "text": "Module Name :", "style": ["SS_LEFT"], "rect": [15, 22, 60, 8]},
      {"id": 11018, "class": "EDIT", "style": ["ES_AUTOHSCROLL", "ES_READONLY", "WS_TABSTOP"],
       "exstyle": ["WS_EX_CLIENTEDGE"], "rect": [80, 20, 195, 12]},
      {"id": -1, "class": "STATIC", "text": "Comment :", "style": ["SS_LEFT"], "rect": [15, 40, 60, 8]},
      {"id": 11020, "class": "EDIT", "style": ["ES_MULTILINE", "ES_AUTOVSCROLL", "ES_WANTRETURN", "WS_VSCROLL",
       "WS_TABSTOP"], "exstyle": ["WS_EX_CLIENTEDGE"], "rect": [80, 38, 195, 80]},
      {"id": 11150, "class": "STATIC", "text": "Slot :", "style": ["SS_LEFT"], "rect": [15, 127, 60, 8]},
      {"id": 11140, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "CBS_SORT", "WS_VSCROLL", "WS_TABSTOP"],
       "rect": [80, 125, 80, 120]},
      {"id": 11151, "class": "BUTTON", "text": "&Reset Module", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"],
       "rect": [7, 155, 80, 14]}
    ]}]
})json";

void RegisterTemplate()
{
    // The template is registered under a fixed name rather than __FILE__.
    EnsurePagesTemplate(CPageGeneralModule::IDD, kTemplate, "pagegeneralmodule", __LINE__);
}

// A numeric key's value (and maximum), or the default when the group lacks it.
DWORD NumberOf(CAppParamGroup* pGroup, const char* pszKey, DWORD dwDefault, DWORD* pdwMax = nullptr)
{
    // The default comes back when the group is null, when the key is missing, or when the key
    // names a subgroup rather than a value.
    CAppParam* pParam = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
    if (pParam == nullptr || pParam->GetGroup() != nullptr)
        return dwDefault;
    DWORD dw = dwDefault;
    pParam->GetValue(dw);
    // *pdwMax is written only for a numeric parameter whose maximum is set and converts to a
    // 4-byte unsigned value; otherwise it keeps what it held.
    if (pdwMax != nullptr) {
        if (auto* pNumber = dynamic_cast<CAppParamNumeric*>(pParam)) {
            CAppVariant v = pNumber->GetMaxValue();
            if (!v.IsEmpty() && TryChangeType(v, VT_UI4))
                *pdwMax = v.ulVal;
        }
    }
    return dw;
}

CString FileOf(CAppParamGroup* pGroup, BOOL* pHas = nullptr)
{
    CString str;
    // pHas tells a missing INF_FILE_NAME apart from one that is present but empty; in both cases
    // the returned string is empty.
    const BOOL bHas = pGroup != nullptr && pGroup->GetValue(KEY_INF_FILE_NAME, str);
    if (pHas != nullptr)
        *pHas = bHas;
    return bHas ? str : CString();
}

} // namespace

CPageGeneralModule::CPageGeneralModule(CAppParam* pParam, CAppResources* pResources)
    : CHelpPage(IDD), m_pParam(pParam != nullptr ? pParam->GetGroup() : nullptr), m_pResources(pResources)
{
    RegisterTemplate();
    m_strHelpTopic = "Main GUI";
}

CAppParamGroup* CPageGeneralModule::GetHelpProfile()
{
    return m_pResources != nullptr && m_pParam != nullptr ? m_pResources->FindProfile(m_pParam) : nullptr;
}

void CPageGeneralModule::DoDataExchange(CDataExchange* pDX)
{
    CHelpPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_RESET, m_btnReset);
    DDX_Control(pDX, IDC_SLOT_LABEL, m_txtSlot);
    DDX_Control(pDX, IDC_SLOT, m_cboSlot);
    DDX_Text(pDX, IDC_NAME, m_strModuleName);
    DDX_Text(pDX, IDC_COMMENT, m_strComment);
    // This limit matches LimitText(255) in OnInitDialog, so typing and validation agree.
    DDV_MaxChars(pDX, m_strComment, 255);
}

BOOL CPageGeneralModule::OnInitDialog()
{
    CHelpPage::OnInitDialog();
    if (m_pParam == nullptr)
        return TRUE;
    m_strModuleName = GetSlotTakenText(m_pParam);
    m_pParam->GetValue(KEY_COMMENT, m_strComment);
    m_dwConnectingOffset = NumberOf(m_pParam, KEY_CONNECTING_SLOT, 0);
    // The return value is thrown away: only the key's maximum, written into m_dwWidth, is kept as
    // the number of slots the module spans.
    if (m_pParam->_GetAt(KEY_MULTIPLE_SLOT) != nullptr)
        NumberOf(m_pParam, KEY_MULTIPLE_SLOT, 0, &m_dwWidth);
    if (auto* pEdit = dynamic_cast<CEdit*>(GetDlgItem(IDC_COMMENT)))
        pEdit->LimitText(255);
    // The combo is filled before UpdateData(FALSE) copies the name and comment into their
    // controls.
    FillSlotCombo();
    // In diagnostic mode both the comment and the slot choice are locked.
    if (IsDiagnosticMode()) {
        if (auto* pEdit = dynamic_cast<CEdit*>(GetDlgItem(IDC_COMMENT)))
            pEdit->SetReadOnly(TRUE);
        m_cboSlot.EnableWindow(FALSE);
    }
    UpdateData(FALSE);
    return TRUE;
}

void CPageGeneralModule::LoadLegalSlots()
{
    // The legal-slot text stays empty when the module's file has no catalog entry. This reads
    // m_pRack, so it may only run after FillSlotCombo has set it.
    m_strLegalSlots.Empty();
    XML_ELEMENT* pEntry = FindCatalogEntry(FileOf(m_pParam), 0);
    if (pEntry != nullptr)
        CPageChassis::GetModuleLegalSlots(pEntry, m_strLegalSlots, FileOf(m_pRack));
}

void CPageGeneralModule::FillSlotCombo()
{
    // The combo and both vectors are cleared together so that index i still names the same slot in
    // each.
    m_cboSlot.ResetContent();
    m_slotGroups.clear();
    m_slotNumbers.clear();
    m_pRack = m_pParam->GetParent();
    CAppParamGroup* pDevice = m_pRack != nullptr ? m_pRack->GetParent() : nullptr;
    auto* pLabels = dynamic_cast<CAppParamEnumSingle*>(pDevice != nullptr ? pDevice->_GetAt(KEY_DISPLAY_SLOT) : nullptr);
    // A chassis read from the network keeps its modules where they are.
    if (m_pRack == nullptr || m_pRack->_GetAt(KEY_ONLINE_CHASSIS_SIZE) != nullptr || pLabels == nullptr) {
        m_cboSlot.ShowWindow(SW_HIDE);
        m_txtSlot.ShowWindow(SW_HIDE);
        m_bSlotHidden = TRUE;
        return;
    }
    LoadLegalSlots();
    // If the module has no identity key, the member keeps its current value.
    m_dwModuleIdentity = NumberOf(m_pParam, KEY_IDENTIFY_MODULE, m_dwModuleIdentity);

    POSITION pos = m_pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = m_pRack->GetNextPtr(pos);
        CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
        BOOL bHasFile = FALSE;
        FileOf(pGroup, &bHasFile);
        // Only groups that have both an INF_FILE_NAME key (its value may be empty) and an index
        // slot are treated as slots.
        if (pGroup == nullptr || !bHasFile || pGroup->_GetAt(KEY_INDEX_SLOT) == nullptr)
            continue;
        m_slotGroups.push_back(pGroup);
        m_slotNumbers.push_back(NumberOf(pGroup, KEY_INDEX_SLOT, 0));
    }

    CString strOwnLabel;
    for (size_t i = 0; i < m_slotGroups.size(); ++i) {
        CAppParamGroup* pGroup = m_slotGroups[i];
        const BOOL bOwn = pGroup == m_pParam;
        // A slot is offered if it is empty, is the module's own, or holds a group with the same
        // module identity. A slot holding some other module is skipped.
        if (!FileOf(pGroup).IsEmpty() && !bOwn && NumberOf(pGroup, KEY_IDENTIFY_MODULE, 0) != m_dwModuleIdentity)
            continue;
        const DWORD dwSlot = m_slotNumbers[i];
        // The slot must also have a display label and appear in the module's legal-slot text.
        if (dwSlot >= pLabels->GetCount() || !IsSlotInLegalText(m_strLegalSlots, dwSlot))
            continue;
        // A module wider than one slot needs its whole span to be free around that slot.
        if (m_dwWidth > 1 && !IsSpanFree(dwSlot))
            continue;
        DWORD dwValue = 0;
        CString strLabel;
        pLabels->GetEntry(dwSlot, dwValue, strLabel);
        // Two slot groups on one slot (a damaged rack) offer it once.
        if (m_cboSlot.FindStringExact(-1, strLabel) >= 0)
            continue;
        const int nRow = m_cboSlot.AddString(strLabel);
        // The combo sorts its items (CBS_SORT), so row numbers do not follow slot order; the slot
        // number itself is kept as item data.
        m_cboSlot.SetItemData(nRow, dwSlot);
        if (bOwn)
            strOwnLabel = strLabel;
    }
    // When the module's own slot was not offered, no row is selected.
    const int nOwn = strOwnLabel.IsEmpty() ? -1 : m_cboSlot.FindStringExact(-1, strOwnLabel);
    m_cboSlot.SetCurSel(nOwn);
}

// The span starts m_dwConnectingOffset slots below dwSlot and covers m_dwWidth slots. For example,
// offset 1 and width 3 at slot 5 checks slots 4, 5 and 6. Every slot in the span must exist in the
// rack and be empty, the module's own, or hold the same identity. A slot below the offset fails at
// once rather than letting the subtraction wrap.
BOOL CPageGeneralModule::IsSpanFree(DWORD dwSlot) const
{
    if (dwSlot < m_dwConnectingOffset)
        return FALSE;
    const DWORD dwFirst = dwSlot - m_dwConnectingOffset;
    for (DWORD s = dwFirst; s < dwFirst + m_dwWidth; ++s) {
        size_t i = 0;
        // The search stops at the first group with the wanted number.
        while (i < m_slotNumbers.size() && m_slotNumbers[i] != s)
            ++i;
        if (i == m_slotNumbers.size())
            return FALSE;
        CAppParamGroup* pGroup = m_slotGroups[i];
        if (!FileOf(pGroup).IsEmpty() && pGroup != m_pParam &&
            NumberOf(pGroup, KEY_IDENTIFY_MODULE, 0) != m_dwModuleIdentity)
            return FALSE;
    }
    return TRUE;
}

BOOL CPageGeneralModule::OnSetActive()
{
    // Reset is allowed only while the driver is online, and this is checked again each time the
    // page becomes active.
    m_btnReset.EnableWindow(CNodeSheets::IsDriverOnline());
    return CHelpPage::OnSetActive();
}

BOOL CPageGeneralModule::OnKillActive()
{
    // If validation fails, the page stays active and nothing is written.
    if (!UpdateData(TRUE))
        return FALSE;
    // The comment is written back only when the module group already has a comment key.
    if (m_pParam != nullptr && m_pParam->_GetAt(KEY_COMMENT) != nullptr)
        m_pParam->SetValue(KEY_COMMENT, m_strComment);
    return CHelpPage::OnKillActive();
}

BOOL CPageGeneralModule::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_RESET && HIWORD(wParam) == BN_CLICKED) {
        GuardedPageCall("module page", [this] { OnResetModule(); });
        return TRUE;
    }
    if (LOWORD(wParam) == IDC_SLOT && HIWORD(wParam) == CBN_SELENDOK) {
        OnSelEndOkSlot();
        return TRUE;
    }
    return CHelpPage::OnCommand(wParam, lParam);
}

void CPageGeneralModule::OnSelEndOkSlot()
{
    // The new slot is applied by OK only: leaving for another node's sheet would drop it.
    if (auto* pSheet = dynamic_cast<CNextPrevSheet*>(GetParentSheet()))
        pSheet->DisableNextPrevious();
}

void CPageGeneralModule::ApplySlotChange()
{
    // Nothing is done before the window exists, or when no slot is selected.
    if (m_hWnd == nullptr || m_pParam == nullptr || m_cboSlot.GetCount() == 0 || m_cboSlot.GetCurSel() < 0)
        return;
    const DWORD dwNew = static_cast<DWORD>(m_cboSlot.GetItemData(m_cboSlot.GetCurSel()));
    const DWORD dwOld = NumberOf(m_pParam, KEY_INDEX_SLOT, 0);
    // This requires the offset to be below the width. For example, width 3 and offset 1 gives one
    // part before the chosen slot, one after it, and three parts to move.
    if (dwNew != dwOld && m_dwWidth >= 1 && m_dwConnectingOffset < m_dwWidth)
        MoveModuleToSlot(dwOld, dwNew, m_dwConnectingOffset, m_dwWidth - m_dwConnectingOffset - 1, m_dwWidth);
}

// Moves one part of the module for each pass. Going down, the lowest part moves first (dwOld -
// dwBefore); going up, the highest part moves first, so that a part never lands on a slot another
// part still holds. When a counter passes zero it wraps, and the unsigned sum wraps with it. For
// example, going up from slot 5 with before 1 and after 1, the parts taken are 6, then 5, then 4.
void CPageGeneralModule::MoveModuleToSlot(DWORD dwOld, DWORD dwNew, DWORD dwBefore, DWORD dwAfter, DWORD dwLeft)
{
    const BOOL bDown = dwNew < dwOld;
    while (dwLeft > 0) {
        const DWORD dwFrom = bDown ? dwOld - dwBefore : dwOld + dwAfter;
        const DWORD dwTo = bDown ? dwNew - dwBefore : dwNew + dwAfter;
        CAppParamGroup* pPart = nullptr;
        CAppParamGroup* pAtDestination = nullptr;
        POSITION pos = m_pRack->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* pChild = m_pRack->GetNextPtr(pos);
            CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
            if (pGroup == nullptr || pGroup->_GetAt(KEY_INDEX_SLOT) == nullptr)
                continue;
            const DWORD dwSlot = NumberOf(pGroup, KEY_INDEX_SLOT, 0);
            // A group counts as the part only if it has a file and is the module itself or shares
            // its identity. A group counts as the destination only if it is not the module and is
            // either empty or a different module.
            if (pPart == nullptr && dwSlot == dwFrom && !FileOf(pGroup).IsEmpty() &&
                (pGroup == m_pParam || NumberOf(pGroup, KEY_IDENTIFY_MODULE, 0) == m_dwModuleIdentity))
                pPart = pGroup;
            else if (pAtDestination == nullptr && dwSlot == dwTo && pGroup != m_pParam &&
                     (FileOf(pGroup).IsEmpty() || NumberOf(pGroup, KEY_IDENTIFY_MODULE, 0) != m_dwModuleIdentity))
                pAtDestination = pGroup;
        }
        // If no part sits at the expected slot, the move stops and whatever was already moved
        // stays moved.
        if (pPart == nullptr)
            return;
        if (pAtDestination != nullptr && FileOf(pAtDestination).IsEmpty()) {
            // The empty slot changes places with the part: no group is freed while the channel tree,
            // rebuilt once the sheet has ended, still shows it.
            pAtDestination->SetValue(KEY_INDEX_SLOT, dwFrom);
            pPart->SetValue(KEY_INDEX_SLOT, dwTo);
        } else {
            // Whatever else held the destination goes, so that no slot has two groups.
            if (pAtDestination != nullptr) {
                const CString strKey = pAtDestination->GetKey();
                // The foreign module's contents are cleared before it is removed from the rack by
                // key.
                pAtDestination->RemoveAll();
                m_pRack->RemoveParam(strKey);
            }
            pPart->SetValue(KEY_INDEX_SLOT, dwTo);
            // The slot the part left is filled with a new empty module, so the rack keeps a group
            // for every slot.
            AddModuleToChassis(GetEmptyText(), CString(), dwFrom, m_pRack);
        }
        if (bDown)
            --dwBefore;
        else
            --dwAfter;
        --dwLeft;
    }
}

void CPageGeneralModule::OnResetModule()
{
    // Nothing is sent unless the user confirms.
    if (CAppTools::MessageBoxA(LoadPagesString(IDS_PAGES_RESET_MODULE_ASK), MB_YESNO) != IDYES)
        return;
    CWaitCursor wait;
    // With the combo missing or hidden, there is no slot to address and the user is told so.
    const int nSel = m_cboSlot.m_hWnd != nullptr && !m_bSlotHidden ? m_cboSlot.GetCurSel() : -1;
    if (nSel < 0) {
        CAppTools::MessageBoxA(LoadPagesString(IDS_PAGES_NO_SLOT_NUMBER), MB_OK);
        return;
    }
    // The slot number is cut down to one byte for the request.
    const BYTE bySlot = static_cast<BYTE>(m_cboSlot.GetItemData(nSel));
    CAppParamGroup* pDevice = m_pRack != nullptr ? m_pRack->GetParent() : nullptr;
    // The request goes to the address in the device's NET_IPADDR array; a device without one
    // throws.
    auto* pAddress = dynamic_cast<CAppParamArray*>(pDevice != nullptr ? pDevice->_GetAt(KEY_NET_IPADDR) : nullptr);
    if (pAddress == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CByteArray arrAddress;
    pAddress->GetData(arrAddress);
    COnlineDevice device;
    device.Open(arrAddress, FALSE);
    // Identity, Reset, instance 1, routed to the slot through the backplane.
    device.SendObjectRequest(0x00010005, 1, bySlot, nullptr, 0);
    device.Close();
    // The request's status is checked only after the device is closed.
    CheckOnlineCommandStatus(device, IDS_TOOL_RESET_MODULE);
}

TARVIC_TEMPLATE_SOURCE(&RegisterTemplate);
