// CMainEquipView: the device library tab of the workspace bar. The plug-in
// of the open channel's protocol fills the tree and carries out the library
// commands; the view asks it which are available, offers them in its context
// menu and lets the user drag a device onto the channel tree.
#pragma once

#include "TreeNode.h"
#include "WorkspaceResources.h"

#include "platform/ui/Frame.h"
#include "platform/ui/ImageList.h"

#include <QCursor>

#include <memory>

class CAccessDLL;
class CMenuPainter;
class CTreeViewChan;

class CMainEquipView : public CTreeView
{
    DECLARE_DYNCREATE(CMainEquipView)

public:
    enum : int { SLOT_ADD = 0, SLOT_DELETE = 1, SLOT_SORT = 2, SLOT_INSERT = 4, SLOT_PROPERTIES = 5, SLOT_COUNT = 6 };

    CMainEquipView();
    ~CMainEquipView() override;

    void RefreshForChannel();
    void Reset();
    // The command of that availability slot can run now.
    BOOL IsCommandAvailable(int nSlot);
    // The plug-in of a "By_DLL" protocol shown; null otherwise.
    CAccessDLL* Plugin();
    WORD GetProtocol() const { return m_wProtocol; }
    BOOL IsNotAvailableShown() const { return m_pNotAvailable != nullptr; }

    void OnAdd();
    void OnDelete();
    void OnInsert();
    void OnProperties();
    void OnSort();
    // At a point of the screen; the item there is selected first (a right click).
    void ShowContextMenu(CPoint ptScreen, BOOL bSelectUnder = TRUE);
    // The menu at the selected item (Shift+F10, the Menu key).
    void ShowContextMenuAtSelection();
    const CMenuPainter* GetMenuPainter() const { return m_pPainter.get(); }

    // Dragging a device onto the channel tree (points on the screen).
    void BeginDrag(HTREEITEM hItem);
    void DragTo(CPoint ptScreen);
    void DropAt(CPoint ptScreen);
    BOOL IsDragging() const { return m_bDragging; }
    const QCursor& GetDragCursor() const { return m_cursorShown; }
    const CDragImage& GetDragImageWindow() const { return m_dragImage; }

    int OnCreate(LPCREATESTRUCT lpcs) override;
    void OnDestroy() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

private:
    BOOL IsByDll() const;
    void ShowNotAvailable();
    void DeleteAll();
    void RedrawParent();

    CImageList m_dragImages;
    BOOL m_bDragging = FALSE;
    HTREEITEM m_hDragItem = nullptr;
    int m_nDragType = 0;
    CWnd* m_pDropWnd = nullptr;
    QCursor m_cursorStart;
    QCursor m_cursorShown;
    std::unique_ptr<CMenuPainter> m_pPainter;
    CDragImage m_dragImage;
    CImageList m_treeImages;
    HTREEITEM m_hRoot = nullptr;
    WORD m_wBoard = 0;
    WORD m_wChannel = 0;
    WORD m_wProtocol = 0;
    int m_nFirstAdd = 0;
    std::unique_ptr<CTreeNode> m_pNotAvailable;
};

// The channel tree under a point of the screen, null when none is there.
CTreeViewChan* ChannelTreeAt(CPoint ptScreen);
