// Edit boxes with ES_MULTILINE: a plain-text editor that keeps the box's
// Windows ways (lines ended by CR LF, positions counting both, Return for
// the dialog unless ES_WANTRETURN, scroll bars only where asked for).
#include "WndHook.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr int kDefaultLimit = 32767;

class CMultiLineEdit : public QPlainTextEdit
{
public:
    explicit CMultiLineEdit(QWidget* pParent) : QPlainTextEdit(pParent)
    {
        setTabChangesFocus(true);
        document()->setDocumentMargin(2);
    }
    int m_nLimit = kDefaultLimit;

    // Each paragraph as far as its laid-out lines fall inside the box: what a user reads there.
    QStringList DrawnTexts() const
    {
        QStringList r;
        const QRect view = viewport()->rect();
        const QPointF offset = contentOffset();
        for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
            const QRectF box = blockBoundingGeometry(b).translated(offset);
            if (box.top() > view.bottom())
                break;
            const QTextLayout* pLayout = b.layout();
            QString shown;
            for (int i = 0; pLayout && i < pLayout->lineCount(); ++i) {
                const QTextLine line = pLayout->lineAt(i);
                // A line counts as drawn when its middle is inside the box.
                const qreal middle = box.top() + line.y() + line.height() / 2;
                if (middle >= view.top() && middle <= view.bottom())
                    shown += b.text().mid(line.textStart(), line.textLength());
            }
            r << shown;
        }
        return r;
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // In a dialog, Return without ES_WANTRETURN presses the default button; Ctrl+Return
        // still breaks the line.
        const bool bReturn = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        CWndHook* h = CWndHook::Of(this);
        if (bReturn && h && !(h->m_dwStyle & ES_WANTRETURN) && qobject_cast<QDialog*>(window())) {
            if (!(e->modifiers() & Qt::ControlModifier)) {
                e->ignore();
                return;
            }
            if (!isReadOnly())
                insertPlainText(QStringLiteral("\n"));
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

// Positions in the box's text count a line end as two characters, as on Windows.
int QtPosOf(const QString& s, int nWin)
{
    int nQt = 0;
    for (int n = 0; nQt < s.size() && n < nWin; ++nQt)
        n += s[nQt] == u'\n' ? 2 : 1;
    return nQt;
}

int WinPosOf(const QString& s, int nQt)
{
    int n = 0;
    for (int i = 0; i < nQt && i < s.size(); ++i)
        n += s[i] == u'\n' ? 2 : 1;
    return n;
}

// Keeps the text within the limit by cutting what was just typed or pasted.
void EnforceLimit(CMultiLineEdit* e)
{
    const QString text = e->toPlainText();
    int nOver = WinPosOf(text, static_cast<int>(text.size())) - e->m_nLimit;
    if (nOver <= 0)
        return;
    QTextCursor c = e->textCursor();
    while (nOver > 0 && c.position() > 0) {
        const QChar ch = text[c.position() - 1];
        c.deletePreviousChar();
        nOver -= ch == u'\n' ? 2 : 1;
    }
    e->setTextCursor(c);
}

} // namespace

bool IsMultiLineBox(DWORD dwStyle, int nHeight, const QWidget* pParent)
{
    // A box made shorter than two lines (the parts of an address box) uses the style only to
    // place one line, which the single-line widget does too.
    if (!(dwStyle & ES_MULTILINE))
        return false;
    const int nLine = pParent ? pParent->fontMetrics().lineSpacing() : QFontMetrics(QFont()).lineSpacing();
    return nHeight >= 2 * nLine;
}

QWidget* CreateMultiLineEditWidget(QWidget* pParent) { return new CMultiLineEdit(pParent); }

QString WindowsLines(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return r;
}

QString EditorLines(const QString& s)
{
    QString r = s;
    r.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return r;
}

void ApplyMultiLineEditStyle(QPlainTextEdit* e, DWORD dwStyle, DWORD dwExStyle)
{
    e->setReadOnly((dwStyle & ES_READONLY) != 0);
    // Without a horizontal scroll the lines wrap at the box's edge.
    e->setLineWrapMode((dwStyle & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    e->setVerticalScrollBarPolicy((dwStyle & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy((dwStyle & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QTextOption option = e->document()->defaultTextOption();
    option.setAlignment((dwStyle & ES_CENTER) ? Qt::AlignHCenter : (dwStyle & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
    e->document()->setDefaultTextOption(option);
    const bool bFrame = (dwStyle & WS_BORDER) || (dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    e->setFrameShape(bFrame ? QFrame::StyledPanel : QFrame::NoFrame);
}

void ConnectMultiLineEditNotifications(QPlainTextEdit* e)
{
    CWndHook* pHook = CWndHook::Of(e);
    QObject::connect(e, &QPlainTextEdit::textChanged, pHook, [e] {
        GuardedCall("EN_CHANGE", [&] {
            if (auto* m = dynamic_cast<CMultiLineEdit*>(e))
                EnforceLimit(m);
            NotifyCommand(e, EN_CHANGE);
        });
    });
}

LRESULT MultiLineEditDefProc(QPlainTextEdit* e, UINT message, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    auto* m = dynamic_cast<CMultiLineEdit*>(e);
    bHandled = true;
    switch (message) {
    case EM_LIMITTEXT: {
        const int n = static_cast<int>(wParam);
        if (m)
            m->m_nLimit = n <= 0 ? kDefaultLimit : n;
        return 0;
    }
    case EM_GETLIMITTEXT:
        return m ? m->m_nLimit : kDefaultLimit;
    case EM_SETSEL: {
        const QString text = e->toPlainText();
        const int nLen = WinPosOf(text, static_cast<int>(text.size()));
        int nStart = static_cast<int>(static_cast<INT_PTR>(wParam));
        int nEnd = static_cast<int>(lParam);
        QTextCursor c = e->textCursor();
        if (nStart == -1) {
            c.clearSelection();
            e->setTextCursor(c);
            return 0;
        }
        if (nEnd < 0 || nEnd > nLen)
            nEnd = nLen;
        nStart = std::clamp(nStart, 0, nLen);
        c.setPosition(QtPosOf(text, nStart));
        c.setPosition(QtPosOf(text, nEnd), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
        return 0;
    }
    case EM_GETSEL: {
        const QString text = e->toPlainText();
        const QTextCursor c = e->textCursor();
        const DWORD nStart = static_cast<DWORD>(WinPosOf(text, c.selectionStart()));
        const DWORD nEnd = static_cast<DWORD>(WinPosOf(text, c.selectionEnd()));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = nStart;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = nEnd;
        return MAKELONG(nStart, nEnd);
    }
    case EM_REPLACESEL:
        e->insertPlainText(EditorLines(ToQString(reinterpret_cast<LPCTSTR>(lParam))));
        return 0;
    case EM_SETREADONLY:
        e->setReadOnly(wParam != 0);
        KeepReadOnlyStyle(e, wParam != 0);
        return TRUE;
    case EM_SCROLLCARET:
        e->ensureCursorVisible();
        return TRUE;
    case EM_GETMODIFY:
        return e->document()->isModified();
    case EM_SETMODIFY:
        e->document()->setModified(wParam != 0);
        return 0;
    default:
        bHandled = false;
        return 0;
    }
}

LRESULT MultiLineEditDlgCode(const MSG* pMsg, DWORD dwStyle)
{
    LRESULT nCode = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    // Tab, Escape and, without ES_WANTRETURN, Return stay the dialog's.
    if (pMsg && pMsg->message == WM_KEYDOWN) {
        const WPARAM vk = pMsg->wParam;
        if (vk == VK_TAB || vk == VK_ESCAPE || (vk == VK_RETURN && !(dwStyle & ES_WANTRETURN)))
            nCode &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
    }
    return nCode;
}

QStringList MultiLineEditDrawnTexts(const QPlainTextEdit* e)
{
    if (auto* m = dynamic_cast<const CMultiLineEdit*>(e))
        return m->DrawnTexts();
    return {e->toPlainText()};
}
