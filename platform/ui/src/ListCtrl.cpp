/*
 * Presents a Windows-style list control with columns on a flat QTreeWidget, and gives CListCtrl
 * calls their usual meaning by reaching that widget through the control's window handle. Each row
 * keeps its own value, picture index, text-callback flag and kept-end count as custom data roles
 * on its cells. Every change to selection or focus passes through CListSelectionModel, which works
 * out each row's old and new selected and focused bits. It asks the owner with LVN_ITEMCHANGING,
 * applies only the rows the owner allowed, then sends LVN_ITEMCHANGED. CListDelegate runs
 * NM_CUSTOMDRAW rounds with the owner to get colours and a font, and shortens text wider than its
 * column. The free functions create the widget, apply style bits, turn Qt signals into click,
 * scroll and column notifications, and answer a few list messages.
 */
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ImageList.h"

#include "DrawnItem.h"
#include "ListLabelEdit.h"
#include "WndHook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The row's own value, kept on column 0 only; ParamOf reads it back, and every notification sends
// it as lParam.
constexpr int kParamRole = Qt::UserRole + 1;
// A cell's picture index. InsertItem always sets it on column 0 (0 without LVIF_IMAGE); a sub-item
// gets one only through SetItem, and Decorate shows a sub-item picture only when this role is set.
constexpr int kImageRole = Qt::UserRole + 2;
// True on a cell whose text the owner supplies; SetCellText then stores empty text, so code that
// reads text() directly sees nothing there.
constexpr int kTextCallbackRole = Qt::UserRole + 3;
// How many characters of its end a cell wider than its column keeps after the "…" (CListCtrl::SetItemKeptEnd).
constexpr int kKeptEndRole = Qt::UserRole + 4;
// The owner's answer for a LPSTR_TEXTCALLBACK cell (LVN_FIRST - 50).
constexpr UINT kGetDispInfo = UINT(-150);

class CListViewWidget;

// Selection and focus changes, one notification round per changed row.
class CListSelectionModel : public QItemSelectionModel
{
public:
    // Works on the view's own model; the view pointer is only used as the sender of notifications
    // and to find rows' items.
    CListSelectionModel(QTreeWidget* pView) : QItemSelectionModel(pView->model()), m_pView(pView) {}

    // Qt's clicks and keys arrive here and in the overrides below; all of them go through Change,
    // so no selection change skips the owner's notifications.
    void select(const QModelIndex& index, SelectionFlags command) override
    {
        QItemSelection sel;
        if (index.isValid())
            sel.select(index, index);
        Change(&sel, command, nullptr);
    }
    void select(const QItemSelection& selection, SelectionFlags command) override { Change(&selection, command, nullptr); }
    // With NoUpdate only focus moves; any other command also applies itself to that one index, as
    // one change with one notification round.
    void setCurrentIndex(const QModelIndex& index, SelectionFlags command) override
    {
        QItemSelection sel;
        if (index.isValid())
            sel.select(index, index);
        Change(command == NoUpdate ? nullptr : &sel, command, &index);
    }
    // Clearing the current index counts as a loss of focus with no change to selection.
    void clearCurrentIndex() override
    {
        QModelIndex none;
        Change(nullptr, NoUpdate, &none);
    }

    // The row's bits as the model holds them at this moment, in LVIS_ terms. Change reads them
    // before, between and after notifications because owner handlers can change the state
    // meanwhile.
    UINT LiveState(int nRow) const
    {
        UINT n = 0;
        if (isRowSelected(nRow, QModelIndex()))
            n |= LVIS_SELECTED;
        if (currentIndex().isValid() && currentIndex().row() == nRow)
            n |= LVIS_FOCUSED;
        return n;
    }
    // Applies a row's selection without any notification; used only once the owner has agreed, or
    // to restore a state the list already had (SortItems).
    void BaseSelectRow(int nRow, bool bSelect)
    {
        QModelIndex i = model()->index(nRow, 0);
        // The selection overload, named: the index one would call back into ours.
        QItemSelectionModel::select(QItemSelection(i, i), (bSelect ? Select : Deselect) | Rows);
    }
    // Moves focus with NoUpdate so selection is left as it is; -1 leaves no row focused.
    void BaseSetCurrentRow(int nRow)
    {
        QModelIndex i = nRow >= 0 ? model()->index(nRow, 0) : QModelIndex();
        QItemSelectionModel::setCurrentIndex(i, NoUpdate);
    }

    // One notification round for the selected and focused bits of one row, as Windows sends it.
    void SetRowState(int nRow, UINT nState, UINT nMask)
    {
        // Only bits in nMask are touched: a mask without LVIS_SELECTED leaves the row's selection
        // alone whatever nState says.
        QModelIndex idx = model()->index(nRow, 0);
        QItemSelection sel;
        SelectionFlags command = NoUpdate;
        if (nMask & LVIS_SELECTED) {
            sel.select(idx, idx);
            command = ((nState & LVIS_SELECTED) ? Select : Deselect) | Rows;
        }
        QModelIndex focus;
        const QModelIndex* pFocus = nullptr;
        // A focus target is passed only when the row's focus must actually change; an invalid
        // index means clear. Example: nState 0, nMask LVIS_FOCUSED on focused row 3 passes the
        // empty index, so Change computes focus -1.
        if (nMask & LVIS_FOCUSED) {
            bool bWant = (nState & LVIS_FOCUSED) != 0;
            bool bIs = currentIndex().isValid() && currentIndex().row() == nRow;
            if (bWant && !bIs) {
                focus = idx;
                pFocus = &focus;
            } else if (!bWant && bIs) {
                pFocus = &focus;
            }
        }
        // Nothing to change means no notification round at all.
        if (command == NoUpdate && !pFocus)
            return;
        Change(command == NoUpdate ? nullptr : &sel, command, pFocus);
    }

private:
    // Three passes: work out each row's new bits, ask the owner row by row, apply what it allowed
    // and report what really changed.
    void Change(const QItemSelection* pSel, SelectionFlags command, const QModelIndex* pFocus);
    QTreeWidget* m_pView;
};

// The list widget itself; it holds the column count, formats, image lists and colours that
// CListCtrl and the delegate read.
class CListViewWidget : public QTreeWidget
{
public:
    explicit CListViewWidget(QWidget* pParent);
    // Qt lays rows and scroll bars out later; geometry questions need it now.
    void SyncLayout()
    {
        executeDelayedItemsLayout();
        updateGeometries();
    }
    // Makes Qt's protected option setup available to the delegate, which measures cells outside a
    // paint.
    void InitOption(QStyleOptionViewItem* pOption) const { initViewItemOption(pOption); }
    // Columns the owner inserted. It can be 0 while Qt still keeps one column, so range checks use
    // this and not columnCount().
    int m_nColumns = 0;
    // One LVCFMT value per inserted column, kept in step with m_nColumns by InsertColumn and
    // DeleteColumn.
    std::vector<int> m_formats;
    // Pictures for rows and cells; when set, row heights and column widths allow for its image
    // size.
    CImageList* m_pSmall = nullptr;
    CImageList* m_pNormal = nullptr;
    CImageList* m_pState = nullptr;
    // Only stored and returned; nothing here draws by it.
    DWORD m_dwExStyle = 0;
    // Text colours offered to the owner in each custom-draw round and used for unselected rows;
    // the constructor takes them from the palette.
    COLORREF m_crText;
    COLORREF m_crTextBk;
    // Also the model the owner-facing calls read and write through, so their results match what
    // was notified.
    CListSelectionModel* m_pSelection = nullptr;
    // The model resets the selection while it is destroyed after us: the
    // selection model must not call back into a half-destroyed view.
    ~CListViewWidget() override
    {
        if (m_pSelection)
            QObject::disconnect(model(), nullptr, m_pSelection, nullptr);
    }

protected:
    // Label editing follows the window style kept on the hook; a widget without a hook never
    // edits.
    bool EditsLabels() const
    {
        CWndHook* pHook = CWndHook::Of(this);
        return pHook && (pHook->m_dwStyle & LVS_EDITLABELS);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // F2 alone starts editing the focused row; any other key goes to Qt's handling.
        if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier && EditsLabels() && currentIndex().isValid()) {
            BeginListLabelEdit(this, currentIndex().row());
            return;
        }
        QTreeWidget::keyPressEvent(e);
    }
    // A second click on the label of the selected row edits it, once the
    // time of a double click has passed without one.
    void mousePressEvent(QMouseEvent* e) override
    {
        // Forgotten on every press, so only a press that itself qualifies can lead to an edit.
        m_nClickEdit = -1;
        QModelIndex at = indexAt(e->position().toPoint());
        // Qualifies when the left button hits column 0 of the one selected row, which is also
        // focused. The check runs before Qt handles the press, so it sees the selection as it was
        // before this click.
        if (e->button() == Qt::LeftButton && EditsLabels() && at.isValid() && at.column() == 0 &&
            currentIndex().isValid() && currentIndex().row() == at.row() &&
            selectionModel()->isRowSelected(at.row(), QModelIndex()) && selectionModel()->selectedRows().size() == 1)
            m_nClickEdit = at.row();
        QTreeWidget::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Qt's release handling (selection, clicked signal) runs first; the edit can only follow
        // it.
        QTreeWidget::mouseReleaseEvent(e);
        if (m_nClickEdit < 0)
            return;
        const int nRow = m_nClickEdit;
        // Stamps this click; a later qualifying release or a double click raises the count, and
        // the pending timer then finds itself stale and does nothing.
        const int nGeneration = ++m_nClickGeneration;
        m_nClickEdit = -1;
        // The timer is tied to the view as context, so Qt drops it if the view goes before it
        // fires.
        QTimer::singleShot(QApplication::doubleClickInterval(), this, [this, nRow, nGeneration] {
            // A click elsewhere meanwhile (a button, another window) took the focus: no edit starts behind it.
            if (nGeneration == m_nClickGeneration && currentIndex().isValid() && currentIndex().row() == nRow &&
                hasFocus())
                BeginListLabelEdit(this, nRow);
        });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        ++m_nClickGeneration; // a double click is not a second click
        m_nClickEdit = -1;
        QTreeWidget::mouseDoubleClickEvent(e);
    }

private:
    int m_nClickEdit = -1;
    int m_nClickGeneration = 0;
};

// Null for any widget that is not one of these lists, which is why every entry point checks the
// result.
CListViewWidget* ListOf(QWidget* w) { return dynamic_cast<CListViewWidget*>(w); }

// A missing item gives 0.
LPARAM ParamOf(QTreeWidgetItem* pItem)
{
    return pItem ? static_cast<LPARAM>(pItem->data(0, kParamRole).toLongLong()) : 0;
}

void CListSelectionModel::Change(const QItemSelection* pSel, SelectionFlags command, const QModelIndex* pFocus)
{
    // Owner handlers may destroy the view; this pointer turns null then, and every later pass
    // checks it before touching the view.
    QPointer<QTreeWidget> pView = m_pView;
    const int n = model()->rowCount();
    // Snapshot before anything changes; the delta applied later is taken against it.
    std::vector<UINT> oldState(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        oldState[static_cast<size_t>(r)] = LiveState(r);
    // A scratch model holds the result, so the real selection stays as it is until the owner has
    // answered.
    QItemSelectionModel next(model());
    next.select(selection(), ClearAndSelect);
    if (pSel)
        next.select(*pSel, command | Rows);
    // Focus stays where it is unless a target was passed; an invalid target means no row.
    int nFocus = currentIndex().isValid() ? currentIndex().row() : -1;
    if (pFocus)
        nFocus = pFocus->isValid() ? pFocus->row() : -1;
    std::vector<UINT> newState(static_cast<size_t>(n));
    std::vector<int> losing, gaining;
    // Changed rows are sorted: a row that only loses bits goes first, one that gains any bit goes
    // after. Moving from row 2 (selected, focused) to row 5: 2 becomes losing, 5 gaining, and the
    // order is 2 then 5.
    for (int r = 0; r < n; ++r) {
        UINT s = (next.isRowSelected(r, QModelIndex()) ? LVIS_SELECTED : 0u) | (r == nFocus ? LVIS_FOCUSED : 0u);
        newState[static_cast<size_t>(r)] = s;
        UINT o = oldState[static_cast<size_t>(r)];
        if (s == o)
            continue;
        ((s & ~o) == 0 ? losing : gaining).push_back(r);
    }
    std::vector<int> order = losing;
    order.insert(order.end(), gaining.begin(), gaining.end());
    std::vector<int> allowed;
    for (int r : order) {
        // A handler that destroyed the view or removed rows ends the change: nothing is applied.
        if (!pView || r >= model()->rowCount())
            return;
        // Compared with the live state, since an earlier handler may have set this row already;
        // then it gets no notification.
        UINT live = LiveState(r);
        if (live == newState[static_cast<size_t>(r)])
            continue;
        NMLISTVIEW nm{};
        nm.iItem = r;
        // The old state sent is the live one, not the snapshot.
        nm.uOldState = live;
        nm.uNewState = newState[static_cast<size_t>(r)];
        nm.uChanged = LVIF_STATE;
        nm.lParam = ParamOf(m_pView->topLevelItem(r));
        // A nonzero answer refuses the change for this row only; the other rows still go ahead.
        if (NotifyParent(m_pView, &nm.hdr, LVN_ITEMCHANGING) == 0)
            allowed.push_back(r);
    }
    if (!pView)
        return;
    struct Done { int nRow; UINT nBefore; };
    std::vector<Done> done;
    // Rows removed by handlers are skipped here rather than ending the change.
    for (int r : allowed) {
        if (r >= model()->rowCount())
            continue;
        // Recorded just before applying, so LVN_ITEMCHANGED compares against what the row held
        // then.
        UINT before = LiveState(r);
        UINT delta = oldState[static_cast<size_t>(r)] ^ newState[static_cast<size_t>(r)];
        UINT want = newState[static_cast<size_t>(r)];
        if (delta & LVIS_SELECTED)
            BaseSelectRow(r, (want & LVIS_SELECTED) != 0);
        // Losing rows come first, so focus is cleared from the old row before the gaining row
        // takes it; clearing happens only when this row still holds the focus.
        if (delta & LVIS_FOCUSED) {
            if (want & LVIS_FOCUSED)
                BaseSetCurrentRow(r);
            else if (currentIndex().isValid() && currentIndex().row() == r)
                BaseSetCurrentRow(-1);
        }
        done.push_back({r, before});
    }
    // Each applied row is reported only if its bits differ from before; a row left unchanged by
    // the apply sends no LVN_ITEMCHANGED.
    for (const Done& d : done) {
        if (!pView || d.nRow >= model()->rowCount())
            return;
        UINT after = LiveState(d.nRow);
        if (after == d.nBefore)
            continue;
        NMLISTVIEW nm{};
        nm.iItem = d.nRow;
        nm.uOldState = d.nBefore;
        nm.uNewState = after;
        nm.uChanged = LVIF_STATE;
        nm.lParam = ParamOf(m_pView->topLevelItem(d.nRow));
        NotifyParent(m_pView, &nm.hdr, LVN_ITEMCHANGED);
    }
}

// A cell's text: its own, or the owner's answer for one set to LPSTR_TEXTCALLBACK, asked as
// painting asks. An owner that reads the same cell while answering gets the stored text.
QString ShownText(QTreeWidget* l, QTreeWidgetItem* it, int nCol)
{
    // The item being asked about on this thread. An owner that reads the same cell from its
    // handler gets the stored text instead of a second, recursive ask.
    static thread_local const QTreeWidgetItem* s_pAsking = nullptr;
    // Cells not marked as callbacks return their stored text without asking.
    if (!it->data(nCol, kTextCallbackRole).toBool() || s_pAsking == it)
        return it->text(nCol);
    // The owner writes up to 260 bytes here, terminator included.
    char buf[260] = {0};
    NMLVDISPINFO di{};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = l->indexOfTopLevelItem(it);
    di.item.iSubItem = nCol;
    di.item.lParam = static_cast<LPARAM>(it->data(0, kParamRole).toLongLong());
    di.item.pszText = buf;
    di.item.cchTextMax = static_cast<int>(sizeof(buf));
    // The outer item is saved and restored so nested asks for other items unwind correctly.
    const QTreeWidgetItem* pOuter = std::exchange(s_pAsking, it);
    NotifyParent(l, &di.hdr, kGetDispInfo);
    s_pAsking = pOuter;
    // Terminates the buffer even when the owner filled it completely.
    buf[sizeof(buf) - 1] = '\0';
    // The owner may point pszText at its own string instead of filling the buffer; null or the
    // callback marker falls back to the buffer.
    const char* psz = di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACK ? di.item.pszText : buf;
    return QString::fromUtf8(psz);
}

// Setting plain text clears the callback flag, so a cell is either stored text or asked text,
// never both.
void SetCellText(QTreeWidgetItem* it, int nCol, LPCTSTR psz)
{
    const bool bCallback = psz == LPSTR_TEXTCALLBACK;
    it->setData(nCol, kTextCallbackRole, bCallback ? QVariant(true) : QVariant());
    it->setText(nCol, bCallback ? QString() : ToQString(psz));
}

// Paints each cell after asking the owner for its colours and font.
class CListDelegate : public QStyledItemDelegate, public IDrawnItemDelegate
{
public:
    // Parented to the list, so Qt deletes it with the list.
    explicit CListDelegate(CListViewWidget* pList) : QStyledItemDelegate(pList), m_pList(pList) {}

    // What paint draws the cell with: its text, the column's alignment, its picture and the owner's font.
    void InitDrawnOption(QStyleOptionViewItem* pOption, const QModelIndex& index) const override
    {
        // The same steps paint takes, apart from drawing: the font comes from DrawnFont's
        // custom-draw round.
        initStyleOption(pOption, index);
        Decorate(*pOption, index);
        pOption->font = DrawnFont(index, pOption->font);
        pOption->fontMetrics = QFontMetrics(pOption->font);
    }
    void ShortenDrawnOption(QStyleOptionViewItem* pOption, const QModelIndex& index) const override
    {
        Shorten(*pOption, index);
    }

protected:
    // A callback cell shows the owner's text.
    void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override
    {
        // The owner is asked for a callback cell's text each time Qt prepares the cell, in
        // measuring as well as painting.
        QStyledItemDelegate::initStyleOption(opt, index);
        if (index.data(kTextCallbackRole).toBool())
            if (QTreeWidgetItem* it = m_pList->topLevelItem(index.row()))
                opt->text = ShownText(m_pList, it, index.column());
    }

public:
    // Rows are as high as the first one, whose cells may show no picture while later ones do: with small
    // pictures, every cell is as high as one that shows a picture, so none is cut at the top and bottom.
    // A cell is as wide as its text in the font its owner draws it in.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Measured in the owner's font, so a column sized from this fits the text as drawn.
        QStyleOptionViewItem drawn = option;
        drawn.font = DrawnFont(index, option.font);
        drawn.fontMetrics = QFontMetrics(drawn.font);
        QSize size = QStyledItemDelegate::sizeHint(drawn, index);
        // Without small pictures the measured size stands.
        if (m_pList->m_pSmall == nullptr)
            return size;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Every cell is measured as if it had a picture of the list's icon size; the taller of the
        // two sizes wins.
        opt.features |= QStyleOptionViewItem::HasDecoration;
        opt.decorationSize = m_pList->iconSize();
        const QWidget* pWidget = opt.widget;
        const QStyle* pStyle = pWidget != nullptr ? pWidget->style() : QApplication::style();
        size.setHeight(std::max(size.height(), pStyle->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), pWidget).height()));
        return size;
    }

    // The cell's text as drawn in its column: whole when it fits, else its start, "…" and the end it keeps.
    QString DrawnText(const QModelIndex& index, int nWidth) const
    {
        // Lays the cell out in a column nWidth wide and shortens it exactly as paint would.
        QStyleOptionViewItem opt = CellOption(index, nWidth);
        Shorten(opt, index);
        return opt.text;
    }

    // The width a column needs for the cell to show the text whole, as the cell's text is shortened.
    int TextWidth(const QModelIndex& index, const QString& strText) const
    {
        // Laid out 1000 pixels wide, so the text room is wide; the margins and picture are added
        // to the text's advance. Example: cell 1000, room 960, text 75 gives 75 + 40 = 115.
        const QStyleOptionViewItem opt = CellOption(index, 1000);
        return QFontMetrics(opt.font).horizontalAdvance(strText) + opt.rect.width() - TextRoom(opt, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const int nRow = index.row();
        const int nCol = index.column();
        Decorate(opt, index);
        const bool bSelected = opt.state & QStyle::State_Selected;
        // The owner draws or picks fonts through this CDC, which wraps the painter.
        CDC dc(painter);
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.hdc = &dc;
        QRect r = opt.rect;
        cd.nmcd.rc = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(nRow);
        // The owner learns whether the row is selected and focused and may change it; the change
        // is read back at the painting step.
        cd.nmcd.uItemState = (bSelected ? CDIS_SELECTED : 0u) | ((opt.state & QStyle::State_HasFocus) ? CDIS_FOCUS : 0u);
        QModelIndex first = index.sibling(nRow, 0);
        // The row value comes from column 0 whichever column is painted.
        cd.nmcd.lItemlParam = static_cast<LPARAM>(first.data(kParamRole).toLongLong());
        // Defaults the owner may change in its handler; the unselected branch paints with whatever
        // it leaves.
        cd.clrText = m_pList->m_crText;
        cd.clrTextBk = m_pList->m_crTextBk;
        // Guards against a handler that destroys the list during the round.
        QPointer<QTreeWidget> guard = m_pList;
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        LRESULT rItem = NotifyParent(m_pList, &cd.nmcd.hdr, NM_CUSTOMDRAW);
        LRESULT rSub = 0;
        // The sub-item round runs only when the item round asked for it with
        // CDRF_NOTIFYSUBITEMDRAW.
        if (guard && (rItem & CDRF_NOTIFYSUBITEMDRAW)) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
            cd.iSubItem = nCol;
            rSub = NotifyParent(m_pList, &cd.nmcd.hdr, NM_CUSTOMDRAW);
        }
        // The list was destroyed in a handler: nothing more is drawn or sent.
        if (!guard)
            return;
        // Either round answering CDRF_SKIPDEFAULT means the owner drew the cell itself.
        if (!((rItem | rSub) & CDRF_SKIPDEFAULT)) {
            // A font the owner selected into the CDC replaces the cell's font.
            if (dc.GetCurrentFont() && dc.GetCurrentFont()->IsValid())
                opt.font = dc.GetCurrentFont()->GetQFont();
            opt.fontMetrics = QFontMetrics(opt.font);
            // Shortened after the font is known, since the text room depends on its metrics.
            Shorten(opt, index);
            // An owner that clears CDIS_SELECTED gets the row drawn with its own colours instead
            // of the selection highlight.
            const bool bStillSelected = (cd.nmcd.uItemState & CDIS_SELECTED) != 0;
            if (bSelected && bStillSelected) {
                QStyledItemDelegate::paint(painter, opt, QModelIndex());
                QStyledItemDelegate::paint(painter, opt, index);
            } else {
                // Unselected look: the background is filled and the text painted in the colours
                // the round left in cd.
                opt.state &= ~QStyle::State_Selected;
                painter->fillRect(opt.rect, ToQColor(cd.clrTextBk));
                opt.palette.setColor(QPalette::Text, ToQColor(cd.clrText));
                opt.palette.setColor(QPalette::WindowText, ToQColor(cd.clrText));
                opt.backgroundBrush = QBrush(ToQColor(cd.clrTextBk));
                QStyle* pStyle = opt.widget ? opt.widget->style() : QApplication::style();
                pStyle->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
            }
        }
        // Post-paint runs whichever branch drew, so the owner sees each round it asked for closed.
        NotifyPostPaint(cd, rItem, rSub, guard);
    }

private:
    // The column's format and the cell's picture: a sub-item shows an image only when one was set for it.
    void Decorate(QStyleOptionViewItem& opt, const QModelIndex& index) const
    {
        // Alignment comes from the column's LVCFMT justify bits; columns past m_formats keep Qt's
        // alignment.
        const int nCol = index.column();
        if (nCol < static_cast<int>(m_pList->m_formats.size())) {
            int f = m_pList->m_formats[static_cast<size_t>(nCol)] & LVCFMT_JUSTIFYMASK;
            opt.displayAlignment = (f == LVCFMT_RIGHT ? Qt::AlignRight : f == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
        }
        // Column 0 always tries a picture; a sub-item only when an image index was set on it.
        if (m_pList->m_pSmall && (nCol == 0 || index.data(kImageRole).isValid())) {
            int nImage = index.data(kImageRole).isValid() ? index.data(kImageRole).toInt() : -1;
            QIcon icon = m_pList->m_pSmall->GetIcon(nImage);
            // An index the image list has no icon for gives no decoration and no room for one.
            if (!icon.isNull()) {
                opt.icon = icon;
                opt.features |= QStyleOptionViewItem::HasDecoration;
                // 16 by 16 unless the image list reports its own size.
                int cx = 16, cy = 16;
                m_pList->m_pSmall->GetImageSize(cx, cy);
                opt.decorationSize = QSize(cx, cy);
            }
        }
    }

    // The cell as painted in a column nWidth wide, in the font its owner draws it in.
    QStyleOptionViewItem CellOption(const QModelIndex& index, int nWidth) const
    {
        // Built outside a paint: Qt's view defaults first, then the cell's data, format, picture
        // and drawn font.
        QStyleOptionViewItem opt;
        m_pList->InitOption(&opt);
        const QRect rc = m_pList->visualRect(index);
        // A row not yet laid out has no height; font height plus 4 stands in for it.
        opt.rect = QRect(0, 0, nWidth, rc.height() > 0 ? rc.height() : opt.fontMetrics.height() + 4);
        initStyleOption(&opt, index);
        Decorate(opt, index);
        opt.font = DrawnFont(index, opt.font);
        opt.fontMetrics = QFontMetrics(opt.font);
        return opt;
    }

    // The width the style gives the text of the cell: its text rectangle less the margins it draws in, and
    // no more than the cell's size leaves it (what the list and the drawn-text measure take it to need).
    int TextRoom(const QStyleOptionViewItem& opt, const QModelIndex& index) const
    {
        const QStyle* pStyle = opt.widget != nullptr ? opt.widget->style() : QApplication::style();
        // The style's focus-frame margin plus one on each side is taken off the text rectangle.
        const int nMargin = pStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
        const int nRoom = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).width() - 2 * nMargin;
        // What the size hint adds beyond the text itself (picture, margins); the room is never
        // more than the cell width less this.
        const int nSized = QStyledItemDelegate::sizeHint(opt, index).width() - QFontMetrics(opt.font).horizontalAdvance(opt.text);
        return std::min(nRoom, opt.rect.width() - nSized);
    }

    // A text wider than its room keeps its start and the end its owner asked for, "…" between them; with no
    // room for that end, only the start.
    void Shorten(QStyleOptionViewItem& opt, const QModelIndex& index) const
    {
        const QFontMetrics fm(opt.font);
        const int nRoom = TextRoom(opt, index);
        const QString strText = opt.text;
        // Empty text, text spanning several lines and text that fits are left as they are.
        if (strText.isEmpty() || strText.contains(QLatin1Char('\n')) || fm.horizontalAdvance(strText) <= nRoom)
            return;
        const QString strEllipsis(QChar(0x2026));
        // The kept end is clamped to the text's length; no role gives 0, so nothing is kept.
        const int nKept = std::clamp(index.data(kKeptEndRole).toInt(), 0, static_cast<int>(strText.size()));
        QString strEnd = strText.right(nKept);
        // When even the ellipsis and the end do not fit, only the start is kept.
        if (fm.horizontalAdvance(strEllipsis + strEnd) > nRoom)
            strEnd.clear();
        // Spaces before the ellipsis are dropped, so a cut right after a word gives "word…", not
        // "word …".
        const auto shown = [&](int nStart) {
            QString str = strText.left(nStart);
            while (!str.isEmpty() && str.back().isSpace())
                str.chop(1);
            return str + strEllipsis + strEnd;
        };
        // The longest start that fits beside them.
        int nLow = 0;
        // The start may take any length up to the text less the kept end, so the two never
        // overlap.
        int nHigh = static_cast<int>(strText.size()) - static_cast<int>(strEnd.size());
        while (nLow < nHigh) {
            // Rounding up keeps the search moving when nHigh is nLow + 1. Example: 10 characters,
            // 6 fit: 0..10 tries 5 (fits), 8, 7, 6 (fits) and stops at 6.
            const int nMid = (nLow + nHigh + 1) / 2;
            if (fm.horizontalAdvance(shown(nMid)) <= nRoom)
                nLow = nMid;
            else
                nHigh = nMid - 1;
        }
        // A start never stops inside a number: it stops before it.
        const QByteArray utf8 = strText.toUtf8();
        // While the cut falls inside a number it moves back one step. "Total 12345" cut after
        // "Total 123" moves back to "Total ", which shows as "Total…".
        for (qsizetype nByte = strText.left(nLow).toUtf8().size();
             nLow > 0 && StopsInsideNumber(std::string_view(utf8.constData(), utf8.size()), nByte); --nByte)
            --nLow;
        opt.text = shown(nLow);
        // Qt must not elide again the text already shortened here.
        opt.textElideMode = Qt::ElideNone;
    }

    // The round's post-paint notifications the owner asked for, while the list lives.
    void NotifyPostPaint(NMLVCUSTOMDRAW& cd, LRESULT rItem, LRESULT rSub, const QPointer<QTreeWidget>& guard) const
    {
        // The sub-item post-paint goes before the item's, inner round before outer.
        if (guard && (rSub & CDRF_NOTIFYPOSTPAINT)) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT | CDDS_SUBITEM;
            NotifyParent(m_pList, &cd.nmcd.hdr, NM_CUSTOMDRAW);
        }
        if (guard && (rItem & CDRF_NOTIFYPOSTPAINT)) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            cd.iSubItem = 0;
            NotifyParent(m_pList, &cd.nmcd.hdr, NM_CUSTOMDRAW);
        }
    }

    // The font the owner chooses for the cell in the custom-draw round a paint runs (the row not selected),
    // nothing drawn.
    QFont DrawnFont(const QModelIndex& index, const QFont& font) const
    {
        // A CDC with no painter: the owner's handler runs as in a paint, but nothing is drawn.
        CDC dc;
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.hdc = &dc;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index.row());
        cd.nmcd.lItemlParam = static_cast<LPARAM>(index.sibling(index.row(), 0).data(kParamRole).toLongLong());
        cd.clrText = m_pList->m_crText;
        cd.clrTextBk = m_pList->m_crTextBk;
        QPointer<QTreeWidget> guard = m_pList;
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        // The row is not flagged selected, so an owner that picks fonts by state answers as for an
        // unselected row.
        const LRESULT rItem = NotifyParent(m_pList, &cd.nmcd.hdr, NM_CUSTOMDRAW);
        LRESULT rSub = 0;
        if (guard && (rItem & CDRF_NOTIFYSUBITEMDRAW)) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
            cd.iSubItem = index.column();
            rSub = NotifyParent(m_pList, &cd.nmcd.hdr, NM_CUSTOMDRAW);
        }
        // With no valid font selected by the owner, the given font is kept.
        const QFont drawn = dc.GetCurrentFont() && dc.GetCurrentFont()->IsValid() ? dc.GetCurrentFont()->GetQFont() : font;
        // Post-paint is still sent when asked for, so the owner sees a full round even when
        // measuring.
        NotifyPostPaint(cd, rItem, rSub, guard);
        return drawn;
    }

    CListViewWidget* m_pList;
};

CListViewWidget::CListViewWidget(QWidget* pParent) : QTreeWidget(pParent)
{
    // A flat, row-selecting list: no tree decorations or expansion, and uniform row heights, which
    // ViewWidth and others rely on by measuring the first row.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    // Qt never starts editing on its own; editing starts only by F2 or a second click.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Right clicks raise customContextMenuRequested, which ConnectListViewNotifications turns into
    // NM_RCLICK.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt keeps one column even before the owner inserts any; its heading stays empty.
    setColumnCount(1);
    setHeaderLabels({QString()});
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // Hidden until ApplyListViewStyle finds at least one inserted column.
    header()->hide();
    m_crText = FromQColor(palette().color(QPalette::Text));
    m_crTextBk = FromQColor(palette().color(QPalette::Base));
    // The notifying selection model replaces Qt's; setSelectionModel does not delete the previous
    // model, so it is deleted here.
    m_pSelection = new CListSelectionModel(this);
    QItemSelectionModel* pOld = selectionModel();
    setSelectionModel(m_pSelection);
    delete pOld;
    setItemDelegate(new CListDelegate(this));
}

// The width the rows are shown in, the vertical bar left out when the rows need one: known from the rows
// and columns as they are now, before the view shows or hides the bar.
int ViewWidth(CListViewWidget* l)
{
    // Layout must be current before sizes of the header and rows are read.
    l->SyncLayout();
    const int nFrame = 2 * l->frameWidth();
    const int nBar = l->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, l);
    const int nWidth = l->width() - nFrame;
    // With a fixed policy the answer needs no measuring.
    if (l->verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded)
        return l->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? nWidth - nBar : nWidth;
    // The bar shows once the rows are higher than what the head and a horizontal bar leave.
    int nHeight = l->height() - nFrame - (l->header()->isHidden() ? 0 : l->header()->sizeHint().height());
    // A header wider than the view brings a horizontal bar, which takes height from the rows.
    if (l->header()->length() > nWidth && l->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        nHeight -= nBar;
    // Rows are uniform, so the first row's height times the row count gives the content height.
    const int nRow = l->topLevelItemCount() > 0 ? l->visualItemRect(l->topLevelItem(0)).height() : 0;
    // Example: 20 rows of 18 pixels are 360, more than 300 of height, so the bar's width is taken
    // off.
    return nRow * l->topLevelItemCount() > nHeight ? nWidth - nBar : nWidth;
}

// The width a column needs: widest plain text plus padding and picture, widened by the heading
// when asked, and never less than the delegate's drawn sizes.
int FitWidth(CListViewWidget* l, int nCol, bool bUseHeader)
{
    QFontMetrics fm(l->font());
    int w = 0;
    // A heading row runs across the row and sets no column's width.
    const auto spans = [l](int r) { return l->isFirstColumnSpanned(r, QModelIndex()); };
    for (int r = 0; r < l->topLevelItemCount(); ++r)
        if (!spans(r))
            w = std::max(w, fm.horizontalAdvance(l->topLevelItem(r)->text(nCol)));
    // 12 pixels of padding on top of the widest text.
    w += 12;
    // Only column 0 leaves room for the small picture, plus 4 pixels.
    if (nCol == 0 && l->m_pSmall) {
        int cx = 16, cy = 16;
        l->m_pSmall->GetImageSize(cx, cy);
        w += cx + 4;
    }
    // The heading gets 16 pixels of padding, leaving room for a sort mark.
    if (bUseHeader)
        w = std::max(w, fm.horizontalAdvance(l->headerItem()->text(nCol)) + 16);
    // Never less than what the cells and the head need as they are drawn (the owner's texts, margins).
    for (int r = 0; r < l->topLevelItemCount(); ++r)
        if (!spans(r))
            w = std::max(w, l->sizeHintForIndex(l->model()->index(r, nCol)).width());
    // A shown header's own size hint may be wider still.
    if (bUseHeader && !l->header()->isHidden())
        w = std::max(w, l->header()->sectionSizeHint(nCol));
    return w;
}

// Null for a missing list and for any index outside the rows, so callers need only one check.
QTreeWidgetItem* ItemAt(const CListViewWidget* l, int nItem)
{
    if (!l || nItem < 0 || nItem >= l->topLevelItemCount())
        return nullptr;
    return l->topLevelItem(nItem);
}

} // namespace

// The style is not used at creation; ApplyListViewStyle applies it later.
QWidget* CreateListViewWidget(DWORD, QWidget* pParent) { return new CListViewWidget(pParent); }

void ApplyListViewStyle(QWidget* w, DWORD dwStyle)
{
    CListViewWidget* l = ListOf(w);
    if (!l)
        return;
    l->setSelectionMode((dwStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
    // The header shows only when the style allows it and at least one column was inserted.
    l->header()->setVisible(!(dwStyle & LVS_NOCOLUMNHEADER) && l->m_nColumns > 0);
    l->header()->setSectionsClickable(!(dwStyle & LVS_NOSORTHEADER));
}

// Serves lists and tree views alike: the hook's window class decides which notification is built.
void NotifyBeginDrag(QWidget* pView, QPoint pt)
{
    CWndHook* pHook = CWndHook::Of(pView);
    if (!pHook)
        return;
    auto* t = qobject_cast<QTreeWidget*>(pView);
    if (!t)
        return;
    QTreeWidgetItem* pItem = t->itemAt(pt);
    if (!pItem)
        return;
    // A point off every item sends nothing.
    if (IsClass(pHook->m_strClass, WC_LISTVIEW)) {
        NMLISTVIEW nm{};
        nm.iItem = t->indexOfTopLevelItem(pItem);
        nm.ptAction = POINT{pt.x(), pt.y()};
        nm.lParam = ParamOf(pItem);
        NotifyParent(pView, &nm.hdr, LVN_BEGINDRAG);
    } else {
        NMTREEVIEW nm{};
        // For a tree view the item handle sent is the item's own address.
        nm.itemNew.hItem = reinterpret_cast<HTREEITEM>(pItem);
        nm.itemNew.lParam = static_cast<LPARAM>(pItem->data(0, kParamRole).toLongLong());
        nm.ptDrag = POINT{pt.x(), pt.y()};
        NotifyParent(pView, &nm.hdr, TVN_BEGINDRAG);
    }
}

void ConnectListViewNotifications(QWidget* w)
{
    CListViewWidget* l = ListOf(w);
    CWndHook* pHook = CWndHook::Of(w);
    if (!l || !pHook)
        return;
    // A click off every row reports item -1.
    auto activate = [l](QTreeWidgetItem* pItem, int nCol, UINT nCode) {
        GuardedCall("list notification", [&] {
            NMLISTVIEW nm{};
            nm.iItem = pItem ? l->indexOfTopLevelItem(pItem) : -1;
            nm.iSubItem = nCol;
            nm.lParam = ParamOf(pItem);
            NotifyParent(l, &nm.hdr, nCode);
        });
    };
    // The hook is the connections' context, so they end when the hook is destroyed.
    QObject::connect(l, &QTreeWidget::itemClicked, pHook,
                     [activate](QTreeWidgetItem* i, int c) { activate(i, c, NM_CLICK); });
    QObject::connect(l, &QTreeWidget::itemDoubleClicked, pHook,
                     [activate](QTreeWidgetItem* i, int c) { activate(i, c, NM_DBLCLK); });
    QObject::connect(l, &QWidget::customContextMenuRequested, pHook, [activate, l](const QPoint& pt) {
        activate(l->itemAt(pt), 0, NM_RCLICK);
    });
    // The list's own bars tell the list what the user did with them, as a window's standard bars do;
    // the list has already scrolled itself.
    for (QScrollBar* pBar : {l->verticalScrollBar(), l->horizontalScrollBar()}) {
        const UINT nMsg = pBar->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
        QPointer<QWidget> pWindow = w;
        // Each bar remembers its window weakly; once the window is gone, nothing is sent.
        QObject::connect(pBar, &QAbstractSlider::actionTriggered, pHook, [pWindow, pBar, nMsg](int nAction) {
            UINT nCode = SB_ENDSCROLL;
            // Only actions ScrollCodeOfAction maps to a scroll code are reported.
            if (ScrollCodeOfAction(nAction, nCode) && pWindow)
                ::SendMessage(pWindow, nMsg, MAKEWPARAM(nCode, static_cast<WORD>(pBar->sliderPosition())), 0);
        });
    }
    QObject::connect(l->header(), &QHeaderView::sectionClicked, pHook, [l](int nCol) {
        GuardedCall("LVN_COLUMNCLICK", [&] {
            NMLISTVIEW nm{};
            nm.iItem = -1;
            nm.iSubItem = nCol;
            NotifyParent(l, &nm.hdr, LVN_COLUMNCLICK);
        });
    });
}

// Answers the list messages listed below with CListCtrl's own methods; bHandled stays false for
// all others, and for widgets that are not lists.
LRESULT ListViewDefProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    CListViewWidget* l = ListOf(w);
    bHandled = false;
    if (!l)
        return 0;
    // A temporary CListCtrl borrows the window for this call only; its handle is cleared before it
    // leaves scope.
    CListCtrl tmp;
    tmp.m_hWnd = w;  // borrowed, never attached
    LRESULT lResult = 0;
    bHandled = true;
    switch (message) {
    case LVM_GETSTRINGWIDTH:
        lResult = tmp.GetStringWidth(reinterpret_cast<LPCTSTR>(lParam));
        break;
    case LVM_UPDATE:
        lResult = tmp.Update(static_cast<int>(static_cast<INT_PTR>(wParam)));
        break;
    case LVM_DELETEALLITEMS:
        lResult = tmp.DeleteAllItems();
        break;
    case LVM_SETITEMSTATE:
        lResult = tmp.SetItemState(static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<LVITEM*>(lParam));
        break;
    default:
        bHandled = false;
        break;
    }
    tmp.m_hWnd = nullptr;
    return lResult;
}

// ---------------------------------------------------------------------------

int CHeaderCtrl::GetItemCount() const
{
    // -1 tells the caller there is no list behind the header.
    auto* l = ListOf(m_pList);
    return l ? l->m_nColumns : -1;
}

// The rectangle of heading nIndex in viewport x terms; a hidden header gives zero height.
BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT lpRect) const
{
    auto* l = ListOf(m_pList);
    if (!l || !lpRect || nIndex < 0 || nIndex >= l->m_nColumns)
        return FALSE;
    l->SyncLayout();
    QHeaderView* h = l->header();
    int x = h->sectionViewportPosition(nIndex);
    *lpRect = RECT{x, 0, x + h->sectionSize(nIndex), h->isVisible() ? h->height() : 0};
    return TRUE;
}

// Finds the list behind a CListCtrl; null when the control has no window or it is not a list.
static CListViewWidget* L(const CListCtrl* p) { return p ? ListOf(p->m_hWnd) : nullptr; }

QTreeWidget* CListCtrl::GetTreeWidget() const { return L(this); }

// Kept on the window's hook, which is created when the control has none yet.
void CListCtrl::SetRowsReadAcross(BOOL bAcross)
{
    if (CListViewWidget* l = L(this))
        CWndHook::Ensure(l)->m_bRowsReadAcross = bAcross != FALSE;
}

BOOL CListCtrl::GetRowsReadAcross() const
{
    CWndHook* pHook = CWndHook::Of(L(this));
    return pHook != nullptr && pHook->m_bRowsReadAcross;
}

// Whether a cut at byte nCut splits a number: between digits, or on either side of one '.' or ','
// between digits. "3.14" cut at 1 or 2 is inside; cuts at 0 or at the end never are.
bool StopsInsideNumber(std::string_view strText, size_t nCut)
{
    const auto digit = [&](size_t n) { return n < strText.size() && strText[n] >= '0' && strText[n] <= '9'; };
    const auto point = [&](size_t n) { return n < strText.size() && (strText[n] == '.' || strText[n] == ','); };
    if (nCut == 0 || nCut >= strText.size())
        return false;
    return (digit(nCut - 1) && digit(nCut)) || (digit(nCut - 1) && point(nCut) && digit(nCut + 1)) ||
           (nCut >= 2 && digit(nCut - 2) && point(nCut - 1) && digit(nCut));
}

int CListCtrl::GetViewWidth() const
{
    CListViewWidget* l = L(this);
    return l ? ViewWidth(l) : 0;
}

// An empty caption; the list class decides the widget created.
BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_LISTVIEW, "", dwStyle, rect, pParentWnd, nID);
}

// The header object is bound to the current list on every call and is null when there is none.
CHeaderCtrl* CListCtrl::GetHeaderCtrl()
{
    m_header.m_pList = L(this);
    return m_header.m_pList ? &m_header : nullptr;
}

// A position past the last column appends; a negative one fails.
int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* p)
{
    CListViewWidget* l = L(this);
    if (!l || !p || nCol < 0)
        return -1;
    if (nCol > l->m_nColumns)
        nCol = l->m_nColumns;
    QString heading = (p->mask & LVCF_TEXT) ? ToQString(p->pszText) : QString();
    // The first column reuses the column Qt already has, so nothing needs moving.
    if (l->m_nColumns > 0) {
        // Move the cells after the new column one place on.
        l->setColumnCount(l->m_nColumns + 1);
        QTreeWidgetItem* h = l->headerItem();
        // Headings, cells and widths after the new column each move one place right, starting from
        // the end so nothing is overwritten before it is copied.
        for (int c = l->m_nColumns; c > nCol; --c)
            h->setText(c, h->text(c - 1));
        for (int r = 0; r < l->topLevelItemCount(); ++r) {
            QTreeWidgetItem* it = l->topLevelItem(r);
            for (int c = l->m_nColumns; c > nCol; --c)
                it->setText(c, it->text(c - 1));
            if (nCol > 0)
                it->setText(nCol, QString());
        }
        for (int c = l->m_nColumns; c > nCol; --c)
            l->header()->resizeSection(c, l->header()->sectionSize(c - 1));
    }
    l->headerItem()->setText(nCol, heading);
    // A missing LVCF_FMT makes the column left-aligned.
    l->m_formats.insert(l->m_formats.begin() + nCol, (p->mask & LVCF_FMT) ? p->fmt : LVCFMT_LEFT);
    ++l->m_nColumns;
    l->headerItem()->setTextAlignment(nCol, (l->m_formats[static_cast<size_t>(nCol)] & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? Qt::AlignRight
                                            : (l->m_formats[static_cast<size_t>(nCol)] & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                                                         : Qt::AlignLeft);
    // Without LVCF_WIDTH the column fits its contents and heading; a negative width becomes 0.
    int cx = (p->mask & LVCF_WIDTH) ? p->cx : FitWidth(l, nCol, true);
    l->header()->resizeSection(nCol, cx < 0 ? 0 : cx);
    // Applied again because the header's visibility depends on the column count.
    ApplyListViewStyle(l, GetStyle());
    return nCol;
}

// A width of -1 leaves LVCF_WIDTH out, so the column fits its contents; a null heading becomes
// empty.
int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN col{};
    col.mask = LVCF_FMT | LVCF_TEXT;
    col.fmt = nFormat;
    col.pszText = const_cast<LPSTR>(lpszColumnHeading ? lpszColumnHeading : "");
    if (nWidth != -1) {
        col.mask |= LVCF_WIDTH;
        col.cx = nWidth;
    }
    if (nSubItem != -1) {
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &col);
}

// Headings, widths and cells after nCol move one place left, then the last column goes.
BOOL CListCtrl::DeleteColumn(int nCol)
{
    CListViewWidget* l = L(this);
    if (!l || nCol < 0 || nCol >= l->m_nColumns)
        return FALSE;
    QTreeWidgetItem* h = l->headerItem();
    for (int c = nCol; c + 1 < l->m_nColumns; ++c) {
        h->setText(c, h->text(c + 1));
        l->header()->resizeSection(c, l->header()->sectionSize(c + 1));
    }
    for (int r = 0; r < l->topLevelItemCount(); ++r) {
        QTreeWidgetItem* it = l->topLevelItem(r);
        for (int c = nCol; c + 1 < l->m_nColumns; ++c)
            it->setText(c, it->text(c + 1));
    }
    l->m_formats.erase(l->m_formats.begin() + nCol);
    --l->m_nColumns;
    // Qt keeps at least one column; with none inserted its heading is cleared.
    l->setColumnCount(std::max(1, l->m_nColumns));
    if (l->m_nColumns == 0)
        h->setText(0, QString());
    ApplyListViewStyle(l, GetStyle());
    return TRUE;
}

BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* p) const
{
    CListViewWidget* l = L(this);
    if (!l || !p || nCol < 0 || nCol >= l->m_nColumns)
        return FALSE;
    if (p->mask & LVCF_FMT)
        p->fmt = l->m_formats[static_cast<size_t>(nCol)];
    if (p->mask & LVCF_WIDTH)
        p->cx = l->header()->sectionSize(nCol);
    // A column's sub-item is reported as its own index.
    if (p->mask & LVCF_SUBITEM)
        p->iSubItem = nCol;
    if ((p->mask & LVCF_TEXT) && p->pszText && p->cchTextMax > 0) {
        QByteArray b = l->headerItem()->text(nCol).toUtf8();
        // Copies at most cchTextMax - 1 bytes of UTF-8 and always terminates.
        size_t n = std::min<size_t>(static_cast<size_t>(b.size()), static_cast<size_t>(p->cchTextMax) - 1);
        std::memcpy(p->pszText, b.constData(), n);
        p->pszText[n] = '\0';
    }
    return TRUE;
}

// Only the heading and a non-negative width are applied; the format stays as inserted.
BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMN* p)
{
    CListViewWidget* l = L(this);
    if (!l || !p || nCol < 0 || nCol >= l->m_nColumns)
        return FALSE;
    if (p->mask & LVCF_TEXT)
        l->headerItem()->setText(nCol, ToQString(p->pszText));
    if ((p->mask & LVCF_WIDTH) && p->cx >= 0)
        l->header()->resizeSection(nCol, p->cx);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    CListViewWidget* l = L(this);
    if (!l || nCol < 0 || nCol >= l->m_nColumns)
        return 0;
    return l->header()->sectionSize(nCol);
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx)
{
    CListViewWidget* l = L(this);
    if (!l || nCol < 0 || nCol >= l->m_nColumns)
        return FALSE;
    // Both autosize values measure the column; only the USEHEADER one counts the heading.
    if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        int w = FitWidth(l, nCol, cx == LVSCW_AUTOSIZE_USEHEADER);
        if (cx == LVSCW_AUTOSIZE_USEHEADER && nCol == l->m_nColumns - 1) {
            // The last column fills what is left of the list, as on Windows.
            int nUsed = 0;
            for (int c = 0; c < nCol; ++c)
                nUsed += l->header()->sectionSize(c);
            // Example: view 500, earlier columns 320, fitted 100: the last column gets max(100,
            // 180) = 180.
            w = std::max(w, ViewWidth(l) - nUsed);
        }
        cx = w;
    }
    l->header()->resizeSection(nCol, cx < 0 ? 0 : cx);
    return TRUE;
}

BOOL CListCtrl::SetColumnOrderArray(int nCount, LPINT piArray)
{
    CListViewWidget* l = L(this);
    // The count must match the columns and every entry must be a valid column index.
    if (!l || !piArray || nCount != l->m_nColumns)
        return FALSE;
    for (int i = 0; i < nCount; ++i)
        if (piArray[i] < 0 || piArray[i] >= nCount)
            return FALSE;
    QHeaderView* h = l->header();
    // Puts logical column piArray[v] at visual place v, left to right, so places already filled
    // are kept.
    for (int v = 0; v < nCount; ++v)
        h->moveSection(h->visualIndex(piArray[v]), v);
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    CListViewWidget* l = L(this);
    return l ? l->topLevelItemCount() : 0;
}

int CListCtrl::InsertItem(const LVITEM* p)
{
    CListViewWidget* l = L(this);
    // Rows are inserted only through sub-item 0.
    if (!l || !p || p->iSubItem != 0)
        return -1;
    // An index outside 0..count appends.
    int nAt = p->iItem < 0 || p->iItem > l->topLevelItemCount() ? l->topLevelItemCount() : p->iItem;
    // With LVS_SORTASCENDING the index given is ignored and the row goes after every label that
    // compares not greater, case ignored; callback text is not placed this way.
    if ((GetStyle() & LVS_SORTASCENDING) && (p->mask & LVIF_TEXT) && p->pszText != LPSTR_TEXTCALLBACK) {
        // A sorted list places the row itself: after every label not greater, case ignored.
        QString text = ToQString(p->pszText);
        nAt = 0;
        while (nAt < l->topLevelItemCount() &&
               QString::compare(l->topLevelItem(nAt)->text(0), text, Qt::CaseInsensitive) <= 0)
            ++nAt;
    }
    auto* it = new QTreeWidgetItem;
    if (p->mask & LVIF_TEXT)
        SetCellText(it, 0, p->pszText);
    // Column 0 always gets an image index, 0 when none is given.
    it->setData(0, kImageRole, (p->mask & LVIF_IMAGE) ? p->iImage : 0);
    it->setData(0, kParamRole, static_cast<qlonglong>((p->mask & LVIF_PARAM) ? p->lParam : 0));
    {
        // Inserting moves the rows below; their states stay with them.
        QSignalBlocker block(l->m_pSelection);
        // Qt's row shifts emit selection signals; blocking them keeps the owner from hearing of
        // states that did not change.
        l->insertTopLevelItem(nAt, it);
    }
    // Selected or focused bits are applied after the row is in place, through the usual notifying
    // path.
    if ((p->mask & LVIF_STATE) && (p->stateMask & (LVIS_SELECTED | LVIS_FOCUSED)))
        SetItemState(nAt, p->state, p->stateMask);
    return nAt;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam)
{
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

BOOL CListCtrl::SetItem(const LVITEM* p)
{
    CListViewWidget* l = L(this);
    QTreeWidgetItem* it = p ? ItemAt(l, p->iItem) : nullptr;
    // Sub-item 0 is accepted even when no column was inserted.
    if (!it || p->iSubItem < 0 || (p->iSubItem > 0 && p->iSubItem >= l->m_nColumns))
        return FALSE;
    if (p->mask & LVIF_TEXT)
        SetCellText(it, p->iSubItem, p->pszText);
    if (p->mask & LVIF_IMAGE)
        it->setData(p->iSubItem, kImageRole, p->iImage);
    // The row value lives on column 0 only, so other sub-items ignore LVIF_PARAM.
    if (p->iSubItem == 0) {
        if (p->mask & LVIF_PARAM)
            it->setData(0, kParamRole, static_cast<qlonglong>(p->lParam));
    }
    // State goes through SetItemState, so the owner is asked and notified, and may refuse.
    if (p->mask & LVIF_STATE)
        SetItemState(p->iItem, p->state, p->stateMask);
    return TRUE;
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                        LPARAM lParam)
{
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

BOOL CListCtrl::GetItem(LVITEM* p) const
{
    CListViewWidget* l = L(this);
    QTreeWidgetItem* it = p ? ItemAt(l, p->iItem) : nullptr;
    if (!it || p->iSubItem < 0 || (p->iSubItem > 0 && p->iSubItem >= l->m_nColumns))
        return FALSE;
    if ((p->mask & LVIF_TEXT) && p->pszText && p->cchTextMax > 0) {
        // Callback cells are answered by the owner, as when painting.
        QByteArray b = ShownText(l, it, p->iSubItem).toUtf8();
        size_t n = std::min<size_t>(static_cast<size_t>(b.size()), static_cast<size_t>(p->cchTextMax) - 1);
        std::memcpy(p->pszText, b.constData(), n);
        p->pszText[n] = '\0';
    }
    if (p->mask & LVIF_IMAGE)
        p->iImage = it->data(p->iSubItem, kImageRole).toInt();
    if (p->mask & LVIF_PARAM)
        p->lParam = ParamOf(it);
    if (p->mask & LVIF_STATE)
        p->state = GetItemState(p->iItem, p->stateMask);
    return TRUE;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    CListViewWidget* l = L(this);
    QTreeWidgetItem* it = ItemAt(l, nItem);
    if (!it || nSubItem < 0 || (nSubItem > 0 && nSubItem >= l->m_nColumns))
        return FALSE;
    SetCellText(it, nSubItem, lpszText);
    return TRUE;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    CListViewWidget* l = L(this);
    QTreeWidgetItem* it = ItemAt(l, nItem);
    if (!it || nSubItem < 0 || (nSubItem > 0 && nSubItem >= l->m_nColumns))
        return CString();
    return FromQString(ShownText(l, it, nSubItem));
}

BOOL CListCtrl::SetItemKeptEnd(int nItem, int nSubItem, int nChars)
{
    CListViewWidget* l = L(this);
    QTreeWidgetItem* it = ItemAt(l, nItem);
    if (!it || nSubItem < 0 || nSubItem >= l->m_nColumns)
        return FALSE;
    // A count of 0 or less removes the role, so the cell shortens with nothing kept at the end.
    it->setData(nSubItem, kKeptEndRole, nChars > 0 ? QVariant(nChars) : QVariant());
    return TRUE;
}

BOOL CListCtrl::SetItemSpansRow(int nItem, BOOL bSpans)
{
    CListViewWidget* l = L(this);
    if (!ItemAt(l, nItem))
        return FALSE;
    // Qt is told only when the span actually changes.
    if (l->isFirstColumnSpanned(nItem, QModelIndex()) != (bSpans != FALSE))
        l->setFirstColumnSpanned(nItem, QModelIndex(), bSpans != FALSE);
    return TRUE;
}

BOOL CListCtrl::GetItemSpansRow(int nItem) const
{
    CListViewWidget* l = L(this);
    return ItemAt(l, nItem) != nullptr && l->isFirstColumnSpanned(nItem, QModelIndex()) ? TRUE : FALSE;
}

CString CListCtrl::GetItemDrawnText(int nItem, int nSubItem, int nWidth) const
{
    CListViewWidget* l = L(this);
    if (!ItemAt(l, nItem) || nSubItem < 0 || nSubItem >= l->m_nColumns)
        return CString();
    auto* pDelegate = static_cast<CListDelegate*>(l->itemDelegate());
    const QModelIndex index = l->model()->index(nItem, nSubItem);
    // A spanning row's first cell is drawn across the whole header.
    const bool bSpans = nSubItem == 0 && l->isFirstColumnSpanned(nItem, QModelIndex());
    const int nDrawn = bSpans ? l->header()->length() : l->columnWidth(nSubItem);
    // A negative width means the width the cell is drawn in now.
    return FromQString(pDelegate->DrawnText(index, nWidth >= 0 ? nWidth : nDrawn));
}

int CListCtrl::GetTextColumnWidth(int nItem, int nSubItem, LPCTSTR lpszText) const
{
    CListViewWidget* l = L(this);
    if (!ItemAt(l, nItem) || nSubItem < 0 || nSubItem >= l->m_nColumns)
        return 0;
    auto* pDelegate = static_cast<CListDelegate*>(l->itemDelegate());
    return pDelegate->TextWidth(l->model()->index(nItem, nSubItem), ToQString(lpszText));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    // A missing row gives 0.
    return static_cast<DWORD_PTR>(ParamOf(ItemAt(L(this), nItem)));
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    QTreeWidgetItem* it = ItemAt(L(this), nItem);
    if (!it)
        return FALSE;
    it->setData(0, kParamRole, static_cast<qlonglong>(dwData));
    return TRUE;
}

// Signals are blocked, so deleting sends no item-changed notifications.
BOOL CListCtrl::DeleteItem(int nItem)
{
    CListViewWidget* l = L(this);
    QTreeWidgetItem* it = ItemAt(l, nItem);
    if (!it)
        return FALSE;
    {
        // A deleted focused row leaves no focus behind, as on Windows.
        QSignalBlocker block(l->m_pSelection);
        // Focus is cleared before the row goes, so it does not pass to a neighbour.
        if (l->m_pSelection->currentIndex().isValid() && l->m_pSelection->currentIndex().row() == nItem)
            l->m_pSelection->BaseSetCurrentRow(-1);
        delete l->takeTopLevelItem(nItem);
    }
    l->viewport()->update();
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    CListViewWidget* l = L(this);
    if (!l)
        return FALSE;
    QSignalBlocker block(l->m_pSelection);
    // No notifications, and no focus survives the clear.
    l->m_pSelection->BaseSetCurrentRow(-1);
    l->clear();
    l->viewport()->update();
    return TRUE;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    CListViewWidget* l = L(this);
    if (!ItemAt(l, nItem))
        return 0;
    // Only the bits asked for in nMask are returned.
    return l->m_pSelection->LiveState(nItem) & nMask;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    CListViewWidget* l = L(this);
    if (!l)
        return FALSE;
    // -1 applies the state to every row, each row in its own notification round.
    if (nItem != -1 && !ItemAt(l, nItem))
        return FALSE;
    const int nFirst = nItem == -1 ? 0 : nItem;
    const int nLast = nItem == -1 ? l->topLevelItemCount() - 1 : nItem;
    QPointer<QTreeWidget> guard = l;
    // The guard and the row count are checked each step because owner handlers may destroy the
    // list or remove rows.
    for (int r = nFirst; r <= nLast && guard && r < l->topLevelItemCount(); ++r)
        l->m_pSelection->SetRowState(r, nState, nMask);
    if (!guard)
        return FALSE;
    // The state asked for may have been refused by the owner.
    if (nItem != -1 && (l->m_pSelection->LiveState(nItem) & nMask & (LVIS_SELECTED | LVIS_FOCUSED)) !=
                           (nState & nMask & (LVIS_SELECTED | LVIS_FOCUSED)))
        return FALSE;
    return TRUE;
}

BOOL CListCtrl::SetItemState(int nItem, LVITEM* pItem)
{
    return pItem ? SetItemState(nItem, pItem->state, pItem->stateMask) : FALSE;
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
    CListViewWidget* l = L(this);
    if (!l)
        return -1;
    const int n = l->topLevelItemCount();
    // Neighbour searches ignore state: ABOVE gives the row before, BELOW the row after, -1 at
    // either end.
    if (nFlags & LVNI_ABOVE)
        return (nItem > 0 && nItem < n) ? nItem - 1 : -1;
    if (nFlags & LVNI_BELOW)
        return (nItem >= -1 && nItem + 1 < n) ? nItem + 1 : -1;
    UINT want = static_cast<UINT>(nFlags) & (LVNI_SELECTED | LVNI_FOCUSED);
    // Starts after nItem; with no state flags asked, want is 0 and the next row matches. Example:
    // flags LVNI_SELECTED from -1 returns the first selected row.
    for (int r = (nItem < -1 ? -1 : nItem) + 1; r < n; ++r) {
        UINT s = l->m_pSelection->LiveState(r);
        UINT have = ((s & LVIS_SELECTED) ? LVNI_SELECTED : 0u) | ((s & LVIS_FOCUSED) ? LVNI_FOCUSED : 0u);
        if ((have & want) == want)
            return r;
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const
{
    CListViewWidget* l = L(this);
    if (!l)
        return 0;
    UINT n = 0;
    for (int r = 0; r < l->topLevelItemCount(); ++r)
        if (l->m_pSelection->isRowSelected(r, QModelIndex()))
            ++n;
    return n;
}

// The focused row serves as the selection mark.
int CListCtrl::GetSelectionMark() const
{
    CListViewWidget* l = L(this);
    if (!l || !l->m_pSelection->currentIndex().isValid())
        return -1;
    return l->m_pSelection->currentIndex().row();
}

// The full header width of the row, shifted by the horizontal scroll and moved from viewport to
// widget coordinates.
static QRect RowRect(CListViewWidget* l, int nItem)
{
    l->SyncLayout();
    QRect r = l->visualItemRect(l->topLevelItem(nItem));
    int nLeft = -l->horizontalScrollBar()->value();
    int nWidth = std::max(l->header()->length(), 1);
    return QRect(nLeft, r.top(), nWidth, r.height()).translated(l->viewport()->pos());
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK)
{
    CListViewWidget* l = L(this);
    QTreeWidgetItem* it = ItemAt(l, nItem);
    if (!it)
        return FALSE;
    l->SyncLayout();
    if (bPartialOK) {
        QRect r = l->visualItemRect(it);
        if (r.isValid() && r.intersects(l->viewport()->rect()))
            return TRUE;
    }
    l->scrollToItem(it, QAbstractItemView::EnsureVisible);
    return TRUE;
}

// The icon part is the small picture's width plus 4 at the start of column 0; the label part is
// the rest of column 0. Any other code gives the whole row.
BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
    CListViewWidget* l = L(this);
    if (!lpRect || !ItemAt(l, nItem))
        return FALSE;
    QRect r = RowRect(l, nItem);
    if (nCode == LVIR_ICON || nCode == LVIR_LABEL) {
        int nCol0 = l->header()->sectionViewportPosition(0) + l->viewport()->x();
        int nIcon = 0;
        if (l->m_pSmall) {
            int cx = 16, cy = 16;
            l->m_pSmall->GetImageSize(cx, cy);
            nIcon = cx + 4;
        }
        if (nCode == LVIR_ICON)
            r = QRect(nCol0, r.top(), nIcon, r.height());
        else
            r = QRect(nCol0 + nIcon, r.top(), l->header()->sectionSize(0) - nIcon, r.height());
    }
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

// Sub-item 0 with LVIR_BOUNDS is the whole row; with another area it is the item's own rectangle.
BOOL CListCtrl::GetSubItemRect(int nItem, int nSubItem, int nArea, CRect& ref) const
{
    CListViewWidget* l = L(this);
    if (!ItemAt(l, nItem) || nSubItem < 0 || nSubItem >= std::max(1, l->m_nColumns))
        return FALSE;
    if (nSubItem == 0 && nArea != LVIR_BOUNDS)
        return GetItemRect(nItem, ref, static_cast<UINT>(nArea));
    QRect row = RowRect(l, nItem);
    int x = l->header()->sectionViewportPosition(nSubItem) + l->viewport()->x();
    ref = CRect(x, row.top(), x + l->header()->sectionSize(nSubItem), row.bottom() + 1);
    if (nSubItem == 0)
        ref = CRect(row.left(), row.top(), row.left() + row.width(), row.top() + row.height());
    return TRUE;
}

int CListCtrl::GetTopIndex() const
{
    CListViewWidget* l = L(this);
    if (!l || l->topLevelItemCount() == 0)
        return 0;
    // The row under the viewport's top-left corner; an empty spot there gives 0.
    QModelIndex i = l->indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}

int CListCtrl::GetCountPerPage() const
{
    CListViewWidget* l = L(this);
    if (!l)
        return 0;
    // Without rows or row height, font height plus 4 stands in for a row.
    int h = l->topLevelItemCount() > 0 ? l->visualItemRect(l->topLevelItem(0)).height() : 0;
    if (h <= 0)
        h = QFontMetrics(l->font()).height() + 4;
    return l->viewport()->height() / h;
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO info{};
    info.pt = pt;
    int n = HitTest(&info);
    if (pFlags)
        *pFlags = info.flags;
    return n;
}

int CListCtrl::HitTest(LVHITTESTINFO* pInfo) const
{
    return SubItemHitTest(pInfo);
}

// Widget coordinates become viewport coordinates; any point on a cell reports the label flag.
int CListCtrl::SubItemHitTest(LVHITTESTINFO* pInfo) const
{
    CListViewWidget* l = L(this);
    if (!l || !pInfo)
        return -1;
    QPoint p = QPoint(pInfo->pt.x, pInfo->pt.y) - l->viewport()->pos();
    QModelIndex i = l->indexAt(p);
    pInfo->iItem = i.isValid() ? i.row() : -1;
    pInfo->iSubItem = i.isValid() ? i.column() : 0;
    pInfo->flags = i.isValid() ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    return pInfo->iItem;
}

int CListCtrl::GetScrollPos(int nBar) const
{
    CListViewWidget* l = L(this);
    if (!l)
        return 0;
    l->SyncLayout();
    return nBar == SB_HORZ ? l->horizontalScrollBar()->value() : l->verticalScrollBar()->value();
}

// Horizontal scrolling is by pixels; vertical is by rows, so size.cy becomes a row count.
BOOL CListCtrl::Scroll(CSize size)
{
    CListViewWidget* l = L(this);
    if (!l)
        return FALSE;
    l->SyncLayout();
    l->horizontalScrollBar()->setValue(l->horizontalScrollBar()->value() + size.cx);
    if (size.cy != 0) {
        // Example: 40 pixels with 18-pixel rows scroll 2 rows; 5 pixels gives 0 rows, so one row
        // in that direction.
        int h = l->topLevelItemCount() > 0 ? std::max(1, l->visualItemRect(l->topLevelItem(0)).height()) : 1;
        int nRows = size.cy / h;
        l->verticalScrollBar()->setValue(l->verticalScrollBar()->value() + (nRows != 0 ? nRows : (size.cy > 0 ? 1 : -1)));
    }
    return TRUE;
}

// The whole viewport is repainted, whichever rows were named.
BOOL CListCtrl::RedrawItems(int, int)
{
    if (CListViewWidget* l = L(this))
        l->viewport()->update();
    return TRUE;
}

BOOL CListCtrl::Update(int nItem)
{
    CListViewWidget* l = L(this);
    if (!ItemAt(l, nItem))
        return FALSE;
    l->viewport()->update();
    return TRUE;
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    CListViewWidget* l = L(this);
    if (!l)
        return nullptr;
    // Any type other than small or state sets the normal list.
    CImageList** pp = nImageListType == LVSIL_SMALL ? &l->m_pSmall : nImageListType == LVSIL_STATE ? &l->m_pState : &l->m_pNormal;
    CImageList* pOld = *pp;
    *pp = pImageList;
    if (nImageListType == LVSIL_SMALL && pImageList) {
        int cx = 16, cy = 16;
        pImageList->GetImageSize(cx, cy);
        // The small pictures' size becomes the view's icon size, which the delegate's row heights
        // use.
        l->setIconSize(QSize(cx, cy));
    }
    l->viewport()->update();
    return pOld;
}

CImageList* CListCtrl::GetImageList(int nImageListType) const
{
    CListViewWidget* l = L(this);
    if (!l)
        return nullptr;
    return nImageListType == LVSIL_SMALL ? l->m_pSmall : nImageListType == LVSIL_STATE ? l->m_pState : l->m_pNormal;
}

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle)
{
    CListViewWidget* l = L(this);
    if (!l)
        return 0;
    DWORD dwOld = l->m_dwExStyle;
    l->m_dwExStyle = dwNewStyle;
    l->viewport()->update();
    return dwOld;
}

DWORD CListCtrl::GetExtendedStyle() const
{
    CListViewWidget* l = L(this);
    return l ? l->m_dwExStyle : 0;
}

// The background sits in the palette; the text background colour is a separate value given to
// custom draw.
BOOL CListCtrl::SetBkColor(COLORREF cr)
{
    CListViewWidget* l = L(this);
    if (!l)
        return FALSE;
    QPalette pal = l->palette();
    pal.setColor(QPalette::Base, ToQColor(cr));
    l->setPalette(pal);
    return TRUE;
}

COLORREF CListCtrl::GetBkColor() const
{
    CListViewWidget* l = L(this);
    return l ? FromQColor(l->palette().color(QPalette::Base)) : 0;
}

BOOL CListCtrl::SetTextColor(COLORREF cr)
{
    CListViewWidget* l = L(this);
    if (!l)
        return FALSE;
    l->m_crText = cr;
    l->viewport()->update();
    return TRUE;
}

COLORREF CListCtrl::GetTextColor() const
{
    CListViewWidget* l = L(this);
    return l ? l->m_crText : 0;
}

BOOL CListCtrl::SetTextBkColor(COLORREF cr)
{
    CListViewWidget* l = L(this);
    if (!l)
        return FALSE;
    l->m_crTextBk = cr;
    l->viewport()->update();
    return TRUE;
}

COLORREF CListCtrl::GetTextBkColor() const
{
    CListViewWidget* l = L(this);
    return l ? l->m_crTextBk : 0;
}

int CListCtrl::GetStringWidth(LPCTSTR lpsz) const
{
    CListViewWidget* l = L(this);
    return l ? QFontMetrics(l->font()).horizontalAdvance(ToQString(lpsz)) : 0;
}

// Selection signals are blocked while rows move; selected rows and focus are put back by item, not
// by row number.
BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData)
{
    CListViewWidget* l = L(this);
    if (!l || !pfnCompare)
        return FALSE;
    QSignalBlocker block(l->m_pSelection);
    QTreeWidgetItem* pCurrent = l->currentItem();
    std::vector<QTreeWidgetItem*> selected;
    std::vector<QTreeWidgetItem*> items;
    for (int r = 0; r < l->topLevelItemCount(); ++r) {
        if (l->m_pSelection->isRowSelected(r, QModelIndex()))
            selected.push_back(l->topLevelItem(r));
    }
    while (l->topLevelItemCount() > 0)
        items.push_back(l->takeTopLevelItem(0));
    // A stable sort keeps rows the comparer finds equal in their order.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return pfnCompare(ParamOf(a), ParamOf(b), static_cast<LPARAM>(dwData)) < 0;
    });
    for (QTreeWidgetItem* it : items)
        l->addTopLevelItem(it);
    for (QTreeWidgetItem* it : selected)
        l->m_pSelection->BaseSelectRow(l->indexOfTopLevelItem(it), true);
    if (pCurrent)
        l->m_pSelection->BaseSetCurrentRow(l->indexOfTopLevelItem(pCurrent));
    return TRUE;
}

// A row value match is looked for first; with LVFI_PARAM set, the string is never compared. The
// string match is the whole label, case ignored.
int CListCtrl::FindItem(LVFINDINFO* pFindInfo, int nStart) const
{
    CListViewWidget* l = L(this);
    if (!l || !pFindInfo)
        return -1;
    const int n = l->topLevelItemCount();
    for (int r = (nStart < -1 ? -1 : nStart) + 1; r < n; ++r) {
        QTreeWidgetItem* it = l->topLevelItem(r);
        if ((pFindInfo->flags & LVFI_PARAM) && ParamOf(it) == pFindInfo->lParam)
            return r;
        if ((pFindInfo->flags & LVFI_STRING) && !(pFindInfo->flags & LVFI_PARAM) &&
            QString::compare(it->text(0), ToQString(pFindInfo->psz), Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}
