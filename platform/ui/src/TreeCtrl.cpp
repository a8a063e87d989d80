/*
 * Builds a tree control on a QTreeWidget subclass. Each HTREEITEM is the raw QTreeWidgetItem
 * pointer, and it is accepted only while it is listed in the widget's m_items set, which
 * InsertItem fills and the delete paths empty. The item's lParam, image, selected image and
 * text-callback flag live in custom data roles of column 0. A delegate and ShownText ask the owner
 * through TVN_GETDISPINFO for callback texts and images when they are needed.
 * ConnectTreeViewNotifications turns Qt signals into parent notifications: a selection change made
 * during a mouse press is held until the press ends, and expansion done by the program is kept
 * silent through m_bProgrammaticExpand.
 */
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/ImageList.h"

#include "WndHook.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTreeWidget>

#include <QSignalBlocker>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>
#include <unordered_set>

namespace {

// Custom roles all live on column 0, and the item's own text stays in the display role. The param
// is stored as a qlonglong and read back as LPARAM.
constexpr int kParamRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kSelImageRole = Qt::UserRole + 3;
// Set when the item's text was given as LPSTR_TEXTCALLBACK. The stored text is then empty, and
// callers go through ShownText or the delegate to get the owner's text.
constexpr int kTextCallbackRole = Qt::UserRole + 4;

class CTreeViewWidget : public QTreeWidget
{
public:
    explicit CTreeViewWidget(QWidget* pParent);
    QTreeWidgetItem* ItemFromIndex(const QModelIndex& index) const { return itemFromIndex(index); }
    // A change of the current item while a press is handled is told when the press is done:
    // the owner may change the layout then (a window shown beside the tree), and the press
    // still finds its item under the pointer.
    // The change says how it came, as on Windows: by the mouse, by a key, or by the program.
    // A window that the press or key opens runs its own loop: what changes in there is not the
    // press's or the key's.
    void CurrentChanged(QTreeWidgetItem* pNow, QTreeWidgetItem* pOld)
    {
        // The loop level tells a press's own changes apart from those made inside a modal loop
        // that the press opened. Those run at a higher level and are reported straight away.
        const int nLevel = QThread::currentThread()->loopLevel();
        if (m_bPressing && nLevel == m_nPressLevel) {
            // Only the first old item of a press is kept. A press that moves the current item from
            // A to B to C is reported once, as A to C.
            if (!m_bPending)
                m_pPendingOld = pOld;
            m_bPending = true;
            return;
        }
        if (m_fnSelChanged)
            m_fnSelChanged(pNow, pOld, m_bKeying && nLevel == m_nKeyLevel ? TVC_BYKEYBOARD : TVC_UNKNOWN);
    }
    // Every handle given out and not yet deleted. Item() rejects pointers missing from here, so
    // deleted items and other trees' items never get dereferenced.
    std::unordered_set<QTreeWidgetItem*> m_items;
    CImageList* m_pNormal = nullptr;
    CImageList* m_pState = nullptr;
    // True while the program changes expansion, so the expanded and collapsed signals do not
    // become TVN_ITEMEXPANDED.
    bool m_bProgrammaticExpand = false;
    // Left empty until ConnectTreeViewNotifications fills it. Until then, selection changes send
    // nothing.
    std::function<void(QTreeWidgetItem*, QTreeWidgetItem*, UINT)> m_fnSelChanged;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // The base handler can run code that destroys this widget. The QPointer then reads null,
        // and no member is touched afterwards.
        QPointer<CTreeViewWidget> guard = this;
        m_bPressing = true;
        m_nPressLevel = QThread::currentThread()->loopLevel();
        QTreeWidget::mousePressEvent(e);
        if (!guard)
            return;
        m_bPressing = false;
        if (!m_bPending)
            return;
        m_bPending = false;
        // The old item may have been deleted while the press ran. In that case it is reported as
        // null instead of as a dangling handle.
        QTreeWidgetItem* pOld = m_items.count(m_pPendingOld) ? m_pPendingOld : nullptr;
        m_pPendingOld = nullptr;
        // A press that ends on the item that was current before it sends nothing. For example, a
        // change from A to B and back to A inside one press gives no notification.
        if (currentItem() != pOld && m_fnSelChanged)
            m_fnSelChanged(currentItem(), pOld, TVC_BYMOUSE);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        QPointer<CTreeViewWidget> guard = this;
        m_bKeying = true;
        m_nKeyLevel = QThread::currentThread()->loopLevel();
        QTreeWidget::keyPressEvent(e);
        // The flag is reset only if the widget survived the key handler.
        if (guard)
            m_bKeying = false;
    }

private:
    bool m_bPressing = false;
    bool m_bKeying = false;
    int m_nPressLevel = 0;
    int m_nKeyLevel = 0;
    bool m_bPending = false;
    QTreeWidgetItem* m_pPendingOld = nullptr;
};

// The dynamic_cast gives null for any other widget, so the free functions here can take any
// QWidget and simply do nothing.
CTreeViewWidget* TreeOf(QWidget* w) { return dynamic_cast<CTreeViewWidget*>(w); }

// The handle is the item pointer itself, and H(nullptr) gives a null handle.
HTREEITEM H(QTreeWidgetItem* p) { return reinterpret_cast<HTREEITEM>(p); }

// A null item gives 0, which is the param reported for a missing old item in notifications.
LPARAM ParamOf(QTreeWidgetItem* p) { return p ? static_cast<LPARAM>(p->data(0, kParamRole).toLongLong()) : 0; }

// The text an item shows: its own, or the owner's answer for a callback item, as painting asks
// for it. An owner that asks for the same item's text while answering gets the stored one.
QString ShownText(CTreeViewWidget* t, QTreeWidgetItem* it)
{
    // This marks the item whose text is being asked for on this thread. A nested ask for the same
    // item returns the stored text instead of recursing, while asks about other items still reach
    // the owner.
    static thread_local QTreeWidgetItem* s_pAsking = nullptr;
    if (!it->data(0, kTextCallbackRole).toBool() || s_pAsking == it)
        return it->text(0);
    char buf[260] = {0};
    NMTVDISPINFO di{};
    di.item.hItem = H(it);
    di.item.lParam = ParamOf(it);
    di.item.mask = TVIF_TEXT;
    di.item.pszText = buf;
    di.item.cchTextMax = static_cast<int>(sizeof(buf));
    // The outer marker is saved and then restored, so nested asks about different items unwind
    // correctly.
    QTreeWidgetItem* pOuter = std::exchange(s_pAsking, it);
    NotifyParent(t, &di.hdr, TVN_GETDISPINFO);
    s_pAsking = pOuter;
    // The terminator is forced in case the owner filled all 260 bytes.
    buf[sizeof(buf) - 1] = '\0';
    // The owner may point pszText at its own string. A null pointer or LPSTR_TEXTCALLBACK falls
    // back to the buffer.
    const char* psz = di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACK ? di.item.pszText : buf;
    return QString::fromUtf8(psz);
}

// Texts and images come from the owner for items added in callback mode.
class CTreeDelegate : public QStyledItemDelegate
{
public:
    explicit CTreeDelegate(CTreeViewWidget* pTree) : QStyledItemDelegate(pTree), m_pTree(pTree) {}

protected:
    void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(opt, index);
        QTreeWidgetItem* it = m_pTree->ItemFromIndex(index);
        if (!it)
            return;
        const bool bSelected = (opt->state & QStyle::State_Selected) != 0;
        // A selected row reads the selected-image role, and an unselected row reads the normal
        // one.
        int nImage = it->data(0, bSelected ? kSelImageRole : kImageRole).toInt();
        const bool bTextCallback = it->data(0, kTextCallbackRole).toBool();
        // Only callback texts or callback images cost a TVN_GETDISPINFO. Every other item paints
        // from its stored data.
        if (bTextCallback || nImage == I_IMAGECALLBACK) {
            char buf[260] = {0};
            NMTVDISPINFO di{};
            di.item.hItem = H(it);
            di.item.lParam = ParamOf(it);
            // The mask asks only for what is missing: the text, and either the selected image or
            // the normal image, depending on how the row is drawn.
            di.item.mask = (bTextCallback ? TVIF_TEXT : 0u) |
                           (nImage == I_IMAGECALLBACK ? (bSelected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE) : 0u);
            di.item.pszText = buf;
            di.item.cchTextMax = static_cast<int>(sizeof(buf));
            NotifyParent(m_pTree, &di.hdr, TVN_GETDISPINFO);
            if (bTextCallback) {
                buf[sizeof(buf) - 1] = '\0';
                const char* psz = di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACK ? di.item.pszText : buf;
                opt->text = QString::fromUtf8(psz == buf ? buf : psz);
            }
            if (nImage == I_IMAGECALLBACK)
                nImage = bSelected ? di.item.iSelectedImage : di.item.iImage;
        }
        // Icons come only from the normal image list. With no list set, or an index that has no
        // icon, the style's default decoration stays.
        if (m_pTree->m_pNormal) {
            QIcon icon = m_pTree->m_pNormal->GetIcon(nImage);
            if (!icon.isNull()) {
                opt->icon = icon;
                opt->features |= QStyleOptionViewItem::HasDecoration;
                // The size falls back to 16x16 if GetImageSize leaves the values unchanged.
                int cx = 16, cy = 16;
                m_pTree->m_pNormal->GetImageSize(cx, cy);
                opt->decorationSize = QSize(cx, cy);
            }
        }
    }

private:
    CTreeViewWidget* m_pTree;
};

CTreeViewWidget::CTreeViewWidget(QWidget* pParent) : QTreeWidget(pParent)
{
    // The view is a single column with no header, single selection and no in-place editing. With
    // the custom context menu policy, a right click emits customContextMenuRequested, which
    // becomes NM_RCLICK.
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setItemDelegate(new CTreeDelegate(this));
}

// The walk is post-order, so children come before their parent. A parent A with child B gives [B,
// A], and deletion notifications therefore go deepest first.
void Collect(QTreeWidgetItem* p, std::vector<QTreeWidgetItem*>& out)
{
    for (int i = 0; i < p->childCount(); ++i)
        Collect(p->child(i), out);
    out.push_back(p);
}

// Tells the parent about each item before it goes; false when a handler destroyed the tree.
bool NotifyDeleting(QTreeWidget* t, const std::vector<QTreeWidgetItem*>& doomed)
{
    // A TVN_DELETEITEM handler may destroy the tree. The loop stops at once, and the caller
    // deletes nothing.
    QPointer<QTreeWidget> guard = t;
    for (QTreeWidgetItem* d : doomed) {
        NMTREEVIEW nm{};
        nm.itemOld.hItem = H(d);
        nm.itemOld.lParam = ParamOf(d);
        nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
        NotifyParent(t, &nm.hdr, TVN_DELETEITEM);
        if (!guard)
            return false;
    }
    return true;
}

} // namespace

QWidget* CreateTreeViewWidget(DWORD, QWidget* pParent) { return new CTreeViewWidget(pParent); }

void ApplyTreeViewStyle(QWidget* w, DWORD dwStyle)
{
    // Root lines and buttons are shown only when both TVS_LINESATROOT and TVS_HASBUTTONS are set.
    if (CTreeViewWidget* t = TreeOf(w))
        t->setRootIsDecorated((dwStyle & TVS_LINESATROOT) && (dwStyle & TVS_HASBUTTONS));
}

void ConnectTreeViewNotifications(QWidget* w)
{
    CTreeViewWidget* t = TreeOf(w);
    CWndHook* pHook = CWndHook::Of(w);
    if (!t || !pHook)
        return;
    // Every current-item change passes through CurrentChanged so that a change made during a press
    // can be held. The connections use pHook as their context object, so they end when the hook
    // object is destroyed.
    QObject::connect(t, &QTreeWidget::currentItemChanged, pHook,
                     [t](QTreeWidgetItem* pNow, QTreeWidgetItem* pOld) { t->CurrentChanged(pNow, pOld); });
    t->m_fnSelChanged = [t](QTreeWidgetItem* pNow, QTreeWidgetItem* pOld, UINT nAction) {
        GuardedCall("TVN_SELCHANGED", [&] {
            NMTREEVIEW nm{};
            nm.action = nAction;
            nm.itemOld.hItem = H(pOld);
            nm.itemOld.lParam = ParamOf(pOld);
            nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
            nm.itemNew.hItem = H(pNow);
            nm.itemNew.lParam = ParamOf(pNow);
            nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
            NotifyParent(t, &nm.hdr, TVN_SELCHANGED);
        });
    };
    // These notifications send only a bare header and carry no item.
    auto simple = [t](UINT nCode) {
        GuardedCall("tree notification", [&] {
            NMHDR hdr{};
            NotifyParent(t, &hdr, nCode);
        });
    };
    QObject::connect(t, &QTreeWidget::itemClicked, pHook, [simple] { simple(NM_CLICK); });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, pHook, [simple] { simple(NM_DBLCLK); });
    QObject::connect(t, &QWidget::customContextMenuRequested, pHook, [simple] { simple(NM_RCLICK); });
    auto expanded = [t](QTreeWidgetItem* it, UINT nAction) {
        // Expansion done by the program (Expand, SetItemState, sorting) is not reported.
        if (t->m_bProgrammaticExpand)
            return;
        GuardedCall("TVN_ITEMEXPANDED", [&] {
            NMTREEVIEW nm{};
            nm.action = nAction;
            nm.itemNew.hItem = H(it);
            nm.itemNew.lParam = ParamOf(it);
            // The state is read after the change, so TVE_EXPAND carries TVIS_EXPANDED and
            // TVE_COLLAPSE carries 0.
            nm.itemNew.state = it->isExpanded() ? TVIS_EXPANDED : 0u;
            NotifyParent(t, &nm.hdr, TVN_ITEMEXPANDED);
        });
    };
    QObject::connect(t, &QTreeWidget::itemExpanded, pHook, [expanded](QTreeWidgetItem* it) { expanded(it, TVE_EXPAND); });
    QObject::connect(t, &QTreeWidget::itemCollapsed, pHook, [expanded](QTreeWidgetItem* it) { expanded(it, TVE_COLLAPSE); });
}

// ---------------------------------------------------------------------------

static CTreeViewWidget* T(const CTreeCtrl* p) { return p ? TreeOf(p->m_hWnd) : nullptr; }

static QTreeWidgetItem* Item(const CTreeViewWidget* t, HTREEITEM h)
{
    // A handle is valid only if it is in m_items. Stale, foreign or made-up pointers give null
    // without being dereferenced.
    auto* p = reinterpret_cast<QTreeWidgetItem*>(h);
    if (!t || !p || !t->m_items.count(p))
        return nullptr;
    return p;
}

QTreeWidget* CTreeCtrl::GetTreeWidget() const { return T(this); }

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_TREEVIEW, "", dwStyle, rect, pParentWnd, nID);
}

BOOL CTreeCtrl::IsItem(HTREEITEM hItem) const { return Item(T(this), hItem) != nullptr; }

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* p)
{
    CTreeViewWidget* t = T(this);
    if (!t || !p)
        return nullptr;
    QTreeWidgetItem* pParent = nullptr;
    // A null parent or TVI_ROOT means top level. An unknown parent fails the insert before any
    // item is created.
    if (p->hParent && p->hParent != TVI_ROOT) {
        pParent = Item(t, p->hParent);
        if (!pParent)
            return nullptr;
    }
    QTreeWidgetItem* pHolder = pParent ? pParent : t->invisibleRootItem();
    const TVITEM& tv = p->item;
    auto* it = new QTreeWidgetItem;
    // The LPSTR_TEXTCALLBACK pointer marks a callback item, whose stored text stays empty.
    bool bCallback = (tv.mask & TVIF_TEXT) && tv.pszText == LPSTR_TEXTCALLBACK;
    if ((tv.mask & TVIF_TEXT) && !bCallback)
        it->setText(0, ToQString(tv.pszText));
    it->setData(0, kTextCallbackRole, bCallback);
    int nImage = (tv.mask & TVIF_IMAGE) ? tv.iImage : 0;
    it->setData(0, kImageRole, nImage);
    // The selected image defaults to the normal image. For example, a mask of only TVIF_IMAGE with
    // iImage 3 stores 3 in both roles.
    it->setData(0, kSelImageRole, (tv.mask & TVIF_SELECTEDIMAGE) ? tv.iSelectedImage : nImage);
    it->setData(0, kParamRole, static_cast<qlonglong>((tv.mask & TVIF_PARAM) ? tv.lParam : 0));
    // Bold is applied only when the stateMask names it, and it starts from the tree's font.
    if ((tv.mask & TVIF_STATE) && (tv.stateMask & TVIS_BOLD)) {
        QFont f = t->font();
        f.setBold((tv.state & TVIS_BOLD) != 0);
        it->setFont(0, f);
    }
    // TVI_LAST, a null handle, or an insert-after item that is not a sibling all append at the
    // end.
    int nAt = pHolder->childCount();
    if (p->hInsertAfter == TVI_FIRST) {
        nAt = 0;
    } else if (p->hInsertAfter == TVI_SORT) {
        // The item goes after the last sibling whose stored text compares less or equal, ignoring
        // case, so equal texts keep insertion order. Inserting "b" into [a, B, c] lands at index
        // 2. Callback items compare with their empty stored text.
        nAt = 0;
        while (nAt < pHolder->childCount() &&
               QString::compare(pHolder->child(nAt)->text(0), it->text(0), Qt::CaseInsensitive) <= 0)
            ++nAt;
    } else if (p->hInsertAfter && p->hInsertAfter != TVI_LAST) {
        QTreeWidgetItem* pAfter = Item(t, p->hInsertAfter);
        // An insert-after item under another parent gives -1 from indexOfChild, and the insert
        // falls back to appending.
        int i = pAfter ? pHolder->indexOfChild(pAfter) : -1;
        if (i >= 0)
            nAt = i + 1;
    }
    // Known before the view holds it: inserting may already ask for its text.
    t->m_items.insert(it);
    pHolder->insertChild(nAt, it);
    // Expansion is set after insertion, once the item is in the view. Qt keeps no expanded state
    // for an item outside a tree.
    if ((tv.mask & TVIF_STATE) && (tv.stateMask & TVIS_EXPANDED) && (tv.state & TVIS_EXPANDED))
        it->setExpanded(true);
    return H(it);
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCT tvis{};
    tvis.hParent = hParent;
    tvis.hInsertAfter = hInsertAfter;
    tvis.item.mask = nMask;
    tvis.item.pszText = const_cast<LPSTR>(lpszItem);
    tvis.item.iImage = nImage;
    tvis.item.iSelectedImage = nSelectedImage;
    tvis.item.state = nState;
    tvis.item.stateMask = nStateMask;
    tvis.item.lParam = lParam;
    return InsertItem(&tvis);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    // This inserts text only, with image 0, no state and a param of 0.
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                      hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem)
{
    CTreeViewWidget* t = T(this);
    if (!t)
        return FALSE;
    // A null handle or TVI_ROOT clears the whole tree through DeleteAllItems.
    if (hItem == TVI_ROOT || hItem == nullptr)
        return DeleteAllItems();
    QTreeWidgetItem* it = Item(t, hItem);
    if (!it)
        return FALSE;
    std::vector<QTreeWidgetItem*> doomed;
    // The whole subtree is collected, so every item that is about to go gets its own
    // TVN_DELETEITEM.
    Collect(it, doomed);
    // If a handler destroyed the tree, nothing is deleted and FALSE comes back.
    if (!NotifyDeleting(t, doomed))
        return FALSE;
    // Handles stay valid while the view lets go of the items: it may still
    // ask for their texts on the way.
    delete it;
    // The erased pointers are used here only as keys, never dereferenced.
    for (QTreeWidgetItem* d : doomed)
        t->m_items.erase(d);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    CTreeViewWidget* t = T(this);
    if (!t)
        return FALSE;
    std::vector<QTreeWidgetItem*> doomed;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        Collect(t->topLevelItem(i), doomed);
    if (!NotifyDeleting(t, doomed))
        return FALSE;
    // The view is cleared before m_items, for the same reason as in DeleteItem.
    t->clear();
    t->m_items.clear();
    return TRUE;
}

UINT CTreeCtrl::GetCount() const
{
    CTreeViewWidget* t = T(this);
    // This counts items at every depth, not just top-level ones.
    return t ? static_cast<UINT>(t->m_items.size()) : 0;
}

BOOL CTreeCtrl::GetItem(TVITEM* p) const
{
    CTreeViewWidget* t = T(this);
    QTreeWidgetItem* it = p ? Item(t, p->hItem) : nullptr;
    if (!it)
        return FALSE;
    // The text is copied as UTF-8, cut to cchTextMax - 1 bytes and terminated. With cchTextMax 4
    // and the text "hello", the caller gets "hel".
    if ((p->mask & TVIF_TEXT) && p->pszText && p->pszText != LPSTR_TEXTCALLBACK && p->cchTextMax > 0) {
        QByteArray b = ShownText(t, it).toUtf8();
        size_t n = std::min<size_t>(static_cast<size_t>(b.size()), static_cast<size_t>(p->cchTextMax) - 1);
        std::memcpy(p->pszText, b.constData(), n);
        p->pszText[n] = '\0';
    }
    if (p->mask & TVIF_IMAGE)
        p->iImage = it->data(0, kImageRole).toInt();
    if (p->mask & TVIF_SELECTEDIMAGE)
        p->iSelectedImage = it->data(0, kSelImageRole).toInt();
    if (p->mask & TVIF_PARAM)
        p->lParam = ParamOf(it);
    if (p->mask & TVIF_STATE)
        p->state = GetItemState(p->hItem, p->stateMask ? p->stateMask : 0xFFFFFFFF);
    if (p->mask & TVIF_CHILDREN)
        p->cChildren = it->childCount() > 0 ? 1 : 0;
    return TRUE;
}

BOOL CTreeCtrl::SetItem(TVITEM* p)
{
    CTreeViewWidget* t = T(this);
    QTreeWidgetItem* it = p ? Item(t, p->hItem) : nullptr;
    if (!it)
        return FALSE;
    if (p->mask & TVIF_TEXT) {
        // LPSTR_TEXTCALLBACK switches the item to callback mode and empties its stored text. Any
        // other text switches callback mode off.
        bool bCallback = p->pszText == LPSTR_TEXTCALLBACK;
        it->setData(0, kTextCallbackRole, bCallback);
        it->setText(0, bCallback ? QString() : ToQString(p->pszText));
    }
    if (p->mask & TVIF_IMAGE)
        it->setData(0, kImageRole, p->iImage);
    if (p->mask & TVIF_SELECTEDIMAGE)
        it->setData(0, kSelImageRole, p->iSelectedImage);
    if (p->mask & TVIF_PARAM)
        it->setData(0, kParamRole, static_cast<qlonglong>(p->lParam));
    // State goes through SetItemState, so a change of expansion made here is also silent.
    if (p->mask & TVIF_STATE)
        SetItemState(p->hItem, p->state, p->stateMask);
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    CTreeViewWidget* t = T(this);
    QTreeWidgetItem* it = Item(t, hItem);
    return it ? FromQString(ShownText(t, it)) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem)
{
    TVITEM tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = hItem;
    // A null text becomes an empty text, not a callback text.
    tv.pszText = const_cast<LPSTR>(lpszItem ? lpszItem : "");
    return SetItem(&tv);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    // An invalid handle gives 0 through ParamOf(nullptr).
    return static_cast<DWORD_PTR>(ParamOf(Item(T(this), hItem)));
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    QTreeWidgetItem* it = Item(T(this), hItem);
    if (!it)
        return FALSE;
    it->setData(0, kParamRole, static_cast<qlonglong>(dwData));
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    QTreeWidgetItem* it = Item(T(this), hItem);
    if (!it)
        return FALSE;
    nImage = it->data(0, kImageRole).toInt();
    nSelectedImage = it->data(0, kSelImageRole).toInt();
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    QTreeWidgetItem* it = Item(T(this), hItem);
    if (!it)
        return FALSE;
    it->setData(0, kImageRole, nImage);
    it->setData(0, kSelImageRole, nSelectedImage);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const
{
    QTreeWidgetItem* it = Item(T(this), hItem);
    if (!it)
        return 0;
    UINT n = 0;
    if (it->isSelected())
        n |= TVIS_SELECTED;
    if (it->isExpanded())
        n |= TVIS_EXPANDED;
    if (it->font(0).bold())
        n |= TVIS_BOLD;
    // Only the selected, expanded and bold states are reported, and the result is then filtered by
    // nStateMask.
    return n & nStateMask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
    CTreeViewWidget* t = T(this);
    QTreeWidgetItem* it = Item(t, hItem);
    if (!it)
        return FALSE;
    if (nStateMask & TVIS_BOLD) {
        QFont f = it->font(0);
        f.setBold((nState & TVIS_BOLD) != 0);
        it->setFont(0, f);
    }
    if (nStateMask & TVIS_EXPANDED) {
        t->m_bProgrammaticExpand = true;
        it->setExpanded((nState & TVIS_EXPANDED) != 0);
        t->m_bProgrammaticExpand = false;
    }
    if (nStateMask & TVIS_SELECTED)
        it->setSelected((nState & TVIS_SELECTED) != 0);
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    CTreeViewWidget* t = T(this);
    return t && t->topLevelItemCount() > 0 ? H(t->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
// The caret is the current item, which SelectItem sets, not the set of selected items.
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const
{
    CTreeViewWidget* t = T(this);
    if (!t)
        return nullptr;
    switch (nCode) {
    case TVGN_ROOT:
        return GetRootItem();
    case TVGN_CARET:
        return H(t->currentItem());
    case TVGN_CHILD:
        // The child of a null handle or TVI_ROOT is the first top-level item.
        if (!hItem || hItem == TVI_ROOT)
            return GetRootItem();
        break;
    default:
        break;
    }
    QTreeWidgetItem* it = Item(t, hItem);
    if (!it)
        return nullptr;
    // Top-level items hang from the invisible root, so sibling moves also work at top level. Their
    // parent() is null, so TVGN_PARENT gives null for them.
    QTreeWidgetItem* pHolder = it->parent() ? it->parent() : t->invisibleRootItem();
    int i = pHolder->indexOfChild(it);
    switch (nCode) {
    case TVGN_NEXT:
        return i + 1 < pHolder->childCount() ? H(pHolder->child(i + 1)) : nullptr;
    case TVGN_PREVIOUS:
        return i > 0 ? H(pHolder->child(i - 1)) : nullptr;
    case TVGN_PARENT:
        return H(it->parent());
    case TVGN_CHILD:
        return it->childCount() > 0 ? H(it->child(0)) : nullptr;
    case TVGN_NEXTVISIBLE:
        // itemBelow and itemAbove follow the on-screen order, skipping the children of collapsed
        // items.
        return H(t->itemBelow(it));
    case TVGN_PREVIOUSVISIBLE:
        return H(t->itemAbove(it));
    default:
        return nullptr;
    }
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem)
{
    CTreeViewWidget* t = T(this);
    if (!t)
        return FALSE;
    if (!hItem) {
        // A null handle clears the current item. This goes through currentItemChanged, so the
        // parent still gets TVN_SELCHANGED.
        t->setCurrentItem(nullptr);
        return TRUE;
    }
    QTreeWidgetItem* it = Item(t, hItem);
    if (!it)
        return FALSE;
    t->setCurrentItem(it);
    return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const
{
    QTreeWidgetItem* it = Item(T(this), hItem);
    return it && it->childCount() > 0;
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode)
{
    CTreeViewWidget* t = T(this);
    QTreeWidgetItem* it = Item(t, hItem);
    if (!it)
        return FALSE;
    // Any other code changes nothing, yet TRUE still comes back.
    t->m_bProgrammaticExpand = true;
    if (nCode == TVE_EXPAND)
        it->setExpanded(true);
    else if (nCode == TVE_COLLAPSE)
        it->setExpanded(false);
    else if (nCode == TVE_TOGGLE)
        it->setExpanded(!it->isExpanded());
    t->m_bProgrammaticExpand = false;
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem)
{
    CTreeViewWidget* t = T(this);
    QTreeWidgetItem* it = Item(t, hItem);
    if (!it)
        return FALSE;
    t->scrollToItem(it);
    return TRUE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL) const
{
    CTreeViewWidget* t = T(this);
    QTreeWidgetItem* it = Item(t, hItem);
    if (!it || !lpRect)
        return FALSE;
    // The viewport's offset turns viewport coordinates into widget coordinates, and HitTest
    // subtracts the same offset. An item that is not laid out yields an invalid rect and FALSE,
    // but the rect is still written.
    QRect r = t->visualItemRect(it).translated(t->viewport()->pos());
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return r.isValid();
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    CTreeViewWidget* t = T(this);
    if (!t)
        return nullptr;
    QTreeWidgetItem* it = t->itemAt(QPoint(pt.x, pt.y) - t->viewport()->pos());
    if (pFlags)
        *pFlags = it ? TVHT_ONITEMLABEL : TVHT_NOWHERE;
    return H(it);
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    CTreeViewWidget* t = T(this);
    if (!t)
        return nullptr;
    // Any type other than TVSIL_STATE uses the normal slot. The old list is returned, and no list
    // is deleted here.
    CImageList*& ref = nImageListType == static_cast<int>(TVSIL_STATE) ? t->m_pState : t->m_pNormal;
    CImageList* pOld = ref;
    ref = pImageList;
    // Only a normal list sets the view's icon size.
    if (pImageList && nImageListType == static_cast<int>(TVSIL_NORMAL)) {
        int cx = 16, cy = 16;
        pImageList->GetImageSize(cx, cy);
        t->setIconSize(QSize(cx, cy));
    }
    // A repaint makes the delegate pick up icons from the new list.
    t->viewport()->update();
    return pOld;
}

CImageList* CTreeCtrl::GetImageList(int nImageListType) const
{
    CTreeViewWidget* t = T(this);
    if (!t)
        return nullptr;
    return nImageListType == static_cast<int>(TVSIL_STATE) ? t->m_pState : t->m_pNormal;
}

namespace {


void CollectExpanded(QTreeWidgetItem* it, std::vector<QTreeWidgetItem*>& out)
{
    // The walk is pre-order over every depth, so expanded descendants of collapsed items are
    // recorded too.
    if (it->isExpanded())
        out.push_back(it);
    for (int i = 0; i < it->childCount(); ++i)
        CollectExpanded(it->child(i), out);
}

} // namespace

namespace {

// Puts the holder's children in the order of the comparison, an insertion
// sort: stable, and sound even when the comparison is not a strict order.
template <class Less>
BOOL SortTreeChildren(CTreeViewWidget* t, HTREEITEM hItem, Less less)
{
    if (!t)
        return FALSE;
    QTreeWidgetItem* pHolder = nullptr;
    if (hItem == TVI_ROOT || hItem == nullptr) {
        pHolder = t->invisibleRootItem();
    } else {
        pHolder = Item(t, hItem);
        if (!pHolder)
            return FALSE;
    }
    const int nCount = pHolder->childCount();
    // Zero or one child is already sorted.
    if (nCount < 2)
        return TRUE;
    std::vector<QTreeWidgetItem*> children;
    children.reserve(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i)
        children.push_back(pHolder->child(i));
    std::vector<QTreeWidgetItem*> sorted = children;
    for (size_t i = 1; i < sorted.size(); ++i) {
        QTreeWidgetItem* pItem = sorted[i];
        size_t j = i;
        // The comparison must be strict: equal items never pass each other. With a comparison that
        // holds only for B before A, [A, B] becomes [B, A].
        while (j > 0 && less(pItem, sorted[j - 1])) {
            sorted[j] = sorted[j - 1];
            --j;
        }
        sorted[j] = pItem;
    }
    // If the order is unchanged, the sort returns without touching the view, so no state is lost.
    if (sorted == children)
        return TRUE;
    // Taking items out of the view forgets their expansion and the current item.
    std::vector<QTreeWidgetItem*> expanded;
    for (QTreeWidgetItem* child : children)
        CollectExpanded(child, expanded);
    QTreeWidgetItem* pCurrent = t->currentItem();
    // The blocker keeps the tree's signals quiet until the function returns, which covers removal,
    // re-adding, re-expansion and the restored current item. No notifications come from the sort.
    const QSignalBlocker blocker(t);
    // takeChildren detaches the items without deleting them, so their handles stay in m_items and
    // stay valid.
    pHolder->takeChildren();
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItem* child : sorted)
        items.append(child);
    pHolder->addChildren(items);
    t->m_bProgrammaticExpand = true;
    // Expansion is put back on every recorded item, including descendants whose state the removal
    // lost.
    for (QTreeWidgetItem* it : expanded)
        it->setExpanded(true);
    t->m_bProgrammaticExpand = false;
    if (pCurrent)
        t->setCurrentItem(pCurrent);
    return TRUE;
}

} // namespace

BOOL CTreeCtrl::SortChildren(HTREEITEM hItem)
{
    CTreeViewWidget* t = T(this);
    return SortTreeChildren(t, hItem, [t](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        // Siblings are sorted by the text they show, ignoring case. Callback items ask the owner
        // for their text during the sort.
        return QString::compare(ShownText(t, a), ShownText(t, b), Qt::CaseInsensitive) < 0;
    });
}

BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB pSort)
{
    if (pSort == nullptr || pSort->lpfnCompare == nullptr)
        return FALSE;
    return SortTreeChildren(T(this), pSort->hParent, [pSort](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        // The user callback sees each item's lParam together with the caller's lParam, and a
        // negative result puts a before b.
        return pSort->lpfnCompare(static_cast<LPARAM>(ParamOf(a)), static_cast<LPARAM>(ParamOf(b)), pSort->lParam) < 0;
    });
}
