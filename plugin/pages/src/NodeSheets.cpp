/*
 * Builds and runs the property sheets for nodes of the device tree, choosing the pages by the
 * node's alias. InstallNodeSheets registers ShowNodeSheet and ShowChassisSheet with
 * CNodeProperties. These fill a set of pages owned by CPageSet, and RunSheet then snapshots the
 * node into an undo stream, runs the sheet and restores the snapshot on cancel. RunCarried moves
 * the window place and tab between the CNodeProperties state and consecutive sheets, so stepping
 * with Previous and Next keeps them. Two replaceable hooks, the sheet runner and the online query,
 * take the place of DoModal and the driver's online state when set.
 */
#include "pages/NodeSheets.h"

#include "pages/DevicePageDialogs.h"
#include "pages/NextPrevSheet.h"
#include "pages/PageChassis.h"
#include "pages/PageDeviceGeneral.h"
#include "pages/PageDiag.h"
#include "pages/PageGeneralModule.h"
#include "pages/PageOnlineInfo.h"
#include "pages/PageParamOnline.h"
#include "pages/PageConnection.h"
#include "pages/PageOnlineAddress.h"
#include "pages/PageEDSInfo.h"
#include "pages/PageSimpleList.h"
#include "pages/PageSlaveGeneral.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/DeviceNumbers.h"
#include "common/PluginGlobals.h"
#include "user/DriverAccess.h"
#include "user/OnlineLinks.h"
#include "edscore/ToolEIP.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamBin.h"

#include "platform/ui/TreeCtrl.h"
#include "platform/ui/WaitCursor.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

CNodeSheets::SheetRunner& Runner()
{
    // Empty unless SetSheetRunner installed a runner; RunSheet then calls it instead of DoModal.
    static CNodeSheets::SheetRunner s_runner;
    return s_runner;
}

// A member under the key that is no group throws, as GetAt does.
CAppParamGroup* ChildGroupOrThrow(CAppParamGroup* pNode, const char* pszKey)
{
    CAppParamGroup* pGroup = nullptr;
    if (pNode == nullptr || !pNode->GetAt(pszKey, pGroup))
        return nullptr;
    return pGroup;
}

// The first member whose key matches "GRP_CHASSISMODULE*" counts as the device's rack, and a
// member without a group gives null. The device must not be null.
CAppParamGroup* FirstRack(CAppParamGroup* pDevice)
{
    POSITION pos = pDevice->GetStartPosition();
    CAppParam* pRack = pDevice->GetNextPtr("GRP_CHASSISMODULE*", pos);
    return pRack != nullptr ? pRack->GetGroup() : nullptr;
}

// The module's device: the module's rack's parent.
CAppParamGroup* ModuleDevice(CAppParam* pModule)
{
    // Goes two levels up; a module without a parent gives null.
    CAppParamGroup* pRack = pModule->GetParent();
    return pRack != nullptr ? pRack->GetParent() : nullptr;
}

BOOL DeviceHasChassisPage(CAppParamGroup* pDevice)
{
    CAppParam* pModular = nullptr;
    // Only the presence of IS_MODULAR is checked, not its value.
    if (!pDevice->GetAt("IS_MODULAR", pModular))
        return FALSE;
    CString strFile;
    if (CAppParamGroup* pRack = FirstRack(pDevice))
        pRack->GetValue("INF_FILE_NAME", strFile);
    // A rack read from QNGenericChassis.eds, in any case, gives no chassis page.
    return strFile.CompareNoCase("QNGenericChassis.eds") != 0;
}

// Owns the pages of one sheet; they go before the sheet's caller returns.
class CPageSet
{
public:
    // T must derive from CHelpPage, because the pages are kept as CHelpPage owners. The returned
    // pointer stays valid while the set lives, which lets callers chain SetKind.
    template <class T, class... Args>
    T* Add(CNextPrevSheet& sheet, Args&&... args)
    {
        auto pPage = std::make_unique<T>(std::forward<Args>(args)...);
        T* p = pPage.get();
        sheet.AddPage(p);
        m_pages.push_back(std::move(pPage));
        return p;
    }

private:
    // Destroyed with the set, which frees every page added.
    std::vector<std::unique_ptr<CHelpPage>> m_pages;
};

// Runs a sheet that carries the last sheet's place and tab, and hands its own on.
UINT RunCarried(CNodeProperties& properties, CAppParamGroup** ppNode, CNextPrevSheet& sheet, BOOL bHasNext,
                BOOL bHasPrevious)
{
    // State flows into the sheet before the run and back out after it, whatever the result, so a
    // cancelled sheet still passes its tab index on.
    sheet.SetNext(bHasNext);
    sheet.SetPrevious(bHasPrevious);
    sheet.m_bRectValid = properties.m_bRectValid;
    sheet.m_rcWindow = properties.m_rcWindow;
    sheet.m_nActivePage = properties.m_nActivePage;
    const UINT nResult = CNodeSheets::RunSheet(ppNode, sheet);
    properties.m_bRectValid = sheet.m_bRectValid;
    properties.m_rcWindow = sheet.m_rcWindow;
    properties.m_nActivePage = sheet.m_nActivePage;
    return nResult;
}

CNodeSheets::OnlineQuery& OnlineQueryFn()
{
    static CNodeSheets::OnlineQuery s_query;
    return s_query;
}

BOOL IsOnline()
{
    // A query set through SetOnlineQuery overrides the driver.
    return OnlineQueryFn() ? OnlineQueryFn()() : GetDriverAccess().IsOnline();
}

// The device library's resources are keyed by the file they were read from ("lib_tcp", maybe with its
// folder and ".xml"), in whatever case.
BOOL IsDeviceLibrary(CAppResources* pResources)
{
    if (pResources == nullptr)
        return FALSE;
    CString strKey = pResources->GetKey();
    // ReverseFind gives -1 when there is no separator, so Mid(0) keeps the whole key.
    // "libs/Lib_Tcp.XML" becomes "Lib_Tcp.XML" and then "Lib_Tcp", which matches.
    const int nSlash = std::max(strKey.ReverseFind('/'), strKey.ReverseFind('\\'));
    strKey = strKey.Mid(nSlash + 1);
    // The length must exceed 4, so a key of just ".xml" is left as it is.
    if (strKey.GetLength() > 4 && strKey.Right(4).CompareNoCase(".xml") == 0)
        strKey = strKey.Left(strKey.GetLength() - 4);
    return strKey.CompareNoCase("LIB_TCP") == 0 ? TRUE : FALSE;
}

} // namespace

CNodeSheets::SheetRunner CNodeSheets::SetSheetRunner(SheetRunner runner)
{
    // Returns the replaced hook so the caller can put it back.
    SheetRunner previous = Runner();
    Runner() = std::move(runner);
    return previous;
}

CNodeSheets::OnlineQuery CNodeSheets::SetOnlineQuery(OnlineQuery query)
{
    OnlineQuery previous = OnlineQueryFn();
    OnlineQueryFn() = std::move(query);
    return previous;
}

BOOL CNodeSheets::IsDriverOnline()
{
    return IsOnline();
}

BOOL CNodeSheets::HasPropertySheet(CAppParam* pNode)
{
    // A fresh CNodeProperties answers, so no state from the current dialog affects the result.
    CNodeProperties properties;
    return properties.IsMultiSlotModule(pNode);
}

BOOL CNodeSheets::HasConfiguredConnection(CAppParamGroup* pNode)
{
    CAppParamGroup* pConnections = ChildGroupOrThrow(pNode, "CONFIGURED_CONN");
    // Only a CONFIGURED_CONN group that has at least one member counts.
    return pConnections != nullptr && pConnections->GetCount() > 0 ? TRUE : FALSE;
}

BOOL CNodeSheets::HasDiagnosticPage(CAppParam* pNode)
{
    // Outside diagnostic mode no node gets a diagnostic page.
    if (!IsDiagnosticMode() || pNode == nullptr)
        return FALSE;
    const CString strAlias = pNode->GetAlias();
    if (strAlias == "SLAVE_EIP")
        return TRUE;
    CAppParamGroup* pGroup = pNode->GetGroup();
    if (pGroup == nullptr)
        return FALSE;
    if (strAlias == "GRP_MODULE") {
        // A module built from the same EDS file as its device uses the device's connections; any
        // other module uses its own.
        CAppParamGroup* pDevice = ModuleDevice(pNode);
        if (pDevice != nullptr && IsSameEdsFile(pGroup, pDevice))
            return HasConfiguredConnection(pDevice);
        return HasConfiguredConnection(pGroup);
    }
    if (strAlias != "EQUIPMENT_PROFILE_EIP")
        return FALSE;
    // A device counts if it has connections itself, or if any module in any rack read from another
    // EDS file has its own. Modules that share the device's file are covered by the device's own
    // check.
    if (HasConfiguredConnection(pGroup))
        return TRUE;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pRack = pGroup->GetNextPtr("GRP_CHASSISMODULE*", pos);
        if (pRack == nullptr || pRack->GetGroup() == nullptr)
            continue;
        CPtrArray modules;
        GetModulesBySlot(pRack->GetGroup(), modules);
        for (INT_PTR i = 0; i < modules.GetSize(); ++i) {
            auto* pModule = static_cast<CAppParamGroup*>(modules.GetAt(i));
            if (pModule != nullptr && !IsSameEdsFile(pModule, pGroup) && HasConfiguredConnection(pModule))
                return TRUE;
        }
    }
    return FALSE;
}

void CNodeSheets::FindSheetNode(CAppCtrlTreeViewNode* pTreeNode, HTREEITEM& hItem, BOOL bForward)
{
    CTreeCtrl* pTree = pTreeNode != nullptr ? pTreeNode->GetTreeCtrl() : nullptr;
    // Without a tree no neighbour can be found, so hItem is cleared.
    if (pTree == nullptr) {
        hItem = nullptr;
        return;
    }
    while (hItem != nullptr) {
        // Walks siblings in the given direction until one is known to the tree node and has a
        // sheet; past the last sibling, hItem ends as null.
        if (pTreeNode->IsKnownItem(hItem) && HasPropertySheet(pTreeNode->GetParam(hItem)))
            return;
        hItem = bForward ? pTree->GetNextSiblingItem(hItem) : pTree->GetPrevSiblingItem(hItem);
    }
}

UINT CNodeSheets::RunSheet(CAppParamGroup** ppNode, CNextPrevSheet& sheet)
{
    if (ppNode == nullptr || *ppNode == nullptr)
        return CNextPrevSheet::EN_RESULT_CANCEL;
    CString strPath;
    // The path is taken before the run so the node can be found again by path after a cancel.
    CAppParamGroup* pRoot = (*ppNode)->GetPath(strPath);
    // Asked before the run: a device replaced from its own sheet is deleted during it.
    const BOOL bInTree = (*ppNode)->GetParent() != nullptr;
    std::unique_ptr<CAppToolsBin::Stream> pUndo;
    {
        CWaitCursor wait;
        // The snapshot is taken under a wait cursor. Without a snapshot the sheet is not shown and
        // cancel is returned.
        pUndo.reset(CAppStreamBin::CreateUndo(*ppNode));
    }
    if (!pUndo)
        return CNextPrevSheet::EN_RESULT_CANCEL;
    // The hook, if set, replaces the modal run, and its INT_PTR result is read as the sheet's
    // result code.
    const INT_PTR nModal = Runner() ? Runner()(sheet) : sheet.DoModal();
    const UINT nResult = static_cast<UINT>(nModal);
    if (nResult == CNextPrevSheet::EN_RESULT_CANCEL) {
        // A node in the tree is looked up again under the saved path, because the pointer held
        // before the run may no longer be valid. If the path is gone, *ppNode becomes null and
        // nothing is restored.
        if (pRoot != nullptr && bInTree) {
            CAppParamGroup* pFound = nullptr;
            if (!pRoot->GetAt(strPath, pFound))
                pFound = nullptr;
            *ppNode = pFound;
        }
        if (*ppNode != nullptr) {
            CWaitCursor wait;
            // Rewinds the stream written by CreateUndo before reading it back into the node.
            pUndo->Seek(0);
            CAppStreamBin::MakeUndo(pUndo.get(), *ppNode);
        }
    }
    return nResult;
}

UINT CNodeSheets::ShowChassisSheet(CNodeProperties&, CAppParamGroup* pDevice, CAppResources* pResources)
{
    if (pDevice == nullptr)
        return CNextPrevSheet::EN_RESULT_CANCEL;
    // Runs on a local copy of the pointer, so a lookup after cancel never changes the caller's
    // device pointer.
    CModuleSheet sheet(pDevice->GetName(nullptr).GetString());
    CPageSet pages;
    pages.Add<CPageChassis>(sheet, pDevice, pResources, TRUE);
    CAppParamGroup* pNode = pDevice;
    return RunSheet(&pNode, sheet);
}

UINT CNodeSheets::ShowNodeSheet(CNodeProperties& properties, CAppParamGroup** ppNode, CAppResources* pResources,
                                int nChassis, HTREEITEM* phNext, HTREEITEM* phPrevious)
{
    if (ppNode == nullptr || *ppNode == nullptr)
        return CNextPrevSheet::EN_RESULT_CANCEL;
    CAppParamGroup* pNode = *ppNode;
    const CString strAlias = pNode->GetAlias();
    const CString strCaption = pNode->GetName(nullptr);
    // Read once before the pages are built, so the online pages match the state at opening.
    const BOOL bOnline = IsOnline();
    const BOOL bDiagnostic = HasDiagnosticPage(pNode);
    const BOOL bHasNext = phNext != nullptr && *phNext != nullptr;
    const BOOL bHasPrevious = phPrevious != nullptr && *phPrevious != nullptr;
    CPageSet pages;

    if (strAlias == "CHANNEL") {
        CAppParamGroup* pGeneral = ChildGroupOrThrow(pNode, "GEN_GROUP_GENERAL");
        CAppParamGroup* pEthernet = ChildGroupOrThrow(pNode, "GEN_GROUP_ETHERNET");
        CAppParamGroup* pEthernetIp = ChildGroupOrThrow(pNode, "GEN_GROUP_ETHERNET_IP");
        // The EthernetIP group is required only in expert mode, where its tab is shown; a missing
        // group cancels without showing a sheet.
        if (pGeneral == nullptr || pEthernet == nullptr || (IsExpertMode() && pEthernetIp == nullptr))
            return CNextPrevSheet::EN_RESULT_CANCEL;
        CNextPrevSheet sheet(strCaption.GetString());
        pages.Add<CPageSimpleList>(sheet, pGeneral, pResources, "General tab");
        pages.Add<CPageSimpleList>(sheet, pEthernet, pResources, "Ethernet tab");
        if (IsExpertMode())
            pages.Add<CPageSimpleList>(sheet, pEthernetIp, pResources, "EthernetIP tab");
        if (bOnline)
            pages.Add<CPageOnlineInfo>(sheet, pNode, pResources, "Module Info tab")
                ->SetKind(CPageOnlineInfo::EN_KIND_MODULE);
        const UINT nResult = RunSheet(ppNode, sheet);
        if (nResult == CNextPrevSheet::EN_RESULT_OK)
            ReportChannelLimits();
        return nResult;
    }

    if (strAlias == "SLAVE_EIP") {
        CEDSSheet sheet(strCaption.GetString());
        pages.Add<CPageSlaveGeneral>(sheet, pNode, pResources);
        if (bDiagnostic)
            pages.Add<CPageDiag>(sheet, pNode, pResources);
        // Carries place and tab from and to the last sheet, with Next and Previous enabled as the
        // caller's handles allow.
        return RunCarried(properties, ppNode, sheet, bHasNext, bHasPrevious);
    }

    if (strAlias == "GRP_MODULE") {
        CModuleSheet sheet(strCaption.GetString());
        pages.Add<CPageGeneralModule>(sheet, pNode, pResources);
        pages.Add<CPageConnection>(sheet, pNode, pResources);
        pages.Add<CPageParamOnline>(sheet, pNode, pResources);
        if (bOnline)
            pages.Add<CPageOnlineInfo>(sheet, pNode, pResources, "Device Info tab")
                ->SetKind(CPageOnlineInfo::EN_KIND_MODULE_IN_CHASSIS);
        if (bDiagnostic)
            pages.Add<CPageDiag>(sheet, pNode, pResources);
        pages.Add<CPageEDSInfo>(sheet, pNode, pResources);
        // Empty slots and the further slots of a wide module have no sheet.
        if (phNext != nullptr)
            FindSheetNode(properties.GetTreeNode(), *phNext, TRUE);
        if (phPrevious != nullptr)
            FindSheetNode(properties.GetTreeNode(), *phPrevious, FALSE);
        // The flags are taken after the handles were moved to the nearest siblings with a sheet,
        // so a module whose neighbours are all empty slots gets no Next or Previous.
        const UINT nResult = RunCarried(properties, ppNode, sheet, phNext != nullptr && *phNext != nullptr,
                                        phPrevious != nullptr && *phPrevious != nullptr);
        if (nResult == CNextPrevSheet::EN_RESULT_OK && *ppNode != nullptr) {
            // On OK the module's device is saved through SaveExtended.
            if (CAppParamGroup* pDevice = ModuleDevice(*ppNode))
                SaveExtended(pDevice, nullptr);
        }
        return nResult;
    }

    if (strAlias == "CHASSIS_INFOS") {
        // The chassis page works on the device that holds these infos, and the EDS page on the
        // infos node itself.
        CAppParamGroup* pDevice = pNode->GetParent();
        CEDSSheet sheet(strCaption.GetString());
        pages.Add<CPageChassis>(sheet, pDevice, pResources);
        pages.Add<CPageEDSInfo>(sheet, pNode, pResources);
        const UINT nResult = RunSheet(ppNode, sheet);
        if (nResult == CNextPrevSheet::EN_RESULT_OK && pDevice != nullptr)
            SaveExtended(pDevice, nullptr);
        // Cancel is returned whatever the sheet ended with, after the device was saved on OK.
        return CNextPrevSheet::EN_RESULT_CANCEL;
    }

    if (strAlias == "EQUIPMENT_PROFILE_EIP") {
        CEDSSheet sheet(strCaption.GetString());
        // A node of the device library shows only its EDS information.
        if (IsDeviceLibrary(pResources)) {
            pages.Add<CPageEDSInfo>(sheet, pNode, pResources);
        } else {
            pages.Add<CPageDeviceGeneral>(sheet, pNode, pResources);
            if (DeviceHasChassisPage(pNode)) {
                pages.Add<CPageChassis>(sheet, pNode, pResources);
                // When nChassis is 1, the sheet's OK insists on the chassis page first (see
                // CEDSSheet::OnOkButton).
                if (nChassis == 1)
                    sheet.SetChassisRequired(TRUE);
            }
            pages.Add<CPageConnection>(sheet, pNode, pResources);
            pages.Add<CPageParamOnline>(sheet, pNode, pResources);
            if (bOnline) {
                pages.Add<CPageOnlineInfo>(sheet, pNode, pResources, "Device Info tab")
                    ->SetKind(CPageOnlineInfo::EN_KIND_DEVICE);
                AddOnlineAddressGroup(pNode); // the port settings the page reads into
                pages.Add<CPageOnlineAddress>(sheet, pNode, pResources);
            }
            if (bDiagnostic)
                pages.Add<CPageDiag>(sheet, pNode, pResources);
            pages.Add<CPageEDSInfo>(sheet, pNode, pResources);
        }
        return RunCarried(properties, ppNode, sheet, bHasNext, bHasPrevious);
    }

    // Any other alias shows no sheet.
    return CNextPrevSheet::EN_RESULT_CANCEL;
}

void InstallNodeSheets()
{
    CNodeProperties::ST_HANDLERS handlers;
    // Registers both sheet functions with CNodeProperties before the wait-load dialog is
    // installed.
    handlers.showNodeSheet = &CNodeSheets::ShowNodeSheet;
    handlers.showChassisSheet = &CNodeSheets::ShowChassisSheet;
    CNodeProperties::SetHandlers(std::move(handlers));
    InstallWaitLoadDlg();
}
