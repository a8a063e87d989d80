// "Rule Load Eds": the device library window's load/save rule. It owns the
// catalogue's life in the process, loads the library once (one entry per
// catalogue entry, from one analysis of the entry template), analyses a
// library file in full into a node when its data is needed, and at save
// writes the catalogue.
#include "user/UserRuleLoadEds.h"

#include "edscore/AnalyzeEDS.h"
#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "user/EdsLibraryImport.h"
#include "user/RuleResource.h"
#include "edscore/EdsServices.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserResource.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/PluginGlobals.h"

#include "vantor/AppDynamic.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/TreeCtrl.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include <unistd.h>

IMPLEMENT_DYNCREATE(CUserRuleLoadEds, CBaseRuleLoadSave)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleLoadEds, "Rule Load Eds")

void CUserRuleLoadEds::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserRuleLoadEds");
}

namespace fs = std::filesystem;

namespace {

// One rule pointer for the whole process, kept in a function-local static so it exists before any
// rule does. The constructor sets it, and the destructor clears it only while it still points at
// that same rule, so destroying an older rule leaves a newer one's registration in place.
CUserRuleLoadEds*& LoadEdsRule()
{
    static CUserRuleLoadEds* s_pRule = nullptr;
    return s_pRule;
}

// The wait window's callbacks: show, step and hide. Any of them may be empty, so every caller
// checks it before calling it. SetLibraryWait swaps the whole set at once.
ST_LIBRARY_WAIT& Wait()
{
    static ST_LIBRARY_WAIT s_wait;
    return s_wait;
}

// The wait window stays up until the load ends, whatever way it ends.
class CWaitScope
{
public:
    CWaitScope()
    {
        if (Wait().show)
            Wait().show(LoadUserString(IDS_LIB_WAIT_TITLE), LoadUserString(IDS_LIB_WAIT_TEXT));
    }
    // Hides the window on every way out of the scope, including the early return for a missing
    // catalogue and any exception thrown while entries are built.
    ~CWaitScope()
    {
        if (Wait().hide)
            Wait().hide();
    }
    CWaitScope(const CWaitScope&) = delete;
    CWaitScope& operator=(const CWaitScope&) = delete;
    void Step(const CString& strText)
    {
        if (Wait().step)
            Wait().step(strText);
    }
};

// Gives either null or a group the caller owns. A copy that came out as something other than a
// group is deleted here, so the caller never receives a param it cannot use as a group.
CAppParamGroup* CopyGroup(CAppParam* pSource)
{
    if (pSource == nullptr || pSource->GetGroup() == nullptr)
        return nullptr;
    CAppParam* pCopy = CopyParamTree(pSource);
    if (pCopy != nullptr && pCopy->GetGroup() == nullptr) {
        delete pCopy;
        return nullptr;
    }
    return pCopy != nullptr ? pCopy->GetGroup() : nullptr;
}

// A silent import, with the vendor and type texts of the library's resources as the wizard gives them.
CEdsLibraryImport SilentImport(CAppResources* pResources)
{
    // Null when there are no resources, when the path is missing or when the path names a plain
    // value rather than a group.
    auto listOf = [pResources](const char* pszPath) {
        CAppParam* pParam = pResources != nullptr ? pResources->_GetAt(pszPath) : nullptr;
        return pParam != nullptr ? pParam->GetGroup() : nullptr;
    };
    CEdsLibraryImport import(listOf("SYS_CONST\\VENDOR_LIST"), listOf("SYS_CONST\\TYPE_LIST"), GetDisplayOptions());
    import.SetSilent();
    return import;
}

// Reads into a buffer one character longer than XML_MAX_TEXT. On any result other than XML_OK,
// strValue is left as it was and FALSE comes back.
BOOL ReadAttribute(XML_ELEMENT* pEntry, const char* pszName, CString& strValue)
{
    char sz[XML_MAX_TEXT + 1];
    if (XmlGetAttribute(pEntry, "", pszName, sz, sizeof(sz), "") != XML_OK)
        return FALSE;
    strValue = sz;
    return TRUE;
}

} // namespace

CUserRuleLoadEds* GetLoadEdsRule()
{
    return LoadEdsRule();
}

// Installs the new callbacks and hands back the ones they replace, so a caller can put the
// previous set back when it is done.
ST_LIBRARY_WAIT SetLibraryWait(ST_LIBRARY_WAIT wait)
{
    ST_LIBRARY_WAIT previous = std::move(Wait());
    Wait() = std::move(wait);
    return previous;
}

CUserRuleLoadEds::CUserRuleLoadEds()
{
    LoadEdsRule() = this;
}

// The catalogue is process-wide, reached through GetLibraryCatalog, and its contents end with this
// rule.
CUserRuleLoadEds::~CUserRuleLoadEds()
{
    GetLibraryCatalog().Clear();
    if (LoadEdsRule() == this)
        LoadEdsRule() = nullptr;
}

CAppParamGroup* CUserRuleLoadEds::GetRoot() const
{
    return GetLink() != nullptr ? GetLink()->GetConfigRoot() : nullptr;
}

// The flag is ignored. The file is analysed into a fresh copy of the EtherNet/IP node that the
// caller then owns.
CAppParamGroup* CUserRuleLoadEds::LoadFile(CString strFile, BOOL /*bFlag*/)
{
    return LoadEds(strFile, nullptr);
}

// With a null pNode, the node is a copy of KEY_ETHERNETIP_EDS held by pOwned, so every failure
// below deletes it. A node passed in by the caller stays the caller's on every path.
CAppParamGroup* CUserRuleLoadEds::LoadEds(const CString& strFile, CAppParamGroup* pNode)
{
    if (strFile.IsEmpty() || !CheckBareFileName(strFile, "a library node"))
        return nullptr;
    CAnalyzeEDS analyzer;
    // Full analysis here, where the library load uses the fast mode.
    if (!analyzer.Init(CAnalyzeEDS::EN_MODE_FULL))
        return nullptr;
    std::unique_ptr<CAppParamGroup> pOwned;
    if (pNode == nullptr) {
        CAppParamGroup* pRoot = GetRoot();
        pOwned.reset(CopyGroup(pRoot != nullptr ? pRoot->_GetAt(KEY_ETHERNETIP_EDS) : nullptr));
        if (pOwned == nullptr)
            return nullptr;
        pNode = pOwned.get();
    }
    BOOL bWarning = FALSE;
    if (!analyzer.Run(GetEdsLibraryPath() + strFile, pNode, &bWarning))
        return nullptr;
    // The bare name, not the full path, is recorded in the node.
    SetNodeText(pNode, KEY_INF_FILE_NAME, strFile);

    // nType stays at -1 when the type entry is missing or is a group, and that skips the modular
    // step.
    long nType = -1;
    if (CAppParam* pType = pNode->_GetAt(KEY_EDS_TYPE); pType != nullptr && pType->GetGroup() == nullptr)
        pType->GetValue(nType);
    if (nType == EN_EDS_TYPE_ETHERNETIP && pNode->_GetAt(EDS_MODULAR_WIDTH) != nullptr &&
        pNode->_GetAt(EDS_MODULAR_RACK1) != nullptr) {
        // A plain add: a node that already has the marker keeps it.
        if (pNode->_GetAt(KEY_IS_MODULAR) == nullptr)
            pNode->SetAt(KEY_IS_MODULAR, new CAppParamValue(KEY_IS_MODULAR), CAppParamGroup::EN_ADD_KEY);
        // A rack is added only when no chassis-module child is there yet, so analysing the same
        // node again adds no second rack.
        POSITION pos = pNode->GetStartPosition();
        const BOOL bHasRack = pNode->GetNextPtr(PATTERN_GRP_CHASSISMODULE, pos) != nullptr;
        CBaseLnkConfig* pConfig = GetUserConfigLink();
        CAppResources* pResources = pConfig != nullptr ? pConfig->GetResources() : nullptr;
        CAppParamGroup* pConfigRoot = pConfig != nullptr ? pConfig->GetConfigRoot() : nullptr;
        if (!bHasRack && pResources != nullptr && pConfigRoot != nullptr) {
            if (CAppParamGroup* pRack = CopyGroup(pResources->_GetAt(KEY_SYS_CONST_GRP_CHASSISMODULE))) {
                CString strKey;
                // The key takes the configuration root's auto index, which is then advanced, so
                // each added rack gets a fresh number. If SetAt refuses the rack, it is deleted
                // here.
                strKey.Format(FMT_GRP_CHASSISMODULE, static_cast<int>(pConfigRoot->GetAutoIndex()));
                pConfigRoot->IncAutoIndex();
                if (pNode->SetAt(strKey, pRack, CAppParamGroup::EN_ADD_KEY) == nullptr)
                    delete pRack;
            }
        }
    }
    // Ownership of a node made here passes to the caller.
    pOwned.release();
    return pNode;
}

BOOL CUserRuleLoadEds::Save()
{
    // Without a link, the choice defaults to 3, the same default LoadDeviceLibrary uses.
    const UINT nChoice = GetLink() != nullptr ? GetLink()->GetOptionIndex() : 3;
    // The catalogue replaces the old file only once fully written.
    return GetLibraryCatalog().Save((GetEdsLibraryPath() + "edslist.xml").GetString(), static_cast<int32_t>(nChoice))
        ? TRUE
        : FALSE;
}

void CUserRuleLoadEds::CheckGenericEdsFiles()
{
    // A missing or unreadable generic file only produces a level-1 message. The library load goes
    // on without it.
    for (const char* pszName : EDS_GENERIC_FILES) {
        const CString strPath = GetEdsLibraryPath() + pszName;
        if (::access(strPath.GetString(), R_OK) != 0)
            WriteEdsMessage(CheckedFormat(LoadUserString(IDS_LIB_GENERIC_MISSING), strPath), 1);
    }
}

CAppParamGroup* CUserRuleLoadEds::AddLibraryEntry(CAppParamGroup* pTemplate, XML_ELEMENT* pEntry)
{
    CString strFile;
    // An entry with no FileName attribute still goes on. Only a name that CheckBareFileName
    // refuses drops the entry.
    if (ReadAttribute(pEntry, "FileName", strFile) && !CheckBareFileName(strFile, "edslist.xml"))
        return nullptr;
    std::unique_ptr<CAppParamGroup> pNode(CopyGroup(pTemplate));
    if (pNode == nullptr)
        return nullptr;
    CString strText;
    if (ReadAttribute(pEntry, "ProdName", strText)) {
        pNode->SetName(strText);
        pNode->SetValue(EDS_DEVICE_PRODNAME, strText);
    }
    // An attribute missing from the entry leaves the template's value in place. This holds for
    // these numbers and for the texts below.
    const struct
    {
        const char* pszAttribute;
        const char* pszKey;
    } numbers[] = {{"MajRev", EDS_DEVICE_MAJREV}, {"MinRev", EDS_DEVICE_MINREV}, {"ProdType", EDS_DEVICE_PRODTYPE},
        {"VendCode", EDS_DEVICE_VENDCODE}};
    for (const auto& number : numbers) {
        int32_t nValue = 0;
        if (XmlGetAttributeLong(pEntry, "", number.pszAttribute, &nValue, 0) == XML_OK)
            pNode->SetValue(number.pszKey, static_cast<long>(nValue));
    }
    const struct
    {
        const char* pszAttribute;
        const char* pszKey;
    } texts[] = {{"ProdTypeStr", EDS_DEVICE_PRODTYPESTR}, {"Catalog", KEY_INF_CATALOG},
        {"VendName", EDS_DEVICE_VENDNAME}, {"FileName", KEY_INF_FILE_NAME}};
    for (const auto& text : texts) {
        if (ReadAttribute(pEntry, text.pszAttribute, strText))
            pNode->SetValue(text.pszKey, strText);
    }
    int32_t nType = EN_EDS_TYPE_ETHERNETIP;
    // Unreadable or absent: treated as EtherNet/IP.
    if (XmlGetAttributeLong(pEntry, "", "EDS_Type", &nType, EN_EDS_TYPE_ETHERNETIP) != XML_OK)
        nType = EN_EDS_TYPE_ETHERNETIP;
    // If the template has no type entry to set, one is created and given the value.
    if (!pNode->SetValue(KEY_EDS_TYPE, static_cast<long>(nType)))
        pNode->SetAt(KEY_EDS_TYPE, new CAppParamValue(KEY_EDS_TYPE))->SetValue(static_cast<long>(nType));
    pNode->SetRef(nType == EN_EDS_TYPE_ETHERNETIP ? KEY_ETHERNETIP : KEY_OTHER_EDS);
    pNode->ModifyFlags(1, 0);
    // pNode releases the copy only when the root takes it, so a refused entry is deleted rather
    // than leaked.
    CAppParamGroup* pAdded = GetRoot()->SetAt("EDS_GROUP", pNode.get(), CAppParamGroup::EN_ADD_AUTO_INDEX);
    if (pAdded != nullptr)
        pNode.release();
    return pAdded;
}

namespace {

// What an import cut short left in the library folder: cleaned, or named with what the user can do.
void ReportUnfinishedImport()
{
    int nLevel = 1;
    const CString strText = CEdsLibraryImport::CleanUnfinishedImport(&nLevel);
    if (!strText.IsEmpty())
        WriteEdsMessage(strText, nLevel);
}

} // namespace

void CUserRuleLoadEds::LoadDeviceLibrary()
{
    // The display options are retried on every call. The rest of the load happens at most once.
    if (GetDisplayOptions() == nullptr && GetUserConfigLink() != nullptr) {
        try {
            GetUserConfigLink()->LoadDisplayOptions();
        } catch (...) {
            // Without display options the library still loads; questions take their defaults.
        }
    }
    if (!m_bFirstActivation)
        return;
    // Cleared before any check, so a load that stops on a missing template, a missing rack-options
    // file or a failed analysis is not tried again on a later activation.
    m_bFirstActivation = FALSE;

    CheckGenericEdsFiles();
    CAppParamGroup* pRoot = GetRoot();
    if (pRoot == nullptr || pRoot->_GetAt(KEY_ETHERNETIP_EDS) == nullptr) {
        AfxMessageBox(CheckedFormat(LoadUserString(IDS_EDS_LIST_NOT_FOUND), KEY_ETHERNETIP_EDS));
        return;
    }
    if (!CheckRequiredLibraryFile(EDS_TEMPLATE_FILE) || !CheckRequiredLibraryFile(EDS_RACKOPT_FILE))
        return;

    // The template is analysed once in fast mode. Every entry is then a copy of that analysed
    // template with the catalogue's attributes written over it.
    CAnalyzeEDS analyzer;
    if (!analyzer.Init(CAnalyzeEDS::EN_MODE_FAST))
        return;
    std::unique_ptr<CAppParamGroup> pTemplate(CopyGroup(pRoot->_GetAt(KEY_TEMPLATE_EDS)));
    if (pTemplate == nullptr)
        return;
    const CString strTemplatePath = GetEdsLibraryPath() + EDS_TEMPLATE_FILE;
    BOOL bWarning = FALSE;
    if (!analyzer.Run(strTemplatePath, pTemplate.get(), &bWarning)) {
        // The analyser's own error text is preferred. The generic message naming the template path
        // is used only when that text is empty.
        CString strError = analyzer.GetErrorText();
        if (strError.IsEmpty())
            strError = CheckedFormat(LoadUserString(IDS_LIB_TEMPLATE_ANALYSIS), strTemplatePath);
        AfxMessageBox(strError);
        return;
    }

    LoadInsertOptions();
    {
        CWaitScope wait;
        CEdsCatalog& catalog = GetLibraryCatalog();
        const CString strCatalog = GetEdsLibraryPath() + "edslist.xml";
        const int32_t nChoice = GetLink() != nullptr ? static_cast<int32_t>(GetLink()->GetOptionIndex()) : 3;
        // Loaded: the link's option index takes the choice stored in the catalogue. Not loaded but
        // with a document: rebuilt from the library's files. Neither: created empty.
        if (catalog.Load(strCatalog.GetString())) {
            if (GetLink() != nullptr)
                GetLink()->SetOptionIndex(static_cast<UINT>(catalog.GetChoice()));
        } else if (catalog.GetDocument() != nullptr) {
            // Unreadable, and set aside: every entry the library's EDS files give comes back, on disk at once.
            const int nEntries =
                SilentImport(GetLink() != nullptr ? GetLink()->GetResources() : nullptr).RebuildCatalog(strCatalog, nChoice);
            WriteEdsMessage(
                CheckedFormat(LoadRuleString(IDS_RULE_LIBRARY_REBUILT), strCatalog, strCatalog + ".bad", nEntries), 1);
        } else {
            // Missing: an empty catalogue in memory, written at the next save.
            catalog.Create(nChoice);
            // Returning here skips the entry loop and UpdateLibraryFromConfiguration. The wait
            // scope still hides the window, and pTemplate is still freed.
            ReportUnfinishedImport();
            return;
        }
        ReportUnfinishedImport();
        for (XML_ELEMENT* pSection = XmlGetFirstChild(catalog.GetDocument(), "List_EDS"); pSection != nullptr;
             pSection = XmlGetNextSibling(pSection)) {
            for (XML_ELEMENT* pEntry = XmlGetFirstChild(pSection, ""); pEntry != nullptr;
                 pEntry = XmlGetNextSibling(pEntry)) {
                CString strFile;
                // A missing FileName only leaves the progress text empty. A failed AddLibraryEntry
                // is ignored and the loop goes on.
                ReadAttribute(pEntry, "FileName", strFile);
                wait.Step(CheckedFormat(LoadUserString(IDS_LIB_WAIT_NODE), strFile));
                AddLibraryEntry(pTemplate.get(), pEntry);
            }
        }
    }
    // The template is freed before the update, which does not use it.
    pTemplate.reset();
    UpdateLibraryFromConfiguration();
}

void CUserRuleLoadEds::UpdateLibraryFromConfiguration()
{
    // Runs only when launched in mode 1 with host parameters, and only for a project that is
    // neither new nor being recovered.
    if (g_dwLaunchMode != 1 || g_pTpfInParam == nullptr)
        return;
    const CString strMode = g_pTpfInParam->ProjectOpeningMode;
    if (strMode.CompareNoCase("New") == 0 || strMode.CompareNoCase("Recovery") == 0)
        return;
    CAppParamGroup* pConfigRoot = ::GetConfigRoot();
    auto* pList = pConfigRoot != nullptr ? dynamic_cast<CAppParamEnumSingle*>(pConfigRoot->_GetAt("CHANNEL\\EDS"))
                                         : nullptr;
    CAppParamGroup* pRoot = GetRoot();
    if (pList == nullptr || pRoot == nullptr)
        return;
    const CString strLibrary = GetEdsLibraryPath();
    const CString strConfigEds = GetConfigPath() + "EDS/";
    enum : DWORD { NOT_CATALOGUED = 1, NOT_IN_CONFIGURATION = 2, NOT_IN_LIBRARY = 4 };

    // First pass: what each file of the configuration lacks.
    for (UINT n = 0; n < pList->GetCount(); ++n) {
        // Each entry's stored data is replaced by the flags of this pass. A name that
        // CheckBareFileName refuses gets 0 and is skipped in the second pass.
        DWORD dwFlags = 0;
        CString strName;
        pList->GetEntry(n, dwFlags, strName);
        dwFlags = 0;
        if (CheckBareFileName(strName, "the configuration")) {
            BOOL bGeneric = FALSE;
            // The generic files are never marked as not catalogued.
            for (const char* pszGeneric : {"QNGeneric.eds", "QNGenericChassis.eds", "QNEMOnly.eds", "QNAdvance.eds"})
                bGeneric = bGeneric || strName.CompareNoCase(pszGeneric) == 0;
            // Catalogued means found under either value of FindCatalogEntry's second argument.
            if (!bGeneric && FindCatalogEntry(strName, 1) == nullptr && FindCatalogEntry(strName, 0) == nullptr)
                dwFlags |= NOT_CATALOGUED;
            if (::access((strLibrary + strName).GetString(), F_OK) != 0)
                dwFlags |= NOT_IN_LIBRARY;
            if (::access((strConfigEds + strName).GetString(), F_OK) != 0)
                dwFlags |= NOT_IN_CONFIGURATION;
        }
        pList->SetData(dwFlags, n);
    }

    CAnalyzeEDS analyzer;
    if (!analyzer.Init(CAnalyzeEDS::EN_MODE_FAST))
        return;
    CEdsLibraryImport import = SilentImport(GetLink() != nullptr ? GetLink()->GetResources() : nullptr);

    // Second pass: report what cannot be mended, import what the configuration holds.
    for (UINT n = 0; n < pList->GetCount(); ++n) {
        DWORD dwFlags = 0;
        CString strName;
        pList->GetEntry(n, dwFlags, strName);
        if (!CEdsCatalog::IsBareFileName(strName.GetString()))
            continue;
        // A file missing from the configuration folder is never imported. When it is also missing
        // from the library (flags 2|4 = 6), the message says it is absent. When it is present but
        // uncatalogued (2|1 = 3), the message names the library folder. When it is present and
        // catalogued, nothing is reported.
        if (dwFlags & NOT_IN_CONFIGURATION) {
            CString strText;
            if (dwFlags & NOT_IN_LIBRARY)
                strText = CheckedFormat(LoadUserString(IDS_LIB_UPDATE_ABSENT), strName);
            else if (dwFlags & NOT_CATALOGUED)
                strText = CheckedFormat(LoadUserString(IDS_LIB_UPDATE_NOT_IN_LIBRARY), strName, strLibrary);
            if (!strText.IsEmpty()) {
                WriteEdsMessage(strText, 0);
                AfxMessageBox(strText);
            }
            continue;
        }
        // In both folders: only a differing write time is reported, at level 1. If either time
        // cannot be read, nothing is reported.
        if (!(dwFlags & NOT_IN_LIBRARY)) {
            std::error_code ecLibrary;
            std::error_code ecConfig;
            const auto timeLibrary = fs::last_write_time((strLibrary + strName).GetString(), ecLibrary);
            const auto timeConfig = fs::last_write_time((strConfigEds + strName).GetString(), ecConfig);
            if (!ecLibrary && !ecConfig && timeLibrary != timeConfig)
                WriteEdsMessage(CheckedFormat(LoadUserString(IDS_LIB_UPDATE_DATES), strName), 1);
            continue;
        }
        // Only files missing from the library but present in the configuration reach this point
        // (flags 4 or 4|1). They are imported from the configuration's EDS folder, and pHold
        // deletes any node that is not kept.
        CString strError;
        BYTE byStatus = 0;
        CAppParamGroup* pNode = nullptr;
        const int nStarted = import.ImportEdsFile(nullptr, strConfigEds + strName, &analyzer, strError, byStatus, pNode);
        std::unique_ptr<CAppParamGroup> pHold(pNode);
        if (nStarted == 0 || pNode == nullptr || byStatus == CEdsLibraryImport::EN_ANALYSIS_FAILED ||
            byStatus == CEdsLibraryImport::EN_DUPLICATE || byStatus == CEdsLibraryImport::EN_REPLACED)
            continue;
        pNode->ModifyFlags(1, 0);
        CAppParam* pType = pNode->_GetAt(KEY_EDS_TYPE);
        // A type that is missing or is a group is reported, and the node is dropped.
        if (pType == nullptr || pType->GetGroup() != nullptr) {
            ReportParamError(
                CheckedFormat(LoadUserString(IDS_LIB_PARAM_NOT_FOUND), KEY_EDS_TYPE, pNode->GetName(nullptr)), 0, pNode);
            continue;
        }
        long nType = 0;
        pType->GetValue(nType);
        pNode->SetRef(nType == EN_EDS_TYPE_ETHERNETIP ? KEY_ETHERNETIP : KEY_OTHER_EDS);
        if (pRoot->SetAt("EDS_GROUP", pNode, CAppParamGroup::EN_ADD_AUTO_INDEX) == nullptr)
            continue;
        pHold.release();
        // Only a node that the root has taken is added to the catalogue.
        if (GetLoadEdsRule() != nullptr)
            GetLoadEdsRule()->AddNodeToCatalog(pNode);
    }
    // Written after every completed second pass, even when nothing was imported.
    WriteEdsMessage(LoadUserString(IDS_LIB_UPDATED), 2);
}

void CUserRuleLoadEds::AddNodeToCatalog(CAppParamGroup* pNode)
{
    // Before a catalogue is loaded or created there is no document, and the call does nothing.
    if (GetLibraryCatalog().GetDocument() == nullptr)
        return;
    ST_CATALOG_ENTRY entry;
    if (MakeCatalogEntry(pNode, entry))
        GetLibraryCatalog().AddEntry(entry);
}

// Children are handled first, through their tree items, and then the node's own file. A node with
// no tree item removes only its own file.
void CUserRuleLoadEds::RemoveNodeFromCatalog(CAppParam* pNode)
{
    if (pNode == nullptr)
        return;
    CAppCtrlTreeViewNode* pTreeNode = GetLink() != nullptr ? GetLink()->GetTreeNode() : nullptr;
    CTreeCtrl* pTree = pTreeNode != nullptr ? pTreeNode->GetTreeCtrl() : nullptr;
    HTREEITEM hItem = pTreeNode != nullptr ? pTreeNode->FindItem(pNode) : nullptr;
    if (pTree != nullptr && hItem != nullptr) {
        for (HTREEITEM hChild = pTree->GetChildItem(hItem); hChild != nullptr;
             hChild = pTree->GetNextSiblingItem(hChild))
            RemoveNodeFromCatalog(pTreeNode->GetParam(hChild));
    }
    CAppParamGroup* pGroup = pNode->GetGroup();
    CString strFile;
    if (pGroup != nullptr && pGroup->GetValue(KEY_INF_FILE_NAME, strFile))
        RemoveFileFromCatalog(strFile);
}

void CUserRuleLoadEds::RemoveFileFromCatalog(const CString& strFile)
{
    GetLibraryCatalog().RemoveFileFromCatalog(strFile.GetString());
}

void GetCatalogEntryDisplayName(CString& strLabel, XML_ELEMENT* pEntry)
{
    // The option defaults to 0 here when the display options are absent.
    int nUseCatalog = 0;
    if (CAppParamGroup* pOptions = GetDisplayOptions())
        pOptions->GetValue("DISPLAY_CATALOG_PRODUCT", nUseCatalog);
    GetCatalogEntryLabel(strLabel, pEntry, nUseCatalog);
}

BOOL RegisterLibraryRuleClasses()
{
    // Runs once. Each record is offered even after one fails, because the call comes before `&&
    // bAll`. Later calls return the first result without trying again.
    static const BOOL s_bRegistered = [] {
        CAppDynamic::ST_REGISTER_CLASS* records[] = {
            &CUserRuleInsertNode::m_stRegisterClass,
            &CUserRuleExpandLibrary::m_stRegisterClass,
            &CUserRuleEDSNodeName::m_stRegisterClass,
            &CUserRuleLoadEds::m_stRegisterClass,
        };
        BOOL bAll = TRUE;
        for (CAppDynamic::ST_REGISTER_CLASS* pRecord : records)
            bAll = CAppDynamic::SetRegisterClassAtLoad(pRecord) && bAll;
        return bAll;
    }();
    return s_bRegistered;
}
