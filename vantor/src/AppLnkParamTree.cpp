/*
 * Shows a parameter group as a tree, either nested or filled flat through m_flatGroup. Nodes whose
 * parent is m_flatGroup count as sort nodes. At creation the profile may set a maximum depth
 * (SYS_MAX_LVL) and the flat mode (SYS_FLAT_TREE). The tree control and image list are set up at
 * init, and the tree is refilled on every activation. Selecting a node shows its help or opens its
 * properties, and leaving the page runs the check rule unless the page or group is read-only.
 */
#include "vantor/AppLnkParamTree.h"

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppException.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/VantorResource.h"

#include "EditorTemplates.h"

IMPLEMENT_DYNCREATE(CAppLnkParamTree, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamTree, "Link Tree")

void CAppLnkParamTree::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamTree");
}

CAppLnkParamTree::CAppLnkParamTree() = default;

CAppLnkParamTree::~CAppLnkParamTree()
{
    // The tree's nodes point at the sort nodes: they go first.
    if (m_pTree != nullptr && m_pTree->m_hWnd != nullptr)
        m_pTree->RemoveAll();
}

void CAppLnkParamTree::OnUserCreate()
{
    EditorTemplates::Register();
    AddView(IDD_PAGE, CString());
    CAppParamGroup* pProfile = GetProfile();
    if (pProfile == nullptr)
        return;
    UINT nLevel = 0;
    // Without a SYS_MAX_LVL value the maximum level keeps its default.
    if (pProfile->GetValue(CString("SYS_MAX_LVL"), nLevel))
        m_dwMaxLevel = nLevel;
    CAppParam* pFlat = nullptr;
    // Only the presence of a SYS_FLAT_TREE entry matters; its value is never read.
    if (pProfile->GetAt("SYS_FLAT_TREE", pFlat) && pFlat != nullptr)
        m_bFlat = TRUE;
}

BOOL CAppLnkParamTree::OnUserInit()
{
    m_pTree = AddCtrl(IDC_TREE, new CAppCtrlTree(1, TVI_LAST));
    m_pTree->SetMaxLevel(m_dwMaxLevel);
    // The image list is built only once and reused on later inits.
    if (GetResources() != nullptr && !m_imageList.IsValid())
        AppBuildImageList(*GetResources()->GetImageList(), m_imageList);
    if (m_imageList.IsValid())
        m_pTree->SetImageList(&m_imageList);
    return CAppLnkSheet::OnUserInit();
}

void CAppLnkParamTree::OnUserActive()
{
    CAppParamGroup* pGroup = nullptr;
    GetParam(pGroup);
    if (m_pTree == nullptr)
        throw CAppException("AppLnkParamTree", __LINE__, "Bad pointer");
    if (m_bFlat)
        SetValue(m_pTree, pGroup, &m_flatGroup, m_strFilter, CString());
    else
        SetValue(m_pTree, pGroup, m_strFilter);
}

CAppParam* CAppLnkParamTree::NodeParam(HTREEITEM hItem)
{
    // Every node must map to a parameter; a node without one throws instead of returning null.
    CAppParam* pParam = GetParam(m_pTree, hItem);
    if (pParam == nullptr)
        throw CAppException("AppLnkParamTree", __LINE__, "Bad pointer");
    return pParam;
}

BOOL CAppLnkParamTree::OnUserChange(UINT nID)
{
    if (nID != IDC_TREE)
        return TRUE;
    if (m_pTree == nullptr)
        throw CAppException("AppLnkParamTree", __LINE__, "Bad pointer");
    CAppParam* pParam = NodeParam(m_pTree->GetCurrentItem());
    // A sort node shows nothing and opens nothing.
    if (pParam->GetParent() == &m_flatGroup)
        return FALSE;
    // The change type picks the action: a properties request opens the parameter through
    // OnTreeProperties, and any other change only shows its help text.
    if (m_pTree->GetOnChangeType() == EN_OPERATION_PROPERTIES)
        OnTreeProperties(IDC_TREE);
    else
        SetHelpValue(pParam->GetHelp());
    return TRUE;
}

CString CAppLnkParamTree::OnUserGetNodeName(HTREEITEM hItem)
{
    CAppParam* pParam = NodeParam(hItem);
    CString strName;
    // A SYS_NAME resource wins over the built name.
    if (GetResources() != nullptr && GetResources()->Load(strName, pParam, "SYS_NAME"))
        return strName;
    strName = pParam->GetName(nullptr);
    // Sort nodes are named by their value alone.
    if (pParam->GetGroup() == nullptr && pParam->GetParent() != &m_flatGroup) {
        const CString strValue = pParam->GetFmtValue(GetResources());
        if (!strValue.IsEmpty())
            strName += " : " + strValue;
    }
    return strName;
}

UINT CAppLnkParamTree::OnUserGetNodeIcon(HTREEITEM hItem)
{
    CAppParam* pParam = NodeParam(hItem);
    // Without resources every node uses image index 0.
    return GetResources() != nullptr ? GetResources()->GetImageIndex(pParam, CString()) : 0;
}

BOOL CAppLnkParamTree::OnUserExit()
{
    CAppParamGroup* pGroup = nullptr;
    GetParam(pGroup);
    // With no check rule, or when nothing can be edited, leaving always succeeds.
    if (IsFlagsEnable(EN_FLAG_READONLY) || pGroup->IsFlagsEnable(EN_PARAM_READONLY) || GetCheckRule() == nullptr)
        return TRUE;
    return GetCheckRule()->IsValid();
}

CString CAppLnkParamTree::OnUserToolTips(UINT nID)
{
    return nID == IDC_TREE ? VantorLoadString(IDS_APP_TIP_LIST) : CString();
}
