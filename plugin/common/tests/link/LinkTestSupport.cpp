/*
 * Implements the helpers shared by the link-window tests. A registered rule forwards every new
 * resources' initialisation to a filler the test sets. CHostTree answers the tree control's
 * display-info requests from the bound link window. CTreeHost builds a one-tree dialog from a JSON
 * template and can dump or capture it. CLinkTest::SetUp points the configuration, library and XML
 * paths into a scratch folder and installs recording output, tags and message boxes, and TearDown
 * detaches all three windows and restores those hooks. A test must call Open to bind a window to a
 * host tree before that window can answer the tree.
 */
#include "LinkTestSupport.h"

#include "common/BaseRuleCommandUpload.h"
#include "common/LinkSeams.h"

#include "vantor/AppException.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppStreamBin.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"

#include "platform/ui/DialogTemplate.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {
// Kept in a global because resources are built inside the code under test, not by the test. An
// empty function means new resources get no test profiles.
std::function<void(CAppResources*)> g_fnFill;
} // namespace

// --- resources filled by the test ---

class CLinkTestProfiles : public CAppRule
{
    // Its _ResourcesInit, defined below, is the only place the filler runs.
    DECLARE_DYNCREATE(CLinkTestProfiles)
public:
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CLinkTestProfiles, CAppRule)
IMPLEMENT_REGISTER_CLASS(CLinkTestProfiles, "")

void CLinkTestProfiles::_ResourcesInit(CAppResources* pResources)
{
    // SetResourcesFiller(nullptr) in TearDown leaves the function empty, and calling an empty
    // std::function would throw, so the filler is skipped then.
    if (g_fnFill)
        g_fnFill(pResources);
}

void SetResourcesFiller(std::function<void(CAppResources*)> fnFill) { g_fnFill = std::move(fnFill); }

// A message matches when its level is exactly nLevel and strText occurs anywhere in it. For
// example, Has("gone/X.eds could not be copied into the device library", 0) matches a message that
// starts with the full folder path.
bool CRecordingOutput::Has(const std::string& strText, int nLevel) const
{
    for (const auto& [text, level] : m_messages) {
        if (level == nLevel && text.find(strText) != std::string::npos)
            return true;
    }
    return false;
}

// --- the host's tree ---

BOOL CHostTree::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Only display-info requests are handled here, and only while a window is bound. They return
    // TRUE, so the base control never sees them. Every other message goes to CTreeCtrl.
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TVN_GETDISPINFO && m_pLink != nullptr) {
        auto* di = reinterpret_cast<NMTVDISPINFO*>(lParam);
        ++m_nDispInfo;
        // An exception from the window is counted in m_nFailures instead of escaping into the
        // control's notification path.
        try {
            if (di->item.mask & TVIF_TEXT) {
                const CString strText = m_pLink->GetNodeLabel(di->item.hItem);
                // snprintf cuts the label to cchTextMax characters, counting the terminator. With
                // cchTextMax 8, "Pump P-20" becomes "Pump P-".
                std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s", strText.GetString());
            }
            if (di->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
                const int nImage = static_cast<int>(m_pLink->GetNodeImage(di->item.hItem));
                // One image number serves both the normal and the selected state.
                di->item.iImage = di->item.iSelectedImage = nImage;
            }
        } catch (...) {
            // The program's export guard stands here.
            ++m_nFailures;
        }
        return TRUE;
    }
    return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CHostTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages numbered 0x400 are recorded as the item in wParam plus lParam, and answered with 0
    // without reaching the base control.
    if (message == 0x400) {
        m_servers.emplace_back(reinterpret_cast<HTREEITEM>(wParam), lParam);
        return 0;
    }
    return CTreeCtrl::WindowProc(message, wParam, lParam);
}

namespace {
// Dialog 9870 holds one tree control with id 100, which CTreeHost subclasses as its CHostTree.
const char kHostTemplate[] = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 9870, "title": "Channel tree", "size": [200, 220],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_POPUP", "WS_CAPTION", "DS_SETFONT"],
    "controls": [
      {"id": 100, "class": "SysTreeView32",
       "style": ["TVS_HASBUTTONS", "TVS_HASLINES", "TVS_LINESATROOT", "TVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"],
       "rect": [4, 4, 192, 212]}
    ]
  }]
})";

// Reuses a running QApplication if there is one. Otherwise it picks the offscreen platform unless
// the environment names one. argc and argv are static because QApplication keeps referring to them
// for its whole life.
QApplication* EnsureLinkTestApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "plugin_link_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Walks the widget depth first, writing two spaces per depth level before each text. The HTREEITEM
// of a row is its QTreeWidgetItem pointer. An item with empty stored text, as a callback item has,
// is labelled by the bound window, and "?" is written when the window throws.
void Dump(QTreeWidgetItem* pItem, int nDepth, CHostTree& tree, std::string& out)
{
    for (int i = 0; i < pItem->childCount(); ++i) {
        QTreeWidgetItem* pChild = pItem->child(i);
        auto hItem = reinterpret_cast<HTREEITEM>(pChild);
        CString strText = tree.GetItemText(hItem);
        if (strText.IsEmpty() && tree.m_pLink != nullptr) {
            try {
                strText = tree.m_pLink->GetNodeLabel(hItem);
            } catch (...) {
                strText = "?";
            }
        }
        out += std::string(static_cast<size_t>(nDepth) * 2, ' ') + strText.GetString() + "\n";
        Dump(pChild, nDepth + 1, tree, out);
    }
}
} // namespace

// The template is loaded only when Find does not already know dialog 9870, so later hosts reuse
// the one loaded by the first.
CTreeHost::CTreeHost()
{
    EnsureLinkTestApp();
    ST_DLG_TEMPLATE tpl;
    if (!CDialogTemplates::Find(AfxGetThisInstance(), 9870, tpl))
        CDialogTemplates::LoadJson(AfxGetThisInstance(), QByteArray(kHostTemplate));
    m_dialog.Create(9870);
    m_tree.SubclassDlgItem(100, &m_dialog);
    m_dialog.ShowWindow(SW_SHOW);
}

CTreeHost::~CTreeHost()
{
    // The windows let go of this tree first, as the program closes its views.
    for (CBaseLnkConfig* pLink : {GetEquipListLink(), GetNetConfigLink(), GetUserConfigLink()}) {
        // Only windows still bound to this host's tree are exited and detached, so windows shown
        // in another host are left alone.
        if (pLink->GetTreeNode()->GetTreeCtrl() == &m_tree) {
            pLink->OnUserExit();
            pLink->GetTreeNode()->Init(nullptr, FALSE, "SYS_ROOT");
        }
    }
    // Cleared before the dialog is destroyed, so no display-info request can reach a window while
    // the control goes away.
    m_tree.m_pLink = nullptr;
    m_dialog.DestroyWindow();
}

std::string CTreeHost::Dump()
{
    std::string out;
    QTreeWidget* pWidget = m_tree.GetTreeWidget();
    // A host whose control has no widget dumps as an empty string.
    if (pWidget != nullptr)
        ::Dump(pWidget->invisibleRootItem(), 0, m_tree, out);
    return out;
}

void CTreeHost::Shot(const char* pszName)
{
    const QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-link");
    QDir().mkpath(dir);
    // Pending events are processed first, so the grab shows the tree as it was last changed.
    QApplication::processEvents();
    if (m_dialog.m_hWnd != nullptr)
        m_dialog.m_hWnd->grab().save(dir + "/" + pszName + ".png");
}

// --- the fixture ---

void CLinkTest::SetUp()
{
    EnsureLinkTestApp();
    // An ASSERT failure here returns from SetUp at once, before any global is switched over.
    ASSERT_TRUE(RegisterPluginCoreClasses());
    ASSERT_TRUE(m_tmp.IsValid());
    for (const char* psz : {"xml", "config", "library", "source"})
        std::filesystem::create_directories(Folder(psz));
    ResetGlobals();
    SetConfigPath((Folder("config") + "/").c_str());
    SetEdsLibraryPath((Folder("library") + "/").c_str());
    // The current XML and schema paths are kept so that TearDown can put them back.
    m_strOldXmlPath = CAppToolsXML::GetPath();
    m_strOldSchemaPath = CAppToolsXML::GetSchemaPath();
    CAppToolsXML::SetPath((Folder("xml") + "/").c_str());
    CAppToolsXML::SetSchemaPath((Folder("xml") + "/").c_str());
    // A minimal schema file is written into the folder that serves as both the XML and the schema
    // path.
    WriteFile(Folder("xml") + "/EIP-schDescription.xdr", "<Schema name=\"Description\"/>\n");
    SetOutputInterface(&m_output);
    SetTagConsoleInterface(&m_tags);
    SetExecuteMode(1);
    SetCurrentCommand(20005);
    SetDiagnosticMode(FALSE);
    // Every message box is recorded in m_boxes and answered IDOK. The handler it replaces is kept
    // for TearDown.
    m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
        m_boxes.emplace_back(strText.GetString());
        return IDOK;
    });
}

void CLinkTest::TearDown()
{
    // All three windows are exited, detached from any tree, emptied, made writable and left
    // without a description, whichever of them the test used.
    for (CBaseLnkConfig* pLink : {GetEquipListLink(), GetNetConfigLink(), GetUserConfigLink()}) {
        pLink->OnUserExit();
        pLink->GetTreeNode()->Init(nullptr, FALSE, "SYS_ROOT");
        pLink->Reset();
        pLink->ModifyFlags(CAppLnkWnd::EN_FLAG_READONLY, 0);
        pLink->SetXmlFile(CString());
    }
    SetResourcesFiller(nullptr);
    CAppResources::SetSheetHandlers({});
    CNodeProperties::SetHandlers({});
    SetLinkSeams({});
    // Each hook the tests may set is cleared, and the modes and command are put back to the values
    // SetUp gives.
    CBaseLnkConfig::SetAskFileExists(nullptr);
    CBaseRuleCommandUpload::ReleaseSnapshot();
    SetDiagnosticMode(FALSE);
    SetExecuteMode(1);
    SetCurrentCommand(20005);
    SetNextKestraneNumber(-1);
    SetOutputInterface(nullptr);
    SetTagConsoleInterface(nullptr);
    SetModified(FALSE);
    SetSupportMode(FALSE);
    SetExpertMode(FALSE);
    SetMessageBoxHandler(m_previousBox);
    CAppToolsXML::SetPath(m_strOldXmlPath);
    CAppToolsXML::SetSchemaPath(m_strOldSchemaPath);
}

void CLinkTest::WriteDescription(const std::string& strName, const std::string& strBody, const char* pszAlias)
{
    // For example, WriteDescription("Lib", "") writes xml/Lib.xml holding an empty SYS_ROOT group
    // whose alias is "ROOT".
    WriteFile(Folder("xml") + "/" + strName + ".xml",
              std::string("<?xml version=\"1.0\"?>\n<Description>\n<Group Key=\"SYS_ROOT\" Name=\"Root\" Alias=\"") +
                  pszAlias + "\">" + strBody + "</Group>\n</Description>\n");
}

void CLinkTest::Open(CBaseLnkConfig* pLink, CTreeHost& host, BOOL bCallback, const std::string& strDescription)
{
    // The tree is bound to the window before OnUserInit runs, so callback requests during the load
    // are answered. bCallback decides whether items take their texts and images by callback.
    host.Tree().m_pLink = pLink;
    pLink->SetXmlFile(strDescription.c_str());
    pLink->GetTreeNode()->Init(&host.Tree(), bCallback, "SYS_ROOT");
    pLink->OnUserInit();
}

void CLinkTest::CopyShipped(const char* pszName) const
{
    const std::string strFile = std::string(pszName) + ".xml";
    std::filesystem::copy_file(std::string(TARVIC_SOURCE_DIR) + "/data/xml/" + strFile, Folder("xml") + "/" + strFile,
        std::filesystem::copy_options::overwrite_existing);
}

CAppParamGroup* CLinkTest::ShippedConstants(const char* pszName) const
{
    CopyShipped(pszName);
    CAppResources resources;
    resources.Init();
    // Fresh resources are used, and they, like the loaded root, are freed on return. That is why
    // SYS_CONST is cloned before returning.
    std::unique_ptr<CAppParamGroup> pRoot(CAppStreamXML::Load(pszName, &resources, "SYS_ROOT"));
    CAppParam* pConst = resources._GetAt("SYS_CONST");
    if (pRoot == nullptr || pConst == nullptr)
        return nullptr;
    CAppParam* pCopy = nullptr;
    CAppStreamBin::CloneRecord clone;
    clone.GetClone(pCopy, pConst);
    // Returns null when the load fails, when there is no SYS_CONST, or when the clone is not a
    // group; in the last case the clone is deleted.
    CAppParamGroup* pGroup = pCopy != nullptr ? pCopy->GetGroup() : nullptr;
    if (pGroup == nullptr)
        delete pCopy;
    return pGroup;
}

// --- nodes ---

CAppParamGroup* MakeDevice(const char* pszKey, const char* pszAlias, UINT nNumber, const char* pszType, UINT nMin,
                           UINT nMax)
{
    // The key also serves as the node's name.
    auto* pNode = new CAppParamGroup(pszKey);
    pNode->SetKey(pszKey);
    pNode->SetAlias(pszAlias);
    AddDeviceValues(pNode, nNumber, pszType, nMin, nMax);
    return pNode;
}

void AddDeviceValues(CAppParamGroup* pNode, UINT nNumber, const char* pszType, UINT nMin, UINT nMax)
{
    // KESTRANE NUMBER is an unsigned 32-bit numeric limited to [nMin, nMax], which are 1 and 32
    // unless given.
    auto* pNumber = new CAppParamNumeric("Number");
    CAppVariant vMin;
    vMin = static_cast<DWORD>(nMin);
    CAppVariant vMax;
    vMax = static_cast<DWORD>(nMax);
    pNumber->SetType(VT_UI4);
    pNumber->SetMinValue(vMin);
    pNumber->SetMaxValue(vMax);
    pNumber->SetValue(static_cast<ULONG>(nNumber));
    pNode->SetAt("KESTRANE NUMBER", pNumber);
    // EQUIP_TYPE is added only when a type is given. TOPIC NAME, COMMENT and AUTOLINK are always
    // added, set to "TOPIC", an empty text and 0.
    if (pszType != nullptr)
        pNode->SetAt("EQUIP_TYPE", new CAppParamValue(pszType));
    auto* pTopic = new CAppParamValue("Topic");
    pTopic->SetValue(CString("TOPIC"));
    pNode->SetAt("TOPIC NAME", pTopic);
    auto* pComment = new CAppParamValue("Comment");
    pComment->SetValue(CString(""));
    pNode->SetAt("COMMENT", pComment);
    auto* pAuto = new CAppParamNumeric("Auto link");
    pAuto->SetValue(static_cast<long>(0));
    pNode->SetAt("AUTOLINK", pAuto);
}

CAppParamValue* AddEntry(CAppParamGroup* pProfile, const char* pszKey, const char* pszText)
{
    return pProfile->SetAt(pszKey, new CAppParamValue(pszText));
}

CAppParamListKey* AddList(CAppParamGroup* pProfile, const char* pszKey, std::initializer_list<const char*> keys)
{
    auto* pList = pProfile->SetAt(pszKey, new CAppParamListKey());
    // Each key goes after the one before, so the list keeps the given order: {"A", "B"} gives A
    // then B.
    POSITION pos = nullptr;
    for (const char* psz : keys)
        pos = pList->InsertAfter(psz, pos);
    return pList;
}

CAppParamGroup* ProfileOf(CAppResources* pResources, const char* pszKey)
{
    CAppParamGroup* pProfile = nullptr;
    // An existing profile is returned only if it is a group. Otherwise CreateProfile makes one
    // under the key.
    if (pResources->GetAt(pszKey, pProfile) && pProfile != nullptr)
        return pProfile;
    return pResources->CreateProfile(pszKey);
}

std::string Thrown(const std::function<void()>& fn)
{
    // Only CAppException is caught; any other exception passes through to the test.
    try {
        fn();
    } catch (const CAppException& e) {
        std::string strText = static_cast<const char*>(e.GetMessageA());
        const size_t nAt = strText.find('>');
        // Everything up to and including the first '>' is dropped, so "Exception >Bad index" gives
        // "Bad index". A message without '>' is returned whole.
        return nAt == std::string::npos ? strText : strText.substr(nAt + 1);
    }
    return "no exception";
}
