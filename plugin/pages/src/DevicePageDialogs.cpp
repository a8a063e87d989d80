/*
 * Holds the device pages' small dialogs: the choice of a connection to add, the choice of an EDS
 * from the library catalog, the choice of a synchronise direction, and a modeless busy window
 * shown while the library loads. Every constructor first calls RegisterDevicePageDialogs, so that
 * the dialog templates are registered whichever dialog is built first. InstallWaitLoadDlg hands
 * the library three callbacks: show, step and hide. These share one busy window and a nesting
 * depth, so that nested loads reuse the window and only the outermost hide destroys it.
 */
#include "pages/DevicePageDialogs.h"
#include "pages/PagesResource.h"

#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPDevice.h"
#include "edscore/UserParamConnection.h"
#include "user/UserRuleLoadEds.h"
#include "user/UserRules.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// There are four templates in the pages' JSON format. The last has no caption and two empty
// labels, which are filled at run time.
const char kTemplates[] = R"json({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [
    {"id": 280, "title": "Select the connection to add", "size": [226, 62],
     "font": {"face": "MS Sans Serif", "size": 8},
     "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
     "controls": [
       {"id": -1, "class": "STATIC", "text": "Connection to Add :", "style": ["SS_LEFT"], "rect": [7, 9, 80, 8]},
       {"id": 11142, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_VSCROLL", "WS_TABSTOP"],
        "rect": [90, 7, 129, 90]},
       {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [59, 38, 50, 14]},
       {"id": 2, "class": "BUTTON", "text": "Cancel", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [117, 38, 50, 14]}
     ]},
    {"id": 11491, "title": "Choose an EDS", "size": [226, 62],
     "font": {"face": "MS Sans Serif", "size": 8},
     "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
     "controls": [
       {"id": -1, "class": "STATIC", "text": "EDS Name:", "style": ["SS_LEFT"], "rect": [7, 9, 56, 8]},
       {"id": 11490, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_VSCROLL", "WS_TABSTOP"],
        "rect": [66, 7, 153, 90]},
       {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [59, 38, 50, 14]},
       {"id": 2, "class": "BUTTON", "text": "Cancel", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [117, 38, 50, 14]}
     ]},
    {"id": 284, "title": "Synchronize Action", "size": [226, 106],
     "font": {"face": "MS Sans Serif", "size": 8},
     "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
     "controls": [
       {"id": -1, "class": "STATIC",
        "text": "At least one value from device is different from Tarvic value.\n\nWhat would you like to do :",
        "style": ["SS_LEFT"], "rect": [7, 7, 212, 34]},
       {"id": 11149, "class": "BUTTON", "text": "Send Values (Tarvic to Device)",
        "style": ["BS_AUTORADIOBUTTON", "WS_GROUP", "WS_TABSTOP"], "rect": [17, 46, 190, 10]},
       {"id": 11150, "class": "BUTTON", "text": "Receive Values (Device to Tarvic)",
        "style": ["BS_AUTORADIOBUTTON"], "rect": [17, 60, 190, 10]},
       {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP", "WS_GROUP"],
        "rect": [59, 84, 50, 14]},
       {"id": 2, "class": "BUTTON", "text": "Cancel", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [117, 84, 50, 14]}
     ]},
    {"id": 11302, "title": "", "size": [220, 64],
     "font": {"face": "MS Sans Serif", "size": 8},
     "style": ["WS_POPUP", "WS_VISIBLE", "WS_BORDER", "DS_MODALFRAME", "DS_SETFONT"],
     "controls": [
       {"id": 11143, "class": "STATIC", "text": "", "style": ["SS_CENTER"], "rect": [7, 6, 206, 20]},
       {"id": 11144, "class": "STATIC", "text": "", "style": ["SS_LEFT", "SS_SUNKEN"], "rect": [7, 32, 206, 22]}
     ]}
  ]
})json";

// Gives the selected row's item data, or 0 when nothing is selected, along with the row index; -1
// means no selection.
int SelectedData(CComboBox& combo, DWORD_PTR& dwData)
{
    const int nSel = combo.GetCurSel();
    dwData = nSel >= 0 ? combo.GetItemData(nSel) : 0;
    return nSel;
}

// A configured connection whose symbol stays hidden does not go by a symbol.
BOOL HasNonSymbolicConnection(CAppParamGroup* pDisplay)
{
    // Each child without a group or without GEN_SYMBOL is passed over. The first one whose symbol
    // is flagged hidden ends the search with TRUE.
    POSITION pos = pDisplay->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pDisplay->GetNextPtr(pos);
        CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
        CAppParam* pSymbol = nullptr;
        if (pGroup != nullptr && pGroup->GetAt("GEN_SYMBOL", pSymbol) && pSymbol != nullptr &&
            pSymbol->IsFlagsEnable(CAppParam::EN_FLAG_HIDDEN))
            return TRUE;
    }
    return FALSE;
}

} // namespace

void RegisterDevicePageDialogs()
{
    ST_DLG_TEMPLATE tpl;
    // When two of the document's ids are found, the whole document is taken as registered and is
    // not loaded again. A document that fails to load throws with the loader's error text.
    if (CDialogTemplates::Find(AfxGetThisInstance(), CWaitLoadDlg::IDD, tpl) &&
        CDialogTemplates::Find(AfxGetThisInstance(), CSelectConnectionDlg::IDD, tpl))
        return;
    CString strError;
    if (!LoadPagesTemplates(kTemplates, &strError))
        throw CAppException("devicepagedialogs", __LINE__, strError);
}

// --- CSelectConnectionDlg ----------------------------------------------------

CSelectConnectionDlg::CSelectConnectionDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    RegisterDevicePageDialogs();
}

void CSelectConnectionDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // m_nSelection follows the combo both ways: it is read from the combo when saving and written
    // to it when loading.
    DDX_Control(pDX, IDC_CONNECTIONS, m_cboConnections);
    if (pDX->m_bSaveAndValidate)
        m_nSelection = m_cboConnections.GetCurSel();
    else
        m_cboConnections.SetCurSel(m_nSelection);
}

BOOL CSelectConnectionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CAppParamGroup* pDisplay = ChildGroup(m_pNode, KEY_DISPLAYGRP_CONN);
    // With no connection display group, or with no offered connections below, the combo stays
    // empty.
    if (pDisplay == nullptr)
        return TRUE;
    const BOOL bShowAll = IsGenericDisplayAll(m_pNode) || IsAdvanceGenericDevice(m_pNode);
    const BOOL bGeneric = IsGenericDevice(m_pNode);
    BOOL bData = FALSE;
    BOOL bStatus = FALSE;
    // bData and bStatus are filled only for a generic device. Below, they drop an offered
    // connection whose name holds "Status" when bStatus is set, and any other connection when
    // bData is set.
    if (bGeneric)
        FindStatusParams(bData, bStatus, pDisplay);
    const BOOL bNonSymbolic = HasNonSymbolicConnection(pDisplay);
    CAppParamGroup* pOffered = ChildGroup(m_pNode, EDS_CONNECTIONMANAGER);
    if (pOffered == nullptr)
        return TRUE;
    // The adapter's rack connection only serves modules that ride one.
    const BOOL bRackOffered = m_pRack != nullptr && m_pDevice != nullptr &&
                              FindSameModuleConnection(m_pRack, m_pDevice, nullptr);

    int nRackRow = -1;
    int nOwnerRow = -1;
    POSITION pos = pOffered->GetStartPosition();
    while (pos != nullptr) {
        auto* pConnection = dynamic_cast<CUserParamConnection*>(pOffered->GetNextPtr(pos));
        if (pConnection == nullptr || !pConnection->IsValid())
            continue;
        const CString strName = pConnection->GetName(nullptr);
        CString strPath;
        BYTE byKind = 0;
        pConnection->GetPath(strPath, byKind);
        // For a plain device not set to show everything, one non-symbolic configured connection
        // limits the offer to connections whose path is "SYMBOL_ANSI".
        if (!bShowAll && !bGeneric && bNonSymbolic && strPath != "SYMBOL_ANSI")
            continue;
        if (bGeneric && ((strName.Find("Status") >= 0 && bStatus) || (strName.Find("Status") < 0 && bData)))
            continue;
        const int nKind = pConnection->GetRackOptimization();
        if (nKind == EN_CONN_TYPE_RACK_OPT_EDS && !bRackOffered)
            continue;
        const int nRow = m_cboConnections.AddString(strName);
        m_cboConnections.SetItemData(nRow, reinterpret_cast<DWORD_PTR>(pConnection));
        if (nKind == EN_CONN_TYPE_RACK_OPT_MODULE || nKind == EN_CONN_TYPE_RACK_OPT_EDS)
            nRackRow = nRow;
        else if (nKind == EN_CONN_TYPE_EXCLUSIVE_OWNER && nOwnerRow < 0)
            nOwnerRow = nRow;
    }
    // The default row is the last rack-optimised row added, otherwise the first exclusive owner,
    // otherwise row 0. For example, rows owner(0), rack(1), owner(2) give row 1. An empty combo
    // gets -1.
    m_nSelection = nRackRow >= 0 ? nRackRow : (nOwnerRow >= 0 ? nOwnerRow : 0);
    m_cboConnections.SetCurSel(m_cboConnections.GetCount() > 0 ? m_nSelection : -1);
    return TRUE;
}

void CSelectConnectionDlg::OnOK()
{
    DWORD_PTR dwData = 0;
    m_nSelection = SelectedData(m_cboConnections, dwData);
    // With no row selected, m_pSelected keeps whatever it held, and the dialog still ends with
    // IDOK.
    if (m_nSelection >= 0)
        m_pSelected = reinterpret_cast<CUserParamConnection*>(dwData);
    EndDialog(IDOK);
}

// --- CChooseEdsDlg -----------------------------------------------------------

CChooseEdsDlg::CChooseEdsDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    RegisterDevicePageDialogs();
}

void CChooseEdsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDS, m_cboEds);
}

BOOL CChooseEdsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const int nUseCatalog = GetDisplayOptionValue("DISPLAY_CATALOG_PRODUCT");
    XML_ELEMENT* pDocument = GetLibraryCatalog().GetDocument();
    for (XML_ELEMENT* pEntry = pDocument != nullptr ? XmlGetFirstChild(pDocument, "List_EDS\\Module") : nullptr;
         pEntry != nullptr; pEntry = XmlGetNextSibling(pEntry)) {
        // An entry without EDS_Type counts as type 2. Only type 2 entries with a non-blank label
        // are listed, and each row's data points at its element in the catalog document.
        int32_t nType = 2;
        XmlGetAttributeLong(pEntry, "", "EDS_Type", &nType, 2);
        if (nType != 2)
            continue;
        CString strLabel;
        GetCatalogEntryLabel(strLabel, pEntry, nUseCatalog);
        strLabel.Trim();
        if (strLabel.IsEmpty())
            continue;
        const int nRow = m_cboEds.AddString(strLabel);
        m_cboEds.SetItemData(nRow, reinterpret_cast<DWORD_PTR>(pEntry));
    }
    m_cboEds.SetCurSel(m_cboEds.GetCount() > 0 ? 0 : -1);
    return TRUE;
}

void CChooseEdsDlg::OnOK()
{
    DWORD_PTR dwData = 0;
    m_nSelection = SelectedData(m_cboEds, dwData);
    EndDialog(IDOK);
    if (m_nSelection >= 0)
        m_pSelected = reinterpret_cast<XML_ELEMENT*>(dwData);
}

// --- CSynchronizeDlg ---------------------------------------------------------

CSynchronizeDlg::CSynchronizeDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    RegisterDevicePageDialogs();
}

void CSynchronizeDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate) {
        // Receive is checked first, so it wins if both buttons read checked. With neither checked
        // the result is -1. Otherwise 0 means send and 1 means receive.
        m_nDirection = IsDlgButtonChecked(IDC_RECEIVE) ? 1 : (IsDlgButtonChecked(IDC_SEND) ? 0 : -1);
    } else {
        CheckDlgButton(IDC_SEND, m_nDirection == 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_RECEIVE, m_nDirection == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

// --- CWaitLoadDlg ------------------------------------------------------------

CWaitLoadDlg::CWaitLoadDlg()
{
    RegisterDevicePageDialogs();
}

CWaitLoadDlg::~CWaitLoadDlg()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
    GiveOwnerBack();
}

void CWaitLoadDlg::GiveOwnerBack()
{
    // The owner is enabled again only when this window disabled it. Clearing the flag lets the
    // destructor, DestroyWindow and a failed Show all call this without enabling an owner twice.
    if (m_bOwnerDisabled && m_pOwner != nullptr && m_pOwner->m_hWnd != nullptr)
        m_pOwner->EnableWindow(TRUE);
    m_bOwnerDisabled = FALSE;
    m_pTypeAhead.reset();
}

void CWaitLoadDlg::Show(const CString& strLine, const CString& strTitle)
{
    m_pOwner = CWnd::GetSafeOwner(nullptr);
    // An owner that is already disabled is left alone, so giving it back later does not enable it.
    if (m_pOwner != nullptr && m_pOwner->IsWindowEnabled()) {
        m_pOwner->EnableWindow(FALSE);
        m_bOwnerDisabled = TRUE;
    }
    if (!Create(IDD, m_pOwner)) {
        GiveOwnerBack();
        return;
    }
    m_pTypeAhead = std::make_unique<CTypeAhead>(GetSafeHwnd());
    SetLine(strLine);
    SetDlgItemText(IDC_TITLE, strTitle);
    PumpWaitingMessages();
}

void CWaitLoadDlg::OnCancel()
{
    // Escape must not end a load half-way.
}

BOOL CWaitLoadDlg::DestroyWindow()
{
    GiveOwnerBack();
    return CDialog::DestroyWindow();
}

void CWaitLoadDlg::SetText1(const CString& strText)
{
    // Waiting messages run before the window is touched, because one of them may destroy it; the
    // m_hWnd test comes after the pump for that reason.
    PumpWaitingMessages();
    if (m_hWnd != nullptr)
        SetLine(strText);
}

void CWaitLoadDlg::SetLine(const CString& strText)
{
    CWnd* pLine = GetDlgItem(IDC_LINE);
    auto* pLabel = pLine != nullptr ? qobject_cast<QLabel*>(pLine->m_hWnd) : nullptr;
    // A line control that is not a QLabel gets the text as it is, with no wrapping or shortening.
    if (pLabel == nullptr) {
        SetDlgItemText(IDC_LINE, strText);
        return;
    }
    // A long file name (a word as wide as the line) is broken where the line ends, so that it shows whole on
    // the label's two lines; longer still, it is shortened in its middle to what fills both lines, and the tip
    // holds it whole.
    const QString str = QString::fromUtf8(strText.GetString());
    const QFontMetrics fm(pLabel->font());
    // The room QLabel leaves its text: within the sunken frame, half an "x" in from it.
    const int nIndent = pLabel->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const int nWidth = pLabel->contentsRect().width() - nIndent - 2;
    // This is how many lines fit. For a height of 30, an indent of 3, leading 0 and line spacing
    // 13, the count is (30-3+0+1)/13 = 2. It is never less than 1.
    const int nLines = std::max(1, (pLabel->contentsRect().height() - nIndent + fm.leading() + 1) / fm.lineSpacing());
    // Lays the text out at nWidth in the given wrap mode and returns each line's characters,
    // trimmed.
    const auto wrapped = [&](const QString& strLaid, QTextOption::WrapMode enMode) {
        QTextLayout layout(strLaid, pLabel->font());
        QTextOption option;
        option.setWrapMode(enMode);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(nWidth);
            lines << strLaid.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    };
    // At its words first; a name that has none to break at fills the first line.
    const auto fitted = [&](const QString& strLaid, QStringList& laid) {
        laid = wrapped(strLaid, QTextOption::WrapAtWordBoundaryOrAnywhere);
        if (laid.size() > nLines)
            laid = wrapped(strLaid, QTextOption::WrapAnywhere);
        // laid keeps the last layout tried, even when it has too many lines, so callers take it
        // only after a TRUE result.
        return laid.size() <= nLines;
    };
    QStringList lines;
    const bool bWhole = fitted(str, lines);
    if (!bWhole) {
        // Its start and end as long as the lines hold them: as many characters of each as fit, then one more
        // at either side while one fits, so that no room is left on either line. A surrogate pair is kept whole.
        using Kept = std::pair<qsizetype, qsizetype>;
        const auto kept = [&](qsizetype nStart, qsizetype nEnd) {
            // A cut that would fall inside a surrogate pair takes one more character. At the start
            // that is the low surrogate; at the end it is the high surrogate before the first kept
            // character.
            if (nStart > 0 && nStart < str.size() && str.at(nStart).isLowSurrogate())
                ++nStart;
            if (nEnd > 0 && nEnd < str.size() && str.at(str.size() - nEnd).isLowSurrogate())
                ++nEnd;
            return Kept(nStart, nEnd);
        };
        QStringList laid;
        const auto fits = [&](const Kept& k) {
            // Keeping the whole string is never accepted here, so the search's upper bound of
            // str.size() never fits.
            return k.first + k.second < str.size() &&
                   fitted(str.left(k.first) + QChar(0x2026) + str.right(k.second), laid);
        };
        qsizetype nFits = 0;
        qsizetype nTooMany = str.size();
        // Binary search on the total number of characters kept, split with the odd one going to
        // the start. For example, a middle of 21 keeps 11 leading and 10 trailing characters.
        // nFits is assumed to fit, and nTooMany is known not to.
        while (nTooMany - nFits > 1) {
            const qsizetype nMiddle = (nFits + nTooMany) / 2;
            if (fits(kept((nMiddle + 1) / 2, nMiddle / 2)))
                nFits = nMiddle;
            else
                nTooMany = nMiddle;
        }
        Kept best = kept((nFits + 1) / 2, nFits / 2);
        // Runs again only to leave best's layout in laid, since the last probe of the search may
        // have been a failing one.
        fits(best);
        lines = laid;
        for (bool bGrown = true; bGrown;) {
            bGrown = false;
            // The start is tried first, so when only one more character fits, it goes to the
            // start. The loop stops when neither side can grow.
            for (const Kept& more : {kept(best.first + 1, best.second), kept(best.first, best.second + 1)}) {
                if (fits(more)) {
                    best = more;
                    lines = laid;
                    bGrown = true;
                    break;
                }
            }
        }
    }
    const QString strShown = lines.join(QLatin1Char('\n'));
    SetDlgItemText(IDC_LINE, CString(strShown.toUtf8().constData()));
    // The tooltip carries the full text only when the shown text was shortened; otherwise it is
    // cleared.
    pLabel->setToolTip(bWhole ? QString() : str);
}

void CWaitLoadDlg::SetText2(const CString& strText)
{
    // Same order as SetText1: pump first, then write only if the window still exists.
    PumpWaitingMessages();
    if (m_hWnd != nullptr)
        SetDlgItemText(IDC_TITLE, strText);
}

void InstallWaitLoadDlg()
{
    // One busy window at a time. Its texts let the waiting messages run, and one of them may start
    // another load (an analysis, a reload) while the window is being written: that load shares the window
    // and leaves it to the outer one, which alone destroys it, once no text is being set.
    struct ST_WAIT
    {
        std::unique_ptr<CWaitLoadDlg> pDlg;
        int nDepth = 0;
    };
    // This is static, so the window and depth are shared by every callback the library calls.
    static ST_WAIT s_wait;
    ST_LIBRARY_WAIT wait;
    wait.show = [](const CString& strTitle, const CString& strText) {
        // The seam's text is the upper line, its title the lower one.
        if (s_wait.nDepth++ == 0) {
            s_wait.pDlg = std::make_unique<CWaitLoadDlg>();
            s_wait.pDlg->Show(strTitle, strText);
            return;
        }
        if (s_wait.pDlg)
            s_wait.pDlg->SetText2(strText);
        if (s_wait.pDlg)
            s_wait.pDlg->SetText1(strTitle);
    };
    wait.step = [](const CString& strText) {
        if (s_wait.pDlg)
            s_wait.pDlg->SetText1(strText);
    };
    wait.hide = [] {
        // A hide with no open show does nothing. For show, show, hide, hide, the window is
        // destroyed on the second hide.
        if (s_wait.nDepth > 0 && --s_wait.nDepth == 0)
            s_wait.pDlg.reset();
    };
    SetLibraryWait(std::move(wait));
}

TARVIC_TEMPLATE_SOURCE(&RegisterDevicePageDialogs);
