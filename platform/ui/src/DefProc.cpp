// What the widgets of the built-in classes do with the messages nobody
// handled, and the road of a notification from a child to its parent.
#include "WndHook.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <cstring>

// First offers the message to the child's own CWnd through OnChildNotify, which is how reflection
// works. If that handles it, its result is returned. Otherwise the message goes to the layer
// parent. The function returns 0 when there is no child, when the child died during reflection, or
// when there is no parent.
LRESULT SendNotifyToParent(QWidget* pChild, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!pChild)
        return 0;
    // The QPointer becomes null if OnChildNotify destroyed the widget, so the parent lookup never
    // touches a freed child.
    QPointer<QWidget> guard = pChild;
    if (CWnd* pWnd = CWnd::FromHandlePermanent(pChild)) {
        LRESULT lResult = 0;
        BOOL bHandled = FALSE;
        GuardedCall("OnChildNotify", [&] { bHandled = pWnd->OnChildNotify(message, wParam, lParam, &lResult); });
        if (bHandled)
            return lResult;
    }
    if (!guard)
        return 0;
    QWidget* pParent = LayerParentOf(pChild);
    if (!pParent)
        return 0;
    LRESULT lResult = 0;
    GuardedCall("notification", [&] { lResult = SendMessage(pParent, message, wParam, lParam); });
    return lResult;
}

void NotifyCommand(QWidget* pChild, UINT nCode)
{
    CWndHook* pHook = CWndHook::Of(pChild);
    if (!pHook || pHook->m_bDestroyed)
        return;
    // WM_COMMAND packs the control ID into the low word and the notification code into the high
    // word, with the child itself in lParam. Nothing is sent once the hook is marked destroyed.
    SendNotifyToParent(pChild, WM_COMMAND, MAKEWPARAM(pHook->m_nID, nCode), reinterpret_cast<LPARAM>(pChild));
}

LRESULT NotifyParent(QWidget* pChild, NMHDR* pHeader, UINT nCode)
{
    CWndHook* pHook = CWndHook::Of(pChild);
    if (!pHook || pHook->m_bDestroyed || !pHeader)
        return 0;
    // The sender's fields of the caller's header are filled here. The caller supplies any extra
    // fields of a larger NMHDR-based struct.
    pHeader->hwndFrom = pChild;
    pHeader->idFrom = static_cast<UINT_PTR>(pHook->m_nID);
    pHeader->code = nCode;
    return SendNotifyToParent(pChild, WM_NOTIFY, static_cast<WPARAM>(pHook->m_nID), reinterpret_cast<LPARAM>(pHeader));
}

// Windows statics show "&x" as an underlined x; "&&" is one ampersand.
static QString WithoutMnemonics(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        // Each '&' that has a following character is dropped and that next character kept. So
        // "&File" becomes "File", "A&&B" becomes "A&B", and a trailing '&' stays.
        if (s[i] == u'&' && i + 1 < s.size()) {
            ++i;
        }
        out += s[i];
    }
    return out;
}

static QString TextOf(QWidget* w, CWndHook* pHook)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return WindowsLines(m->toPlainText());
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (qobject_cast<QLabel*>(w))
        return ToQString(pHook->m_strText);
    if (w->isWindow())
        return w->windowTitle();
    return ToQString(pHook->m_strText);
}

static void SetTextOf(QWidget* w, CWndHook* pHook, const QString& text)
{
    // The raw text is stored first, so that TextOf on labels and on widgets without a text
    // property returns exactly what was set.
    pHook->m_strText = FromQString(text);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
        // Moving the cursor to 0 shows the start of long text instead of its end.
        e->setCursorPosition(0);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        m->setPlainText(EditorLines(text));
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable())
            c->setEditText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText((pHook->m_dwStyle & 0x80 /* SS_NOPREFIX */) ? text : WithoutMnemonics(text));
    } else if (w->isWindow()) {
        w->setWindowTitle(text);
    } else {
        // Other widgets only repaint, picking up the stored text if they draw it themselves.
        w->update();
    }
}

static LRESULT ComboProc(QComboBox* c, UINT message, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    bHandled = true;
    const int n = c->count();
    switch (message) {
    case CB_ADDSTRING: {
        QString s = ToQString(reinterpret_cast<LPCTSTR>(lParam));
        int nAt = n;
        // Sorted insertion is linear and case-insensitive, and places the new item after any equal
        // items. Example: with items "apple" and "Cherry", adding "banana" stops at "Cherry" and
        // returns index 1.
        if (CWndHook::Of(c)->m_dwStyle & CBS_SORT) {
            nAt = 0;
            while (nAt < n && QString::compare(c->itemText(nAt), s, Qt::CaseInsensitive) <= 0)
                ++nAt;
        }
        int nSel = c->currentIndex();
        c->insertItem(nAt, s, QVariant::fromValue<qulonglong>(0));
        // If nothing was selected before, the selection is reset to -1, so adding an item does not
        // select it.
        if (nSel < 0)
            c->setCurrentIndex(-1);
        return nAt;
    }
    case CB_INSERTSTRING: {
        int nAt = static_cast<int>(static_cast<INT_PTR>(wParam));
        // Any out-of-range position, including -1, appends the item.
        if (nAt < 0 || nAt > n)
            nAt = n;
        int nSel = c->currentIndex();
        c->insertItem(nAt, ToQString(reinterpret_cast<LPCTSTR>(lParam)), QVariant::fromValue<qulonglong>(0));
        if (nSel < 0)
            c->setCurrentIndex(-1);
        return nAt;
    }
    case CB_DELETESTRING: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= n)
            return CB_ERR;
        c->removeItem(i);
        // Returns the number of items that remain.
        return c->count();
    }
    case CB_RESETCONTENT:
        c->clear();
        return 0;
    case CB_GETCOUNT:
        return n;
    case CB_GETCURSEL:
        return c->currentIndex();
    case CB_SETCURSEL: {
        int i = static_cast<int>(static_cast<INT_PTR>(wParam));
        // An out-of-range index, for example -1, clears the selection and still returns CB_ERR.
        if (i < 0 || i >= n) {
            c->setCurrentIndex(-1);
            return CB_ERR;
        }
        c->setCurrentIndex(i);
        return i;
    }
    case CB_GETLBTEXTLEN: {
        int i = static_cast<int>(wParam);
        // The length is the UTF-8 byte count. The caller's buffer for CB_GETLBTEXT must hold this
        // length plus one, because the NUL is copied too.
        return (i < 0 || i >= n) ? LRESULT(CB_ERR) : static_cast<LRESULT>(c->itemText(i).toUtf8().size());
    }
    case CB_GETLBTEXT: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= n || !lParam)
            return CB_ERR;
        QByteArray b = c->itemText(i).toUtf8();
        std::memcpy(reinterpret_cast<char*>(lParam), b.constData(), static_cast<size_t>(b.size()) + 1);
        return b.size();
    }
    case CB_GETITEMDATA: {
        int i = static_cast<int>(wParam);
        return (i < 0 || i >= n) ? LRESULT(CB_ERR) : static_cast<LRESULT>(c->itemData(i).toULongLong());
    }
    case CB_SETITEMDATA: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= n)
            return CB_ERR;
        c->setItemData(i, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lParam)));
        return 0;
    }
    case CB_FINDSTRINGEXACT: {
        QString s = ToQString(reinterpret_cast<LPCTSTR>(lParam));
        int nStart = static_cast<int>(static_cast<INT_PTR>(wParam));
        for (int k = 1; k <= n; ++k) {
            // The search starts just after nStart and wraps around, and -1 starts at item 0.
            // Example: with n = 4 and nStart = 2, indexes 3, 0, 1 and 2 are checked. With n = 0
            // the loop never runs, so there is no modulo by zero.
            int i = ((nStart < 0 ? -1 : nStart) + k) % n;
            if (QString::compare(c->itemText(i), s, Qt::CaseInsensitive) == 0)
                return i;
        }
        return CB_ERR;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            c->showPopup();
        else
            c->hidePopup();
        return TRUE;
    case CB_SETDROPPEDWIDTH:
        c->view()->setMinimumWidth(static_cast<int>(wParam));
        return static_cast<LRESULT>(wParam);
    case CB_GETDROPPEDWIDTH:
        // The reported dropped width is never less than the combo's own width.
        return std::max(c->view()->minimumWidth(), c->width());
    case CB_GETDROPPEDSTATE:
        return c->view()->isVisible();
    default:
        bHandled = false;
        return 0;
    }
}

static LRESULT EditProc(QLineEdit* e, UINT message, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    bHandled = true;
    switch (message) {
    case EM_LIMITTEXT: {
        int n = static_cast<int>(wParam);
        // A limit of zero or less becomes 32767.
        e->setMaxLength(n <= 0 ? 32767 : n);
        return 0;
    }
    case EM_GETLIMITTEXT:
        return e->maxLength();
    case EM_SETSEL: {
        int nStart = static_cast<int>(static_cast<INT_PTR>(wParam));
        int nEnd = static_cast<int>(lParam);
        int nLen = static_cast<int>(e->text().size());
        // A start of -1 removes the selection. A negative end, or one past the text, is moved to
        // the end of the text, so (0, -1) selects everything.
        if (nStart == -1) {
            e->deselect();
            return 0;
        }
        if (nEnd < 0 || nEnd > nLen)
            nEnd = nLen;
        if (nStart > nLen)
            nStart = nLen;
        e->setSelection(nStart, nEnd - nStart);
        return 0;
    }
    case EM_GETSEL: {
        // Without a selection, both ends equal the cursor position. MAKELONG keeps only 16 bits of
        // each end in the return value, while the pointers receive the full values.
        int nStart = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        int nEnd = e->hasSelectedText() ? e->selectionEnd() : nStart;
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(nStart);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(nEnd);
        return MAKELONG(nStart, nEnd);
    }
    case EM_REPLACESEL:
        e->insert(ToQString(reinterpret_cast<LPCTSTR>(lParam)));
        return 0;
    case EM_SETREADONLY:
        e->setReadOnly(wParam != 0);
        KeepReadOnlyStyle(e, wParam != 0);
        return TRUE;
    case EM_SCROLLCARET:
        // Handled as a no-op that reports success.
        return TRUE;
    case EM_GETMODIFY:
        return e->isModified();
    case EM_SETMODIFY:
        e->setModified(wParam != 0);
        return 0;
    default:
        bHandled = false;
        return 0;
    }
}

static LRESULT ButtonProc(QAbstractButton* b, UINT message, WPARAM wParam, LPARAM, bool& bHandled)
{
    bHandled = true;
    switch (message) {
    case BM_GETCHECK:
        if (auto* c = qobject_cast<QCheckBox*>(b))
            return c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : c->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        if (auto* c = qobject_cast<QCheckBox*>(b)) {
            c->setCheckState(wParam == BST_INDETERMINATE ? Qt::PartiallyChecked
                             : wParam == BST_CHECKED     ? Qt::Checked
                                                         : Qt::Unchecked);
        } else if (qobject_cast<QRadioButton*>(b)) {
            // BM_SETCHECK changes only check boxes and radio buttons. Other buttons ignore it.
            b->setChecked(wParam == BST_CHECKED);
        }
        return 0;
    case BM_GETSTATE: {
        LRESULT n = 0;
        if (b->isDown())
            n |= BST_PUSHED;
        if (b->hasFocus())
            n |= BST_FOCUS;
        if (b->isChecked())
            n |= BST_CHECKED;
        return n;
    }
    case BM_SETSTATE:
        b->setDown(wParam != 0);
        return 0;
    case BM_CLICK:
        b->click();
        return 0;
    case BM_SETSTYLE:
        if (CWndHook* h = CWndHook::Of(b)) {
            // Only the low word of the style is replaced. The new style is then reapplied to the
            // widget.
            h->m_dwStyle = (h->m_dwStyle & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
            ApplyWidgetStyle(b, h->m_dwStyle);
        }
        return 0;
    default:
        bHandled = false;
        return 0;
    }
}

static LRESULT ProgressProc(QProgressBar* p, UINT message, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    bHandled = true;
    CWndHook* h = CWndHook::Of(p);
    // The step lives in a dynamic property on the hook. Without a hook, or before PBM_SETSTEP has
    // been sent, it is 10. The second check is needed because an unset property would otherwise
    // read as 0.
    int nStep = h ? static_cast<int>(h->property("tarvic.step").toInt()) : 10;
    if (h && !h->property("tarvic.step").isValid())
        nStep = 10;
    // Sets the clamped value and returns the old one. For example, 150 on a 0..100 bar sets 100.
    auto clampSet = [p](int v) {
        int nOld = p->value();
        p->setValue(std::clamp(v, p->minimum(), p->maximum()));
        return nOld;
    };
    switch (message) {
    case PBM_SETRANGE: {
        int nOldMin = p->minimum(), nOldMax = p->maximum();
        // PBM_SETRANGE takes the bounds from the two 16-bit halves of lParam. Both range setters
        // return the old range packed with MAKELONG.
        p->setRange(LOWORD(lParam), HIWORD(lParam));
        return MAKELONG(nOldMin, nOldMax);
    }
    case PBM_SETRANGE32: {
        int nOldMin = p->minimum(), nOldMax = p->maximum();
        int nLo = static_cast<int>(static_cast<INT_PTR>(wParam)), nHi = static_cast<int>(lParam);
        // A reversed 32-bit range collapses to the lower bound.
        p->setRange(nLo, nHi < nLo ? nLo : nHi);
        return MAKELONG(nOldMin, nOldMax);
    }
    case PBM_GETRANGE:
        return wParam ? p->minimum() : p->maximum();
    case PBM_SETPOS:
        return clampSet(static_cast<int>(static_cast<INT_PTR>(wParam)));
    case PBM_DELTAPOS:
        return clampSet(p->value() + static_cast<int>(static_cast<INT_PTR>(wParam)));
    case PBM_SETSTEP: {
        int nOld = nStep;
        if (h)
            h->setProperty("tarvic.step", static_cast<int>(static_cast<INT_PTR>(wParam)));
        return nOld;
    }
    case PBM_STEPIT: {
        // Windows wraps around at the end of the range.
        int nOld = p->value();
        // Example: with range 0..100, value 95 and step 10, the sum 105 wraps to 0 + 5 = 5. The
        // clamp still bounds steps larger than the whole range.
        int v = nOld + nStep;
        if (v > p->maximum())
            v = p->minimum() + (v - p->maximum());
        p->setValue(std::clamp(v, p->minimum(), p->maximum()));
        return nOld;
    }
    case PBM_GETPOS:
        return p->value();
    default:
        bHandled = false;
        return 0;
    }
}

static void FocusNextItem(QWidget* pDialog, bool bPrevious)
{
    CWnd* pDlg = CWnd::FromHandle(pDialog);
    CWnd* pFocus = CWnd::GetFocus();
    // The next or previous tab item is found relative to whichever CWnd currently has focus. Tab
    // or backtab is passed as the reason.
    CWnd* pNext = pDlg->GetNextDlgTabItem(pFocus, bPrevious);
    if (pNext)
        pNext->m_hWnd->setFocus(bPrevious ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

// WM_NEXTDLGCTL: to the item wParam names when lParam is set, else to the next
// (or, with wParam, the previous) item.
static LRESULT NextDlgCtl(QWidget* w, WPARAM wParam, LPARAM lParam)
{
    if (lParam) {
        if (auto* pTarget = reinterpret_cast<QWidget*>(wParam))
            pTarget->setFocus(Qt::OtherFocusReason);
    } else {
        FocusNextItem(w, wParam != 0);
    }
    return 0;
}

// The hook is created if it is missing, and the function returns 0 if that fails. Generic messages
// are handled first, then the first matching per-class procedure, then WM_NEXTDLGCTL, then the
// dialog procedure. Anything left returns 0.
LRESULT WidgetDefProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWndHook* pHook = CWndHook::Ensure(w);
    if (!pHook)
        return 0;
    switch (message) {
    case WM_SETTEXT:
        SetTextOf(w, pHook, ToQString(reinterpret_cast<LPCTSTR>(lParam)));
        return TRUE;
    case WM_GETTEXTLENGTH:
        return TextOf(w, pHook).toUtf8().size();
    case WM_GETTEXT: {
        if (!lParam || wParam == 0)
            return 0;
        QByteArray b = TextOf(w, pHook).toUtf8();
        // At most wParam - 1 bytes are copied, then a NUL is written. Example: wParam 4 with text
        // "hello" gives "hel" and returns 3.
        size_t n = std::min<size_t>(static_cast<size_t>(b.size()), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), b.constData(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_SETFONT: {
        auto* pFont = reinterpret_cast<CFont*>(wParam);
        // Only the pointer is stored, and the font is not owned. A null or invalid font resets the
        // widget to the default font.
        pHook->m_pFont = pFont;
        if (pFont && pFont->IsValid())
            w->setFont(pFont->GetQFont());
        else
            w->setFont(QFont());
        if (lParam)
            w->update();
        return 0;
    }
    case WM_GETFONT:
        if (pHook->m_pFont)
            return reinterpret_cast<LRESULT>(pHook->m_pFont);
        // With no font set, the widget's current font is copied into a font held by the hook. The
        // returned pointer therefore stays valid for as long as the hook does.
        pHook->m_fontOwn = CFont(w->font());
        return reinterpret_cast<LRESULT>(&pHook->m_fontOwn);
    case WM_SETREDRAW: {
        bool b = wParam != 0;
        // Scroll areas paint through their viewport, so both are toggled. Re-enabling updates
        // triggers a repaint.
        w->setUpdatesEnabled(b);
        if (auto* pArea = qobject_cast<QAbstractScrollArea*>(w))
            pArea->viewport()->setUpdatesEnabled(b);
        if (b)
            w->update();
        return 0;
    }
    case WM_CLOSE:
        if (qobject_cast<QDialog*>(w))
            return SendMessage(w, WM_COMMAND, IDCANCEL, 0);
        w->close();
        return 0;
    case WM_GETDLGCODE: {
        // What the built-in controls take from the dialog's keys.
        if (qobject_cast<QPlainTextEdit*>(w))
            return MultiLineEditDlgCode(reinterpret_cast<const MSG*>(lParam), pHook->m_dwStyle);
        if (qobject_cast<QLineEdit*>(w))
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
                   ((pHook->m_dwStyle & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
        if (qobject_cast<QAbstractButton*>(w))
            return DLGC_BUTTON;
        if (qobject_cast<QComboBox*>(w) || IsClass(pHook->m_strClass, WC_LISTVIEW) ||
            IsClass(pHook->m_strClass, WC_TREEVIEW))
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        if (qobject_cast<QSlider*>(w))
            return DLGC_WANTARROWS;
        return 0;
    }
    default:
        break;
    }
    bool bHandled = false;
    LRESULT lResult = 0;
    // Only the first matching widget type gets the message.
    if (auto* c = qobject_cast<QComboBox*>(w))
        lResult = ComboProc(c, message, wParam, lParam, bHandled);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        lResult = EditProc(e, message, wParam, lParam, bHandled);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        lResult = MultiLineEditDefProc(m, message, wParam, lParam, bHandled);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        lResult = ButtonProc(b, message, wParam, lParam, bHandled);
    else if (auto* p = qobject_cast<QProgressBar*>(w))
        lResult = ProgressProc(p, message, wParam, lParam, bHandled);
    else if (IsClass(pHook->m_strClass, WC_LISTVIEW))
        lResult = ListViewDefProc(w, message, wParam, lParam, bHandled);
    else if (IsClass(pHook->m_strClass, ANIMATE_CLASS))
        lResult = AnimateDefProc(w, message, wParam, lParam, bHandled);
    if (bHandled)
        return lResult;
    // Dialogs, property pages and other containers all move the focus among their items.
    if (message == WM_NEXTDLGCTL)
        return NextDlgCtl(w, wParam, lParam);
    // The dialog procedure runs last, so per-class and focus handling take precedence over it.
    if (qobject_cast<QDialog*>(w)) {
        lResult = DialogDefProc(w, message, wParam, lParam, bHandled);
        if (bHandled)
            return lResult;
    }
    return 0;
}

// Asks for a brush and text colour through a CDC and turns them into a palette. Controls ask their
// parent, with reflection first, while a dialog asks itself with WM_CTLCOLORDLG. The original
// palette is restored once nobody colours the control any more.
void ApplyControlColours(QWidget* w)
{
    CWndHook* pHook = CWndHook::Of(w);
    if (!pHook)
        return;
    UINT nMsg = 0;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
        nMsg = WM_CTLCOLOREDIT;
    else if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
             qobject_cast<QGroupBox*>(w))
        nMsg = WM_CTLCOLORSTATIC;
    else if (qobject_cast<QDialog*>(w))
        nMsg = WM_CTLCOLORDLG;
    else
        return;
    CDC dc;
    LRESULT lBrush = 0;
    if (nMsg == WM_CTLCOLORDLG)
        GuardedCall("WM_CTLCOLORDLG", [&] { lBrush = SendMessage(w, nMsg, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(w)); });
    else
        lBrush = SendNotifyToParent(w, nMsg, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(w));
    auto* pBrush = reinterpret_cast<CBrush*>(lBrush);
    // The hook is read again because the colour handler may have removed it.
    pHook = CWndHook::Of(w);
    if (!pHook)
        return;
    if (!pBrush && !dc.IsTextColorSet()) {
        if (pHook->m_bColoured) {
            pHook->m_bColoured = false;
            w->setPalette(pHook->m_paletteOriginal);
            if (qobject_cast<QLabel*>(w))
                w->setAutoFillBackground(false);
        }
        return;
    }
    // The original palette is saved only on first colouring. Later calls then rebuild from the
    // uncoloured palette instead of stacking changes.
    if (!pHook->m_bColoured)
        pHook->m_paletteOriginal = w->palette();
    QPalette pal = pHook->m_paletteOriginal;
    if (dc.IsTextColorSet()) {
        QColor c = ToQColor(dc.GetTextColor());
        pal.setColor(QPalette::Text, c);
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::ButtonText, c);
    }
    if (pBrush && pBrush->IsValid()) {
        QColor c = ToQColor(pBrush->GetColor());
        pal.setColor(QPalette::Base, c);
        pal.setColor(QPalette::Window, c);
    }
    pHook->m_bColoured = true;
    if (pal != w->palette())
        w->setPalette(pal);
    // A label paints a background only with auto-fill enabled, so the brush colour would not show
    // otherwise.
    if (qobject_cast<QLabel*>(w) && !w->autoFillBackground())
        w->setAutoFillBackground(true);
}

bool PaintOwnerDraw(QWidget* w)
{
    auto* b = qobject_cast<QPushButton*>(w);
    CWndHook* pHook = CWndHook::Of(w);
    // Only push buttons whose BS_TYPEMASK bits equal BS_OWNERDRAW qualify. Returning true tells
    // the caller the paint was handed to owner drawing.
    if (!b || !pHook || (pHook->m_dwStyle & BS_TYPEMASK) != BS_OWNERDRAW)
        return false;
    QPainter painter(b);
    CDC dc(&painter);
    UINT nState = 0;
    if (b->isDown())
        nState |= ODS_SELECTED;
    if (b->hasFocus())
        nState |= ODS_FOCUS;
    if (!b->isEnabled())
        nState |= ODS_DISABLED;
    // The CDC wraps the button's painter. The item rectangle covers the whole widget in its own
    // coordinates, from 0,0 to its width and height.
    DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(pHook->m_nID), 0, ODA_DRAWENTIRE, nState, w, &dc,
                       RECT{0, 0, b->width(), b->height()}, 0};
    // The draw request reaches CButton::DrawItem through reflection, or the parent if the button
    // does not handle it.
    SendNotifyToParent(w, WM_DRAWITEM, static_cast<WPARAM>(pHook->m_nID), reinterpret_cast<LPARAM>(&dis));
    return true;
}
