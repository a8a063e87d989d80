/*
 * Runs the dialog that lists the configuration folders under the configuration root and manages
 * them. Each row shows a folder's creation and change dates, description and board count, read
 * from its description file. The dialog creates, copies, renames, deletes, backs up and restores
 * configurations. FillList rereads the root and the ConfigPath parameter and rebuilds the rows;
 * every operation that changes the folders calls it again and then reselects its row by name.
 * Selecting a row puts its name and folder in the two text fields. Apply writes the name field,
 * upper-cased and joined to the root, to ConfigPath when it differs from the active name that the
 * last fill read. m_nSelected follows the list's selection and decides which buttons and menu
 * items are enabled.
 */
#include "ConfigManagerDlg.h"

#include "ConfigDialogs.h"
#include "ConfigManagerApp.h"
#include "ConfigNames.h"
#include "ConfigNameDlg.h"
#include "SelvaneResources.h"
#include "selvane/ConfigBackup.h"
#include "selvane/ConfigFolders.h"
#include "selvane/Selvane.h"
#include "selvane/SysParam.h"

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ui/Menu.h"

#include <QCursor>
#include <QPixmap>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The names no configuration can take, whatever the check before.
bool IsReservedUpper(const std::string& strUpper)
{
    // Callers pass an already upper-cased name. An empty name, "." and ".." are refused here; only
    // OnDuplicate also refuses "DEFAULT".
    return strUpper.empty() || strUpper == ".." || strUpper == ".";
}

// File-type filter for the restore dialog's file chooser: a label and a *.apa pattern, with the
// parts split by '|'.
const char kBackupFilter[] = "Backup Files (*.apa)|*.apa||";

// Name, creation and change dates, description, boards.
constexpr int kColumnCount = 5;

// The dialog widens when the list's columns, each as wide as what it shows, need more than the list
// has: the controls right of the list move, those under it that reach its right edge widen (starting
// in its left half) or move.
void WidenToColumns(QWidget* pDialog, CListCtrl& list)
{
    QTreeWidget* pTree = list.GetTreeWidget();
    if (pDialog == nullptr || pTree == nullptr)
        return;
    int cxColumns = 0;
    for (int nCol = 0; nCol < kColumnCount; ++nCol)
        cxColumns += list.GetColumnWidth(nCol);
    // The list's inner width as its geometry gives it (its viewport follows only once shown).
    const int dx = cxColumns - (pTree->width() - 2 * pTree->frameWidth());
    if (dx <= 0)
        return;
    const QRect rcList = pTree->geometry();
    // Only direct children of the dialog are checked. A child that starts left of the list's
    // middle and reaches its right edge (within one pixel) spans the list, so it is widened by dx.
    // A child that reaches that edge but starts further right only moves right by dx. Children
    // that end left of the edge stay where they are.
    for (QWidget* w : pDialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect rc = w->geometry();
        if (w == pTree || (rc.left() < rcList.center().x() && rc.right() >= rcList.right() - 1))
            w->setGeometry(rc.x(), rc.y(), rc.width() + dx, rc.height());
        else if (rc.right() >= rcList.right() - 1)
            w->move(rc.x() + dx, rc.y());
    }
    // A dialog of fixed width is given a new fixed width, because a plain resize would stay held
    // to the old maximum. Any other dialog is simply resized.
    if (pDialog->minimumWidth() == pDialog->maximumWidth())
        pDialog->setFixedWidth(pDialog->width() + dx);
    else
        pDialog->resize(pDialog->width() + dx, pDialog->height());
}

}

CConfigManagerDlg::CConfigManagerDlg(CWnd* pParentWnd) : CDialog(IDD_CONFIG_MANAGER, pParentWnd) {}

// Binds the list control and the two text fields; UpdateData(TRUE) copies the fields' text into
// m_strActiveName and m_strConfigPath.
void CConfigManagerDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONFIG_LIST, m_listConfig);
    DDX_Text(pDX, IDC_ACTIVE_NAME, m_strActiveName);
    DDX_Text(pDX, IDC_CONFIG_PATH, m_strConfigPath);
}

BOOL CConfigManagerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CConfigManagerApp& app = GetConfigManagerApp();
    m_listConfig.SetExtendedStyle(m_listConfig.GetExtendedStyle() | 0x220);
    m_imageList.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    m_imageList.Add(QPixmap::fromImage(SelvaneIcon()));
    m_listConfig.SetImageList(&m_imageList, LVSIL_SMALL);
    // The widths are those of the original font; a wider font still shows the titles and the dates whole.
    const int nDate = m_listConfig.GetStringWidth("00.00.0000") + 16;
    const struct
    {
        CString strTitle;
        int nWidth;
        int nAtLeast;
    } columns[] = {
        {app.LoadString(IDS_COL_AVAILABLE), 140, 0}, {app.LoadString(IDS_COL_CREATED), 70, nDate},
        {app.LoadString(IDS_COL_MODIFIED), 70, nDate}, {"Description", 110, 0}, {app.LoadString(IDS_COL_BOARDS), 70, 0},
    };
    int nCol = 0;
    for (const auto& c : columns) {
        // Each column takes the largest of its default width, its minimum and its title's width
        // plus 16. Example: a title 90 pixels wide in a 70-pixel column gives a width of 106.
        int nWidth = std::max({c.nWidth, c.nAtLeast, m_listConfig.GetStringWidth(c.strTitle) + 16});
        m_listConfig.InsertColumn(nCol++, c.strTitle, LVCFMT_LEFT, nWidth);
    }
    // Only the first fill sweeps the root and selects the active configuration.
    FillList(true);
    UpdateButtons();
    GotoDlgCtrl(&m_listConfig);
    // Returns FALSE because GotoDlgCtrl has already given the list the focus; TRUE would let the
    // dialog framework move the focus to the first control.
    return FALSE;
}

void CConfigManagerDlg::FillList(bool bFirst)
{
    SysInitLanguage();
    // The root is cleared first, so a failed GetConfigRoot leaves it empty both for the listing
    // and for Apply.
    m_strRoot.clear();
    // What a copy cut short left goes before the list is read (a copy still being built stays).
    std::vector<std::string> removed;
    // The sweep runs only on the first fill and only when the root was found; later refills do not
    // sweep.
    if (GetConfigRoot(m_strRoot) && bFirst)
        SweepConfigRoot(m_strRoot, &removed);
    // A restore into a new configuration cut short made none: the user is told.
    for (const std::string& strRemoved : removed)
        SelvaneMessageBoxText(GetConfigManagerApp().FormatString(IDS_RESTORE_CUT_REMOVED, strRemoved.c_str()),
                              MB_OK | MB_ICONEXCLAMATION);
    char szActive[SYS_VALUE_SIZE] = {};
    std::string strPath;
    m_strActiveAtFill.clear();
    // The active name is the part of ConfigPath after its last '/': "R/ABC" gives "ABC", and a
    // value with no '/' is taken whole. With no ConfigPath, both the name field and the path field
    // show empty.
    if (SysGetParam(SYS_PARAM_CONFIG_PATH, szActive, nullptr)) {
        strPath = szActive;
        size_t nSlash = strPath.find_last_of('/');
        m_strActiveAtFill = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    }
    m_strActiveName = m_strActiveAtFill.c_str();
    m_strConfigPath = strPath.c_str();
    SetDlgItemText(IDC_ACTIVE_NAME, m_strActiveName);
    SetDlgItemText(IDC_CONFIG_PATH, m_strConfigPath);

    // m_nSelected is reset along with the rows, so no old row index outlives the refill; callers
    // reselect afterwards.
    m_listConfig.DeleteAllItems();
    m_nSelected = -1;
    for (const std::string& strName : ListConfigs(m_strRoot)) {
        int nRow = m_listConfig.InsertItem(0, strName.c_str(), 0);
        std::string strFile = FolderOf(strName) + "/" + kDescCnfFile;
        const char* const keys[] = {kDescCreate, kDescModif, kDescDescription, kDescBoardNumber};
        // Columns 1 to 4 take the creation date, change date, description and board count from the
        // folder's description file, in the order the columns were created.
        for (int i = 0; i < 4; ++i)
            m_listConfig.SetItemText(nRow, i + 1, ReadDescCnf(strFile.c_str(), keys[i]));
    }
    // Every cell whole: a column widens to what its cells and its head need.
    for (int nCol = 0; nCol < kColumnCount; ++nCol) {
        // Each column is autosized to its cells and title but never left narrower than it was, so
        // columns only grow across refills.
        const int nWidth = m_listConfig.GetColumnWidth(nCol);
        m_listConfig.SetColumnWidth(nCol, LVSCW_AUTOSIZE_USEHEADER);
        if (m_listConfig.GetColumnWidth(nCol) < nWidth)
            m_listConfig.SetColumnWidth(nCol, nWidth);
    }
    // Widening runs after the autosize, so the dialog grows once the grown columns no longer fit
    // inside the list.
    WidenToColumns(m_hWnd, m_listConfig);
    if (bFirst) {
        // The active name is matched without regard to case, because ConfigPath holds it
        // upper-cased while the folder's own name may not be.
        int nRow = m_strActiveAtFill.empty() ? -1 : FindRow(m_strActiveAtFill, true);
        if (nRow >= 0)
            SelectRow(nRow);
    }
    UpdateButtons();
}

int CConfigManagerDlg::FindRow(const std::string& strName, bool bIgnoreCase) const
{
    // With bIgnoreCase, both sides go through UpperAscii; otherwise the match is exact. The first
    // matching row wins, and -1 means no match, which SelectRow ignores.
    std::string strWant = bIgnoreCase ? UpperAscii(strName) : strName;
    CListCtrl& list = const_cast<CListCtrl&>(m_listConfig);
    for (int i = 0; i < list.GetItemCount(); ++i) {
        std::string strRow = list.GetItemText(i, 0).str();
        if ((bIgnoreCase ? UpperAscii(strRow) : strRow) == strWant)
            return i;
    }
    return -1;
}

void CConfigManagerDlg::SelectRow(int nRow)
{
    // A row out of range, including -1 from a failed FindRow, leaves the selection as it is.
    if (nRow < 0 || nRow >= m_listConfig.GetItemCount())
        return;
    m_listConfig.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_listConfig.EnsureVisible(nRow, FALSE);
    // OnSelectionChanged is called directly, so m_nSelected and the two fields follow the new row
    // at once.
    OnSelectionChanged();
}

std::string CConfigManagerDlg::SelectedName() const
{
    if (m_nSelected < 0)
        return std::string();
    return const_cast<CListCtrl&>(m_listConfig).GetItemText(m_nSelected, 0).str();
}

void CConfigManagerDlg::OnSelectionChanged()
{
    // Takes the first selected row. The fields then show the selected configuration's name and
    // folder, and that name is what Apply will make active. With no selection, the fields keep
    // their last text.
    m_nSelected = m_listConfig.GetNextItem(-1, LVNI_SELECTED);
    if (m_nSelected >= 0) {
        std::string strName = SelectedName();
        m_strActiveName = strName.c_str();
        m_strConfigPath = FolderOf(strName).c_str();
        SetDlgItemText(IDC_ACTIVE_NAME, m_strActiveName);
        SetDlgItemText(IDC_CONFIG_PATH, m_strConfigPath);
    }
    UpdateButtons();
}

void CConfigManagerDlg::UpdateButtons()
{
    const bool bSelected = m_nSelected >= 0;
    auto enable = [this](int nID, bool bEnable) {
        if (CWnd* p = GetDlgItem(nID))
            p->EnableWindow(bEnable ? TRUE : FALSE);
    };
    enable(IDC_NEW, true);
    enable(IDC_DUPLICATE, bSelected);
    enable(IDC_RENAME, bSelected);
    // Delete stays disabled while only one configuration is listed, so the list can never be
    // emptied from this dialog. The Delete key and the context menu follow the same rule.
    enable(IDC_DELETE, bSelected && m_listConfig.GetItemCount() > 1);
    enable(IDC_PROPERTIES, bSelected);
    enable(IDC_BACKUP, bSelected);
    enable(IDC_RESTORE, true);
}

bool CConfigManagerDlg::IsEnabled(int nID) const
{
    CWnd* p = GetDlgItem(nID);
    return p && p->IsWindowEnabled();
}

void CConfigManagerDlg::Apply()
{
    // While the window exists, the name field is read again because it may have been typed in;
    // otherwise the last stored text is used.
    if (m_hWnd)
        GetDlgItemText(IDC_ACTIVE_NAME, m_strActiveName);
    std::string strUpper = UpperAscii(m_strActiveName.str());
    // Upper-cased names are compared, so a change of case alone writes nothing. Example: active
    // "ABC" at the last fill and "abc" in the field leave ConfigPath as it is.
    if (strUpper == UpperAscii(m_strActiveAtFill))
        return;
    // "ConfigPath" receives the upper-cased name; reading it finds the folder whatever its case.
    std::string strValue = m_strRoot + strUpper;
    // m_bChanged is set only when the parameter write succeeds.
    if (SysSetParam(SYS_PARAM_CONFIG_PATH, strValue.c_str(), nullptr))
        m_bChanged = true;
}

void CConfigManagerDlg::OnOK()
{
    Apply();
    EndDialog(IDOK);
}

void CConfigManagerDlg::OnDestroy()
{
    // m_bApplied limits this path to one Apply however often OnDestroy runs. OnOK's own Apply does
    // not set the flag.
    if (!m_bApplied) {
        m_bApplied = true;
        Apply();
    }
    CDialog::OnDestroy();
}

BOOL CConfigManagerDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam);
    const UINT nCode = HIWORD(wParam);
    // Button clicks and menu picks both arrive with the BN_CLICKED code (zero), so each button and
    // its menu item share one handler. The exception is Rename: the button opens the rename
    // dialog, while the menu item edits the label in place.
    if (nCode == BN_CLICKED) {
        switch (nID) {
        case IDC_NEW: case ID_CONFIG_NEW: OnNew(); return TRUE;
        case IDC_DUPLICATE: case ID_CONFIG_DUPLICATE: OnDuplicate(); return TRUE;
        case IDC_RENAME: OnRename(); return TRUE;
        case ID_CONFIG_RENAME: OnRenameInPlace(); return TRUE;
        case IDC_DELETE: case ID_CONFIG_DELETE: OnDelete(); return TRUE;
        case IDC_PROPERTIES: case ID_CONFIG_PROPERTIES: OnProperties(); return TRUE;
        case IDC_BACKUP: OnBackup(); return TRUE;
        case IDC_RESTORE: OnRestore(); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CConfigManagerDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
    if (!pHeader || static_cast<int>(wParam) != IDC_CONFIG_LIST)
        return CDialog::OnNotify(wParam, lParam, pResult);
    switch (pHeader->code) {
    case LVN_ITEMCHANGED: {
        auto* pList = reinterpret_cast<NMLISTVIEW*>(lParam);
        // Only state changes, such as selection or focus, refresh the selection; changes to the
        // text do not.
        if (pList->uChanged & LVIF_STATE)
            OnSelectionChanged();
        break;
    }
    case NM_DBLCLK:
        OnProperties();
        break;
    case NM_RCLICK:
        ShowContextMenu();
        break;
    case LVN_BEGINLABELEDIT:
        // A result of zero lets every label edit begin.
        if (pResult)
            *pResult = 0;
        return TRUE;
    case LVN_ENDLABELEDIT:
        if (pResult)
            *pResult = OnEndLabelEdit(reinterpret_cast<NMLVDISPINFO*>(lParam));
        return TRUE;
    default:
        break;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CConfigManagerDlg::PreTranslateMessage(MSG* pMsg)
{
    // Insert and Delete in the list run New and Delete while they are enabled.
    if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_listConfig.m_hWnd) {
        // The keys check whether the matching button is enabled, so they follow the same rules as
        // the buttons.
        if (pMsg->wParam == VK_INSERT && IsEnabled(IDC_NEW)) {
            OnNew();
            return TRUE;
        }
        if (pMsg->wParam == VK_DELETE && IsEnabled(IDC_DELETE)) {
            OnDelete();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CConfigManagerDlg::ShowContextMenu()
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_CONFIG_MENU))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    if (!pPopup)
        return;
    // With no selection, every item except New is grayed. Delete is also grayed when fewer than
    // two configurations are listed, matching UpdateButtons.
    if (m_nSelected < 0) {
        for (UINT nID : {ID_CONFIG_DUPLICATE, ID_CONFIG_DELETE, ID_CONFIG_RENAME, ID_CONFIG_PROPERTIES})
            pPopup->EnableMenuItem(nID, MF_BYCOMMAND | MF_GRAYED);
    }
    if (m_listConfig.GetItemCount() < 2)
        pPopup->EnableMenuItem(ID_CONFIG_DELETE, MF_BYCOMMAND | MF_GRAYED);
    QPoint pt = QCursor::pos();
    // The menu opens at the mouse position, and the chosen item comes back through OnCommand.
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x(), pt.y(), this);
}

void CConfigManagerDlg::OnNew()
{
    std::string strName;
    INT nError = CONFIG_ERR_NONE;
    // RunNewConfig gives the new name on success and an error code on failure. The new row is
    // found by its exact name.
    if (RunNewConfig(this, strName, nError)) {
        FillList(false);
        SelectRow(FindRow(strName, false));
        m_bChanged = true;
        return;
    }
    switch (nError) {
    case CONFIG_ERR_BAD_NAME: SelvaneMessageBox(IDS_BAD_CONFIG_NAME); break;
    case CONFIG_ERR_EXISTS: SelvaneMessageBox(IDS_CONFIG_EXISTS); break;
    // A cancelled dialog shows nothing; any code not listed here gets the general creation-failure
    // message.
    case CONFIG_ERR_CANCELLED: break;
    default: SelvaneMessageBox(IDS_CREATE_FAILED); break;
    }
}

void CConfigManagerDlg::OnDuplicate()
{
    std::string strSource = SelectedName();
    if (strSource.empty())
        return;
    CDuplicateDlg dlg(this);
    dlg.m_strSource = strSource.c_str();
    if (dlg.DoModal() != IDOK)
        return;
    std::string strNew = dlg.m_strNewName.str();
    std::string strUpper = UpperAscii(strNew);
    // Besides the reserved names, a copy cannot be named DEFAULT, in any mix of case.
    if (strUpper == "DEFAULT" || IsReservedUpper(strUpper)) {
        SelvaneMessageBox(IDS_BAD_CONFIG_NAME);
        return;
    }
    if (RowExists(strNew)) {
        SelvaneMessageBox(IDS_CONFIG_EXISTS);
        return;
    }
    // Every file in the source folder is copied into the folder for the new name.
    std::string strPattern = FolderOf(strSource) + "/*.*";
    if (!CopyFolderFiles(strPattern.c_str(), FolderOf(strNew).c_str())) {
        // A source whose last save was cut short is refused with what to do first.
        ReportLastFailure();
        return;
    }
    FillList(false);
    SelectRow(FindRow(strNew, false));
    m_bChanged = true;
}

// A copy or rename that said why it failed (a full disk, a cut save) says so; any other failure keeps the
// bad-name box.
void CConfigManagerDlg::ReportLastFailure()
{
    // A text longer than 1023 characters is cut to fit the buffer.
    char szWhy[1024] = {};
    ConfigManagerGetLastError(szWhy, sizeof szWhy);
    // An empty text means no reason was recorded on this thread, so the bad-name box is shown
    // instead.
    if (*szWhy)
        SelvaneMessageBoxText(szWhy);
    else
        SelvaneMessageBox(IDS_BAD_CONFIG_NAME);
}

void CConfigManagerDlg::OnRename()
{
    std::string strOld = SelectedName();
    if (strOld.empty())
        return;
    CRenameDlg dlg(this);
    dlg.m_strSource = strOld.c_str();
    if (dlg.DoModal() != IDOK)
        return;
    std::string strNew = dlg.m_strNewName.str();
    if (IsReservedUpper(UpperAscii(strNew))) {
        SelvaneMessageBox(IDS_BAD_CONFIG_NAME);
        return;
    }
    if (RowExists(strNew)) {
        SelvaneMessageBox(IDS_CONFIG_EXISTS);
        return;
    }
    // Whether the renamed configuration is the active one is judged case-insensitively, against
    // the active name the last fill read.
    const bool bWasActive = UpperAscii(strOld) == UpperAscii(m_strActiveAtFill);
    // The active one: "ConfigPath" receives the upper-cased name, following the folder as one step.
    const std::string strPointer = UpperAscii(strNew);
    // The upper-cased new name is passed only for the active configuration; for any other
    // configuration a null pointer is passed.
    if (!RenameConfigFolder(m_strRoot, strOld, strNew, bWasActive ? strPointer.c_str() : nullptr)) {
        ReportLastFailure();
        return;
    }
    FillList(false);
    SelectRow(FindRow(strNew, false));
    m_bChanged = true;
    // Apply then writes the new name if it still differs from the active name that the refill read
    // from ConfigPath.
    if (bWasActive)
        Apply();
}

void CConfigManagerDlg::OnRenameInPlace()
{
    // Editing starts only when a row is selected; the result arrives through LVN_ENDLABELEDIT.
    if (m_nSelected >= 0)
        m_listConfig.EditLabel(m_nSelected);
}

BOOL CConfigManagerDlg::OnEndLabelEdit(NMLVDISPINFO* pInfo)
{
    // The row edited, which the selection may have left by the time the edit ends.
    if (!pInfo || !pInfo->item.pszText || pInfo->item.iItem < 0 || pInfo->item.iItem >= m_listConfig.GetItemCount())
        return FALSE; // cancelled, or nothing to rename
    std::string strOld = m_listConfig.GetItemText(pInfo->item.iItem, 0).str();
    if (strOld.empty())
        return FALSE;
    std::string strNew = pInfo->item.pszText;
    // The comparison is exact, so a change of case alone still goes on to rename.
    if (strNew == strOld)
        return FALSE; // left unchanged: nothing to do, and no "exists" box
    // The length is counted in characters, not bytes, and compared with kMaxConfigName.
    if (CountChars(strNew.c_str()) > kMaxConfigName) {
        SelvaneMessageBox(IDS_NAME_TOO_LONG);
        return FALSE;
    }
    if (!CheckConfigName(strNew.c_str(), TRUE))
        return FALSE;
    if (RowExists(strNew)) {
        SelvaneMessageBox(IDS_CONFIG_EXISTS);
        return FALSE;
    }
    // The same active test as in OnRename, against the name the last fill read.
    const bool bWasActive = UpperAscii(strOld) == UpperAscii(m_strActiveAtFill);
    const std::string strPointer = UpperAscii(strNew);
    if (!RenameConfigFolder(m_strRoot, strOld, strNew, bWasActive ? strPointer.c_str() : nullptr)) {
        ReportLastFailure();
        return FALSE;
    }
    FillList(false);
    SelectRow(FindRow(strNew, false));
    m_bChanged = true;
    Apply(); // the renamed configuration becomes the active one at once
    // The list shows the folders as refilled, never the edited label itself.
    return FALSE;
}

void CConfigManagerDlg::OnDelete()
{
    std::string strName = SelectedName();
    if (strName.empty())
        return;
    // Nothing is deleted unless the user answers Yes.
    if (SelvaneMessageBox(IDS_DELETE_CONFIG, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!ShellDelete(FolderOf(strName).c_str(), FALSE)) {
        SelvaneMessageBox(IDS_BAD_CONFIG_NAME);
        return;
    }
    m_bChanged = true;
    // The row is removed at once, without a refill; until the next line, m_nSelected still holds
    // the deleted row's index.
    m_listConfig.DeleteItem(m_nSelected);
    m_nSelected = -1;
    // If the active configuration is still listed, it stays selected and nothing counts as
    // changed. If the deleted configuration was the active one, row 0 becomes active. Example:
    // deleting the active "ABC" from rows "ABC" and "XYZ" leaves "XYZ" at row 0, and Apply makes
    // it active.
    int nActive = m_strActiveAtFill.empty() ? -1 : FindRow(m_strActiveAtFill, true);
    if (nActive >= 0) {
        SelectRow(nActive);
        m_bChanged = false; // the active configuration is unchanged
    } else {
        SelectRow(0);
        Apply(); // the first remaining configuration becomes the active one
    }
    UpdateButtons();
}

void CConfigManagerDlg::OnProperties()
{
    std::string strName = SelectedName();
    if (strName.empty())
        return;
    if (!RunConfigurationProperties(this, strName))
        return;
    FillList(false);
    SelectRow(FindRow(strName, false));
    m_bChanged = true;
}

void CConfigManagerDlg::OnBackup()
{
    // Copies the fields' text into the members before the save dialog opens.
    UpdateData(TRUE);
    std::string strName = SelectedName();
    if (strName.empty())
        return;
    // The save dialog suggests the configuration's name with the .apa extension and asks before
    // overwriting an existing file.
    CFileDialog dlg(FALSE, nullptr, (strName + ".apa").c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr,
                    this);
    if (dlg.DoModal() != IDOK)
        return;
    INT nError = CONFIG_ERR_NONE;
    BackupConfigChoice(dlg.GetPathName(), strName.c_str(), &nError); // shows its own failure
}

void CConfigManagerDlg::OnRestore()
{
    // Kept so that a failed restore can put the earlier selection back.
    const std::string strPreviousSelection = SelectedName();
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kBackupFilter, this);
    if (dlg.DoModal() != IDOK)
        return;
    const CConfigManagerApp& app = GetConfigManagerApp();
    std::string strBackup = dlg.GetPathName().str();
    std::string strHeadName;
    // The name stored in the backup is read first and offered as the target name; an unreadable
    // backup stops the restore here.
    if (!ReadBackupName(strBackup.c_str(), strHeadName)) {
        AfxMessageBox(app.FormatString(IDS_BACKUP_UNREADABLE, strBackup.c_str()), MB_OK | MB_ICONSTOP);
        return;
    }
    CNewNameDlg dlgName(this);
    dlgName.m_strNewName = strHeadName.c_str();
    if (dlgName.DoModal() != IDOK)
        return;
    std::string strName = dlgName.m_strNewName.str();
    if (IsReservedUpper(UpperAscii(strName))) {
        SelvaneMessageBox(IDS_BAD_CONFIG_NAME);
        return;
    }
    // The list is refilled before the lookup, so the match below sees the folders as they are on
    // disk now.
    FillList(false);
    // An existing configuration (in any case) is overwritten, without a further question; a new one is built
    // aside and listed only whole. Either is restored whole or not at all.
    const int nExisting = FindRow(strName, true);
    // An existing row's own spelling becomes the target. For example, "abc" typed while "ABC" is
    // listed restores into "ABC".
    const std::string strTarget = nExisting >= 0 ? m_listConfig.GetItemText(nExisting, 0).str() : strName;
    INT nError = CONFIG_ERR_NONE;
    if (!RestoreConfigChoice(strBackup.c_str(), strTarget.c_str(), &nError)) {
        char szError[1024] = {};
        // The failure text is read before the refill and the reselection run.
        ConfigManagerGetLastError(szError, sizeof szError);
        FillList(false);
        SelectRow(FindRow(strPreviousSelection, true));
        // A failure, not news: the box says so, as the backup's does.
        AfxMessageBox(*szError ? CString(szError)
                               : app.LoadString(nError == CONFIG_ERR_BAD_NAME ? IDS_BAD_CONFIG_NAME : IDS_CREATE_FAILED),
                      MB_OK | MB_ICONSTOP);
        return;
    }
    FillList(false);
    SelectRow(FindRow(strTarget, false));
    // The path field is set explicitly, so it shows the restored folder even when the row could
    // not be found again.
    m_strConfigPath = FolderOf(strTarget).c_str();
    SetDlgItemText(IDC_CONFIG_PATH, m_strConfigPath);
    m_bChanged = true;
}
