/*
 * Runs a four-page wizard (introduction, location, added files, completion) that analyses EDS
 * files and adds them to the EDS library. The location page imports the chosen file, files or
 * folder into a batch of library nodes, with staged copies in a staging folder. The added-files
 * page lists that batch and sets a keep flag per entry. On Finish, the completion page moves the
 * kept staged copies into the library and writes the catalogue inside one save transaction, then
 * hands the nodes to the library root. Cancel, leaving the wizard, or returning to the location
 * page deletes the batch and removes the staging folder.
 */
#include "pages/EdsWizard.h"

#include "pages/DevicePageDialogs.h"
#include "pages/PagesResource.h"

#include "common/BaseLnkConfig.h"
#include "common/FileExistDialog.h"
#include "common/PluginGlobals.h"

#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "edscore/EdsServices.h"
#include "edscore/UserResource.h"
#include "user/UserRuleLoadEds.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/DesktopOpen.h"
#include "platform/DiskFull.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QByteArray>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The wizard's own texts (by their string-table numbers).
enum : UINT {
    IDS_WIZ_CAPTION = 11089,
    IDS_WIZ_MULTIPLE = 11091,
    IDS_WIZ_COPY_FAILED = 11097,
    IDS_WIZ_COLUMN_FIRST = 11099,
    // The eight column ids run consecutively from IDS_WIZ_COLUMN_FIRST in column order, because
    // the list reads them as IDS_WIZ_COLUMN_FIRST + n for n from 0 to 7; a new id inside that
    // range would shift every later heading.
    IDS_WIZ_COLUMN_PRODUCT = IDS_WIZ_COLUMN_FIRST,
    IDS_WIZ_COLUMN_STATUS = 11100,
    IDS_WIZ_COLUMN_MAJOR = 11101,
    IDS_WIZ_COLUMN_MINOR = 11102,
    IDS_WIZ_COLUMN_VENDOR = 11103,
    IDS_WIZ_COLUMN_TYPE = 11104,
    IDS_WIZ_COLUMN_REVISION = 11105,
    IDS_WIZ_COLUMN_DESCRIPTION = 11106,
    IDS_WIZ_NOT_FOUND = 11107,
    IDS_WIZ_NOT_ADDED = 11109,
    IDS_WIZ_ADDED = 11130,
    IDS_WIZ_SELECT_ROW = 11178,
    IDS_WIZ_WARNING = 11395,
};

// WizardString searches this table by id, so entry order does not matter, but each id used by the
// wizard must appear here and in the French table.
const ST_STRING_RESOURCE kWizardEnglish[] = {
    {IDS_WIZ_CAPTION, " "},
    {IDS_WIZ_MULTIPLE, "Multiple selection. Files list in next page"},
    {IDS_WIZ_COPY_FAILED, "Impossible to copy file."},
    {IDS_WIZ_COLUMN_PRODUCT, "Product Name"},
    {IDS_WIZ_COLUMN_STATUS, "Status"},
    {IDS_WIZ_COLUMN_MAJOR, "Major Revision"},
    {IDS_WIZ_COLUMN_MINOR, "Minor Revision"},
    {IDS_WIZ_COLUMN_VENDOR, "Vendor Name"},
    {IDS_WIZ_COLUMN_TYPE, "Product Type"},
    {IDS_WIZ_COLUMN_REVISION, "EDS Revision"},
    {IDS_WIZ_COLUMN_DESCRIPTION, "Description"},
    {IDS_WIZ_NOT_FOUND, "Directory %s not found."},
    {IDS_WIZ_NOT_ADDED, " The EDS file is not added."},
    {IDS_WIZ_ADDED, "Correctly added."},
    {IDS_WIZ_SELECT_ROW, "Select the EDS file in the list."},
    {IDS_WIZ_WARNING, "EDS file added but a warning is detected. See Output Message View."},
};

// Same ids as the English table, chosen when the resource language is French; a missing id gives
// an empty text, not the English one.
const ST_STRING_RESOURCE kWizardFrench[] = {
    {IDS_WIZ_CAPTION, " "},
    {IDS_WIZ_MULTIPLE, "Sélection multiple. Liste des fichiers à la page suivante"},
    {IDS_WIZ_COPY_FAILED, "Impossible de copier le fichier."},
    {IDS_WIZ_COLUMN_PRODUCT, "Nom du produit"},
    {IDS_WIZ_COLUMN_STATUS, "Statut"},
    {IDS_WIZ_COLUMN_MAJOR, "Révision majeure"},
    {IDS_WIZ_COLUMN_MINOR, "Révision mineure"},
    {IDS_WIZ_COLUMN_VENDOR, "Nom du constructeur"},
    {IDS_WIZ_COLUMN_TYPE, "Type de produit"},
    {IDS_WIZ_COLUMN_REVISION, "Révision EDS"},
    {IDS_WIZ_COLUMN_DESCRIPTION, "Description"},
    {IDS_WIZ_NOT_FOUND, "Répertoire %s introuvable."},
    {IDS_WIZ_NOT_ADDED, " Le fichier EDS n'est pas ajouté."},
    {IDS_WIZ_ADDED, "Ajouté correctement."},
    {IDS_WIZ_SELECT_ROW, "Sélectionnez le fichier EDS dans la liste."},
    {IDS_WIZ_WARNING, "Fichier EDS ajouté mais un avertissement a été détecté. Voir la fenêtre des messages."},
};

// The wizard's texts are its own (not in the module chain, whose ids they would shadow).
CString WizardString(UINT nId)
{
    // The loop below bounds both tables by the English table's size, so a shorter French table
    // would be read past its end; the assert makes that a compile error.
    static_assert(std::size(kWizardFrench) == std::size(kWizardEnglish), "one French text a text");
    const ST_STRING_RESOURCE* pTable = GetResourceLanguage() == LANGUAGE_FRENCH ? kWizardFrench : kWizardEnglish;
    for (size_t i = 0; i < std::size(kWizardEnglish); ++i) {
        if (pTable[i].nId == nId)
            return pTable[i].pszText;
    }
    // An id found in neither table, for example 0, gives an empty string.
    return CString();
}

// Dialog templates for the wizard's pages and its duplicate-file dialog, parsed by
// LoadPagesTemplates when RegisterEdsWizardTemplates does not find them registered already.
const char kTemplates[] = R"json({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [
    {"id": 20141, "title": "EDS Management", "size": [317, 143],
     "font": {"face": "MS Sans Serif", "size": 8}, "style": ["WS_CHILD", "DS_SETFONT"],
     "controls": [
       {"id": -1, "class": "STATIC", "text": "This Wizard allows you to add EDS files.", "style": ["SS_LEFT"],
        "rect": [140, 20, 170, 30]}
     ]},
    {"id": 20137, "title": "EDS Management", "size": [317, 143],
     "font": {"face": "MS Sans Serif", "size": 8}, "style": ["WS_CHILD", "DS_SETFONT"],
     "controls": [
       {"id": -1, "class": "BUTTON", "text": "Select the Location of the EDS File(s) :", "style": ["BS_GROUPBOX"],
        "rect": [7, 2, 303, 78]},
       {"id": 11117, "class": "BUTTON", "text": "Add File(s)",
        "style": ["BS_AUTORADIOBUTTON", "WS_GROUP", "WS_TABSTOP"], "rect": [17, 14, 150, 10]},
       {"id": 11118, "class": "BUTTON", "text": "Add all the EDS from the Directory",
        "style": ["BS_AUTORADIOBUTTON"], "rect": [17, 27, 150, 10]},
       {"id": 11119, "class": "BUTTON", "text": "Look in Subfolders",
        "style": ["BS_AUTOCHECKBOX", "WS_DISABLED", "WS_TABSTOP", "WS_GROUP"], "rect": [178, 27, 128, 10]},
       {"id": -1, "class": "STATIC", "text": "Directory or File Name :", "style": ["SS_LEFT"], "rect": [17, 44, 120, 8]},
       {"id": 11115, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP", "ES_AUTOHSCROLL"], "rect": [17, 56, 226, 13]},
       {"id": 11116, "class": "BUTTON", "text": "Browse...", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"],
        "rect": [250, 55, 50, 14]},
       {"id": -1, "class": "STATIC",
        "text": "\nThe EDS files usable in Tarvic are registered in the EDS base. Select the location of the file(s) and click on Next button to insert the EDS files in the base.",
        "style": ["SS_LEFT"], "rect": [7, 84, 303, 40]}
     ]},
    {"id": 20138, "title": "EDS Management", "size": [317, 143],
     "font": {"face": "MS Sans Serif", "size": 8}, "style": ["WS_CHILD", "DS_SETFONT"],
     "controls": [
       {"id": 11124, "class": "SysListView32",
        "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "LVS_SORTASCENDING", "WS_BORDER", "WS_TABSTOP"],
        "rect": [7, 2, 303, 106]},
       {"id": -1, "class": "STATIC", "text": "List of the files added in the base. Click on Next to complete the addition.",
        "style": ["SS_LEFT"], "rect": [7, 113, 204, 20]},
       {"id": 11125, "class": "BUTTON", "text": "&View Selected File", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"],
        "rect": [216, 112, 94, 14]}
     ]},
    {"id": 119, "title": "EDS Management", "size": [317, 143],
     "font": {"face": "MS Sans Serif", "size": 8}, "style": ["WS_CHILD", "DS_SETFONT"],
     "controls": [
       {"id": -1, "class": "STATIC", "text": "The action is completed.", "style": ["SS_LEFT"], "rect": [140, 20, 170, 30]}
     ]},
    {"id": 20148, "title": "File Already Exist", "size": [177, 102],
     "font": {"face": "MS Sans Serif", "size": 8},
     "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
     "controls": [
       {"id": 11143, "class": "STATIC", "text": "", "style": ["SS_LEFT"], "rect": [7, 7, 163, 48]},
       {"id": 11219, "class": "BUTTON", "text": "Do Not Display this Message Again",
        "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [7, 60, 163, 12]},
       {"id": 1, "class": "BUTTON", "text": "Close", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [63, 81, 50, 14]}
     ]}
  ]
})json";

// Lives for the whole process: a new location page starts from it, and the page writes it back on
// leaving, OK and Cancel.
CString g_strLastEdsLocation;

// A single trace callback shared by every CScanWait, empty until SetWaitTrace installs one; the
// function-local static is built on first use.
CPageDirectory::WaitTrace& WaitTraceHandler()
{
    static CPageDirectory::WaitTrace s_trace;
    return s_trace;
}

// The wait window of one scan or one list of files: its own counter and lines.
class CScanWait
{
public:
    // The window is shown as soon as the object exists, so one CScanWait covers one loop of
    // analyses and closes when it goes out of scope.
    CScanWait()
    {
        m_dlg.Show();
        SetLine2(LoadUserString(IDS_DEV_WAIT_ANALYZING));
    }
    void SetLine1(const CString& strText)
    {
        // The first line also goes to the trace callback, when one is installed, before the window
        // shows it.
        if (WaitTraceHandler())
            WaitTraceHandler()(strText);
        m_dlg.SetText1(strText);
    }

private:
    void SetLine2(const CString& strText) { m_dlg.SetText2(strText); }
    CWaitLoadDlg m_dlg;
};

// Keeps what follows the last '/' or '\', e.g. "a/b\c.eds" gives "c.eds"; a path without a
// separator comes back whole, and one ending in a separator gives an empty name.
CString OwnName(const CString& strPath)
{
    const std::string path = strPath.GetString();
    const size_t nSlash = path.find_last_of("/\\");
    return nSlash == std::string::npos ? strPath : CString(path.substr(nSlash + 1).c_str());
}

CString Upper(const CString& str)
{
    std::string s = str.GetString();
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return CString(s.c_str());
}

// Follows the link, its resources and the parameter at the path; a missing step, or a parameter
// that has no group, gives nullptr.
CAppParamGroup* LibraryList(const char* pszPath)
{
    CBaseLnkConfig* pLibrary = GetEquipListLink();
    CAppResources* pResources = pLibrary != nullptr ? pLibrary->GetResources() : nullptr;
    CAppParam* pParam = pResources != nullptr ? pResources->_GetAt(pszPath) : nullptr;
    return pParam != nullptr ? pParam->GetGroup() : nullptr;
}

// Only a leaf parameter gives text; a missing node, a missing key or a key that holds a group
// gives an empty string.
CString NodeText(CAppParamGroup* pNode, const char* pszPath)
{
    CString str;
    CAppParam* pParam = pNode != nullptr ? pNode->_GetAt(pszPath) : nullptr;
    if (pParam != nullptr && pParam->GetGroup() == nullptr)
        pParam->GetValue(str);
    return str;
}

// Removes the library's nodes of a file name (the nodes of a file another one replaces).
void RemoveLibraryNodes(CAppParamGroup* pRoot, const CString& strFileName)
{
    // The keys are collected first and removed after the walk, so removal does not disturb the
    // position being iterated; names match case-insensitively.
    std::vector<CString> keys;
    POSITION pos = pRoot->GetStartPosition();
    while (CAppParam* pParam = pRoot->GetNextPtr("EDS_GROUP*", pos)) {
        if (NodeText(pParam->GetGroup(), KEY_INF_FILE_NAME).CompareNoCase(strFileName) == 0)
            keys.push_back(pParam->GetKey());
    }
    for (const CString& strKey : keys)
        pRoot->RemoveParam(strKey);
}

void RemoveStagingFolder()
{
    std::error_code ec;
    // Errors go into ec and are ignored; a folder that does not exist counts as removed.
    fs::remove_all(CPageDirectory::GetStagingFolder().GetString(), ec);
}

} // namespace

// --- the two questions of an import -----------------------------------------

CAskInsertEdsDlg::CAskInsertEdsDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    CFileExistDialog::RegisterTemplate();
    // Enter answers Yes.
    SetDefID(IDYES);
}

void CAskInsertEdsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_MESSAGE, m_strMessage);
    DDX_Check(pDX, IDC_DO_NOT_ASK, m_bDoNotAsk);
}

BOOL CAskInsertEdsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nId = LOWORD(wParam);
    // Yes reads the controls first, so m_bDoNotAsk holds the check box state; when validation
    // fails, the dialog stays open.
    if (HIWORD(wParam) == BN_CLICKED && nId == IDYES) {
        if (UpdateData(TRUE))
            EndDialog(IDOK);
        return TRUE;
    }
    // "No" leaves the members as they were.
    if (HIWORD(wParam) == BN_CLICKED && nId == IDNO) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

CDuplicateEdsDlg::CDuplicateEdsDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    RegisterEdsWizardTemplates();
}

void CDuplicateEdsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_MESSAGE, m_strMessage);
    DDX_Check(pDX, IDC_DO_NOT_ASK, m_bDoNotAsk);
}

// Installs the callback CEdsLibraryImport asks with; bDoNotAsk goes in and comes back with the
// box's state. A same-revision file only gets the information dialog and always answers IDCANCEL;
// otherwise only Yes gives IDOK, and No or closing the window gives IDCANCEL.
void InstallEdsImportDialogs()
{
    CEdsLibraryImport::SetAskDialog([](BOOL bSameRevision, const CString& strMessage, BOOL& bDoNotAsk) {
        if (bSameRevision) {
            CDuplicateEdsDlg dlg(CWnd::GetSafeOwner(nullptr));
            dlg.m_strMessage = strMessage;
            dlg.m_bDoNotAsk = bDoNotAsk;
            dlg.DoModal();
            bDoNotAsk = dlg.m_bDoNotAsk ? TRUE : FALSE;
            return static_cast<int>(IDCANCEL);
        }
        CAskInsertEdsDlg dlg(CWnd::GetSafeOwner(nullptr));
        dlg.m_strMessage = strMessage;
        dlg.m_bDoNotAsk = bDoNotAsk;
        const INT_PTR nEnd = dlg.DoModal();
        bDoNotAsk = dlg.m_bDoNotAsk ? TRUE : FALSE;
        return nEnd == IDOK ? static_cast<int>(IDOK) : static_cast<int>(IDCANCEL);
    });
}

// Can be called repeatedly: when both looked-up templates are already registered it does nothing,
// otherwise it loads the whole JSON set; a parse failure throws CAppException carrying the
// loader's message.
void RegisterEdsWizardTemplates()
{
    ST_DLG_TEMPLATE tpl;
    if (CDialogTemplates::Find(AfxGetThisInstance(), CPageDirectory::IDD, tpl) &&
        CDialogTemplates::Find(AfxGetThisInstance(), CDuplicateEdsDlg::IDD, tpl))
        return;
    CString strError;
    if (!LoadPagesTemplates(kTemplates, &strError))
        throw CAppException("edswizard", __LINE__, strError);
}

CString GetLastEdsLocation()
{
    return g_strLastEdsLocation;
}

void SetLastEdsLocation(const CString& strPath)
{
    g_strLastEdsLocation = strPath;
}

// --- list sort ----------------------------------------------------------------

namespace {

// Passed to CompareRecords through the sort's lParam; Sort keeps it on its stack for the duration
// of SortItems.
struct ST_SORT_ORDER
{
    BOOL bAscending;
};

// Each item's data is a record pointer installed by CListCtrlSort; descending order swaps the
// operands. Numeric mode compares strtol values, so "10" sorts after "9", where text mode puts
// "10" first.
int CompareRecords(LPARAM l1, LPARAM l2, LPARAM lOrder)
{
    const auto* a = reinterpret_cast<const CListCtrlSort::ST_SORT_RECORD*>(l1);
    const auto* b = reinterpret_cast<const CListCtrlSort::ST_SORT_RECORD*>(l2);
    if (!reinterpret_cast<const ST_SORT_ORDER*>(lOrder)->bAscending)
        std::swap(a, b);
    if (a->bNumeric)
        return a->lNumber == b->lNumber ? 0 : (a->lNumber < b->lNumber ? -1 : 1);
    return a->strText.CompareNoCase(b->strText);
}

} // namespace

// Each row's item data is replaced by a record that keeps the original data; m_records owns the
// records, so the pointers stay valid while this object lives. A text that is not a number reads
// as 0.
CListCtrlSort::CListCtrlSort(CListCtrl* pList, int nColumn, BOOL bNumeric) : m_pList(pList)
{
    for (int nRow = 0; pList != nullptr && nRow < pList->GetItemCount(); ++nRow) {
        auto pRecord = std::make_unique<ST_SORT_RECORD>();
        pRecord->dwData = pList->GetItemData(nRow);
        pRecord->strText = pList->GetItemText(nRow, nColumn);
        pRecord->bNumeric = bNumeric;
        pRecord->lNumber = std::strtol(pRecord->strText.GetString(), nullptr, 10);
        pList->SetItemData(nRow, reinterpret_cast<DWORD_PTR>(pRecord.get()));
        m_records.push_back(std::move(pRecord));
    }
}

// The original data travels with its record, so each row gets its own data back even after
// SortItems has reordered the rows.
CListCtrlSort::~CListCtrlSort()
{
    for (int nRow = 0; m_pList != nullptr && nRow < m_pList->GetItemCount(); ++nRow) {
        if (auto* pRecord = reinterpret_cast<ST_SORT_RECORD*>(m_pList->GetItemData(nRow)))
            m_pList->SetItemData(nRow, pRecord->dwData);
    }
}

// Can be called more than once on the same records, each time with either order.
void CListCtrlSort::Sort(BOOL bAscending)
{
    ST_SORT_ORDER order{bAscending};
    if (m_pList != nullptr)
        m_pList->SortItems(CompareRecords, reinterpret_cast<DWORD_PTR>(&order));
}

// --- introduction and completion -------------------------------------------------

CIntroPage::CIntroPage() : CPropertyPage(IDD)
{
    // A Wizard97 page without the header band, so the intro shows the watermark layout.
    m_psp.dwFlags |= PSP_HIDEHEADER;
}

BOOL CIntroPage::OnSetActive()
{
    // The first page offers only Next.
    if (CPropertySheet* pSheet = GetParentSheet())
        pSheet->SetWizardButtons(PSWIZB_NEXT);
    return CPropertyPage::OnSetActive();
}

CPageCompletion::CPageCompletion() : CPropertyPage(IDD)
{
    m_psp.dwFlags |= PSP_HIDEHEADER;
}

BOOL CPageCompletion::OnSetActive()
{
    // The last page offers Back and Finish; Finish runs OnWizardFinish.
    if (CPropertySheet* pSheet = GetParentSheet())
        pSheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return CPropertyPage::OnSetActive();
}

void CPageCompletion::OnCancel()
{
    // Cancel here deletes every batch node and removes the staging folder.
    if (auto* pSheet = dynamic_cast<CWizardSheet*>(GetParentSheet()))
        pSheet->m_location.ClearBatch(TRUE);
}

BOOL CPageCompletion::OnWizardFinish()
{
    // Outside a CWizardSheet there is no batch, and finishing is allowed with nothing done.
    auto* pSheet = dynamic_cast<CWizardSheet*>(GetParentSheet());
    if (pSheet == nullptr)
        return TRUE;
    std::vector<ST_EDS_BATCH_ENTRY>& batch = pSheet->m_location.GetBatch();
    // keep[i] belongs to batch entry i; the added-files page sets it to 1 only for entries that
    // were imported or imported with warnings.
    const std::vector<UINT>& keep = pSheet->m_added.m_keep;
    CAppParamGroup* pRoot = GetLibraryRoot();
    const CString strStaging = CPageDirectory::GetStagingFolder();
    // The entries that go in, each with its EDS type and its staged copy.
    struct ST_GOING
    {
        size_t nEntry;
        DWORD dwType;
        CString strName;
        BOOL bStaged;
    };
    std::vector<ST_GOING> going;
    // The walk stops at the first entry without a node, as the added-files page's list does, so
    // keep's indexes and the batch's agree.
    for (size_t i = 0; i < batch.size() && batch[i].pNode != nullptr; ++i) {
        if (i >= keep.size() || keep[i] == 0 || pRoot == nullptr)
            continue;
        CAppParamGroup* pNode = batch[i].pNode;
        CAppParam* pType = pNode->_GetAt(KEY_EDS_TYPE);
        if (pType == nullptr || pType->GetGroup() != nullptr) {
            // Never added: should the list show again, its row says so.
            batch[i].byStatus = CEdsLibraryImport::EN_ANALYSIS_FAILED;
            batch[i].strMessage = CheckedFormat(LoadUserString(IDS_LIB_PARAM_NOT_FOUND), "EDS_TYPE", pNode->GetName(nullptr));
            WriteEdsMessage(batch[i].strMessage, 0);
            continue;
        }
        // A type that cannot be read counts as 0, which makes the node take KEY_OTHER_EDS below.
        DWORD dwType = 0;
        try {
            pType->GetValue(dwType);
        } catch (...) {
            dwType = 0;
        }
        const CString strName = NodeText(pNode, KEY_INF_FILE_NAME);
        std::error_code ec;
        // Only entries whose staged copy exists as a regular file are moved, e.g. "X.eds" staged
        // at "<library>/<staging>/X.eds"; the others go in as nodes only.
        const BOOL bStaged = !strName.IsEmpty() && fs::is_regular_file((strStaging + strName).GetString(), ec);
        going.push_back({i, dwType, strName, bStaged});
    }

    // The files go in by a rename (their staged copies are on the library's disk already) and the catalogue
    // is written last, all in one save journalled in the library folder: what fails on the way, or a kill
    // (at the next start), leaves the library folder and its catalogue as they were. The names are noted
    // before, and the note marked finished inside the save, so that the next start can say which it was.
    CDiskFullWatch diskFull;
    // The path named in each row's message when the save fails.
    CString strFailedAt;
    std::vector<CString> names;
    for (const ST_GOING& g : going)
        if (g.bStaged)
            names.push_back(g.strName);
    const CString strNote = GetEdsLibraryPath() + CEdsLibraryImport::IMPORT_NOTE_NAME;
    // With no staged names, nothing is noted and bOk stays TRUE; when noting fails, no file moves
    // and every going entry is reported against the note's path.
    const BOOL bNoted = !names.empty() && CEdsLibraryImport::NoteImport(names);
    BOOL bOk = names.empty() || bNoted;
    if (!bOk)
        strFailedAt = strNote;
    CEdsCatalog& catalogue = GetLibraryCatalog();
    CBaseLnkConfig* pLibrary = GetEquipListLink();
    if (bOk && !going.empty()) {
        std::string strFolder = GetEdsLibraryPath().GetString();
        // Trailing slashes are trimmed except a lone "/", e.g. "/lib//" becomes "/lib".
        while (strFolder.size() > 1 && strFolder.back() == '/')
            strFolder.pop_back();
        CSaveTransaction save(strFolder);
        // The journal first: whatever the save makes after it, the next start finds.
        if (!save.CanBegin() || !save.NoteFolder(strFolder)) {
            // Names the journal the transaction refused when it reports one, otherwise the journal
            // expected in the library folder.
            strFailedAt = save.GetRefusedJournal().empty() ? CString((strFolder + "/" + SAVE_JOURNAL_NAME).c_str())
                                                           : CString(save.GetRefusedJournal().c_str());
            bOk = FALSE;
        }
        // The first failed move ends the loop, and the files after it are not tried.
        for (size_t n = 0; bOk && n < going.size(); ++n) {
            const ST_GOING& g = going[n];
            CString strError;
            if (g.bStaged && !CEdsLibraryImport::MoveIntoLibrary(strStaging + g.strName, g.strName, strError)) {
                strFailedAt = GetEdsLibraryPath() + g.strName;
                bOk = FALSE;
            }
        }
        // A copy of the catalogue is taken before any change is applied, so each later failure can
        // put it back with RestoreCopy.
        if (bOk && !catalogue.KeepCopy()) {
            strFailedAt = GetEdsLibraryPath() + "edslist.xml";
            bOk = FALSE;
        }
        if (bOk) {
            for (const ST_GOING& g : going) {
                // The catalogue changes of each entry are applied in batch order, and the load
                // rule, when present, adds the node.
                CEdsLibraryImport::ApplyCatalogChanges(batch[g.nEntry].changes);
                if (GetLoadEdsRule() != nullptr)
                    GetLoadEdsRule()->AddNodeToCatalog(batch[g.nEntry].pNode);
            }
            // An import changes the library, not the configuration: its catalogue is written now, so a
            // program ended from outside keeps what was imported.
            if (pLibrary != nullptr && !pLibrary->Save()) {
                strFailedAt = GetEdsLibraryPath() + "edslist.xml";
                catalogue.RestoreCopy();
                bOk = FALSE;
            }
        }
        // Marking the note finished is the last step before the commit; when it fails, the
        // catalogue copy is restored like any other late failure.
        if (bOk && bNoted && !CEdsLibraryImport::NoteImport(names, TRUE)) {
            strFailedAt = strNote;
            catalogue.RestoreCopy();
            bOk = FALSE;
        }
        if (bOk && !save.Commit()) {
            strFailedAt = CString((strFolder + "/" + SAVE_JOURNAL_NAME).c_str());
            catalogue.RestoreCopy();
            bOk = FALSE;
        }
        // Undoes what the transaction journalled, including the moves already done.
        if (!bOk)
            save.Rollback();
    }
    // The catalogue copy is dropped on both the success and the failure path.
    catalogue.DropCopy();

    if (!bOk) {
        // The note is forgotten, so the next start has nothing to finish.
        if (bNoted)
            CEdsLibraryImport::ForgetImport();
        // Each file that was to go in says, in its row, that it is not in the library and why.
        for (const ST_GOING& g : going) {
            ST_EDS_BATCH_ENTRY& entry = batch[g.nEntry];
            entry.byStatus = CEdsLibraryImport::EN_ANALYSIS_FAILED;
            entry.strMessage = diskFull.IsDiskFull()
                                   ? CheckedFormat(LoadUserString(IDS_LIB_NOT_PLACED_DISK_FULL), entry.strPath,
                                                   diskFull.GetPlace().c_str())
                                   : CheckedFormat(LoadUserString(IDS_LIB_NOT_PLACED), entry.strPath, strFailedAt);
            WriteEdsMessage(entry.strMessage + "\n", 0);
        }
        // Returning FALSE keeps the wizard open; the added-files page rebuilds its list from the
        // batch, and the failed rows come back with keep 0, so a second Finish does not retry
        // them.
        pSheet->SetActivePage(&pSheet->m_added);
        return FALSE;
    }

    for (const ST_GOING& g : going) {
        ST_EDS_BATCH_ENTRY& entry = batch[g.nEntry];
        // The node moves from the batch to this owner and the entry is cleared, so the delete loop
        // below skips it; when SetAt returns nullptr, the unique_ptr deletes the node.
        std::unique_ptr<CAppParamGroup> pNode(entry.pNode);
        entry.pNode = nullptr;
        pNode->ModifyFlags(1, 0);
        // The library's node of the file this one replaces goes with its catalogue entry.
        if (!entry.changes.strTakenOver.IsEmpty())
            RemoveLibraryNodes(pRoot, entry.changes.strTakenOver);
        const CString strReplaced = CEdsLibraryImport::DescribeReplacement(entry.changes, pNode.get());
        if (!strReplaced.IsEmpty())
            WriteEdsMessage(strReplaced + "\n", 2);
        // The node's ref follows its EDS type: EtherNet/IP nodes take KEY_ETHERNETIP, and every
        // other type, including an unreadable one, takes KEY_OTHER_EDS.
        pNode->SetRef(g.dwType == EN_EDS_TYPE_ETHERNETIP ? KEY_ETHERNETIP : KEY_OTHER_EDS);
        if (pRoot->SetAt("EDS_GROUP", pNode.get(), CAppParamGroup::EN_ADD_AUTO_INDEX) != nullptr)
            pNode.release();
    }
    // What was not added goes with the batch, the staging folder before the note: a start that finds
    // no note finds no staged copy of a finished import either.
    for (ST_EDS_BATCH_ENTRY& entry : batch)
        delete entry.pNode;
    // Deleting a null pointer does nothing, so the entries handed to the root above are skipped.
    batch.clear();
    RemoveStagingFolder();
    if (bNoted)
        CEdsLibraryImport::ForgetImport();
    if (pLibrary != nullptr)
        pLibrary->OnUserActive();
    return TRUE;
}

// --- the sheet ------------------------------------------------------------------

CWizardSheet::CWizardSheet(LPCTSTR pszCaption, CWnd* pParent, UINT nSelectPage, const QImage& watermark,
    const QImage& header)
    : CPropertySheet(pszCaption, pParent, nSelectPage)
{
    // The templates are registered before any page is added or created. The page order is intro,
    // location, added files, completion; the completion page reaches m_location and m_added
    // through this sheet.
    RegisterEdsWizardTemplates();
    AddPage(&m_intro);
    AddPage(&m_location);
    AddPage(&m_added);
    AddPage(&m_completion);
    SetWizardMode();
    m_psh.dwFlags |= PSH_WIZARD97 | PSH_HASHELP;
    // Each Wizard97 image flag is set only when its image has content.
    if (!watermark.isNull())
        m_psh.dwFlags |= PSH_WATERMARK;
    if (!header.isNull())
        m_psh.dwFlags |= PSH_HEADER;
    SetWizardImages(watermark, header);
}

CWizardSheet::~CWizardSheet()
{
    // Finish and Cancel leave no node in the batch; should one remain, it goes too.
    m_location.ClearBatch(TRUE);
    m_added.m_keep.clear();
}

BOOL CWizardSheet::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    // The sheet's buttons speak the plug-in's language, as its pages do.
    const struct { UINT nID; UINT nText; } kButtons[] = {
        {ID_WIZBACK, IDS_PAGES_WIZARD_BACK}, {ID_WIZNEXT, IDS_PAGES_WIZARD_NEXT},
        {ID_WIZFINISH, IDS_PAGES_WIZARD_FINISH}, {IDCANCEL, IDS_PAGES_BUTTON_CANCEL}, {IDHELP, IDS_PAGES_BUTTON_HELP}};
    // Buttons the sheet lacks are skipped; each label comes from the plug-in's own string table.
    for (const auto& button : kButtons)
        if (CWnd* pButton = GetDlgItem(button.nID))
            pButton->SetWindowText(LoadPagesString(button.nText));
    ShowPageCaption(GetActivePage());
    return TRUE;
}

void CWizardSheet::ShowPageCaption(CPropertyPage* pPage)
{
    // The window title follows the active page's title, once the sheet window exists.
    if (m_hWnd != nullptr && pPage != nullptr)
        SetWindowText(pPage->GetPageTitle());
}

BOOL CWizardSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDHELP:
            OnHelp();
            return TRUE;
        case IDCANCEL:
            // Every page that was shown hears the Cancel, as on a reset.
            for (int n = 0; n < GetPageCount(); ++n) {
                if (CPropertyPage* pPage = GetPage(n); pPage != nullptr && pPage->m_hWnd != nullptr)
                    pPage->OnCancel();
            }
            EndDialog(IDCANCEL);
            return TRUE;
        default:
            break;
        }
    }
    // After Next, Back and the other commands the base class handles, the caption is set again for
    // the page now active.
    const BOOL bHandled = CPropertySheet::OnCommand(wParam, lParam);
    if (m_hWnd != nullptr)
        ShowPageCaption(GetActivePage());
    return bHandled;
}

BOOL CWizardSheet::PreTranslateMessage(MSG* pMsg)
{
    // F1 opens the same help as the Help button, before the base class sees the key.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
        OnHelp();
        return TRUE;
    }
    return CPropertySheet::PreTranslateMessage(pMsg);
}

void CWizardSheet::OnHelp()
{
    CBaseLnkConfig* pLibrary = GetEquipListLink();
    CAppResources* pResources = pLibrary != nullptr ? pLibrary->GetResources() : nullptr;
    // The help entry is the leaf SYS_HELP_CHM under "WIZZARD": its name is the help file, and its
    // value is the context. Any missing step, or a group in place of the leaf, means no help.
    CAppParam* pGroup = pResources != nullptr ? pResources->_GetAt("WIZZARD") : nullptr;
    CAppParam* pHelp = pGroup != nullptr && pGroup->GetGroup() != nullptr ? pGroup->GetGroup()->_GetAt("SYS_HELP_CHM")
                                                                          : nullptr;
    if (pHelp == nullptr || pHelp->GetGroup() != nullptr)
        return;
    DWORD dwContext = 0;
    // An unreadable context becomes 0.
    try {
        pHelp->GetValue(dwContext);
    } catch (...) {
        dwContext = 0;
    }
    pLibrary->RunChm(pHelp->GetName(nullptr), dwContext);
}

QImage EdsWizardHeaderImage()
{
    // A 499 by 59 header: white at the left fading to blue at the right, with a 40-pixel disc 10
    // pixels from the right edge.
    QImage rgb(499, 59, QImage::Format_RGB32);
    QPainter p(&rgb);
    QLinearGradient gradient(0, 0, 499, 0);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(0x30, 0x60, 0xA0));
    p.fillRect(rgb.rect(), gradient);
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.setBrush(QColor(0xF0, 0xB0, 0x20));
    p.drawEllipse(499 - 50, 9, 40, 40);
    p.end();
    // The indexed 8-bit conversion matches the existing comment in RunEdsWizard about 8-bit
    // bitmaps.
    return rgb.convertToFormat(QImage::Format_Indexed8);
}

QImage EdsWizardWatermarkImage()
{
    // A 499 by 521 watermark with a vertical blue gradient and four 12-pixel bars at y = 120, 210,
    // 300 and 390.
    QImage rgb(499, 521, QImage::Format_RGB32);
    QPainter p(&rgb);
    QLinearGradient gradient(0, 0, 0, 521);
    gradient.setColorAt(0, QColor(0x30, 0x60, 0xA0));
    gradient.setColorAt(1, QColor(0x10, 0x20, 0x50));
    p.fillRect(rgb.rect(), gradient);
    p.setPen(QPen(QColor(0xF0, 0xB0, 0x20), 12));
    for (int n = 0; n < 4; ++n)
        p.drawLine(60, 120 + n * 90, 440, 120 + n * 90);
    p.end();
    return rgb.convertToFormat(QImage::Format_Indexed8);
}

BOOL RunEdsWizard()
{
    // The bitmaps are drawn in 8 bits; every screen here shows them.
    CWizardSheet sheet(WizardString(IDS_WIZ_CAPTION), nullptr, 0, EdsWizardWatermarkImage(), EdsWizardHeaderImage());
    // TRUE only when the sheet ends through Finish; Cancel gives FALSE.
    return sheet.DoModal() == ID_WIZFINISH ? TRUE : FALSE;
}

// --- location page ---------------------------------------------------------------

CPageDirectory::WaitTrace CPageDirectory::SetWaitTrace(WaitTrace trace)
{
    // The previous callback is returned so the caller can put it back.
    WaitTrace previous = std::move(WaitTraceHandler());
    WaitTraceHandler() = std::move(trace);
    return previous;
}

CPageDirectory::CPageDirectory() : CPropertyPage(IDD)
{
    // The header strings are static because m_psp keeps only their pointers, which must stay valid
    // while the sheet shows the page.
    static const CString s_strHeader = WizardString(IDS_WIZ_CAPTION);
    m_psp.dwFlags |= PSP_USEHEADERTITLE | PSP_USEHEADERSUBTITLE;
    m_psp.pszHeaderTitle = s_strHeader.GetString();
    m_psp.pszHeaderSubTitle = s_strHeader.GetString();
    m_strPath = GetLastEdsLocation();
    if (m_strPath.IsEmpty())
        m_strInitialDir = QDir::homePath().toUtf8().constData();
    // A failed analyzer start only shows a message; the page is still built.
    if (!m_analyzer.Init(CAnalyzeEDS::EN_MODE_FAST))
        AfxMessageBox(LoadUserString(IDS_EDS_INIT_FIRST));
}

CPageDirectory::~CPageDirectory()
{
    ClearBatch(TRUE);
}

// The trailing "/" lets callers append a file name directly, as strStaging + strName does.
CString CPageDirectory::GetStagingFolder()
{
    // A name of its own: the folder is removed whole when a run ends.
    return GetEdsLibraryPath() + CEdsLibraryImport::STAGING_FOLDER_NAME + "/";
}

std::vector<CAppParamGroup*> CPageDirectory::GetBatchNodes() const
{
    // Indexes here match m_batch's, which ImportFile relies on when it reads nReplacedInBatch as a
    // batch index.
    std::vector<CAppParamGroup*> nodes;
    nodes.reserve(m_batch.size());
    for (const ST_EDS_BATCH_ENTRY& entry : m_batch)
        nodes.push_back(entry.pNode);
    return nodes;
}

void CPageDirectory::ClearBatch(BOOL bDeleteNodes)
{
    if (bDeleteNodes) {
        for (ST_EDS_BATCH_ENTRY& entry : m_batch)
            delete entry.pNode;
    }
    // The staging folder is removed even when the nodes are kept, so staged copies never outlive
    // the batch.
    m_batch.clear();
    RemoveStagingFolder();
}

BOOL CPageDirectory::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Enables or disables the subfolder box for the initial choice of source.
    OnSourceChanged();
    return TRUE;
}

void CPageDirectory::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SUBFOLDERS, m_chkSubfolders);
    DDX_Control(pDX, IDC_PATH, m_edtPath);
    if (pDX->m_bSaveAndValidate) {
        // m_nSource is 1 only when the folder button is checked, otherwise 0; the two buttons are
        // set from it in the other direction.
        m_nSource = IsDlgButtonChecked(IDC_ADD_FOLDER) ? 1 : 0;
    } else {
        CheckDlgButton(IDC_ADD_FILES, m_nSource == 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_ADD_FOLDER, m_nSource == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    DDX_Text(pDX, IDC_PATH, m_strPath);
    DDX_Check(pDX, IDC_SUBFOLDERS, m_bSubfolders);
}

BOOL CPageDirectory::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_BROWSE: OnBrowse(); return TRUE;
        case IDC_ADD_FILES:
        case IDC_ADD_FOLDER: OnSourceChanged(); return TRUE;
        default: break;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CPageDirectory::OnSourceChanged()
{
    // Reads the controls first so m_nSource is current; subfolders only apply to a folder scan.
    UpdateData(TRUE);
    m_chkSubfolders.EnableWindow(m_nSource == 1);
}

void CPageDirectory::OnBrowse()
{
    UpdateData(TRUE);
    if (m_nSource == 1) {
        // The folder dialog writes into m_strPath directly, and a confirmed choice is pushed back
        // to the controls.
        CFolderDialog dlg(&m_strPath, m_strInitialDir);
        if (dlg.DoModal() == IDOK)
            UpdateData(FALSE);
        return;
    }
    ST_FILE_DIALOG request;
    request.bOpenFileDialog = TRUE;
    request.dwFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT;
    request.strFilter = "EtherNet/IP (*.eds)|*.eds|";
    request.strInitialDir = m_strInitialDir;
    if (AfxFileDialog(request) != IDOK)
        return;
    m_chosenFiles = request.vecFileNames;
    // A single choice may arrive only in strFileName, so the list is never empty below.
    if (m_chosenFiles.empty())
        m_chosenFiles.push_back(request.strFileName);
    // The next dialog starts where this one ended.
    m_strInitialDir = fs::path(m_chosenFiles.front().GetString()).parent_path().string().c_str();
    m_bMultipleSelection = m_chosenFiles.size() > 1;
    // For several files the edit shows the multiple-selection text, which OnWizardNext recognises
    // by comparing it with the same text.
    m_strPath = m_bMultipleSelection ? WizardString(IDS_WIZ_MULTIPLE) : m_chosenFiles.front();
    UpdateData(FALSE);
}

BOOL CPageDirectory::OnSetActive()
{
    if (CPropertySheet* pSheet = GetParentSheet())
        pSheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // Coming here, also by Back, discards the previous batch and its staged copies, so Next always
    // builds the batch afresh.
    ClearBatch(TRUE);
    return CPropertyPage::OnSetActive();
}

BOOL CPageDirectory::OnKillActive()
{
    // The edit's live text is used when its window exists, since DDX may not have run yet.
    SetLastEdsLocation(m_edtPath.m_hWnd != nullptr ? m_edtPath.GetWindowText() : m_strPath);
    return CPropertyPage::OnKillActive();
}

void CPageDirectory::OnOK()
{
    SetLastEdsLocation(m_edtPath.m_hWnd != nullptr ? m_edtPath.GetWindowText() : m_strPath);
}

void CPageDirectory::OnCancel()
{
    SetLastEdsLocation(m_edtPath.m_hWnd != nullptr ? m_edtPath.GetWindowText() : m_strPath);
    ClearBatch(TRUE);
}

int CPageDirectory::ImportFile(const CString& strPath)
{
    // The analyses all use the vendor and type lists of the library's constants and the current
    // display options.
    CEdsLibraryImport import(LibraryList("SYS_CONST\\VENDOR_LIST"), LibraryList("SYS_CONST\\TYPE_LIST"),
        GetDisplayOptions());
    import.SetStaging(GetStagingFolder());
    const std::vector<CAppParamGroup*> nodes = GetBatchNodes();
    ST_EDS_BATCH_ENTRY entry;
    // A zero result means the import stops: the node is deleted and the caller ends its loop.
    // Other results are added to the batch, failed ones included, so the list can show why.
    if (import.ImportEdsFile(&nodes, strPath, &m_analyzer, entry.strMessage, entry.byStatus, entry.pNode) == 0) {
        delete entry.pNode;
        return 0;
    }
    entry.strPath = strPath;
    entry.changes = import.GetCatalogChanges();
    const int nReplaced = entry.changes.nReplacedInBatch;
    const BOOL bTaken = entry.byStatus == CEdsLibraryImport::EN_IMPORTED || entry.byStatus == CEdsLibraryImport::EN_WARNINGS;
    // Example: with batch [A.eds, B.eds], a new A.eds reports nReplaced 0; it takes over A's
    // revised entries, taken-over name and replaced product, A's node is deleted, and the batch
    // becomes [B.eds, new A.eds].
    if (bTaken && nReplaced >= 0 && static_cast<size_t>(nReplaced) < m_batch.size()) {
        // The earlier file of that name leaves the batch (the staged copy is this one's now);
        // what it was to change in the catalogue, this one changes.
        ST_EDS_BATCH_ENTRY& earlier = m_batch[static_cast<size_t>(nReplaced)];
        CEdsLibraryImport::ST_CATALOG_CHANGES& changes = entry.changes;
        if (changes.strTakenOver.IsEmpty())
            changes.strTakenOver = earlier.changes.strTakenOver;
        changes.revised.insert(changes.revised.end(), earlier.changes.revised.begin(), earlier.changes.revised.end());
        if (!earlier.changes.strReplacedProduct.IsEmpty())
            changes.strReplacedProduct = earlier.changes.strReplacedProduct;
        changes.nReplacedInBatch = -1;
        delete earlier.pNode;
        m_batch.erase(m_batch.begin() + nReplaced);
    }
    m_batch.push_back(entry);
    return 1;
}

BOOL CPageDirectory::ScanFolder(const CString& strFolder, BOOL bSubfolders, BOOL bNamed,
    std::set<std::pair<dev_t, ino_t>>& seen)
{
    struct stat st {};
    // stat follows links, so a linked folder is identified by its target's device and inode, and a
    // loop back up ends here.
    if (::stat(strFolder.GetString(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second)
        return TRUE; // a folder met before (a link back up) is scanned once
    DIR* pDir = ::opendir(strFolder.GetString());
    if (pDir == nullptr) {
        // Only the folder the user named stops the wizard when it cannot be opened; a subfolder is
        // reported in the output and skipped.
        if (bNamed) {
            AfxMessageBox(CheckedFormat(LoadUserString(IDS_LIB_CANNOT_OPEN), strFolder));
            return FALSE;
        }
        WriteEdsMessage(CheckedFormat(LoadUserString(IDS_LIB_CANNOT_OPEN), strFolder) + "\n", 1);
        return TRUE;
    }
    // The system's order of the entries, names taken as they are.
    std::vector<std::string> names;
    while (dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != "..")
            names.push_back(strName);
    }
    ::closedir(pDir);
    CString strBase = strFolder;
    if (strBase.Right(1) != "/")
        strBase += "/";
    // Each call, recursion included, has its own wait window and its own count starting at 0.
    CScanWait wait;
    int nCount = 0;
    for (const std::string& strName : names) {
        const CString strPath = strBase + strName.c_str();
        struct stat entry {};
        if (::stat(strPath.GetString(), &entry) != 0)
            continue;
        if (S_ISDIR(entry.st_mode)) {
            if (bSubfolders)
                ScanFolder(strPath, bSubfolders, FALSE, seen);
            continue;
        }
        const CString strUpper = Upper(CString(strName.c_str()));
        // Matches ".eds" in any case; names shorter than four characters are skipped.
        if (strUpper.GetLength() < 4 || strUpper.Right(4) != ".EDS")
            continue;
        wait.SetLine1(CheckedFormat(LoadUserString(IDS_DEV_ANALYZING), nCount++, strUpper));
        if (ImportFile(strPath) == 0)
            return !bNamed;
    }
    return TRUE;
}

// Returning -1 keeps the wizard on this page, and 0 moves on to the added-files page.
LRESULT CPageDirectory::OnWizardNext()
{
    UpdateData(TRUE);
    LRESULT nResult = 0;
    if (m_nSource == 0) {
        // If the edit no longer shows the multiple-selection text, what it shows is imported as a
        // single path.
        const BOOL bSeveral = m_bMultipleSelection && m_strPath == WizardString(IDS_WIZ_MULTIPLE);
        if (!bSeveral) {
            nResult = ImportFile(m_strPath) == 0 ? -1 : 0;
        } else {
            CScanWait wait;
            for (size_t i = 0; i < m_chosenFiles.size(); ++i) {
                wait.SetLine1(CheckedFormat(LoadUserString(IDS_DEV_ANALYZING), static_cast<int>(i), OwnName(m_chosenFiles[i])));
                if (ImportFile(m_chosenFiles[i]) == 0) {
                    nResult = -1;
                    break;
                }
            }
        }
    } else {
        std::error_code ec;
        // An empty path or one that is not a directory gets the not-found message.
        if (m_strPath.IsEmpty() || !fs::is_directory(m_strPath.GetString(), ec)) {
            AfxMessageBox(CheckedFormat(WizardString(IDS_WIZ_NOT_FOUND), m_strPath));
            nResult = -1;
        } else {
            std::set<std::pair<dev_t, ino_t>> seen;
            nResult = ScanFolder(m_strPath, m_bSubfolders, TRUE, seen) ? 0 : -1;
        }
    }
    // The insert options are saved whatever the result.
    SaveInsertOptions();
    return nResult;
}

// --- added-files page ----------------------------------------------------------------

CPageEDSAdded::CPageEDSAdded() : CPropertyPage(IDD)
{
    // Static for the same reason as in CPageDirectory: m_psp keeps the pointers.
    static const CString s_strHeader = WizardString(IDS_WIZ_CAPTION);
    m_psp.dwFlags |= PSP_USEHEADERTITLE | PSP_USEHEADERSUBTITLE;
    m_psp.pszHeaderTitle = s_strHeader.GetString();
    m_psp.pszHeaderSubTitle = s_strHeader.GetString();
}

QImage CPageEDSAdded::StatusImages()
{
    // Four 16-pixel images side by side, whose indexes are the status values the list uses; the
    // white fill is the mask colour given to m_images.
    QImage strip(16 * 4, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    // 0 added: a green tick; 1 failed: a red cross; 2 warning: a yellow mark; 3 duplicate: two grey sheets.
    p.setPen(QPen(QColor(0x20, 0x90, 0x20), 2.5));
    p.drawLine(3, 8, 7, 12);
    p.drawLine(7, 12, 13, 3);
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2.5));
    p.drawLine(16 + 3, 3, 16 + 13, 13);
    p.drawLine(16 + 13, 3, 16 + 3, 13);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0xF0, 0xC0, 0x20));
    const QPointF triangle[] = {{32 + 8, 1.5}, {32 + 15, 14.5}, {32 + 1, 14.5}};
    p.drawPolygon(triangle, 3);
    p.drawLine(32 + 8, 5, 32 + 8, 10);
    p.drawPoint(32 + 8, 12);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(48 + 2, 2, 8, 10);
    p.drawRect(48 + 6, 5, 8, 10);
    return strip;
}

BOOL CPageEDSAdded::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The location page is reached through the sheet, and without a CWizardSheet the list stays
    // empty.
    if (auto* pSheet = dynamic_cast<CWizardSheet*>(GetParentSheet()))
        m_pLocation = &pSheet->m_location;
    m_btnView.SubclassDlgItem(IDC_VIEW, this);
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_images.Create(StatusImages(), 16, 0, RGB(255, 255, 255));
    m_list.SetImageList(&m_images, LVSIL_SMALL);
    // Eight columns, headed by the consecutive column ids and first sized to their heads.
    for (int n = 0; n < 8; ++n) {
        const CString strTitle = WizardString(IDS_WIZ_COLUMN_FIRST + n);
        m_list.InsertColumn(n, strTitle, LVCFMT_LEFT, m_list.GetStringWidth(strTitle) + 12);
    }
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    return TRUE;
}

void CPageEDSAdded::DescribeStatus(const ST_EDS_BATCH_ENTRY& entry, int& nImage, CString& strText, UINT& nKeep)
{
    // Statuses above 3 show the failed image.
    nImage = entry.byStatus <= 3 ? entry.byStatus : 1;
    switch (entry.byStatus) {
    case CEdsLibraryImport::EN_IMPORTED:
    case CEdsLibraryImport::EN_WARNINGS: {
        strText = WizardString(entry.byStatus == CEdsLibraryImport::EN_IMPORTED ? IDS_WIZ_ADDED : IDS_WIZ_WARNING);
        const CString strReplaced = CEdsLibraryImport::DescribeReplacement(entry.changes, entry.pNode);
        if (!strReplaced.IsEmpty())
            strText += " " + strReplaced;
        // Only imported rows, warnings included, are kept for Finish.
        nKeep = 1;
        break;
    }
    case CEdsLibraryImport::EN_DUPLICATE:
        strText = entry.strMessage;
        nKeep = 0;
        break;
    default: {
        std::string s = entry.strMessage.GetString();
        // Line breaks are removed so the message fits one row, e.g. "Bad key\n" becomes "Bad key
        // The EDS file is not added.".
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }), s.end());
        strText = CString(s.c_str()) + WizardString(IDS_WIZ_NOT_ADDED);
        nKeep = 0;
        break;
    }
    }
}

BOOL CPageEDSAdded::OnSetActive()
{
    if (CPropertySheet* pSheet = GetParentSheet())
        pSheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    m_keep.clear();
    m_list.DeleteAllItems();
    if (m_pLocation != nullptr) {
        const std::vector<ST_EDS_BATCH_ENTRY>& batch = m_pLocation->GetBatch();
        for (size_t i = 0; i < batch.size(); ++i) {
            const ST_EDS_BATCH_ENTRY& entry = batch[i];
            // Stops at the same entry OnWizardFinish stops at, so m_keep[i] belongs to batch entry
            // i.
            if (entry.pNode == nullptr)
                break;
            int nImage = 0;
            CString strStatus;
            UINT nKeep = 0;
            DescribeStatus(entry, nImage, strStatus, nKeep);
            const int nRow = m_list.InsertItem(m_list.GetItemCount(), NodeText(entry.pNode, EDS_DEVICE_PRODNAME), nImage);
            m_list.SetItemText(nRow, 1, strStatus);
            // The status is a message, often longer than the list, and a product name may run long too: the
            // tips show them whole where their columns shorten them.
            if (QTreeWidget* pTree = m_list.GetTreeWidget())
                if (QTreeWidgetItem* pItem = pTree->topLevelItem(nRow)) {
                    pItem->setToolTip(0, pItem->text(0));
                    pItem->setToolTip(1, QString::fromUtf8(strStatus.GetString()));
                }
            const char* const kKeys[] = {EDS_DEVICE_MAJREV, EDS_DEVICE_MINREV, EDS_DEVICE_VENDNAME,
                EDS_DEVICE_PRODTYPESTR, EDS_FILE_REVISION, EDS_FILE_DESCTEXT};
            for (int c = 0; c < 6; ++c)
                m_list.SetItemText(nRow, c + 2, NodeText(entry.pNode, kKeys[c]));
            // The item data is the batch index, which survives sorting and is what
            // OnViewSelectedFile reads.
            m_list.SetItemData(nRow, static_cast<DWORD_PTR>(i));
            m_keep.push_back(nKeep);
        }
    }
    SizeColumns();
    return CPropertyPage::OnSetActive();
}

// Each column as wide as its contents and its head. A row is read by its product name and its status: the
// status starts in view, and when the edge would cut it, it ends there, shortened with its tip (a product
// name too long to leave the status its head's room, or half of the list, is shortened the same way).
// No column after them is cut at the edge (a head cut there reads as another): the one the edge would cut
// starts there, the column before it widened to the edge, and the list scrolls to it.
void CPageEDSAdded::SizeColumns()
{
    int anWidth[8] = {};
    for (int c = 0; c < 8; ++c) {
        int cx = m_list.GetStringWidth(WizardString(IDS_WIZ_COLUMN_FIRST + c)) + 12;
        for (int r = 0; r < m_list.GetItemCount(); ++r)
            cx = std::max(cx, m_list.GetTextColumnWidth(r, c, m_list.GetItemText(r, c)));
        // No column is narrower than 10.
        anWidth[c] = std::max(cx, 10);
    }
    const int nView = m_list.GetViewWidth();
    const int nStatusHead = m_list.GetStringWidth(WizardString(IDS_WIZ_COLUMN_FIRST + 1)) + 12;
    // Example with a 400-wide view, name 300, status 500 and status head 60: the status room is
    // min(500, max(60, 200)) = 200, the name becomes 200 (unless its head is wider), and the
    // status becomes 200.
    if (anWidth[0] + anWidth[1] > nView) {
        const int nStatusRoom = std::min(anWidth[1], std::max(nStatusHead, nView / 2));
        const int nNameHead = m_list.GetStringWidth(WizardString(IDS_WIZ_COLUMN_FIRST)) + 12;
        anWidth[0] = std::max(std::min(anWidth[0], nView - nStatusRoom), nNameHead);
        anWidth[1] = std::max(nView - anWidth[0], std::min(anWidth[1], nStatusHead));
    }
    // Example: columns 0 and 1 take 250, column 2 takes 100 and column 3 takes 100; column 3 would
    // run from 350 to 450 past 400, so column 2 grows by 50 and column 3 starts at the edge.
    for (int c = 2, nStart = anWidth[0] + anWidth[1]; c < 8; nStart += anWidth[c++]) {
        if (nStart < nView && nStart + anWidth[c] > nView) {
            anWidth[c - 1] += nView - nStart;
            break;
        }
    }
    for (int c = 0; c < 8; ++c)
        m_list.SetColumnWidth(c, anWidth[c]);
}

void CPageEDSAdded::OnCancel()
{
    // Deletes the nodes and the staging folder, as the other pages' Cancel does.
    if (m_pLocation != nullptr)
        m_pLocation->ClearBatch(TRUE);
}

BOOL CPageEDSAdded::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_VIEW) {
        OnViewSelectedFile();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CPageEDSAdded::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
    // Only column clicks on the list are handled here; the notification's result is 0.
    if (pHeader != nullptr && pHeader->idFrom == static_cast<UINT_PTR>(IDC_LIST) && pHeader->code == LVN_COLUMNCLICK) {
        OnColumnClick(reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem);
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    return CPropertyPage::OnNotify(wParam, lParam, pResult);
}

void CPageEDSAdded::OnColumnClick(int nColumn)
{
    if (nColumn < 0 || nColumn >= 8)
        return;
    // Each click flips that column's direction.
    m_abyAscending[nColumn] = m_abyAscending[nColumn] ? 0 : 1;
    // Every column sorts as text, so revisions "10" and "9" put "10" first ascending; the sorter
    // restores the batch indexes when it goes out of scope.
    CListCtrlSort sort(&m_list, nColumn, FALSE);
    sort.Sort(m_abyAscending[nColumn]);
}

void CPageEDSAdded::OnViewSelectedFile()
{
    const int nRow = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0 || m_pLocation == nullptr) {
        AfxMessageBox(WizardString(IDS_WIZ_SELECT_ROW));
        return;
    }
    const size_t i = static_cast<size_t>(m_list.GetItemData(nRow));
    // An index outside the batch is ignored without a message.
    if (i >= m_pLocation->GetBatch().size())
        return;
    const CString strSource = m_pLocation->GetBatch()[i].strPath;
    // The copy: the file's own name upper-cased, ".EDS" becoming ".txt", in "temp/" of the library.
    CString strName = Upper(OwnName(strSource));
    if (strName.GetLength() >= 4 && strName.Right(4) == ".EDS")
        strName = strName.Left(strName.GetLength() - 4);
    strName += ".txt";
    const fs::path folder = (GetEdsLibraryPath() + "temp").GetString();
    const fs::path copy = folder / strName.GetString();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::copy_file(strSource.GetString(), copy, fs::copy_options::overwrite_existing, ec)) {
        AfxMessageBox(WizardString(IDS_WIZ_COPY_FAILED));
        return;
    }
    // The copy's mode becomes owner read-write and read for the rest, whatever the source's mode
    // was.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
        fs::perm_options::replace, ec);
    AfxDesktopOpen(copy.string().c_str());
}

// Hands RegisterEdsWizardTemplates to TARVIC_TEMPLATE_SOURCE.
TARVIC_TEMPLATE_SOURCE(&RegisterEdsWizardTemplates);
