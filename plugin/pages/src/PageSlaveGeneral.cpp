/*
 * Edits a slave device's general settings: name, number, active state, comment and the sizes of
 * its assembly groups. OnInitDialog loads the node's values into the controls, and OnSetActive
 * shows the instance and size of each assembly. OnKillActive validates the input and writes
 * everything back. Node and AssemblyOf throw on missing or malformed data; each handler runs under
 * GuardedPageCall, so such faults are handled there instead of leaving the page.
 */
#include "pages/PageSlaveGeneral.h"

#include "pages/PagesResource.h"

#include "common/DeviceNumbers.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "user/ToolEIPDevice.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <cstdlib>

namespace {

// Each of these groups must exist under the node with a LINK_IO_ASSY_TYPE from 1 to 4, or
// AssemblyOf throws.
const char* const kAssemblies[] = {"ASSY_0", "ASSY_1", "ASSY_2"};

const char kSlaveGeneralTemplate[] = R"json({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 11012, "title": "General Configuration", "size": [300, 220], "font": {"face": "MS Shell Dlg", "size": 8},
    "style": ["WS_CHILD", "DS_SETFONT"],
    "controls": [
      {"id": -1, "class": "BUTTON", "text": "Device Designation", "style": ["WS_VISIBLE", "BS_GROUPBOX"], "rect": [7, 4, 286, 122]},
      {"id": -1, "class": "STATIC", "text": "Device Name :", "style": ["WS_VISIBLE"], "rect": [14, 18, 70, 8]},
      {"id": 11018, "class": "EDIT", "style": ["WS_VISIBLE", "WS_BORDER", "WS_TABSTOP", "ES_AUTOHSCROLL"], "rect": [100, 16, 90, 12]},
      {"id": -1, "class": "STATIC", "text": "Number :", "style": ["WS_VISIBLE"], "rect": [14, 34, 70, 8]},
      {"id": 11019, "class": "COMBOBOX", "style": ["WS_VISIBLE", "WS_TABSTOP", "CBS_DROPDOWNLIST", "WS_VSCROLL"], "rect": [100, 32, 50, 80]},
      {"id": 11022, "class": "BUTTON", "text": "Active Configuration :", "style": ["WS_VISIBLE", "WS_TABSTOP", "BS_AUTOCHECKBOX"], "rect": [14, 50, 96, 10]},
      {"id": -1, "class": "STATIC", "text": "Comment :", "style": ["WS_VISIBLE"], "rect": [14, 66, 70, 8]},
      {"id": 11020, "class": "EDIT", "style": ["WS_VISIBLE", "WS_BORDER", "WS_TABSTOP", "ES_MULTILINE", "ES_AUTOVSCROLL"], "rect": [100, 64, 186, 24]},
      {"id": 11178, "class": "STATIC", "text": "Connection Health Bit Offset :", "style": ["WS_VISIBLE"], "rect": [14, 92, 146, 8]},
      {"id": 11175, "class": "EDIT", "style": ["WS_VISIBLE", "WS_BORDER", "ES_READONLY"], "rect": [164, 90, 40, 12]},
      {"id": 11179, "class": "STATIC", "text": "The configuration must be saved to display the Connection Health Bit Offset.", "style": ["WS_VISIBLE"], "rect": [14, 105, 272, 18]},
      {"id": -1, "class": "BUTTON", "text": "Assembly Instances", "style": ["WS_VISIBLE", "BS_GROUPBOX"], "rect": [7, 130, 286, 72]},
      {"id": -1, "class": "STATIC", "text": "Outputs (T->O)", "style": ["WS_VISIBLE"], "rect": [14, 146, 70, 8]},
      {"id": 1003, "class": "EDIT", "style": ["WS_VISIBLE", "WS_BORDER", "ES_READONLY"], "rect": [100, 144, 40, 12]},
      {"id": 1004, "class": "EDIT", "style": ["WS_VISIBLE", "WS_BORDER", "WS_TABSTOP", "ES_NUMBER"], "rect": [150, 144, 40, 12]},
      {"id": -1, "class": "STATIC", "text": "(1-509) Bytes", "style": ["WS_VISIBLE"], "rect": [200, 146, 80, 8]},
      {"id": -1, "class": "STATIC", "text": "Inputs (O->T)", "style": ["WS_VISIBLE"], "rect": [14, 164, 70, 8]},
      {"id": 1001, "class": "EDIT", "style": ["WS_VISIBLE", "WS_BORDER", "ES_READONLY"], "rect": [100, 162, 40, 12]},
      {"id": 1002, "class": "EDIT", "style": ["WS_VISIBLE", "WS_BORDER", "WS_TABSTOP", "ES_NUMBER"], "rect": [150, 162, 40, 12]},
      {"id": -1, "class": "STATIC", "text": "(1-505) Bytes", "style": ["WS_VISIBLE"], "rect": [200, 164, 80, 8]},
      {"id": -1, "class": "STATIC", "text": "Configuration", "style": ["WS_VISIBLE"], "rect": [14, 182, 70, 8]},
      {"id": 1005, "class": "EDIT", "style": ["WS_VISIBLE", "WS_BORDER", "ES_READONLY"], "rect": [100, 180, 40, 12]},
      {"id": 1006, "class": "EDIT", "style": ["WS_VISIBLE", "WS_BORDER", "ES_READONLY"], "rect": [150, 180, 40, 12]},
      {"id": -1, "class": "STATIC", "text": "(0-200) Words", "style": ["WS_VISIBLE"], "rect": [200, 182, 80, 8]}
    ]
  }]
})json";

void EnsureSlaveGeneralTemplate()
{
    EnsurePagesTemplate(CPageSlaveGeneral::IDD, kSlaveGeneralTemplate, __FILE__, __LINE__);
}

// Writes nothing when no output interface is available.
void WriteLevel0(const CString& strText)
{
    if (COutputInfoInterface* pOutput = GetOutputInterface())
        pOutput->WriteMessage(strText, 0);
}

} // namespace

CPageSlaveGeneral::CPageSlaveGeneral(CAppParam* pParam, CAppResources* pResources)
    : CHelpPage(IDD), m_pParam(pParam), m_pResources(pResources)
{
    EnsureSlaveGeneralTemplate();
    m_strHelpTopic = "Slave General tab";
}

// Throws instead of returning null, so callers can use the node without checking it.
CAppParamGroup* CPageSlaveGeneral::Node() const
{
    CAppParamGroup* pNode = m_pParam != nullptr ? m_pParam->GetGroup() : nullptr;
    if (pNode == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    return pNode;
}

CAppParamGroup* CPageSlaveGeneral::GetHelpProfile()
{
    if (m_pResources == nullptr || m_pParam == nullptr)
        return nullptr;
    return m_pResources->FindProfile(m_pParam);
}

void CPageSlaveGeneral::DoDataExchange(CDataExchange* pDX)
{
    CHelpPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NOTE, m_staticNote);
    DDX_Control(pDX, IDC_HEALTH_LABEL, m_staticHealthLabel);
    DDX_Control(pDX, IDC_HEALTH, m_editHealth);
    DDX_Control(pDX, IDC_NUMBER, m_comboNumber);
    DDX_Control(pDX, IDC_ACTIVE, m_checkActive);
    DDX_Text(pDX, IDC_COMMENT, m_strComment);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_Control(pDX, IDC_OUTPUT_SIZE, m_editOutputSize);
    DDX_Control(pDX, IDC_INPUT_SIZE, m_editInputSize);
    DDX_Control(pDX, IDC_CONFIG_SIZE, m_editConfigSize);
}

BOOL CPageSlaveGeneral::OnInitDialog()
{
    CHelpPage::OnInitDialog();
    GuardedPageCall("CPageSlaveGeneral::OnInitDialog", [this] {
        CAppParamGroup* pNode = Node();
        // The name the item database keeps for the slave; a copy, not known there yet, gets a free one.
        LoadExtended(pNode, FALSE);
        // The field limits of the name and the comment.
        if (CWnd* pName = GetDlgItem(IDC_NAME))
            pName->SendMessage(EM_LIMITTEXT, 14);
        if (CWnd* pComment = GetDlgItem(IDC_COMMENT))
            pComment->SendMessage(EM_LIMITTEXT, 80);
        m_staticNote.ShowWindow(SW_HIDE);
        m_staticHealthLabel.ShowWindow(SW_SHOW);
        m_editHealth.ShowWindow(SW_SHOW);
        DWORD dwConnId = 0;
        // The health offset is shown only when GEN_CONN_ID is not 0xFFFF and the page is
        // unmodified; otherwise "###" and the save note appear. A state of 0 then hides all three
        // controls, while a state above 1 leaves the checkbox untouched.
        if (pNode->GetValue("GEN_CONN_ID", dwConnId)) {
            if (dwConnId != 0xFFFF && !IsModified()) {
                m_editHealth.SetWindowText(CheckedFormat("%u", dwConnId));
            } else {
                m_editHealth.SetWindowText("###");
                m_staticNote.ShowWindow(SW_SHOW);
            }
        }
        DWORD dwState = 0;
        if (pNode->GetValue("EQUIPMENT STATE", dwState) && dwState <= 1) {
            m_checkActive.SetCheck(static_cast<int>(dwState));
            if (dwState == 0) {
                m_editHealth.ShowWindow(SW_HIDE);
                m_staticHealthLabel.ShowWindow(SW_HIDE);
                m_staticNote.ShowWindow(SW_HIDE);
            }
        }
        pNode->GetValue("COMMENT", m_strComment);
        CString strTemp;
        // A pending TOPIC_NAME_TEMP takes precedence over TOPIC NAME: it is shown, stored as TOPIC
        // NAME and removed, so it is used only once.
        if (pNode->GetValue("TOPIC_NAME_TEMP", strTemp)) {
            m_strName = strTemp;
            pNode->SetValue("TOPIC NAME", strTemp);
            pNode->RemoveParam("TOPIC_NAME_TEMP");
        } else {
            pNode->GetValue("TOPIC NAME", m_strName);
        }
        DWORD dwCurrent = 0;
        GetFreeBoardNumber(dwCurrent, &m_comboNumber, pNode);
        // In diagnostic mode the edits become read-only and the number and state are disabled.
        if (IsDiagnosticMode()) {
            for (const int nId : {IDC_NAME, IDC_COMMENT, IDC_OUTPUT_SIZE, IDC_INPUT_SIZE})
                if (CWnd* pEdit = GetDlgItem(nId))
                    pEdit->SendMessage(EM_SETREADONLY, TRUE);
            m_comboNumber.EnableWindow(FALSE);
            m_checkActive.EnableWindow(FALSE);
        }
        // Pushes the loaded name and comment into their edits.
        UpdateData(FALSE);
    });
    return TRUE;
}

// Shared by showing and storing: the key must name a group holding LINK_IO_ASSY_TYPE between 1 and
// 4, and each failure throws with its own text.
CAppParamGroup* CPageSlaveGeneral::AssemblyOf(const char* pszKey, DWORD& dwType) const
{
    CAppParamGroup* pAssembly = nullptr;
    if (!Node()->GetAt(pszKey, pAssembly) || pAssembly == nullptr)
        throw CAppException(__FILE__, __LINE__, "Error ASSY* is not group");
    if (!pAssembly->GetValue("LINK_IO_ASSY_TYPE", dwType))
        throw CAppException(__FILE__, __LINE__, "Error: No LINK_IO_ASSY_TYPE in ASSY*");
    if (dwType < 1 || dwType > 4)
        throw CAppException(__FILE__, __LINE__, "Error: LINK_IO_ASSY_TYPE bad value");
    return pAssembly;
}

void CPageSlaveGeneral::ShowAssembly(const char* pszKey)
{
    DWORD dwType = 0;
    CAppParamGroup* pAssembly = AssemblyOf(pszKey, dwType);
    if (dwType == 4)
        return;
    // Type 1 maps to the configuration controls, type 2 to inputs and type 3 to outputs; type 4
    // returned above without showing anything.
    const int nInstance = dwType == 1 ? IDC_CONFIG_INSTANCE : dwType == 2 ? IDC_INPUT_INSTANCE : IDC_OUTPUT_INSTANCE;
    long nValue = 0;
    if (pAssembly->GetValue("LINK_IO_ASSY_INSTANCE", nValue)) {
        CString str;
        str.Format("%ld", nValue);
        SetDlgItemText(nInstance, str);
    }
    DWORD dwSize = 0;
    const BOOL bSize = pAssembly->GetValue("LINK_IO_ASSY_SIZE", dwSize);
    if (dwType == 1) {
        // The configuration size is not used: always shown and stored as 0.
        if (bSize)
            m_editConfigSize.SetWindowText("0");
        return;
    }
    // A missing size for inputs or outputs is logged at level 0, and the edit keeps its current
    // text.
    if (!bSize) {
        WriteLevel0(CheckedFormat("ERROR: %s key not found in group %s. \n", "LINK_IO_ASSY_SIZE", pszKey));
        return;
    }
    (dwType == 2 ? m_editInputSize : m_editOutputSize).SetWindowText(CheckedFormat("%u", dwSize));
}

void CPageSlaveGeneral::StoreAssembly(const char* pszKey)
{
    DWORD dwType = 0;
    CAppParamGroup* pAssembly = AssemblyOf(pszKey, dwType);
    if (dwType == 4)
        return;
    CEdit& edit = dwType == 1 ? m_editConfigSize : dwType == 2 ? m_editInputSize : m_editOutputSize;
    // Text that is not a decimal number is stored as 0.
    const DWORD dwValue = static_cast<DWORD>(std::strtoul(edit.GetWindowText().GetString(), nullptr, 10));
    // The configuration value is doubled, for example 5 stores 10. Inputs and outputs are stored
    // as typed.
    const DWORD dwSize = dwType == 1 ? dwValue * 2 : dwValue;
    CAppParam* pSize = nullptr;
    // A missing size key is logged for inputs and outputs but skipped silently for the
    // configuration.
    if (!pAssembly->GetAt("LINK_IO_ASSY_SIZE", pSize) || pSize == nullptr) {
        if (dwType != 1)
            WriteLevel0(CheckedFormat("ERROR: FindSetValue returns error for %s key not found in group %s. \n",
                                      "LINK_IO_ASSY_SIZE", pszKey));
        return;
    }
    pAssembly->SetValue("LINK_IO_ASSY_SIZE", dwSize);
}

// Refreshes all three assemblies each time the page is shown. An exception from one skips the
// rest, but the page still activates.
BOOL CPageSlaveGeneral::OnSetActive()
{
    GuardedPageCall("CPageSlaveGeneral::OnSetActive", [this] {
        for (const char* pszKey : kAssemblies)
            ShowAssembly(pszKey);
    });
    return CHelpPage::OnSetActive();
}

BOOL CPageSlaveGeneral::CheckRange(CEdit& edit, int nMin, int nMax)
{
    // Read as a decimal and compared unsigned: a negative number is out of range.
    const CString strText = edit.GetWindowText();
    char* pEnd = nullptr;
    // For the range 1 to 505, "300" passes and "12abc" is read as 12 and passes, while "abc", "-3"
    // and "600" fail. A failure shows the range, selects the text and focuses the edit.
    const long long nValue = std::strtoll(strText.GetString(), &pEnd, 10);
    const unsigned long long nUnsigned = static_cast<unsigned long long>(nValue);
    if (pEnd != strText.GetString() && nValue >= 0 && nUnsigned >= static_cast<unsigned>(nMin) &&
        nUnsigned <= static_cast<unsigned>(nMax))
        return TRUE;
    AfxMessageBox(CheckedFormat(LoadPagesString(IDS_PAGES_VALUE_RANGE), nMin, nMax), MB_OK);
    edit.SetSel(0, -1);
    edit.SetFocus();
    return FALSE;
}

// Order matters: the name is stored before IsTopicValid checks the node. State, comment and number
// are stored before the range checks, so a later rejection leaves them already written. Sizes are
// stored only after all three ranges pass: inputs 1 to 505, outputs 1 to 509, configuration 0 to
// 200.
BOOL CPageSlaveGeneral::KillActive()
{
    if (!UpdateData(TRUE))
        return FALSE;
    CAppParamGroup* pNode = Node();
    pNode->SetValue("TOPIC NAME", m_strName);
    if (!IsTopicValid(pNode))
        return FALSE;
    pNode->SetValue("EQUIPMENT STATE", static_cast<DWORD>(m_checkActive.GetCheck() == BST_CHECKED ? 1 : 0));
    pNode->SetValue("COMMENT", m_strComment);
    const int nSel = m_comboNumber.GetCurSel();
    // With no selection, the stored number is kept.
    if (nSel >= 0)
        pNode->SetValue("KESTRANE NUMBER", static_cast<DWORD>(m_comboNumber.GetItemData(nSel)));
    if (!CheckRange(m_editInputSize, 1, 505) || !CheckRange(m_editOutputSize, 1, 509) ||
        !CheckRange(m_editConfigSize, 0, 200))
        return FALSE;
    for (const char* pszKey : kAssemblies)
        StoreAssembly(pszKey);
    return TRUE;
}

BOOL CPageSlaveGeneral::OnKillActive()
{
    BOOL bLeave = FALSE;
    // A fault keeps the page: it is written at level 0 and the user stays.
    GuardedPageCall("CPageSlaveGeneral::OnKillActive", [this, &bLeave] { bLeave = KillActive(); });
    // The base handler runs only when every check passed and nothing threw.
    return bLeave ? CHelpPage::OnKillActive() : FALSE;
}

TARVIC_TEMPLATE_SOURCE(&EnsureSlaveGeneralTemplate);
