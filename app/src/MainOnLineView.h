// CMainOnLineView: the network tab of the workspace bar. The plug-in of the
// open channel fills the tree with the devices found on the network and
// answers which network commands are available; the view turns the network
// commands into plug-in calls and lets the user drag a device, or the whole
// network, onto the channel tree.
#pragma once

#include "TreeNode.h"
#include "WorkspaceResources.h"

#include "platform/ui/Frame.h"
#include "platform/ui/ImageList.h"

#include <QCursor>

#include <memory>

class CAccessDLL;
class CDocChan;
class CMenuPainter;

class CMainOnLineView : public CTreeView
{
    DECLARE_DYNCREATE(CMainOnLineView)

public:
    enum : int { SLOT_INSERT = 0, SLOT_READ = 1, SLOT_PROPERTIES = 2, SLOT_REPLACE_ALL = 3, SLOT_ONLINE = 4,
                 SLOT_COUNT = 5 };

    CMainOnLineView();
    ~CMainOnLineView() override;

    void ShowChannelNetwork(CDocChan* pDoc);
    void ResetNetwork();
    BOOL IsCommandAvailable(int nSlot);
    // The rule of a network command (slot, and a child under the root for 20212).
    BOOL IsEnabled(UINT nID);
    void ReadNetwork();
    void InsertInConfiguration();
    void OnProperties();
    void InsertAndReplaceAll();
    void OnlineAction();
    BOOL IsNotAvailableShown() const { return m_pNotAvailable != nullptr; }
    WORD GetProtocol() const { return m_wProtocol; }

    // At a point of the screen; the item there is selected first (a right click).
    void ShowContextMenu(CPoint ptScreen, BOOL bSelectUnder = TRUE);
    void ShowContextMenuAtSelection();
    const CMenuPainter* GetMenuPainter() const { return m_pPainter.get(); }

    // Dragging a device or the whole network onto the channel tree (screen points).
    void BeginDrag(HTREEITEM hItem);
    void DragTo(CPoint ptScreen);
    void DropAt(CPoint ptScreen);
    BOOL IsDragging() const { return m_bDragging; }
    // The drag image: 0 one device, 1 the whole network.
    int GetDragImage() const { return m_nDragImage; }
    const QCursor& GetDragCursor() const { return m_cursorShown; }
    const CDragImage& GetDragImageWindow() const { return m_dragImage; }

    int OnCreate(LPCREATESTRUCT lpcs) override;
    void OnInitialUpdate() override;
    void OnDestroy() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

private:
    CAccessDLL* Plugin();
    void ShowNotAvailable();
    void DeleteAll();
    void RedrawBar();
    void Drop();

    CImageList m_treeImages;
    CImageList m_dragImages;
    WORD m_wModule = 0;
    WORD m_wChannel = 0;
    WORD m_wProtocol = 0;
    std::unique_ptr<CTreeNode> m_pNotAvailable;
    BOOL m_bDragging = FALSE;
    HTREEITEM m_hDragItem = nullptr;
    int m_nDragImage = 0;
    CWnd* m_pLastWnd = nullptr;
    QCursor m_cursorDrop;
    QCursor m_cursorShown;
    std::unique_ptr<CMenuPainter> m_pPainter;
    CDragImage m_dragImage;
};
