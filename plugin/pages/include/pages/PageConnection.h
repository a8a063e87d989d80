// CPageConnection: the "Connections" tab of a device's or a module's sheet. A
// tree of the configured connections of the device and of each module of its
// rack that has an EDS of its own, and beside it the parameter list of the
// selected item (general settings, keying, configuration data, connection
// information). Add and Remove change the node's connection groups at once
// under the rules of the EDS kind; the sheet's Cancel takes them back.
#pragma once

#include "pages/HelpPage.h"
#include "pages/SplitterBar.h"
#include "pages/controls/MFCCtrlList.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TreeCtrl.h"

#include <memory>
#include <vector>

class CAppParam;
class CAppParamGroup;
class CAppResources;
class CUserParamConnection;

// Set when the connections or the modules of the open sheet change; cleared
// when a connection page is made. Connection identifiers show "###" while set.
extern BOOL g_bConnectionsChanged;

// The node and the tree of the connection page being shown; null otherwise.
CAppParamGroup* GetConnPageParam();
CTreeCtrl* GetConnPageTree();

// The record behind each tree item: what it stands for and its group.
struct ST_CONN_ITEM
{
    int nKind;
    CAppParam* pParam;
};

class CPageConnection : public CHelpPage
{
public:
    static constexpr UINT IDD = 20143;
    static constexpr UINT IDB_TREE = 298;
    static constexpr int IDC_TREE = 11128;
    static constexpr int IDC_LIST = 13605;
    static constexpr int IDC_ADD = 11129;
    static constexpr int IDC_REMOVE = 11123;
    static constexpr int IDC_DESCRIPTION = 13515;
    static constexpr int IDC_DISPLAY_BY_GROUP = 11119;
    static constexpr int IDC_SPLITTER = 998;
    static constexpr int IDC_TREE_LABEL = 11124;
    static constexpr int IDC_LIST_LABEL = 11125;
    static constexpr int IDC_DESCRIPTION_BOX = 11126;

    enum EN_ITEM_KIND : int {
        EN_ITEM_GENERAL = 1, EN_ITEM_KEYING = 2, EN_ITEM_CONFIG = 3, EN_ITEM_CONNECTION = 4, EN_ITEM_NODE = 5,
        EN_ITEM_EMPTY = 6, EN_ITEM_INFO = 7
    };
    // Images of the tree: the item kinds, then the diagnostic states of a connection.
    enum : int {
        IMAGE_NODE = 0, IMAGE_CONNECTION = 1, IMAGE_GENERAL = 2, IMAGE_KEYING = 3, IMAGE_CONFIG = 4, IMAGE_INFO = 5,
        IMAGE_FAILED = 8, IMAGE_RUNNING = 9, IMAGE_IDLE = 10, IMAGE_COUNT = 11
    };
    static constexpr COLORREF GENERAL_COLOR = 0xFFECCC;
    static constexpr COLORREF HEADING_COLOR = 0xD6E7E7;
    static constexpr DWORD HIGHLIGHT_STYLE = 0x21;
    // The parameter model's flag that makes the list show "###".
    static constexpr UINT FLAG_UNSAVED_ID = 0x4000;
    static constexpr int MAX_ADVANCED_CONNECTIONS = 32;

    CPageConnection();
    CPageConnection(CAppParam* pNode, CAppResources* pResources);
    ~CPageConnection() override;
    CPageConnection(const CPageConnection&) = delete;
    CPageConnection& operator=(const CPageConnection&) = delete;

    CAppParamGroup* GetNode() const { return m_pNode; }
    int GetMode() const { return m_nMode; }
    CTreeCtrl& GetTree() { return m_tree; }
    CMFCCtrlList& GetList() { return m_list; }
    CButton& GetAddButton() { return m_btnAdd; }
    CButton& GetRemoveButton() { return m_btnRemove; }
    CButton& GetDisplayByGroup() { return m_chkDisplayByGroup; }
    // Records alive (one per tree item).
    size_t GetRecordCount() const { return m_records.size(); }
    static ST_CONN_ITEM* RecordOf(CTreeCtrl& tree, HTREEITEM hItem);

    CAppParamGroup* GetHelpProfile() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    // The sheet's Cancel: the tree emptied and Display by Group kept.
    void StopOnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // A selection as the user makes it: the list shows the item, the buttons follow.
    void SelectByUser(HTREEITEM hItem);
    void OnAdd();
    void OnRemove();
    void OnDisplayByGroup();
    void OnListChanged();
    BOOL CanAdd(HTREEITEM hItem);
    BOOL CanRemove(HTREEITEM hItem);
    // Deletes every item and its record.
    void ClearTree();

    // The list's fill callbacks.
    static void DecorateGeneral(CMFCCtrlList* pList);
    static void DecorateConfig(CMFCCtrlList* pList);
    static void DecorateProperties(CMFCCtrlList* pList);
    static BOOL IsHeadingKey(const CString& strKey);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void Init(CAppParam* pNode, CAppResources* pResources);
    void BuildTree();
    BOOL EnsureModuleEds(CAppParamGroup* pModule, const CString& strFile);
    BOOL IsOwnEdsModule(CAppParamGroup* pModule) const;
    HTREEITEM InsertNodeItem(CAppParamGroup* pNode);
    void AddConnectionItems(CAppParamGroup* pModule, HTREEITEM hParent);
    HTREEITEM AddConnectionItem(CAppParamGroup* pDisplay, HTREEITEM hParent, BOOL bDevice);
    void AddEmptyItem(HTREEITEM hItem);
    HTREEITEM InsertRecordItem(const CString& strText, int nImage, int nKind, CAppParam* pParam, HTREEITEM hParent);
    void DeleteItemAndRecords(HTREEITEM hItem);
    void FreeRecords(HTREEITEM hItem);
    void OnSelChanged(HTREEITEM hItem);
    // The divider between the tree and the list where the list's rows show whole, the tree keeping half
    // its width at least (its items cut short show whole in their tips); the template's place when they
    // show whole there, and wherever the user dragged it once they have, but left of where the list would
    // lose its heads, units or numbers or its names' forms that read apart.
    void PlaceDivider();
    void SetTreeTips();
    // The list's title starts where the list does.
    // Binds the divider to the tree and the list as they lie now, and aligns the captions.
    void BindDivider();
    // The divider's stops: each pane keeps its caption's room, the list what it shows whole and its names
    // apart (or what it has, when less).
    void LimitDivider();
    void AlignLabels();
    void ShowItem(ST_CONN_ITEM* pRecord, const CString& strText);
    void ShowGeneral(CAppParamGroup* pDisplay);
    void AddGenericParam(const char* pszName, CUserParamConnection* pConnection, CAppParamGroup* pDisplay);
    void FillConfigSettings(CAppParamGroup* pDisplay);
    void ShowKeys(CAppParamGroup* pGroup, std::initializer_list<const char*> keys);
    void SetDescription(const CString& strText);
    HTREEITEM FindRootItem(HTREEITEM hItem);
    CAppParamGroup* RecordGroup(HTREEITEM hItem);
    void UpdateButtons(HTREEITEM hItem);
    void ApplyKeying(CAppParamGroup* pNode);
    void StoreDisplayByGroup();
    void Publish(BOOL bActive);
    void Leave();
    BOOL IsDisplayByGroup();

    CAppParamGroup* m_pNode = nullptr;
    CAppParamGroup* m_pDevice = nullptr;
    CAppResources* m_pResources = nullptr;
    CAppParamGroup* m_pRack = nullptr;
    int m_nMode = 0;
    BOOL m_bGeneric = FALSE;
    BOOL m_bAdvancedGeneric = FALSE;
    HTREEITEM m_hDeviceItem = nullptr;
    BOOL m_bUpdateButtons = TRUE;
    // Selections the page makes itself are no user's choice.
    int m_nProgramSelect = 0;
    BOOL m_bDisplayByGroup = TRUE;
    CPtrArray m_arrParams;
    std::vector<std::unique_ptr<ST_CONN_ITEM>> m_records;

    CTreeCtrl m_tree;
    CMFCCtrlList m_list;
    CButton m_btnAdd;
    CButton m_btnRemove;
    CButton m_chkDisplayByGroup;
    CEdit m_edtDescription;
    CSplitterBar m_splitter;
    CRect m_rcTemplateTree;
    BOOL m_bUserDivider = FALSE;
    CImageList m_images;
    CFont m_fontCourier;
    CFont* m_pListFont = nullptr;
};
