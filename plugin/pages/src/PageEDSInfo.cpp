/*
 * Shows a node's EDS identification as a tree, with a button that opens a copy of the EDS file in
 * the desktop's viewer. The constructor registers the dialog template through EnsureTemplate.
 * OnInitDialog then fills the tree by calling FillTree on the node's group. FillTree recurses into
 * subgroups, keeps only the children IsShownKey accepts, and labels each row with GetNodeLabel.
 * The button reaches OnViewEdsFile through OnCommand. Both UI entry points run inside
 * GuardedPageCall.
 */
#include "pages/PageEDSInfo.h"

#include "pages/PagesResource.h"

#include "common/PluginGlobals.h"
#include "edscore/EdsCatalog.h"

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/DesktopOpen.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// The identification keys of an EDS that the page shows.
const char* const kShownKeys[] = {
    "FILE", "DESCTEXT", "CREATEDATE", "CREATETIME", "MODDATE", "MODTIME", "REVISION", "DEVICE", "VENDNAME",
    "PRODTYPESTR", "MAJREV", "MINREV", "PRODNAME", "CATALOG", "INF_FILE_NAME", "CAPACITY", "TSPEC",
    "CONNOVERHEAD", "MAXCIPCONNECTIONS", "MAXIOCONNECTIONS", "MAXMSGCONNECTIONS", "MAXIOPRODUCERS",
    "MAXIOCONSUMERS", "MAXIOPRODUCECONSUME", "MAXIOMCASTPRODUCERS", "MAXIOMCASTCONSUMERS", "MAXCONSUMERSPERMCAST"};
// The count is fixed at 27, so adding or removing a key also means changing this number.
static_assert(sizeof(kShownKeys) / sizeof(kShownKeys[0]) == 27);

// EnsureTemplate registers this under CPageEDSInfo::IDD: the tree fills most of the 300x180 page
// and the button sits below it.
const char kTemplate[] = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 13606, "title": "EDS File", "size": [300, 180], "font": {"face": "MS Shell Dlg", "size": 8},
    "style": ["WS_CHILD", "DS_SETFONT"],
    "controls": [
      {"id": 13605, "class": "SysTreeView32", "style": ["WS_VISIBLE", "WS_BORDER", "WS_TABSTOP", "TVS_HASBUTTONS",
        "TVS_HASLINES", "TVS_LINESATROOT"], "rect": [7, 7, 286, 146]},
      {"id": 11113, "class": "BUTTON", "text": "View or Print EDS File ...", "style": ["WS_VISIBLE", "WS_TABSTOP",
        "BS_PUSHBUTTON"], "rect": [90, 159, 120, 14]}
    ]
  }]
})";

void EnsureTemplate()
{
    // This runs from every constructor and again from the template-source registration at the end
    // of the file, so it can run more than once.
    EnsurePagesTemplate(CPageEDSInfo::IDD, kTemplate, __FILE__, __LINE__);
}

// A name from a stored configuration is used only as a bare "*.eds" name.
BOOL IsEdsFileName(const CString& strName)
{
    // The length test turns down a bare ".eds", which is 4 characters. The suffix is compared
    // without regard to case, so "Drive.EDS" passes, but only if CEdsCatalog::IsBareFileName also
    // accepts it.
    return CEdsCatalog::IsBareFileName(strName.GetString()) && strName.GetLength() > 4 &&
           strName.Right(4).CompareNoCase(".eds") == 0;
}

// Copies the file through a temporary beside the target, so a reader never
// sees half a copy and a failed copy leaves the older one.
BOOL CopyAtomically(const CString& strSource, const CString& strTarget)
{
    try {
        // shareDenyWrite keeps others from writing the source while it is being read.
        CFile source(strSource.GetString(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
        CFile target(strTarget.GetString(),
                     CFile::modeWrite | CFile::modeCreate | CFile::typeBinary | CFile::modeAtomic);
        // The file is copied in 64 KiB chunks until Read returns 0.
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const UINT nRead = source.Read(buffer.data(), static_cast<UINT>(buffer.size()));
            if (nRead == 0)
                break;
            target.Write(buffer.data(), nRead);
        }
        // Closing inside the try means an error raised while finishing the target reaches the
        // catch blocks and becomes FALSE.
        target.Close();
    } catch (CFileException&) {
        return FALSE;
    } catch (const std::exception&) {
        return FALSE;
    }
    // A read-only source still gives a copy the viewer may change.
    std::error_code ec;
    // This uses the error_code overload, so a failure to set 0644-style permissions is ignored and
    // the copy still counts as done.
    std::filesystem::permissions(strTarget.GetString(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 ec);
    return TRUE;
}

} // namespace

CPageEDSInfo::CPageEDSInfo(CAppParam* pParam, CAppResources* pResources)
    : CHelpPage(IDD), m_pParam(pParam), m_pResources(pResources)
{
    // The template has to exist before the page creates its window from IDD.
    EnsureTemplate();
    m_strHelpTopic = "EDS tab";
}

// A key is shown if it matches a listed key, ignoring case, or if it contains "TSPEC" anywhere.
// For example, "io_tspec2" is shown even though it is not in the list.
BOOL CPageEDSInfo::IsShownKey(const CString& strKey)
{
    for (const char* pszKey : kShownKeys)
        if (strKey.CompareNoCase(pszKey) == 0)
            return TRUE;
    CString strUpper = strKey;
    strUpper.MakeUpper();
    return strUpper.Find("TSPEC") >= 0 ? TRUE : FALSE;
}

// A group row shows only its name. A leaf row shows "name : value", for example "Revision : 2.1",
// or just the name when the formatted value is empty. A null pointer throws.
CString CPageEDSInfo::GetNodeLabel(CAppParam* pParam)
{
    if (pParam == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CString strLabel = pParam->GetName(m_pResources);
    if (pParam->GetGroup() == nullptr) {
        const CString strValue = pParam->GetFmtValue(m_pResources);
        if (!strValue.IsEmpty())
            strLabel += " : " + strValue;
    }
    return strLabel;
}

CAppParamGroup* CPageEDSInfo::GetHelpProfile()
{
    if (m_pResources == nullptr || m_pParam == nullptr)
        return nullptr;
    return m_pResources->FindProfile(m_pParam);
}

void CPageEDSInfo::DoDataExchange(CDataExchange* pDX)
{
    CHelpPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TREE, m_tree);
}

BOOL CPageEDSInfo::OnInitDialog()
{
    // The base call runs DoDataExchange, which binds m_tree to the control; this must happen
    // before the tree is touched below.
    CHelpPage::OnInitDialog();
    GuardedPageCall("CPageEDSInfo::OnInitDialog", [this] {
        // The image list is attached only if building it from the resources' list succeeds;
        // otherwise rows have no pictures.
        if (m_pResources != nullptr && AppBuildImageList(*m_pResources->GetImageList(), m_imageList))
            m_tree.SetImageList(&m_imageList, TVSIL_NORMAL);
        // The tree is cleared first so that a repeated initialisation does not add the rows twice.
        m_tree.DeleteAllItems();
        if (m_pParam != nullptr && m_pParam->GetGroup() != nullptr)
            FillTree(m_pParam->GetGroup(), TVI_ROOT);
    });
    return TRUE;
}

void CPageEDSInfo::FillTree(CAppParamGroup* pGroup, HTREEITEM hParent)
{
    int nImage = 0;
    // The node's own entry gets the "Equipment Active" picture and other groups get their own.
    // Without resources every row uses image 0.
    if (m_pResources != nullptr)
        nImage = static_cast<int>(pGroup == m_pParam ? m_pResources->GetImageIndex("Equipment Active", "")
                                                     : m_pResources->GetImageIndex(pGroup, ""));
    // Each group becomes the last child of hParent, and its shown children are put beneath it.
    const HTREEITEM hItem = m_tree.InsertItem(GetNodeLabel(pGroup), nImage, nImage, hParent, TVI_LAST);
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pGroup->GetNextPtr(pos);
        // The filter also applies to subgroups, so a subgroup whose key is not shown is skipped
        // along with everything under it. The root group itself is never filtered.
        if (pChild == nullptr || !IsShownKey(pChild->GetKey()))
            continue;
        if (CAppParamGroup* pChildGroup = pChild->GetGroup()) {
            FillTree(pChildGroup, hItem);
            continue;
        }
        const int nChildImage = m_pResources != nullptr ? static_cast<int>(m_pResources->GetImageIndex(pChild, "")) : 0;
        m_tree.InsertItem(GetNodeLabel(pChild), nChildImage, nChildImage, hItem, TVI_LAST);
    }
    // Each group is expanded after its children are added, so the whole tree opens expanded.
    m_tree.Expand(hItem, TVE_EXPAND);
}

BOOL CPageEDSInfo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only a click on the view button is handled here; every other command goes to the base page.
    if (LOWORD(wParam) == IDC_VIEW_EDS && HIWORD(wParam) == BN_CLICKED) {
        GuardedPageCall("CPageEDSInfo::OnViewEdsFile", [this] { OnViewEdsFile(); });
        return TRUE;
    }
    return CHelpPage::OnCommand(wParam, lParam);
}

void CPageEDSInfo::OnViewEdsFile()
{
    // Nothing happens, and no message appears, when the node has no group or no INF_FILE_NAME
    // value.
    if (m_pParam == nullptr || m_pParam->GetGroup() == nullptr)
        return;
    CString strFile;
    if (!m_pParam->GetGroup()->GetValue("INF_FILE_NAME", strFile))
        return;
    // A name that is not a bare "*.eds" is reported with the same copy-failed message.
    if (!IsEdsFileName(strFile)) {
        AfxMessageBox(LoadPagesString(IDS_PAGES_COPY_FAILED), MB_OK);
        return;
    }
    // The known 4-character suffix is stripped, so "drive.eds" becomes "DRIVE.txt".
    CString strText = strFile.Left(strFile.GetLength() - 4);
    strText.MakeUpper();
    strText += ".txt";

    const CString strLibrary = GetEdsLibraryPath();
    // Both the folder and the source path are built by appending directly to GetEdsLibraryPath(),
    // without adding a separator.
    const CString strFolder = strLibrary + "temp/";
    std::error_code ec;
    // Errors here are ignored: if the folder cannot be made, the copy below fails and the message
    // is shown.
    std::filesystem::create_directories(strFolder.GetString(), ec);
    const CString strCopy = strFolder + strText;
    // Every click copies the file again, replacing the earlier temporary copy.
    if (!CopyAtomically(strLibrary + strFile, strCopy)) {
        AfxMessageBox(LoadPagesString(IDS_PAGES_COPY_FAILED), MB_OK);
        return;
    }
    // The viewer is started with the path as its argument; whether it shows is not ours to report.
    AfxDesktopOpen(strCopy);
}

// This hands EnsureTemplate to the template-source registration, so the template can also be
// produced without a page being built.
TARVIC_TEMPLATE_SOURCE(&EnsureTemplate);
