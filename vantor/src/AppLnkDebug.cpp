/*
 * Implements a debug sheet with up to four views: a list of one parameter's fields, a tree of its
 * child parameters, a tree of resources showing images and aliases, and a page whose edits are
 * appended to Verify.txt. ListRecord and TreeRecord pass themselves to the parameter's Serialize,
 * which calls back GetField, Serialize and Validate for each field. The three page templates are
 * built from JSON and registered when the sheet is created.
 */
#include "vantor/AppLnkDebug.h"

#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppDebug.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppException.h"
#include "vantor/AppLog.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppSheet.h"
#include "vantor/AppTools.h"
#include "vantor/AppVariant.h"
#include "vantor/VantorResource.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <ctime>

IMPLEMENT_DYNCREATE(CAppLnkDebug, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkDebug, "Link Debug")

namespace {
// French in the French edition, and in the English one when the program runs in French (the plug-in
// links the English edition).
bool FrenchSheet()
{
    return CString(VantorEditionName()) == "VantorFR" || GetResourceLanguage() == LANGUAGE_FRENCH;
}

// The three pages; the French edition shows its own labels under the same ids.
CString TemplatesJson()
{
    const bool bFrench = FrenchSheet();
    const char* pszName = bFrench ? "Nom :" : "Name :";
    const char* pszHelp = bFrench ? "Aide :" : "Help :";
    const char* pszNote = bFrench ? "Note :" : "Note :";
    // The three %s slots take the name, help and note labels in that order.
    return CheckedFormat(R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 13593, "title": "", "size": [288, 192],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": 13503, "class": "SysListView32",
       "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"],
       "rect": [7, 7, 274, 178]}
    ]
  }, {
    "id": 13594, "title": "", "size": [288, 192],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": 13513, "class": "SysTreeView32",
       "style": ["TVS_HASBUTTONS", "TVS_HASLINES", "TVS_LINESATROOT", "WS_BORDER", "WS_TABSTOP"],
       "rect": [7, 7, 274, 178]}
    ]
  }, {
    "id": 13607, "title": "", "size": [288, 192],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_CHILD", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": -1, "class": "STATIC", "text": "%s", "style": ["SS_LEFT"], "rect": [7, 9, 40, 8]},
      {"id": 13671, "class": "EDIT", "style": ["ES_AUTOHSCROLL", "WS_BORDER", "WS_TABSTOP"], "rect": [50, 7, 231, 13]},
      {"id": -1, "class": "STATIC", "text": "%s", "style": ["SS_LEFT"], "rect": [7, 27, 40, 8]},
      {"id": 13672, "class": "EDIT",
       "style": ["ES_MULTILINE", "ES_WANTRETURN", "ES_AUTOVSCROLL", "WS_VSCROLL", "WS_BORDER", "WS_TABSTOP"],
       "rect": [50, 25, 231, 70]},
      {"id": -1, "class": "STATIC", "text": "%s", "style": ["SS_LEFT"], "rect": [7, 102, 40, 8]},
      {"id": 13673, "class": "EDIT",
       "style": ["ES_MULTILINE", "ES_WANTRETURN", "ES_AUTOVSCROLL", "WS_VSCROLL", "WS_BORDER", "WS_TABSTOP"],
       "rect": [50, 100, 231, 85]}
    ]
  }]
})", pszName, pszHelp, pszNote);
}

// The time stamp goes before the first block a process writes.
bool& FirstBlock()
{
    // Shared by every sheet in the process. It is cleared after a successful write and set again
    // by ResetFirstBlock.
    static bool s_bFirst = true;
    return s_bFirst;
}

// Addresses in full, at pointer width.
CString Address(const void* p)
{
    // With 8-byte pointers the width is 16, so an address of 0x1A2B prints as 0000000000001A2B.
    CString str;
    str.Format("%0*llX", static_cast<int>(2 * sizeof(void*)),
               static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    return str;
}

int IconOf(CAppResources* pResources, CAppParam* pParam)
{
    // A null resources or parameter gives image 0.
    return pResources != nullptr && pParam != nullptr ? static_cast<int>(pResources->GetImageIndex(pParam, "")) : 0;
}
} // namespace

void CAppLnkDebug::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkDebug");
}

// All three templates come from one JSON, so it is loaded when any of the three is missing.
void CAppLnkDebug::RegisterTemplates()
{
    ST_DLG_TEMPLATE tpl;
    if (CDialogTemplates::Find(AfxGetThisInstance(), IDD_DEBUG_LIST, tpl) &&
        CDialogTemplates::Find(AfxGetThisInstance(), IDD_DEBUG_TREE, tpl) &&
        CDialogTemplates::Find(AfxGetThisInstance(), IDD_VERIFY, tpl))
        return;
    CString strError;
    if (!CDialogTemplates::LoadJson(AfxGetThisInstance(), QByteArray(TemplatesJson().GetString()), &strError))
        throw CAppException(__FILE__, __LINE__, strError);
}

CAppLnkDebug::CAppLnkDebug()
{
    ModifyFlags(0, EN_FLAG_READONLY);
}

CAppLnkDebug::~CAppLnkDebug() = default;

// The result is compared with the indexes AddView returned.
UINT CAppLnkDebug::ActiveView()
{
    return GetActiveIndex();
}

// The tree view is added only for a parameter with a group. The resources view reuses the tree
// template.
void CAppLnkDebug::OnUserCreate()
{
    RegisterTemplates();
    CAppParam* pParam = GetUserParam();
    // The French edition names its views in French, as its pages' labels.
    const bool bFrench = FrenchSheet();
    m_nListView = AddView(IDD_DEBUG_LIST, bFrench ? "Liste de débogage" : "Debug List");
    if (pParam != nullptr && pParam->GetGroup() != nullptr)
        m_nTreeView = AddView(IDD_DEBUG_TREE, bFrench ? "Arbre de débogage" : "Debug Tree");
    m_nResourcesView = AddView(IDD_DEBUG_TREE, bFrench ? "Ressources" : "Resources");
    m_nVerifyView = AddView(IDD_VERIFY, bFrench ? "Vérification" : "Verify");
}

// Creates the controls of the active view only, and builds the image list once.
BOOL CAppLnkDebug::OnUserInit()
{
    const UINT nView = ActiveView();
    CAppResources* pResources = GetResources();
    if (pResources != nullptr && !m_imageList.IsValid())
        AppBuildImageList(*pResources->GetImageList(), m_imageList);
    if (nView == m_nListView) {
        CAppCtrlList* pList = AddCtrl(IDC_DEBUG_LIST, new CAppCtrlList(1));
        if (m_imageList.IsValid())
            pList->SetImageList(&m_imageList);
        const bool bFrench = FrenchSheet();
        for (const char* psz : {bFrench ? "Nom" : "Name", bFrench ? "Valeur" : "Value", "Hex", "Bin"})
            pList->AddColumn(psz);
    } else if (nView == m_nTreeView || nView == m_nResourcesView) {
        CAppCtrlTree* pTree =
            AddCtrl(IDC_DEBUG_TREE, new CAppCtrlTree(0, nView == m_nTreeView ? TVI_LAST : TVI_SORT));
        if (m_imageList.IsValid())
            pTree->SetImageList(&m_imageList);
    } else if (nView == m_nVerifyView) {
        CAppParam* pParam = GetUserParam();
        SetCtrlText(IDC_VERIFY_NAME, pParam != nullptr ? pParam->GetName(nullptr) : CString());
        SetCtrlText(IDC_VERIFY_HELP, pParam != nullptr ? pParam->GetHelp() : CString());
    }
    return TRUE;
}

// Each view is refilled from scratch, because the records' constructors empty their control.
void CAppLnkDebug::OnUserActive()
{
    const UINT nView = ActiveView();
    if (nView == m_nListView) {
        ListRecord record(this);
        record.Fill(GetUserParam());
    } else if (nView == m_nTreeView) {
        TreeRecord record(this);
        record.Fill(GetUserParam());
    } else if (nView == m_nResourcesView) {
        TreeRecord record(this);
        CAppResources* pResources = GetResources();
        if (pResources != nullptr)
            record.Fill(pResources);
        CAppCtrlTree* pTree = nullptr;
        GetCtrl(IDC_DEBUG_TREE, pTree);
        if (pTree == nullptr)
            return;
        // Each image item shows its index and uses that image, so image 3 appears as "3 (3)".
        // Alias items use the last image, or image 0 when there are none.
        const int nImages = pResources != nullptr ? pResources->GetImageList()->GetImageCount() : 0;
        HTREEITEM hImages = pTree->AddItem(0, "", TVI_ROOT, "ImageList", 0);
        for (int i = 0; i < nImages; ++i)
            pTree->AddItem(0, "", hImages, CheckedFormat("%s (%u)", CheckedFormat("%d", i), static_cast<UINT>(i)), i);
        HTREEITEM hAliases = pTree->AddItem(0, "", TVI_ROOT, "AliasList", 0);
        if (CAppDynamic::KEY_REGISTER_CLASS* pContext = CAppDynamic::GetCurrentContext()) {
            for (POSITION pos = pContext->m_mapClassByAlias.GetStartPosition(); pos != nullptr;) {
                CString strAlias;
                CString strClass;
                pContext->m_mapClassByAlias.GetNextAssoc(pos, strAlias, strClass);
                pTree->AddItem(0, "", hAliases, CheckedFormat("%s (%s)", strAlias, strClass),
                               nImages > 0 ? nImages - 1 : 0);
            }
        }
    }
}

// Returns an empty block when neither text changed and no note was given. Otherwise the block
// holds the key, the alias and the name, then only the changed values and the note.
CString CAppLnkDebug::VerifyBlock(CAppParam* pParam, const CString& strNewName, const CString& strNewHelp,
                                  const CString& strNote)
{
    if (pParam == nullptr)
        return CString();
    const CString strName = pParam->GetName(nullptr);
    const CString strHelp = pParam->GetHelp();
    const bool bName = strNewName != strName;
    const bool bHelp = strNewHelp != strHelp;
    if (!bName && !bHelp && strNote.IsEmpty())
        return CString();
    CString str;
    str += "------------------------------------\r\n";
    str += "Key :\"" + pParam->GetFullKey() + "\"\r\n";
    str += "Alias :\"" + pParam->GetAlias() + "\"\r\n";
    str += "Name :\"" + strName + "\"\r\n";
    if (bName) {
        str += ">>>>>> New Name Value : \r\n";
        str += "  <Property Name=\"Name\" Value=\"" + strNewName + "\" />\r\n";
    }
    if (bHelp) {
        str += "Help :\"" + strHelp + "\"\r\n";
        str += ">>>>>> New Help Value : \r\n";
        str += "  <Property Name=\"Help\" Value =\"" + strNewHelp + "\" />\r\n";
    }
    if (!strNote.IsEmpty())
        str += ">>>>>> Note :\"" + strNote + "\"\r\n";
    str += "\r\n";
    return str;
}

// Month and day, then time, so (3, 7, 9, 5) gives "03\07 @ 09:5" followed by CRLF.
CString CAppLnkDebug::TimeStampLine(int nMonth, int nDay, int nHour, int nMinute)
{
    CString str;
    str.Format("%02d\\%02d @ %02d:%d\r\n", nMonth, nDay, nHour, nMinute);
    return str;
}

void CAppLnkDebug::ResetFirstBlock()
{
    FirstBlock() = true;
}

// A file that cannot be written is reported; the page may be left all the same.
BOOL CAppLnkDebug::OnUserExit()
{
    // Only the verify view writes. Every other view, and an empty block, leaves at once.
    if (ActiveView() != m_nVerifyView)
        return TRUE;
    const CString strBlock =
        VerifyBlock(GetUserParam(), GetCtrlText(IDC_VERIFY_NAME), GetCtrlText(IDC_VERIFY_HELP), GetCtrlText(IDC_VERIFY_NOTE));
    if (strBlock.IsEmpty())
        return TRUE;
    const CString strPath = CAppDebug::GetLogger()->GetPath() + "Verify.txt";
    // Opened in append mode under the logger's path, so blocks accumulate across runs.
    std::FILE* pFile = std::fopen(strPath.GetString(), "ab");
    if (pFile == nullptr) {
        // Without the string resource, a built-in message names the path.
        CAppLog::DisplayErrorMessage(VantorLoadString(IDS_APP_CANNOT_OPEN).IsEmpty()
                                         ? ("Impossible to open " + strPath + ".").GetString()
                                         : CheckedFormat(VantorLoadString(IDS_APP_CANNOT_OPEN), strPath).GetString());
        return TRUE;
    }
    CString strOut;
    // The time stamp goes only on the first block that has been written successfully.
    if (FirstBlock()) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        strOut = TimeStampLine(local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    }
    strOut += strBlock;
    const bool bWritten = std::fwrite(strOut.GetString(), 1, static_cast<size_t>(strOut.GetLength()), pFile) ==
                          static_cast<size_t>(strOut.GetLength());
    const bool bClosed = std::fclose(pFile) == 0;
    // A failed write or close leaves the flag set, so the next block still carries the time stamp.
    if (!bWritten || !bClosed)
        CAppLog::DisplayErrorMessage(CheckedFormat(VantorLoadString(IDS_APP_CANNOT_OPEN), strPath).GetString());
    else
        FirstBlock() = false;
    return TRUE;
}

BOOL CAppLnkDebug::OnUserChange(UINT nID)
{
    // A change in the list control opens the properties of the chosen row.
    if (nID == IDC_DEBUG_LIST)
        OnListProperties(nID);
    return TRUE;
}

UINT CAppLnkDebug::OnProperties(CAppParam* pParam, CAppSheet* pSheet)
{
    // Delegates to the resources' debug handler, and cancels when there are no resources.
    return GetResources() != nullptr ? GetResources()->OnDebug(pParam, pSheet) : EN_RESULT_CANCEL;
}

void CAppLnkDebug::SetCtrlText(UINT nID, CString strText)
{
    // Reaches the control through the active view's parent; a missing view, parent or control is
    // ignored.
    CAppToolsLnk::View* pView = GetActiveView();
    CWnd* pParent = pView != nullptr ? pView->GetCtrlParent() : nullptr;
    if (CWnd* pCtrl = pParent != nullptr ? pParent->GetDlgItem(static_cast<int>(nID)) : nullptr)
        pCtrl->SetWindowText(strText);
}

CString CAppLnkDebug::GetCtrlText(UINT nID)
{
    CAppToolsLnk::View* pView = GetActiveView();
    CWnd* pParent = pView != nullptr ? pView->GetCtrlParent() : nullptr;
    CWnd* pCtrl = pParent != nullptr ? pParent->GetDlgItem(static_cast<int>(nID)) : nullptr;
    // A missing control reads as an empty string.
    return pCtrl != nullptr ? pCtrl->GetWindowText() : CString();
}

// ---------------------------------------------------------------------------
// The list record.

CAppLnkDebug::ListRecord::ListRecord(CAppLnkDebug* pLink) : m_pLink(pLink)
{
    // Throws when the list control is missing, then empties the list. The default image is the
    // resources' "INFO" image, or 0 without resources.
    m_pLink->GetCtrl(IDC_DEBUG_LIST, m_pList);
    if (m_pList == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    m_pList->RemoveAll();
    CAppResources* pResources = m_pLink->GetResources();
    m_nDefaultImage = pResources != nullptr ? static_cast<int>(pResources->GetImageIndex("INFO", "")) : 0;
}

// Writes six fixed rows, then lets the parameter serialize into this record. The parent row
// carries the parent pointer as item data.
void CAppLnkDebug::ListRecord::Fill(CAppParam* pParam)
{
    if (pParam == nullptr)
        return;
    CAppResources* pResources = m_pLink->GetResources();
    CAppParamGroup* pParent = pParam->GetParent();
    auto row = [&](DWORD_PTR dwValue, const char* pszName, int nImage, const CString& strValue) {
        const int nRow = m_pList->AddItem(dwValue, pszName, nImage);
        if (nRow >= 0)
            m_pList->SetItemText(nRow, 1, strValue);
    };
    row(0, "this", IconOf(pResources, pParam), Address(pParam));
    row(reinterpret_cast<DWORD_PTR>(pParent), "Parent", pParent != nullptr ? IconOf(pResources, pParent) : m_nDefaultImage,
        Address(pParent));
    row(0, "BaseClassName", m_nDefaultImage, pParam->GetBaseClassName());
    row(0, "ClassName", m_nDefaultImage, pParam->GetClassNameA());
    row(0, "Count", m_nDefaultImage, CheckedFormat("%u", pParam->ObjectCount()));
    row(0, "Sizeof", m_nDefaultImage, CheckedFormat("%u", pParam->ObjectSize()));
    pParam->Serialize(this);
}

// Starts a new field. Fields that are not parameters get a row here, while parameter fields get
// one row per child in Serialize.
BOOL CAppLnkDebug::ListRecord::GetField()
{
    m_nCount = 0;
    m_strValue.Empty();
    m_nCurrentRow = -1;
    if ((GetType() & 0xFFF) != CAppTools::Type::VT_APP_PARAM)
        m_nCurrentRow = m_pList->AddItem(0, GetName(), m_nDefaultImage);
    return TRUE;
}

// A field with no row writes nothing. When bit 0x2000 of the type is set, the value count is
// prefixed, so three values 1, 2 and 3 show as "(3) 1, 2, 3".
void CAppLnkDebug::ListRecord::Validate()
{
    if (m_nCurrentRow < 0)
        return;
    CString strText = m_strValue;
    if (GetType() & 0x2000)
        strText = CheckedFormat("(%u) ", m_nCount) + strText;
    m_pList->SetItemText(m_nCurrentRow, 1, strText);
}

// Each call adds one value: index 0 restarts the text and later indexes append after a comma. A
// null pointer throws.
void CAppLnkDebug::ListRecord::Serialize(void* pData, UINT nIndex)
{
    if (pData == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    ++m_nCount;
    CString strText;
    switch (GetType() & 0xFFF) {
    case 0x002: strText.Format("%d", *static_cast<short*>(pData)); break;
    case 0x003: strText.Format("%d", *static_cast<int*>(pData)); break;
    case 0x00C: strText = static_cast<CString>(*static_cast<CAppVariant*>(pData)); break;
    case 0x011: strText.Format("%u", *static_cast<unsigned char*>(pData)); break;
    case 0x012: strText.Format("%u", *static_cast<unsigned short*>(pData)); break;
    case 0x013: strText.Format("%u", *static_cast<unsigned int*>(pData)); break;
    case 0x014:
    case 0x015: strText = FrenchSheet() ? "Non visible" : "Not visible"; break;
    case 0x800: strText = *static_cast<CString*>(pData); break;
    case 0x801: {
        // Shows the binary form, then decimal and hex, so 5 ends in "(5/0x5)".
        const DWORD dw = *static_cast<CAppTools::Flags*>(pData);
        strText = CheckedFormat("%s (%u/0x%X)", CAppTools::BinaryToString(dw), static_cast<UINT>(dw), static_cast<UINT>(dw));
        break;
    }
    case 0x804: strText.Format("%u", static_cast<CAppTools::Type*>(pData)->Get()); break;
    case 0x802: {
        CAppParam* pChild = *static_cast<CAppParam**>(pData);
        if (pChild != nullptr) {
            const int nRow = m_pList->AddItem(reinterpret_cast<DWORD_PTR>(pChild), GetName(),
                                              IconOf(m_pLink->GetResources(), pChild));
            if (nRow >= 0)
                m_pList->SetItemText(nRow, 1, pChild->GetKey() + " :" + pChild->GetName(nullptr));
        }
        // The child has its own row, so the field's row is dropped and Validate writes nothing.
        m_nCurrentRow = -1;
        return;
    }
    default: strText = "Unknow variant type"; break;
    }
    if (nIndex == 0)
        m_strValue = strText;
    else
        m_strValue += ", " + strText;
}

// ---------------------------------------------------------------------------
// The tree record.

CAppLnkDebug::TreeRecord::TreeRecord(CAppLnkDebug* pLink, CAppCtrlTree* pTree, HTREEITEM hParent)
    : m_pLink(pLink), m_hParent(hParent), m_pTree(pTree)
{
}

// Throws when the tree control is missing, then empties it and starts at the root.
CAppLnkDebug::TreeRecord::TreeRecord(CAppLnkDebug* pLink) : m_pLink(pLink), m_hParent(TVI_ROOT)
{
    m_pLink->GetCtrl(IDC_DEBUG_TREE, m_pTree);
    if (m_pTree == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    m_pTree->RemoveAll();
}

// Adds this parameter under the current parent, then makes it the parent so that serialized
// children attach beneath it.
void CAppLnkDebug::TreeRecord::Fill(CAppParam* pParam)
{
    if (pParam == nullptr)
        return;
    // The tree's item word is 32 bits: it carries no parameter (no properties from the tree).
    m_hParent = m_pTree->AddItem(0, "", m_hParent, pParam->GetKey() + " :" + pParam->GetName(nullptr),
                                 IconOf(m_pLink->GetResources(), pParam));
    pParam->Serialize(this);
}

// Only parameter fields matter here. Each child gets its own record rooted at this node, so the
// recursion follows the parameters' nesting.
void CAppLnkDebug::TreeRecord::Serialize(void* pData, UINT)
{
    if ((GetType() & 0xFFF) != CAppTools::Type::VT_APP_PARAM || pData == nullptr)
        return;
    if (CAppParam* pChild = *static_cast<CAppParam**>(pData)) {
        TreeRecord child(m_pLink, m_pTree, m_hParent);
        child.Fill(pChild);
    }
}

TARVIC_TEMPLATE_SOURCE(&CAppLnkDebug::RegisterTemplates);
