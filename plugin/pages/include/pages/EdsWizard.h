// The add-EDS wizard of the device library: an introduction, the choice of
// the EDS files (one, several, or a folder), the list of what the import made
// of them and a completion page whose Finish puts the kept ones into the
// library. A run imports into a staging folder of the library folder: the
// library folder and its catalogue change only at Finish. Also the two
// "File Already Exist" questions of an import and the list sort.
#pragma once

#include "user/EdsLibraryImport.h"
#include "edscore/AnalyzeEDS.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/PropertySheet.h"

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <sys/types.h>

class CAppParamGroup;

// Another revision of a catalogued product: "Yes" adds it, "No" does not.
class CAskInsertEdsDlg : public CDialog
{
public:
    static constexpr UINT IDD = 11216; // shared with CFileExistDialog
    static constexpr int IDC_MESSAGE = 11220;
    static constexpr int IDC_DO_NOT_ASK = 11219;

    explicit CAskInsertEdsDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CString m_strMessage;
    int m_bDoNotAsk = FALSE;
};

// The same file again: it is not inserted; "Close" only.
class CDuplicateEdsDlg : public CDialog
{
public:
    static constexpr UINT IDD = 20148;
    static constexpr int IDC_MESSAGE = 11143;
    static constexpr int IDC_DO_NOT_ASK = 11219;

    explicit CDuplicateEdsDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strMessage;
    int m_bDoNotAsk = FALSE;
};

// Sorts a report list by the text (or decimal value) of one column while it lives.
class CListCtrlSort
{
public:
    struct ST_SORT_RECORD
    {
        virtual ~ST_SORT_RECORD() = default;
        DWORD_PTR dwData = 0;
        CString strText;
        long lNumber = 0;
        BOOL bNumeric = FALSE;
    };
    CListCtrlSort(CListCtrl* pList, int nColumn, BOOL bNumeric);
    ~CListCtrlSort();
    CListCtrlSort(const CListCtrlSort&) = delete;
    CListCtrlSort& operator=(const CListCtrlSort&) = delete;
    void Sort(BOOL bAscending);

private:
    CListCtrl* m_pList;
    std::vector<std::unique_ptr<ST_SORT_RECORD>> m_records;
};

class CIntroPage : public CPropertyPage
{
public:
    static constexpr UINT IDD = 20141;
    CIntroPage();
    BOOL OnSetActive() override;
};

// The run's batch: one entry per import that started.
struct ST_EDS_BATCH_ENTRY
{
    CAppParamGroup* pNode = nullptr; // owned by the batch until Finish
    CString strMessage;
    BYTE byStatus = 0;
    CString strPath;
    CEdsLibraryImport::ST_CATALOG_CHANGES changes;
};

class CPageDirectory : public CPropertyPage
{
public:
    static constexpr UINT IDD = 20137;
    static constexpr int IDC_PATH = 11115;
    static constexpr int IDC_BROWSE = 11116;
    static constexpr int IDC_ADD_FILES = 11117;
    static constexpr int IDC_ADD_FOLDER = 11118;
    static constexpr int IDC_SUBFOLDERS = 11119;

    CPageDirectory();
    ~CPageDirectory() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT OnWizardNext() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnBrowse();
    void OnSourceChanged();

    // The batch (nodes, messages, statuses, paths) and its staging folder.
    std::vector<ST_EDS_BATCH_ENTRY>& GetBatch() { return m_batch; }
    std::vector<CAppParamGroup*> GetBatchNodes() const;
    // Deletes the nodes (when asked) and the staged copies, and empties the batch.
    void ClearBatch(BOOL bDeleteNodes);
    static CString GetStagingFolder();

    // The wait window's lines as they are set (tests); returns the previous observer.
    using WaitTrace = std::function<void(const CString& strLine)>;
    static WaitTrace SetWaitTrace(WaitTrace trace);

    CButton m_chkSubfolders;
    CEdit m_edtPath;
    int m_nSource = 0;
    CString m_strPath;
    int m_bSubfolders = FALSE;
    BOOL m_bMultipleSelection = FALSE;
    std::vector<CString> m_chosenFiles;
    CString m_strInitialDir;

private:
    // 0: the import could not start; 1: an entry was added.
    int ImportFile(const CString& strPath);
    // FALSE when an import could not start in this folder.
    BOOL ScanFolder(const CString& strFolder, BOOL bSubfolders, BOOL bNamed, std::set<std::pair<dev_t, ino_t>>& seen);

    CAnalyzeEDS m_analyzer;
    std::vector<ST_EDS_BATCH_ENTRY> m_batch;
};

class CPageEDSAdded : public CPropertyPage
{
public:
    static constexpr UINT IDD = 20138;
    static constexpr int IDC_LIST = 11124;
    static constexpr int IDC_VIEW = 11125;

    CPageEDSAdded();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnViewSelectedFile();
    void OnColumnClick(int nColumn);

    // The status image, text and keep flag of a batch entry.
    static void DescribeStatus(const ST_EDS_BATCH_ENTRY& entry, int& nImage, CString& strText, UINT& nKeep);
    // The image strip of the four statuses (16 pixels each).
    static QImage StatusImages();
    // Sizes the columns to their contents, the product name and the start of the status in view.
    void SizeColumns();

    CButton m_btnView;
    CListCtrl m_list;
    BYTE m_abyAscending[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    CImageList m_images;
    CPageDirectory* m_pLocation = nullptr;
    std::vector<UINT> m_keep;
};

class CPageCompletion : public CPropertyPage
{
public:
    static constexpr UINT IDD = 119;
    CPageCompletion();
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    void OnCancel() override;
};

class CWizardSheet : public CPropertySheet
{
public:
    CWizardSheet(LPCTSTR pszCaption, CWnd* pParent, UINT nSelectPage, const QImage& watermark, const QImage& header);
    ~CWizardSheet() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The page's title in the caption, as wizards show it.
    void ShowPageCaption(CPropertyPage* pPage);
    void OnHelp();

    CIntroPage m_intro;
    CPageDirectory m_location;
    CPageEDSAdded m_added;
    CPageCompletion m_completion;
};

// The process's last EDS location (the path of the last run).
CString GetLastEdsLocation();
void SetLastEdsLocation(const CString& strPath);

// The wizard's header banner and watermark.
QImage EdsWizardHeaderImage();
QImage EdsWizardWatermarkImage();

// EquipListCustomAdd: runs the wizard modally; TRUE when it ended with Finish.
BOOL RunEdsWizard();
// The import asks its duplicate questions through CAskInsertEdsDlg and CDuplicateEdsDlg.
void InstallEdsImportDialogs();
// Registers the templates of the pages and dialogs (once).
void RegisterEdsWizardTemplates();
