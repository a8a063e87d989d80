// In-place label editing of the report list: one edit window over the row's
// first cell, owned by a small record that lives on the list widget.
#include "platform/ui/Controls.h"
#include "platform/ui/ListCtrl.h"

#include "ListLabelEdit.h"
#include "WndHook.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QTreeWidget>

#include <vector>

namespace {

class CLabelEditor : public QObject
{
public:
    CLabelEditor(QTreeWidget* pList, int nItem)
        : QObject(pList), m_pList(pList), m_row(pList->model()->index(nItem, 0))
    {
    }
    ~CLabelEditor() override
    {
        // The list went away while editing: the edit window goes with it, unannounced.
        m_bEnding = true;
    }

    static CLabelEditor* Of(const QWidget* pList)
    {
        if (!pList)
            return nullptr;
        for (QObject* o : pList->children())
            if (auto* p = dynamic_cast<CLabelEditor*>(o))
                return p;
        return nullptr;
    }

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pWatched != m_edit.m_hWnd || m_bEnding)
            return false;
        if (pEvent->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(pEvent);
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Escape) {
                const bool bAccept = ke->key() != Qt::Key_Escape;
                GuardedCall("LVN_ENDLABELEDIT", [&] { End(bAccept); });
                return true; // the dialog must not take Return or Escape as OK or Cancel
            }
        } else if (pEvent->type() == QEvent::FocusOut) {
            // A context menu of the edit itself is not the end of the edit.
            if (static_cast<QFocusEvent*>(pEvent)->reason() != Qt::PopupFocusReason)
                GuardedCall("LVN_ENDLABELEDIT", [&] { End(true); });
        }
        return false;
    }

    // Sends LVN_ENDLABELEDIT, keeps the label when the answer is TRUE and the
    // edit was accepted, then removes the edit window and this record.
    void End(bool bAccept)
    {
        if (m_bEnding)
            return;
        m_bEnding = true;
        QString text;
        if (auto* pLine = qobject_cast<QLineEdit*>(m_edit.m_hWnd))
            text = pLine->text();
        QPointer<QTreeWidget> pList = m_pList;
        // Return and Escape give the focus back to the list; a focus that went elsewhere stays there.
        if (pList && m_edit.m_hWnd && m_edit.m_hWnd->hasFocus())
            pList->setFocus(Qt::OtherFocusReason);
        if (m_edit.m_hWnd)
            m_edit.m_hWnd->hide();
        QByteArray bytes = text.toUtf8();
        std::vector<char> buffer(bytes.begin(), bytes.end());
        buffer.push_back('\0');
        NMLVDISPINFO info{};
        info.item.mask = LVIF_TEXT;
        info.item.iItem = m_row.isValid() ? m_row.row() : -1;
        info.item.pszText = bAccept ? buffer.data() : nullptr;
        info.item.cchTextMax = static_cast<int>(buffer.size());
        LRESULT lResult = 0;
        if (pList && info.item.iItem >= 0) {
            if (QTreeWidgetItem* pItem = pList->topLevelItem(info.item.iItem))
                info.item.lParam = static_cast<LPARAM>(pItem->data(0, Qt::UserRole + 1).toLongLong());
            lResult = NotifyParent(pList, &info.hdr, LVN_ENDLABELEDIT);
        }
        // The handler may have refilled the list: the row is found again, or is gone.
        if (pList && bAccept && lResult && m_row.isValid())
            if (QTreeWidgetItem* pItem = pList->topLevelItem(m_row.row()))
                pItem->setText(0, text);
        m_edit.DestroyWindow();
        // Off the list at once, so a new edit finds no ended one.
        setParent(nullptr);
        deleteLater();
    }

    CEdit m_edit;
    QPointer<QTreeWidget> m_pList;
    QPersistentModelIndex m_row;
    bool m_bEnding = false;
};

QTreeWidget* ListWidgetOf(const CWnd* pWnd)
{
    CWndHook* pHook = pWnd ? CWndHook::Of(pWnd->m_hWnd) : nullptr;
    if (!pHook || !IsClass(pHook->m_strClass, WC_LISTVIEW))
        return nullptr;
    return qobject_cast<QTreeWidget*>(pWnd->m_hWnd);
}

} // namespace

CEdit* CListCtrl::EditLabel(int nItem)
{
    QPointer<QTreeWidget> pList = ListWidgetOf(this);
    if (!pList || nItem < 0 || nItem >= pList->topLevelItemCount())
        return nullptr;
    // One edit at a time: the one running ends as if the user had left it.
    if (CLabelEditor* pOld = CLabelEditor::Of(pList))
        pOld->End(true);
    if (!pList || nItem >= pList->topLevelItemCount())
        return nullptr;
    QTreeWidgetItem* pItem = pList->topLevelItem(nItem);
    QByteArray bytes = pItem->text(0).toUtf8();
    std::vector<char> buffer(bytes.begin(), bytes.end());
    buffer.push_back('\0');
    NMLVDISPINFO info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = nItem;
    info.item.pszText = buffer.data();
    info.item.cchTextMax = static_cast<int>(buffer.size());
    info.item.lParam = static_cast<LPARAM>(pItem->data(0, Qt::UserRole + 1).toLongLong());
    if (NotifyParent(pList, &info.hdr, LVN_BEGINLABELEDIT) != 0)
        return nullptr;
    if (!pList || nItem >= pList->topLevelItemCount())
        return nullptr;
    pItem = pList->topLevelItem(nItem);
    EnsureVisible(nItem, FALSE);
    RECT rc{};
    if (!GetItemRect(nItem, &rc, LVIR_LABEL))
        return nullptr;
    auto* pEditor = new CLabelEditor(pList, nItem);
    CWnd* pParent = CWnd::FromHandle(pList);
    if (!pEditor->m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rc, pParent, 0)) {
        delete pEditor;
        return nullptr;
    }
    QWidget* w = pEditor->m_edit.m_hWnd;
    if (auto* pLine = qobject_cast<QLineEdit*>(w)) {
        pLine->setText(pItem->text(0));
        pLine->selectAll();
    }
    // Installed after the layer's own filter, so it sees Return and Escape first.
    w->installEventFilter(pEditor);
    w->raise();
    w->show();
    w->setFocus(Qt::OtherFocusReason);
    return &pEditor->m_edit;
}

CEdit* CListCtrl::GetEditControl() const
{
    CLabelEditor* pEditor = CLabelEditor::Of(ListWidgetOf(this));
    return pEditor && !pEditor->m_bEnding ? &pEditor->m_edit : nullptr;
}

void CListCtrl::CancelEditLabel()
{
    if (CLabelEditor* pEditor = CLabelEditor::Of(ListWidgetOf(this)))
        pEditor->End(false);
}

void BeginListLabelEdit(QWidget* pList, int nItem)
{
    CListCtrl tmp;
    tmp.m_hWnd = pList; // borrowed, never attached
    GuardedCall("LVN_BEGINLABELEDIT", [&] { tmp.EditLabel(nItem); });
    tmp.m_hWnd = nullptr;
}
